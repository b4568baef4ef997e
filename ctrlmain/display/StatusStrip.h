// Area A, the status strip, is drawn by ctrlmain/status; the display manager
// reaches it only through these operations (kStatusStrip, defined there), so
// that this folder includes none of its headers.
#pragma once
#include <X11/Xlib.h>

#include <atomic>

#include "ctrlmain/display/core/DisplayTables.h"

struct StatusAreaCtl;
struct system_set_tbl;

struct StatusStripOps {
  // Area A's thread: after its window and pixmap exist (dst_dx: the window
  // column of pixmap column 0), and at its end.
  StatusAreaCtl* (*init)(Display* dpy, Window win, Pixmap pix, int dst_dx);
  void (*term)(StatusAreaCtl* c, Display* dpy);
  // The 1-second tick with the timer service (at start and after the GPS
  // task set the clock).
  void (*reg)(StatusAreaCtl* c, Display* dpy);
  void (*redraw)(StatusAreaCtl* c, Display* dpy, const IndPicture& p);
  void (*tick)(StatusAreaCtl* c, Display* dpy, const IndPicture& p);
  void (*capture)(StatusAreaCtl* c, Display* dpy);
  // IndMain: the clock zones or timer settings changed (or were reset), and
  // the timer state Area A saved, taken over before the final settings write.
  void (*settings_changed)();
  void (*settings_merge)(system_set_tbl* user_sys);
  // Set by Area A after a capture was written.
  std::atomic<bool>* capture_done;
};
extern const StatusStripOps kStatusStrip;
