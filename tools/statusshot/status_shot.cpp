// status-shot OUT.xpm [--mode COLOUR_MODE] [--gps] [--countdown S] [--alarm]
//                     [--import] [--tx]
// Draws the status strip with the unit's own drawing code in a window on
// $DISPLAY, for states a demo radio cannot bring about (GPS icon, timer,
// pop-up), and writes the picture as XPM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/status/StatusArea.h"
#include "ctrlmain/status/StatusAreaA.h"
#include "ctrlmain/status/core/XpmWrite.h"

namespace {
constexpr int64_t kNow = 1781526645;  // 2026-06-15 12:30:45 UTC
int64_t fixed_now() { return kNow; }

void bcd(uint32_t hz, uint8_t out[4]) {
  for (int i = 3; i >= 0; --i) {
    out[i] = uint8_t((hz / 10 % 10) << 4 | hz % 10);
    hz /= 100;
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: status-shot OUT.xpm [--mode N] [--gps] [--countdown S] [--alarm] [--import] [--tx]\n");
    return 2;
  }
  int mode = 1;
  bool gps = false, import = false, tx = false, alarm = false;
  long countdown = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string o = argv[i];
    if (o == "--mode" && i + 1 < argc) mode = atoi(argv[++i]);
    else if (o == "--gps") gps = true;
    else if (o == "--countdown" && i + 1 < argc) countdown = atol(argv[++i]);
    else if (o == "--alarm") alarm = true;
    else if (o == "--import") import = true;
    else if (o == "--tx") tx = true;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    fprintf(stderr, "no X display\n");
    return 1;
  }
  const int scr = DefaultScreen(dpy);
  XSetWindowAttributes wa{};
  wa.override_redirect = True;
  Window win = XCreateWindow(dpy, RootWindow(dpy, scr), 0, 0, STATUS_W, STATUS_H, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect, &wa);
  XMapRaised(dpy, win);
  Pixmap pix = XCreatePixmap(dpy, win, STATUS_W, STATUS_H, unsigned(DefaultDepth(dpy, scr)));
  XSync(dpy, False);

  IndPicture p;
  p.bScreenMode = 0x00010000;
  p.dec.ucColorMode = uint8_t(mode);
  p.dec.ucVfoStat[0] = 1;
  p.dec.ucVfoStat[1] = 2;
  scope_data_tbl& m = p.dat.stDatTbl_DistancBand[0];
  scope_data_tbl& s = p.dat.stDatTbl_DistancBand[1];
  bcd(14074000, m.ucVfo);
  bcd(7040000, s.ucVfo);
  m.ucVfoMode = 2, s.ucVfoMode = 11;
  m.ucTs = 2, s.ucTs = 1;
  m.ucRxTxStat = tx ? 1 : 0;
  m.ucDataTx = 2, m.ucFast = 1, s.ucFast = 2;
  m.ucLockStat = 1, s.ucLockStat = 2;
  m.ucAnt = 1, s.ucAnt = 2, s.ucRAnt = 2;
  m.ucClar = 2, m.ucRfil = 1, s.ucRfil = 3, m.ucPsel = 2, s.ucPsel = 1;
  m.ucUTun = 160, s.ucUTun = 64;
  m.ucShift = 0x8A, m.ucWidth = 30, s.ucWidth = 12, s.ucShift = 0x06;

  g_status_clock.store(fixed_now);
  StatusAreaCtl* c = StatusAreaA_Init(dpy, win, pix, 0);
  ClockZone l1, l2;
  snprintf(l1.name, sizeof l1.name, "TOKYO");
  l1.offset_s = 9 * 3600, l1.used = true, l1.time_mode = TM_SECONDS;
  snprintf(l2.name, sizeof l2.name, "NEW YORK");
  l2.offset_s = -5 * 3600, l2.dst_on = true, l2.used = true, l2.time_mode = TM_12H;
  TimerAction t;
  if (countdown >= 0) Timer_Countdown_Start(&t, kNow, uint32_t(countdown) + 1);
  if (alarm) Timer_Alarm_Set(&t, 0, 7, 30, 0);
  StatusAreaA_Settings(c, l1, l2, t);
  if (gps) StatusArea_Gps_Sentence(true);
  if (import) {
    ucUpdateKindSts[0] = 1, ucUpdateKindSts[1] = 1, ucUpdateKindSts[2] = 1;
    ucAreaA_AutoUpdateSts = 1;
    SystemFile_Update_DispStart();
  }
  StatusAreaA_Tick(c, dpy, p);
  StatusAreaA_Redraw(c, dpy, p);
  XSync(dpy, False);
  XImage* img = XGetImage(dpy, win, 0, 0, STATUS_W, STATUS_H, AllPlanes, ZPixmap);
  if (!img) return 1;
  std::vector<uint32_t> rgb(STATUS_W * STATUS_H);
  XColor xc;
  const Colormap cm = DefaultColormap(dpy, scr);
  for (int y = 0; y < STATUS_H; ++y)
    for (int x = 0; x < STATUS_W; ++x) {
      xc.pixel = XGetPixel(img, x, y);
      XQueryColor(dpy, cm, &xc);
      rgb[size_t(y) * STATUS_W + size_t(x)] = uint32_t((xc.red >> 8) << 16 | (xc.green >> 8) << 8 | (xc.blue >> 8));
    }
  XDestroyImage(img);
  std::ofstream(argv[1]) << Xpm_Encode(STATUS_W, STATUS_H, rgb.data(), "status");
  StatusAreaA_Term(c, dpy);
  XFreePixmap(dpy, pix);
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
  return 0;
}
