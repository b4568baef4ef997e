// CW trainer.
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

namespace {

const uint8_t kCmds[] = {0x50};

}  // namespace

extern const ScreenModule kScreen_CwTrainer;
const ScreenModule kScreen_CwTrainer = {
    .name = "cwtrainer",
    .title = "CW TRAINER",
    .screen_no = SCR_CWT,
    .areas = nullptr,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
};
