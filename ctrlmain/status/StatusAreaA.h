// The status strip's thread work (Area A): the 1-second tick registered with
// the timer service and passed on to the screens that show clocks, the
// timer function, the GPS icon, the import and capture pop-up, and the
// screen capture.  The area thread skeleton (IndArea.cpp) calls these.
#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/status/core/StatusClock.h"
#include "ctrlmain/status/core/StatusTimer.h"

struct StatusAreaCtl;

// After the area's window and pixmap exist.  dst_dx: the pixmap column 0 is
// copied to this window column.
StatusAreaCtl* StatusAreaA_Init(Display* dpy, Window win, Pixmap pix, int dst_dx);
void StatusAreaA_Term(StatusAreaCtl* c, Display* dpy);

// Registers the 1-second timer with the timer service (at the loop's start
// and after the GPS task has set the clock).
void StatusAreaA_Register(StatusAreaCtl* c, Display* dpy);
// Whole strip (redraw request), copied to the window; steps the pop-up.
void StatusAreaA_Redraw(StatusAreaCtl* c, Display* dpy, const IndPicture& p);
// One-second tick: clock region, timer function, GPS icon, forwarding,
// pop-up countdown.
void StatusAreaA_Tick(StatusAreaCtl* c, Display* dpy, const IndPicture& p);
// Screen capture request.
void StatusAreaA_Capture(StatusAreaCtl* c, Display* dpy);

// Replaces the clock zones and timer settings (pictures and tests; the unit
// reads them from User_System_File).
void StatusAreaA_Settings(StatusAreaCtl* c, const ClockZone& l1, const ClockZone& l2, const TimerAction& t);
// The pop-up's lines while it is shown (0 when hidden); for tests.
int StatusAreaA_Popup(const StatusAreaCtl* c, const char* lines[3]);

// ---- for other tasks ----
// The GPS task: a sentence came in (position: it carried a position fix).
void StatusArea_Gps_Sentence(bool position);
// A screen changed the clock zones or timer settings in User_System_File (or
// the settings were reset): Area A reads them again.
void StatusArea_Settings_Changed();
// The display manager, before it writes its copy of the user settings at
// the end: takes over the timer state Area A has saved since (its own copy
// would put back a timer that already fired).
struct system_set_tbl;
void StatusArea_Settings_Merge(system_set_tbl* user_sys);
// Set by Area A after a capture was written: the display manager accepts the
// next capture request at once.
extern std::atomic<bool> g_status_capture_done;
// Tests and the bench may replace the clock (UTC seconds).
extern std::atomic<int64_t (*)()> g_status_clock;
