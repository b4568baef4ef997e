// The rotator screen's costs: the map page redrawn on the 1-second tick with
// the map cached (what every tick and every direction frame costs), and the
// map built afresh for a new station position (once per position or colour
// set).  Both with the round trip that makes the X server do the drawing.
// Figure: the tick redraw, target 10 ms (1 % of the second it repeats in).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/common/BenchOut.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/status/core/StatusLogic.h"

extern const ScreenModule kScreen_Rotator;

namespace {

double g_tick_ms = -1;
Display* g_dpy = nullptr;  // one connection for every run

// A working directory with a station near Tokyo and two clock zones.
bool working_dir(std::string* dir) {
  char tmpl[] = "/tmp/benchrot.XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  *dir = tmpl;
  system_tbl sys{};
  memcpy(sys.cTident, "SYSTEM", 6);
  snprintf(sys.cCurrent, sizeof sys.cCurrent, "%s", tmpl);
  uint8_t img[SYSTEM_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &sys, sizeof sys);
  if (System_File_Write(tmpl, img) != 0) return false;
  gps_info g{};
  snprintf(g.ucLatitude, sizeof g.ucLatitude, "3539.8412,N");
  snprintf(g.ucLongitude, sizeof g.ucLongitude, "13944.5567,E");
  user_system_tbl us{};
  Gps_Info_ToSettings(g, gps_longlat_setting_data{}, gps_icon_ctrl{}, &us);
  ClockZone a, b;
  snprintf(a.name, sizeof a.name, "TOKYO");
  a.offset_s = 9 * 3600, a.used = true, a.time_mode = TM_SECONDS;
  snprintf(b.name, sizeof b.name, "LONDON");
  b.used = true, b.time_mode = TM_12H;
  Clock_Zone_Put(a, 0, us.Sel_Setting_Info);
  Clock_Zone_Put(b, 1, us.Sel_Setting_Info);
  memcpy(us.stRotatorMemory, "EUROPE", 6);
  if (User_System_Info_Put(tmpl, &us) != 0) return false;
  return GPS_Table_Init(tmpl) == 0 && chdir(tmpl) == 0;
}

struct Panel {
  Display* dpy = nullptr;
  Window win = 0;
  Pixmap pix = 0;
  GC gc = nullptr;
  void* st = nullptr;
  IndPicture pic;
  bool Open() {
    dpy = g_dpy;
    if (!dpy) return false;
    win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 793, 350, 0, 0, 0);
    XMapWindow(dpy, win);
    pix = XCreatePixmap(dpy, win, 793, 350, unsigned(DefaultDepth(dpy, DefaultScreen(dpy))));
    gc = XCreateGC(dpy, pix, 0, nullptr);
    pic.bScreenMode = 0x03850100;
    auto& r = pic.dat.stDatTbl_Rotator;
    r.ucMode = 2, r.ucRotatorMode = 1, r.ucBaseDirection = 1, r.ucSpeed = 60;
    for (int n = 0; n < 9; ++n) r.stMem[n].ucMemDirection = uint8_t(n * 20);
    return true;
  }
  ScreenAreaCtx Ctx() { return ScreenAreaCtx{AREA_BC, dpy, win, pix, gc, 793, 350, 0, 0, 0, 0}; }
  void Draw(uint8_t eid) {
    kScreen_Rotator.draw(&st, Ctx(), pic, eid);
    XCopyArea(dpy, pix, win, gc, 0, 0, 793, 350, 0, 0);
    XSync(dpy, False);
  }
  void Close() {
    if (!dpy) return;
    kScreen_Rotator.area_term(&st, dpy);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pix);
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
  }
};

void BM_RotatorTickRedraw(benchmark::State& st) {
  Panel p;
  if (!p.Open()) {
    st.SkipWithError("no X display");
    return;
  }
  p.Draw(0x34);  // the map is built here, once
  int dir = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : st) {
    p.pic.dat.stDatTbl_Rotator.ucDirection = uint8_t(dir++ % 226);
    p.Draw(EV_TIMEOUT);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (st.iterations() > 0) g_tick_ms = ms / double(st.iterations());
  p.Close();
}
BENCHMARK(BM_RotatorTickRedraw)->Unit(benchmark::kMillisecond);

void BM_RotatorMapBuild(benchmark::State& st) {
  Panel p;
  if (!p.Open()) {
    st.SkipWithError("no X display");
    return;
  }
  int type = 0;
  for (auto _ : st) {
    p.pic.dec.ucColorMode = uint8_t(type++ % 2);  // a new colour set: the map is built again
    p.Draw(0x34);
  }
  p.Close();
}
BENCHMARK(BM_RotatorMapBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();
  std::string dir;
  if (!working_dir(&dir)) {
    fprintf(stderr, "bench_rotator: no working directory\n");
    return 1;
  }
  g_dpy = XOpenDisplay(nullptr);
  if (g_dpy) IndMain_Fonts_Load(g_dpy);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_tick_ms >= 0) BenchOut_Figure("rotator map page tick redraw", 10, g_tick_ms, "ms", true);
  if (g_dpy) XCloseDisplay(g_dpy);
  GPS_Stop();
  Dir_Remove_Files(dir.c_str());
  rmdir(dir.c_str());
  return 0;
}
