// The world map's drawing on the area threads: the shaded day/night map with
// the city marks and labels in Area C, the world clocks (or the timer's
// count-down) in Area B, and in Area C the pages of the other sub-screens:
// the selection list, the zone, country, county and city lists with a typed
// search, the per-city setting, local time, indication modes, timer and the
// latitude/longitude and date/time form.
#pragma once
#include <cstdint>

#include "common/System_File.h"
#include "ctrlmain/display/ScreenModule.h"

// Display events of the world map's key actions to Area C (handled by the
// sub-screen shown).  Moving an entry of the selection list has no event of
// its own elsewhere; it uses 153 and 154.
enum : uint8_t {
  WM_EV_CUR_DOWN = 144,
  WM_EV_CUR_UP = 145,
  WM_EV_CUR_RIGHT = 146,
  WM_EV_CUR_LEFT = 147,
  WM_EV_SELECT = 148,
  WM_EV_MAKE_L1 = 149,
  WM_EV_MAKE_L2 = 150,
  WM_EV_MARK = 151,
  WM_EV_DELETE = 152,
  WM_EV_MOVE_UP = 153,
  WM_EV_MOVE_DOWN = 154,
  WM_EV_ADJUST = 156,   // the clock to the nearest minute (IndMain does it)
  WM_EV_PAGE = 157,     // another page shown (sent with the page it goes to)
};

// IndMain: an event for Area C (a key, or WM_EV_PAGE) with the page it is
// meant for; posted before it is sent.  IndMain publishes a new page before
// Area C has handled the keys of the old one: Area C takes the page of each
// event from here.
void WorldMap_Area_Post(uint8_t eid, uint32_t sub);

ScreenDraw WorldMap_Area_Draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid);
void WorldMap_Area_Free(void** st, Display* dpy);
// A keyboard key in Area C: the search text of the list pages, the figures
// of the latitude/longitude page.  Returns the areas to draw again.
uint8_t WorldMap_Area_Key(void** st, const ScreenAreaCtx& c, const XKeyEvent& ev, const IndPicture& p);

// The target point (L2) of the selection: latitude and longitude of its
// mark (degrees, north and east positive); false without one.  Any thread.
bool WorldMap_TargetPoint(double* lat, double* lon);

// IndMain keeps a copy of the user settings and writes it whole (at its end,
// when the rotator's screen is left); the selection and the day/night switch
// that Area C saved since *seen are copied into it.  True when they were.
bool WorldMap_Settings_Merge(user_system_tbl* u, uint32_t* seen);

// The count-down timer stopped and set back (suspend).  Any thread.
void WorldMap_Timer_Reset();

// For tests: a selection and a clock to draw with instead of the settings
// file and the system clock (null / 0: the real ones).
struct WmSelection;
void WorldMap_Area_TestInput(const WmSelection* sel, int64_t now);
// For tests: the working directory of the reference tables and the clock
// record (null: the unit's).
void WorldMap_Area_TestDir(const char* dir);
// The selection list an area state holds and its cursor (tests).
const WmSelection* WorldMap_Area_Selection(void* st, int* cursor);
