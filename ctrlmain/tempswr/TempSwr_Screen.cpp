// Temperature and SWR graphs.
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

namespace {

const uint8_t kCmds[] = {0x20};

}  // namespace

extern const ScreenModule kScreen_TempSwr;
const ScreenModule kScreen_TempSwr = {
    .name = "tempswr",
    .title = "TEMPERATURE/SWR",
    .screen_no = SCR_TEMPSWR,
    .areas = nullptr,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
};
