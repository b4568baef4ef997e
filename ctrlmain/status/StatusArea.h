// Area A, the status strip, drawn into a pixmap: both receivers, the title of
// the screen shown, the date and zone clocks, the timer state and the GPS icon; two colour schemes (blue for
// colour modes 0..2, orange for 3..4).  Thin Xlib around the pure rules in
// core/.  The thread glue (tick, capture, pop-up) is StatusAreaA.h.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/status/core/StatusLogic.h"
#include "ctrlmain/status/core/StatusTimer.h"

constexpr int STATUS_W = 800, STATUS_H = 96;
// The clock region, redrawn every second.
constexpr int CLOCK_X = 590, CLOCK_Y = 0, CLOCK_W = 210, CLOCK_H = 96;
constexpr int SUB_DX = 295;  // sub receiver cells lie this far right of the main ones
// A receiver's bottom row (main receiver; the sub's lie SUB_DX further
// right): fixed cells for the roofing filter, the preselector with its
// tuning gauge, the shift, and the band-width graphic.
constexpr int ROW_BOTTOM = 84;  // baseline
constexpr int ROOF_X = 6, PSEL_X = 77, SHIFT_X = 150, BW_LABEL_X = 203, BW_X = 225, BW_W = 62;
constexpr int PSEL_GAUGE_X = PSEL_X + 48, PSEL_GAUGE_Y = 75, PSEL_GAUGE_W = 18, PSEL_GAUGE_H = 9;
// Rows of the clock panel (baselines): the screen's title, the date, the
// two zone clocks, the timer state.  The title has the room left of the GPS
// icons.
constexpr int ROW_TITLE = 15, ROW_DATE = 32, ROW_ZONE1 = 53, ROW_ZONE2 = 73, ROW_TIMER = 89;
constexpr int TITLE_X = CLOCK_X + 6, TITLE_ROOM = 138;
constexpr int GPS_RECV_X = CLOCK_X + 146, GPS_POS_X = CLOCK_X + 170, GPS_Y = 3;

// What the strip shows besides the picture.
struct StatusClockView {
  int64_t now = 0;            // UTC second
  ClockZone local, second;    // L1 and L2 (second.used false: UTC is shown)
  TimerAction timer;
  TimerRun run;
  GpsIcon gps;
};

enum StatusColor : int {
  SC_BG, SC_PANEL, SC_FRAME, SC_DIGIT, SC_LABEL, SC_VALUE, SC_ACCENT, SC_WARN, SC_TX, SC_DIM, SC_COUNT
};

struct StatusRes {
  GC gc = nullptr;
  Pixmap digit_l = 0, digit_s = 0, icons = 0;  // one-bit masks
  XFontStruct* label = nullptr;  // small labels
  XFontStruct* small = nullptr;  // field names, long titles (owned: loaded by name)
  XFontStruct* value = nullptr;  // field values
  XFontStruct* clock = nullptr;  // zone times
  unsigned long color[2][SC_COUNT] = {};  // [scheme][colour]
  bool owns_fonts = false;
};

// Colour scheme of a colour mode: 0 blue (modes 0..2), 1 orange (3..4), -1 none.
int Status_Scheme(uint8_t color_mode);

// Images, GC and colours; fonts by X font id (0: a fallback is loaded).
// The title font that fits: the label font, or the small one for a title
// wider than the room; null without fonts.
XFontStruct* StatusArea_TitleFont(const StatusRes& r, const char* title);
bool StatusArea_Init(Display* dpy, Drawable d, Font label, Font value, Font clock, StatusRes* r);
void StatusArea_Term(Display* dpy, StatusRes* r);

// The whole strip.
void StatusArea_Paint(Display* dpy, Drawable pix, StatusRes& r, const IndPicture& p, const StatusClockView& v);
// Only the clock region (screen title, date, zone clocks, DST marks, timer
// state, GPS icon).
void StatusArea_PaintClock(Display* dpy, Drawable pix, StatusRes& r, const IndPicture& p, const StatusClockView& v);
