// Audio scope of the sound card's input.
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

extern const ScreenModule kScreen_AfScope;
const ScreenModule kScreen_AfScope = {
    .name = "afscope",
    .title = "AUDIO SCOPE",
    .screen_no = SCR_AFSCOPE,
    .areas = nullptr,
};
