// The scope screens on a real X server: IndMain runs in process, this test
// plays the controller, serial link and timer over the real event bus and
// feeds radiosim's frames (its frame builders) through the receive ring, then
// probes the screen's pixels, polling with a deadline.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "TestUtil.h"
#include "display/IndHarness.h"
#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Event_Com.h"
#include "common/SettingsDefaults.h"
#include "common/SharedMemio.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/scope/core/SpAnaLayout.h"
#include "tools/radiosim/RadioFrames.h"

namespace {

using radiosim::Bytes;

// Root coordinates: the full screen is at y 10; C at y 192, B and BC at 96;
// the single-screen picture is copied at x 3.
constexpr int kC_X = 3, kC_Y = 10 + 192, kB_X = 3, kB_Y = 10 + 96, kBC_Y = 10 + 96;

class ScopeScreens : public IndHarnessBase {
 protected:
  ScopeScreens() : IndHarnessBase("scopescr", 0x5E000000) {}

  void TearDown() override {
    if (running_) {
      Send(ind(), EV_TERM_REQ, TID_IND, TID_CTRL);
      WaitEv(ctrl_, EV_TERM_ANS);
      pthread_join(th_, nullptr);
    }
    if (img_) XDestroyImage(img_);
    IndHarnessBase::TearDown();
  }

  bool WaitEv(Window w, uint8_t eid, int timeout_ms = 30000) {
    const int64_t end = Mono_Ms() + timeout_ms;
    while (Mono_Ms() < end) {
      while (XPending(dpy_)) {
        XEvent xev;
        XNextEvent(dpy_, &xev);
        zb410q_event ev;
        if (xev.type != ClientMessage || ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&ev))) continue;
        if (xev.xclient.window == w && ev.ucEid == eid) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // A radio frame (checksum included) as the serial link hands it on.
  void Frame(const Bytes& f) { SendFrame(f); }
  void RadioStatusFrame(const std::vector<std::string>& kv) {
    for (const auto& x : kv) {
      const size_t eq = x.find('=');
      ASSERT_TRUE(radiosim::Status_Set(st_, x.substr(0, eq), x.substr(eq + 1))) << x;
    }
    Frame(radiosim::Status_Frame(st_));
  }
  void Scope(uint8_t cmd, uint8_t mode0, const radiosim::Band& b) { Frame(radiosim::Scope_Frame(cmd, mode0, b, 0)); }

  // Start, status answer, version frame, then the first status frame
  // (synchronisation on the band scope view of `view`, colour type ct).
  void StartOnScope(uint8_t view, int ct) {
    ASSERT_EQ(pthread_create(&th_, nullptr, IndMain_Impl, nullptr), 0);
    running_ = true;
    ASSERT_TRUE(WaitEv(ctrl_, EV_IDOL_IND));
    uint8_t stat[16] = {1, 2, 3, 4, 5};
    Send(ind(), EV_STAT_REQ, TID_IND, TID_CTRL, stat);
    ASSERT_TRUE(WaitEv(ctrl_, EV_STAT_ANS));
    ASSERT_TRUE(WaitEv(sio_, EV_SEND_REQ));
    ASSERT_TRUE(WaitEv(sio_, EV_SEND_REQ));  // the version frame goes twice; then IndMain waits for the status
    char v[16], c[16];
    snprintf(v, sizeof v, "view=%d", view);
    snprintf(c, sizeof c, "color=%d", ct + 1);
    // 250 kHz span, 0 dB, NORMAL, both receivers.
    ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({"s1=2", c, v, "freqA=14100000", "freqB=14150000", "flag=20:54",
                                    "flag=21:20", "flag=22:76", "flag=26:54", "flag=27:20", "flag=28:76"}));
  }

  // Takes pictures until cond holds or the time runs out.
  bool Poll(const std::function<bool()>& cond, int timeout_ms = 20000) {
    for (const int64_t end = Mono_Ms() + timeout_ms;;) {
      XSync(dpy_, False);
      if (img_) XDestroyImage(img_);
      img_ = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, 480, AllPlanes, ZPixmap);
      if (img_ && cond()) return true;
      if (Mono_Ms() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
  uint32_t Px(int x, int y) { return uint32_t(XGetPixel(img_, x, y)) & 0xFFFFFF; }
  uint32_t Rgb(const char* name) {
    XColor s{}, e{};
    XAllocNamedColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), name, &s, &e);
    return uint32_t(s.pixel) & 0xFFFFFF;
  }
  int Count(int x0, int y0, int x1, int y1, uint32_t rgb) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += Px(x, y) == rgb;
    return n;
  }

  XImage* img_ = nullptr;
  radiosim::RadioStatus st_;
};

radiosim::Band Carrier(double pos, int level) {
  radiosim::Band b;
  b.noise = 6;
  b.carriers.push_back({pos, level, 0});
  return b;
}

