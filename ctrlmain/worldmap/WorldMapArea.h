// The world map's drawing on the area threads: the shaded day/night map with
// the city marks and labels in Area C, the world clocks in Area B, and the
// plain list pages of the other sub-screens.
#pragma once
#include <cstdint>

#include "ctrlmain/display/ScreenModule.h"

ScreenDraw WorldMap_Area_Draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid);
void WorldMap_Area_Free(void** st, Display* dpy);

// For tests: a selection and a clock to draw with instead of the settings
// file and the system clock (null / 0: the real ones).
struct WmSelection;
void WorldMap_Area_TestInput(const WmSelection* sel, int64_t now);
