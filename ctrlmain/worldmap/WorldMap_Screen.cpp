// World map with day/night, world clocks and their settings: the screen
// module.  Area C shows the map (or a list page), Area B the world clocks.
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/worldmap/WorldMapArea.h"

namespace {

void area_term(void** st, Display* dpy) { WorldMap_Area_Free(st, dpy); }

}  // namespace

extern const ScreenModule kScreen_WorldMap;
const ScreenModule kScreen_WorldMap = {
    .name = "worldmap",
    .title = "WORLD MAP",
    .screen_no = SCR_WORLDMAP,
    .areas = nullptr,
    .draw = WorldMap_Area_Draw,
    .area_term = area_term,
};