// Root x of trace point p on the single screen.
int ColX(int p) { return kC_X + 22 + p; }
// Root y inside a level column of height L at pixmap row y.
int RowY(int y) { return kC_Y + y; }

TEST_F(ScopeScreens, SingleCarrierMarkersAndColourSets) {
  ASSERT_NO_FATAL_FAILURE(StartOnScope(0x00, 0));
  // Carrier at point 187 (pos 0.25 of 749 points), level 60: rows 72..251.
  const int p = 187;
  Scope(0x03, 0x00, Carrier(0.25, 60));
  const uint32_t level0 = SpAna_ColourSet(0)->level_rgb;
  EXPECT_TRUE(Poll([&] { return Px(ColX(p), RowY(150)) == level0; }))
      << std::hex << Px(ColX(p), RowY(150)) << " mode " << [] { IndPicture q; IndShared_Snapshot(&q); return q.bScreenMode; }();
  EXPECT_NE(Px(ColX(p + 20), RowY(150)), level0);  // noise only beside it
  EXPECT_NE(Px(ColX(p), RowY(60)), level0);        // above the carrier's top
  // Own line (VFO-A, orange) at column 396; VFO-B 50 kHz up: tag and dashed
  // line at 546 (250 kHz span: 1 kHz per 3 pixels).
  EXPECT_EQ(Px(kC_X + 396, RowY(30)), 0xEC8903u);
  EXPECT_EQ(Px(kC_X + 546, RowY(12)), 0xFFFF00u);
  EXPECT_EQ(Px(kC_X + 546 - 4, RowY(1)), 0xFFFF00u);  // tag B
  // No average or peak line in NORMAL.
  const uint32_t line0 = Rgb("LightSkyBlue");
  EXPECT_EQ(Count(ColX(p) - 3, RowY(12), ColX(p) + 3, RowY(251), line0), 0);

  // VFO-B far above: the right edge arrow, the old tag area restored.
  ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({"freqB=15000000"}));
  EXPECT_TRUE(Poll([&] { return Px(kC_X + 770 + 2, RowY(6)) == 0xFFFF00u; }));
  EXPECT_NE(Px(kC_X + 546 - 4, RowY(1)), 0xFFFF00u);
  EXPECT_NE(Px(kC_X + 546, RowY(12)), 0xFFFF00u);

  // Radio marker at offset 100: red line at 22 + 100.
  ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({"flag=20:56", "flag=22:64"}));
  EXPECT_TRUE(Poll([&] { return Px(kC_X + 122, RowY(30)) == 0xFF0000u; }));

  // AVERAGE and PEAK HOLD draw their line, PEAK HOLD B does not.
  const struct { const char* type; bool line; } types[] = {
      {"flag=21:40", true}, {"flag=21:60", true}, {"flag=21:80", false}, {"flag=21:20", false}};
  for (const auto& t : types) {
    ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({t.type}));
    for (int i = 0; i < 4; ++i) Scope(0x03, 0x00, Carrier(0.25, 60));
    const bool got = Poll([&] { return (Count(ColX(p) - 3, RowY(12), ColX(p) + 3, RowY(251), line0) > 0) == t.line; });
    EXPECT_TRUE(got) << t.type;
  }

  // Each colour set draws the level columns in its colour.
  for (int ct = 1; ct <= 4; ++ct) {
    char c[16];
    snprintf(c, sizeof c, "color=%d", ct + 1);
    ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({c}));
    ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({c}));  // a colour change takes two frames
    Scope(0x03, 0x00, Carrier(0.25, 60));
    const uint32_t want = SpAna_ColourSet(ct)->level_rgb;
    EXPECT_TRUE(Poll([&] { return Px(ColX(p), RowY(150)) == want; })) << "set " << ct << std::hex << " "
                                                                       << Px(ColX(p), RowY(150));
  }
}

TEST_F(ScopeScreens, StatusStripTexts) {
  ASSERT_NO_FATAL_FAILURE(StartOnScope(0x00, 0));
  Scope(0x03, 0x00, Carrier(0.5, 40));
  const uint32_t orange = Rgb("orange");
  // Mode "NORMAL" at 55, span "250 kHz" at 245; no attenuator text (code 0... 1 here: "0 dB").
  EXPECT_TRUE(Poll([&] {
    return Count(kB_X + 55, kB_Y + 55, kB_X + 200, kB_Y + 70, orange) > 20 &&
           Count(kB_X + 245, kB_Y + 55, kB_X + 330, kB_Y + 70, orange) > 20;
  }));
  EXPECT_GT(Count(kB_X + 355, kB_Y + 55, kB_X + 400, kB_Y + 70, orange), 10);  // "0 dB"
  EXPECT_GT(Count(kB_X + 202, kB_Y + 2, kB_X + 290, kB_Y + 20, Rgb("white")), 20);  // " VFO-A "
  // Span and attenuator codes 0: their texts go.
  ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({"flag=20:00"}));
  EXPECT_TRUE(Poll([&] {
    return Count(kB_X + 245, kB_Y + 55, kB_X + 330, kB_Y + 70, orange) == 0 &&
           Count(kB_X + 346, kB_Y + 55, kB_X + 400, kB_Y + 70, orange) == 0;
  }));
}

