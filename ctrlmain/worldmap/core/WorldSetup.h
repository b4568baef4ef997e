// The world map's setting pages, pure: the count-down timer, the local time
// of the own station, the indication modes, and the position and date/time
// form of the latitude/longitude page.  The cursor keys of the radio arrive
// as WmKey; the keyboard edits the position form through the text-entry
// core.
#pragma once
#include <cstdint>

#include "ctrlmain/input/core/CharInput.h"
#include "ctrlmain/worldmap/core/WorldSel.h"

enum WmKey { WMK_DOWN, WMK_UP, WMK_RIGHT, WMK_LEFT, WMK_SELECT };

// ---- timer: minutes and seconds set with the cursor keys, SELECT starts,
// stops, and after the end sets it back.  Times from a monotonic clock (ms).
struct WmTimer {
  int minutes = 3, seconds = 0;
  int field = 0;              // 0 minutes, 1 seconds
  bool running = false;
  int64_t started_ms = 0;
  int64_t left_ms = 180000;   // while stopped
};
void WmTimer_Key(WmTimer* t, WmKey k, int64_t now_ms);
int64_t WmTimer_Left(const WmTimer& t, int64_t now_ms);   // >= 0
bool WmTimer_Done(const WmTimer& t, int64_t now_ms);
void WmTimer_Reset(WmTimer* t);

// ---- local time of the own station: rows UTC offset (15-minute steps,
// -12:00..+14:00), summer time, 12-hour display, seconds.  Down/up choose
// the row, left/right change it.  True when the record changed.
constexpr int kLocalRows = 4;
bool WmLocal_Key(WmCity* c, int* row, WmKey k);

// ---- indication modes: rows day/night display, 12-hour clocks, seconds;
// every key but down/up toggles the row.  The clock rows change every clock
// of the selection.  True when something changed.
constexpr int kModeRows = 3;
bool WmMode_Key(uint8_t* sunlight, WmSelection* sel, int* row, WmKey k);
// The value a mode row shows (the own station's clock for the clock rows).
bool WmMode_Value(uint8_t sunlight, const WmSelection& sel, int row);

// ---- latitude / longitude and date / time form (one row of fields):
//   0 N/S  1 lat deg  2 lat min  3 E/W  4 lon deg  5 lon min
//   6 year  7 month  8 day  9 hour  10 minute  11 second   (UTC)
constexpr int kLlFields = 12;
void WmLatLon_Init(input_screen_info* f, double lat, double lon, int64_t now);
// Radio keys: right/left next/previous field, down/up count the focused
// field down/up (N/S, E/W flip).  True when a text changed.
bool WmLatLon_Step(input_screen_info* f, WmKey k);
// Reads the form: position (degrees, north and east positive) and the time
// (UTC seconds).  False with a reason when a value is out of range
// (latitude of the map, longitude 180, a day the month has not).
bool WmLatLon_Read(const input_screen_info& f, double* lat, double* lon, int64_t* t, const char** why);

// Whether the date or time fields differ from those of `before`.
bool WmLatLon_TimeEdited(const input_screen_info& f, const input_screen_info& before);

// ---- the target point and the own station of a selection (L2, L1):
// latitude and longitude of the entry's mark centre; false without one.
bool WmSel_Point(const WmSelection& s, int entry, double* lat, double* lon);
