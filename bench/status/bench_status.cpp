// Area A's per-second work: the clock region drawn into the pixmap and copied
// to the window, with the round trip that makes the X server do it (the
// server's drawing time shows in the real time, ours in the CPU time); and
// the pure part of a tick (zone times, texts, timer function).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ctrlmain/status/StatusArea.h"

namespace {

StatusClockView view(int64_t now) {
  StatusClockView v;
  v.now = now;
  snprintf(v.local.name, sizeof v.local.name, "TOKYO");
  v.local.offset_s = 9 * 3600;
  v.local.used = true;
  v.local.time_mode = TM_SECONDS;
  snprintf(v.second.name, sizeof v.second.name, "NEW YORK");
  v.second.offset_s = -5 * 3600;
  v.second.dst_on = true;
  v.second.used = true;
  v.second.time_mode = TM_12H | TM_SECONDS;
  Timer_Countdown_Start(&v.timer, now, 3600);
  v.gps.recv = v.gps.longlat = 1;
  return v;
}

void BM_ClockRegionRedraw(benchmark::State& st) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    st.SkipWithError("no X display");
    return;
  }
  const int scr = DefaultScreen(dpy);
  Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, scr), 0, 0, STATUS_W, STATUS_H, 0, 0, 0);
  XMapWindow(dpy, win);
  Pixmap pix = XCreatePixmap(dpy, win, STATUS_W, STATUS_H, unsigned(DefaultDepth(dpy, scr)));
  StatusRes res;
  StatusArea_Init(dpy, win, 0, 0, 0, &res);
  IndPicture p;
  p.dec.ucColorMode = 1;
  StatusClockView v = view(1781526645);
  StatusArea_Paint(dpy, pix, res, p, v);
  for (auto _ : st) {
    ++v.now;
    StatusArea_PaintClock(dpy, pix, res, p, v);
    XCopyArea(dpy, pix, win, res.gc, CLOCK_X, 0, CLOCK_W - 7, 92, CLOCK_X + 3, 0);
    XSync(dpy, False);
  }
  StatusArea_Term(dpy, &res);
  XFreePixmap(dpy, pix);
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
}
BENCHMARK(BM_ClockRegionRedraw)->Unit(benchmark::kMicrosecond);

void BM_TickRules(benchmark::State& st) {
  StatusClockView v = view(1781526645);
  for (auto _ : st) {
    ++v.now;
    ZoneTime a, b;
    Zone_Time(v.now, v.local.offset_s, false, &a);
    Zone_Time(v.now, v.second.offset_s, true, &b);
    char t1[16], t2[16], t3[24];
    uint8_t f1 = v.local.time_mode, f2 = v.second.time_mode;
    Zone_Time_Text(a, &f1, t1, sizeof t1);
    Zone_Time_Text(b, &f2, t2, sizeof t2);
    benchmark::DoNotOptimize(Timer_Tick(&v.timer, &v.run, v.now, a));
    Timer_State_Text(v.timer, v.run, t3, sizeof t3);
    Gps_Icon_Tick(&v.gps);
    benchmark::DoNotOptimize(t1[0] + t2[0] + t3[0]);
  }
}
BENCHMARK(BM_TickRules);

}  // namespace
BENCHMARK_MAIN();