TEST_F(ScopeScreens, NarrowWindowRectangleClamped) {
  // Window view of VFO-A (top bits 100): 375 points around the receiver,
  // offset 700 clamped to 561, so the window starts at 22 + 561 - 187.
  ASSERT_NO_FATAL_FAILURE(StartOnScope(0x80, 0));
  ASSERT_NO_FATAL_FAILURE(RadioStatusFrame({"flag=21:22", "flag=22:BC"}));  // offset 0x2BC = 700
  Scope(0x06, 0x80, Carrier(0.5, 60));
  const int x0 = 22 + 561 - 187;
  const uint32_t red = 0xFF0000u;
  const uint32_t level0 = SpAna_ColourSet(0)->level_rgb;
  // The rectangle is n = 375 wide: its right edge at x0 + 375.  The carrier
  // in the middle of the window's points: column x0 + 187.  (The rectangle
  // comes with the status frame, the carrier with the trace after it: a
  // picture may show the one without the other yet.)
  EXPECT_TRUE(Poll([&] {
    return Px(kC_X + x0, RowY(100)) == red && Px(kC_X + x0 + 375, RowY(100)) == red &&
           Px(kC_X + x0 + 187, RowY(150)) == level0;
  })) << std::hex << Px(kC_X + x0, RowY(100)) << " " << Px(kC_X + x0 + 375, RowY(100)) << " "
      << Px(kC_X + x0 + 187, RowY(150));
  EXPECT_NE(Px(kC_X + x0 + 374, RowY(100)), red);
  // Nothing drawn left of the window.
  EXPECT_EQ(Count(kC_X + 30, RowY(200), kC_X + x0 - 5, RowY(240), SpAna_ColourSet(0)->level_rgb), 0);
}

TEST_F(ScopeScreens, DualBothHalvesAndFocusFrame) {
  ASSERT_NO_FATAL_FAILURE(StartOnScope(0x20, 0));  // dual, focus VFO-A
  Frame(radiosim::Scope_Frame(0x05, 0x20, Carrier(0.25, 60), 0));
  const uint32_t orange = Rgb("orange"), black = 0;
  // Frames at x 2: upper half orange (focused), lower half black.
  EXPECT_TRUE(Poll([&] { return Px(2, kBC_Y + 80) == orange && Px(2, kBC_Y + 177 + 80) == black; }))
      << std::hex << Px(2, kBC_Y + 80);
  // The noise floor of both halves: level columns at the bottom rows.
  const uint32_t lv0 = SpAna_ColourSet(0)->level_rgb;
  EXPECT_TRUE(Poll([&] { return Px(125, kBC_Y + 167) == lv0 && Px(125, kBC_Y + 177 + 167) == lv0; }))
      << std::hex << Px(125, kBC_Y + 167) << " " << Px(125, kBC_Y + 177 + 167);
  // Both halves have their own line at 399 (A orange-ish, B yellow).
  EXPECT_EQ(Px(399, kBC_Y + 30), 0xEC8903u);
  EXPECT_EQ(Px(399, kBC_Y + 177 + 30), 0xFFFF00u);
  // The status windows at (490, 21) and (490, 198).
  EXPECT_EQ(Px(490, kBC_Y + 21 + 30), 0x4A78C8u);
  EXPECT_EQ(Px(490, kBC_Y + 198 + 30), 0x4A78C8u);
}

TEST_F(ScopeScreens, DualFocusOnVfoB) {
  // The dual view with the sub bit: the focus frame is on the lower half.
  ASSERT_NO_FATAL_FAILURE(StartOnScope(0x30, 2));
  // A dual frame holds both traces (1498 samples): the carrier at point 187 of VFO-A.
  Frame(radiosim::Scope_Frame(0x05, 0x30, Carrier(187.0 / 1497.0, 60), 0));
  const uint32_t orange = Rgb("orange"), black = 0;
  // Colour set C: the upper half's carrier column in its level colour (2 px
  // per unit).  (The frames come with the status frame, the carrier with the
  // trace: both waited for.)
  const uint32_t level2 = SpAna_ColourSet(2)->level_rgb;
  EXPECT_TRUE(Poll([&] {
    return Px(2, kBC_Y + 80) == black && Px(2, kBC_Y + 177 + 80) == orange &&
           Px(25 + 187, kBC_Y + 169 - 60) == level2;
  })) << std::hex << Px(2, kBC_Y + 80) << " " << Px(2, kBC_Y + 177 + 80) << " " << Px(25 + 187, kBC_Y + 169 - 60);
}

}  // namespace
