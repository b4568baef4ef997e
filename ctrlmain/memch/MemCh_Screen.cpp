// Memory channels list and their backup to the card (Area BC).
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

namespace {

const uint8_t kCmds[] = {0x38};

uint8_t areas(uint32_t) { return SCREEN_AREAS_WIDE; }

}  // namespace

extern const ScreenModule kScreen_MemCh;
const ScreenModule kScreen_MemCh = {
    .name = "memch",
    .title = "MEMORY CHANNELS",
    .screen_no = SCR_MEMCH,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
};
