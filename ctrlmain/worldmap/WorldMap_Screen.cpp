// World map with day/night, world clocks and their settings.
// The screen module: until the screen is built it
// registers its mode words and areas only; the panels show its background
// and title.
#include "ctrlmain/display/ScreenModule.h"

extern const ScreenModule kScreen_WorldMap;
const ScreenModule kScreen_WorldMap = {
    .name = "worldmap",
    .title = "WORLD MAP",
    .screen_no = SCR_WORLDMAP,
    .areas = nullptr,
};
