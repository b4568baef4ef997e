// Per-frame cost of the single scope screen: the trace processing of one
// arriving frame (average mode) alone, and with the full drawing into the
// area pixmap (X server round trip included by XSync).  Needs $DISPLAY.
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>

#include <cstring>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/scope/ScopeArea.h"
#include "ctrlmain/scope/core/SpAnaKeys.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"

namespace {

struct Setup {
  SpAnaState st;
  IndPicture pic;
  uint32_t r = 1;
  Setup() {
    Ind_SpAna_State_Init(st);
    pic.bScreenMode = 0x00010000;
    pic.dec.ucColorMode = 0;
    st.tbl.ucDispType[0] = DISP_AVERAGE;
    st.tbl.ucSpan[0] = 5;
    const uint8_t a[4] = {0x14, 0x10, 0x00, 0x00}, b[4] = {0x14, 0x15, 0x00, 0x00};
    memcpy(pic.dat.stDatTbl_DistancBand[0].ucVfo, a, 4);
    memcpy(pic.dat.stDatTbl_DistancBand[1].ucVfo, b, 4);
  }
  void Frame() {
    uint8_t* lv = pic.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel;
    for (int i = 0; i < SCOPE_POINTS; ++i) {
      r = r * 1103515245u + 12345u;
      lv[i] = uint8_t(8 + (r >> 16) % 5 + (i > 180 && i < 195 ? 50 : 0));
    }
    st.tbl.ucNewTraceFlag = 1;
    SpAnaContext c{&st.tbl, &pic.dat, st.last, pic.bScreenMode};
    Ind_SpAna_Event_Handler(c, SPANA_EVENT_TRACE, 0);
    ++st.trace_seq;
    Ind_SpAna_View_Publish(st, 0, &pic.scope);
  }
};

void BM_TraceProcessing(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    s.Frame();
    benchmark::DoNotOptimize(s.pic.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucAverageLevel[100]);
  }
}
BENCHMARK(BM_TraceProcessing);

void BM_TraceAndDraw(benchmark::State& state) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    state.SkipWithError("no X display");
    return;
  }
  IndMain_Fonts_Load(dpy);
  XSetWindowAttributes wa{};
  wa.override_redirect = True;
  // Backing store as the unit's full-screen window has it (which the X
  // server keeps by compositing the window's own picture onto the screen).
  wa.backing_store = Always;
  Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 256, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackingStore, &wa);
  XMapRaised(dpy, win);
  Pixmap pix = XCreatePixmap(dpy, win, 800, 256, unsigned(DefaultDepth(dpy, DefaultScreen(dpy))));
  GC gc = XCreateGC(dpy, win, 0, nullptr);
  XSetGraphicsExposures(dpy, gc, False);
  ScopeArea* area = nullptr;
  Setup s;
  const bool again = state.range(0) != 0;
  for (auto _ : state) {
    s.Frame();
    if (Scope_Area_Draw(&area, dpy, win, pix, AREA_C, s.pic, 0x41, again))
      XCopyArea(dpy, pix, win, gc, 0, 0, 793, 256, 3, 0);
    XSync(dpy, False);
  }
  XFreeGC(dpy, gc);
  IndMain_Fonts_Free(dpy);
  Scope_Area_Free(&area, dpy);
  XFreePixmap(dpy, pix);
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
}
// Arg 0: every picture drawn and copied whole; 1: over the last picture.
BENCHMARK(BM_TraceAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
