// Rotator on the great-circle map (sub-screen 1 in Area BC).
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

namespace {

const uint8_t kCmds[] = {0x40, 0x41, 0x42, 0x43, 0x44};

uint8_t areas(uint32_t mode) {
  return Screen_Sub(mode) == 1 ? SCREEN_AREAS_WIDE : SCREEN_AREAS_SPLIT;
}

}  // namespace

extern const ScreenModule kScreen_Rotator;
const ScreenModule kScreen_Rotator = {
    .name = "rotator",
    .title = "ROTATOR",
    .screen_no = SCR_ROTATOR,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
};
