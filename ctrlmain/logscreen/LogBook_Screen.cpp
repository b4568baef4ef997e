// Logbook screens (entry, list, search; the records are in ctrlmain/logbook).
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

extern const ScreenModule kScreen_LogBook;
const ScreenModule kScreen_LogBook = {
    .name = "logscreen",
    .title = "LOGBOOK",
    .screen_no = SCR_LOGBOOK,
    .areas = nullptr,
};
