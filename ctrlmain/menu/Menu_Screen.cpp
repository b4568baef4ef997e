// The radio's menu list and its backup to the card.
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

namespace {

const uint8_t kCmds[] = {0x30};

}  // namespace

extern const ScreenModule kScreen_Menu;
const ScreenModule kScreen_Menu = {
    .name = "menu",
    .title = "MENU",
    .screen_no = SCR_MENU,
    .areas = nullptr,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
};
