// The status strip on the test run's X server: the clocks drawn under two
// host time zones give the same pixels, the two colour schemes differ, a
// redraw paints only what changed and still equals a full painting, the
// import pop-up stays five ticks, and screen captures go to the card.
#include <gtest/gtest.h>
// (before the X headers, which define None and Bool)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <time.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/status/StatusArea.h"
#include "ctrlmain/status/StatusAreaA.h"
#include "ctrlmain/status/StatusCapture.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

using testutil::TempDir;

namespace {

constexpr int64_t kNow = 1781526645;  // 2026-06-15 12:30:45 UTC
int64_t fixed_now() { return kNow; }

class StatusX : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr) << "no X display";
    const int scr = DefaultScreen(dpy_);
    win_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, scr), 0, 0, STATUS_W, STATUS_H, 0, 0, 0);
    pix_ = XCreatePixmap(dpy_, win_, STATUS_W, STATUS_H, unsigned(DefaultDepth(dpy_, scr)));
  }
  void TearDown() override {
    if (!dpy_) return;
    XFreePixmap(dpy_, pix_);
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  // Bytes of a rectangle of the pixmap.
  std::vector<unsigned long> Grab(int x, int y, int w, int h) {
    XImage* img = XGetImage(dpy_, pix_, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    std::vector<unsigned long> v;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) v.push_back(XGetPixel(img, i, j));
    XDestroyImage(img);
    return v;
  }
  static IndPicture Picture(uint8_t color_mode) {
    IndPicture p;
    p.bScreenMode = 0x00010000;
    p.dec.ucColorMode = color_mode;
    scope_data_tbl& m = p.dat.stDatTbl_DistancBand[0];
    const uint8_t f[4] = {0x14, 0x07, 0x40, 0x00};
    memcpy(m.ucVfo, f, 4);
    m.ucVfoMode = 2;
    m.ucTs = 2;
    return p;
  }
  static StatusClockView View() {
    StatusClockView v;
    v.now = kNow;
    snprintf(v.local.name, sizeof v.local.name, "TOKYO");
    v.local.offset_s = 9 * 3600;
    v.local.used = true;
    v.local.time_mode = TM_SECONDS;
    snprintf(v.second.name, sizeof v.second.name, "NEW YORK");
    v.second.offset_s = -5 * 3600;
    v.second.dst_on = true;
    v.second.used = true;
    v.second.time_mode = TM_12H;
    return v;
  }

  Display* dpy_ = nullptr;
  Window win_ = 0;
  Pixmap pix_ = 0;
};

}  // namespace

TEST_F(StatusX, ClockPixelsDoNotDependOnTheHostTimeZone) {
  StatusRes res;
  ASSERT_TRUE(StatusArea_Init(dpy_, win_, 0, 0, 0, &res));
  const char* old = getenv("TZ");
  const std::string saved = old ? old : "";
  std::vector<std::vector<unsigned long>> shots;
  for (const char* tz : {"Pacific/Auckland", "America/Los_Angeles"}) {
    setenv("TZ", tz, 1);
    tzset();
    StatusArea_Paint(dpy_, pix_, res, Picture(1), View());
    shots.push_back(Grab(CLOCK_X, 0, CLOCK_W - 7, 92));
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  EXPECT_TRUE(shots[0] == shots[1]);
  // The clock text is there: the region is not a flat fill.
  std::vector<unsigned long> v = shots[0];
  std::sort(v.begin(), v.end());
  EXPECT_GT(std::unique(v.begin(), v.end()) - v.begin(), 3);
  StatusArea_Term(dpy_, &res);
}

TEST_F(StatusX, ColourSchemesFollowTheColourMode) {
  StatusRes res;
  ASSERT_TRUE(StatusArea_Init(dpy_, win_, 0, 0, 0, &res));
  unsigned long bg[5], digit[5];
  for (uint8_t m = 0; m < 5; ++m) {
    StatusArea_Paint(dpy_, pix_, res, Picture(m), View());
    bg[m] = Grab(1, 1, 1, 1)[0];
    // A lit segment of the first frequency digit ("1", right bar).
    std::vector<unsigned long> cell = Grab(50, 26, 22, 34);
    digit[m] = 0;
    for (unsigned long p : cell)
      if (p != res.color[m <= 2 ? 0 : 1][SC_PANEL]) digit[m] = p;
  }
  EXPECT_EQ(bg[0], bg[2]);
  EXPECT_EQ(bg[3], bg[4]);
  EXPECT_NE(bg[0], bg[3]);
  EXPECT_EQ(res.color[0][SC_DIGIT], digit[0]);
  EXPECT_EQ(res.color[1][SC_DIGIT], digit[4]);
  EXPECT_NE(digit[0], digit[4]);
  StatusArea_Term(dpy_, &res);
}

// The preselector of each receiver in both schemes: OFF or its number, and
// the tuning position as a gauge filled from the left.
TEST_F(StatusX, PreselectorAndItsTuningDrawnForEachReceiver) {
  StatusRes res;
  ASSERT_TRUE(StatusArea_Init(dpy_, win_, 0, 0, 0, &res));
  const struct { uint8_t psel, tune; bool left_lit, right_lit; } kCases[] = {
      {0, 255, false, false}, {3, 0, false, false}, {3, 128, true, false}, {4, 255, true, true}};
  const int gy = PSEL_GAUGE_Y + PSEL_GAUGE_H / 2;
  for (uint8_t mode : {1, 4}) {
    const int sch = Status_Scheme(mode);
    for (int rx = 0; rx < 2; ++rx) {
      std::vector<unsigned long> value_off;
      for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " rx " << rx << " psel " << int(c.psel)
                                        << " tune " << int(c.tune));
        IndPicture p = Picture(mode);
        scope_data_tbl& t = p.dat.stDatTbl_DistancBand[rx];
        t.ucPsel = c.psel;
        t.ucUTun = c.tune;
        StatusArea_Paint(dpy_, pix_, res, p, View());
        const int gx = rx * SUB_DX + PSEL_GAUGE_X;
        const unsigned long left = Grab(gx + 2, gy, 1, 1)[0], right = Grab(gx + PSEL_GAUGE_W - 3, gy, 1, 1)[0];
        EXPECT_EQ(c.left_lit, left == res.color[sch][SC_DIGIT]);
        EXPECT_EQ(c.right_lit, right == res.color[sch][SC_DIGIT]);
        // The value is written in the value colour: "OFF" and a number differ.
        const std::vector<unsigned long> value = Grab(rx * SUB_DX + PSEL_X + 30, ROW_BOTTOM - 11, 16, 12);
        EXPECT_NE(std::find(value.begin(), value.end(), res.color[sch][SC_VALUE]), value.end());
        if (c.psel == 0) value_off = value;
        else EXPECT_NE(value, value_off);
      }
    }
  }
  StatusArea_Term(dpy_, &res);
}

// The title of the screen shown heads the clock panel, in full: every
// screen's title fits its room left of the GPS icons.
TEST_F(StatusX, ScreenTitleShownInFullBesideTheGpsIcons) {
  StatusRes res;
  ASSERT_TRUE(StatusArea_Init(dpy_, win_, 0, 0, 0, &res));
  EXPECT_LE(TITLE_X + TITLE_ROOM, GPS_RECV_X);
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const char* t = ScreenRegistry_At(i)->title;
    XFontStruct* f = StatusArea_TitleFont(res, t);
    ASSERT_NE(f, nullptr);
    EXPECT_LE(XTextWidth(f, t, int(strlen(t))), TITLE_ROOM) << t;
    EXPECT_GE(f->ascent, 10) << t;  // legible: not below the 12-pixel font
  }
  const auto accent_in = [&](int sch, int x0, int x1) {
    const std::vector<unsigned long> band = Grab(x0, ROW_TITLE - 12, x1 - x0, 15);
    return std::count(band.begin(), band.end(), res.color[sch][SC_ACCENT]);
  };
  const struct { uint32_t mode; bool titled; } kCases[] = {
      {0x00010000, true}, {0x03E90000, true}, {0x03210000, true}, {0x02590000, true}, {0x07090000, false}};
  for (uint8_t cm : {1, 3}) {
    const int sch = Status_Scheme(cm);
    std::vector<unsigned long> last;
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.mode << " colour mode " << int(cm));
      IndPicture p = Picture(cm);
      p.bScreenMode = c.mode;
      StatusArea_Paint(dpy_, pix_, res, p, View());
      EXPECT_EQ(c.titled, accent_in(sch, TITLE_X, TITLE_X + TITLE_ROOM) > 20);
      EXPECT_EQ(0, accent_in(sch, TITLE_X + TITLE_ROOM, GPS_RECV_X));
      // Each title reads differently.
      const std::vector<unsigned long> band = Grab(TITLE_X, ROW_TITLE - 12, TITLE_ROOM, 15);
      EXPECT_NE(band, last);
      last = band;
      // The per-second redraw keeps it.
      StatusClockView v = View();
      ++v.now;
      StatusArea_PaintClock(dpy_, pix_, res, p, v);
      EXPECT_EQ(band, Grab(TITLE_X, ROW_TITLE - 12, TITLE_ROOM, 15));
    }
  }
  StatusArea_Term(dpy_, &res);
}

TEST_F(StatusX, ImportPopupShownFiveTicksWithDistinctResults) {
  TempDir wd{"status_popup"};
  testutil::ChDir cd{wd.path()};
  g_status_clock.store(fixed_now);
  StatusAreaCtl* c = StatusAreaA_Init(dpy_, win_, pix_, 3);
  ucUpdateKindSts[0] = 1;
  ucUpdateKindSts[1] = 2;
  ucUpdateKindSts[2] = 1;
  ucAreaA_AutoUpdateSts = 1;
  SystemFile_Update_DispStart();
  const IndPicture p = Picture(1);
  StatusAreaA_Redraw(c, dpy_, p);
  const char* l[3];
  ASSERT_EQ(3, StatusAreaA_Popup(c, l));
  EXPECT_STREQ("UPDATE ERROR", l[0]);
  EXPECT_STREQ("ENTITY LIST ERROR", l[1]);
  EXPECT_STREQ("CITY LIST COMPLETED", l[2]);
  int ticks = 0;
  while (StatusAreaA_Popup(c, l) && ticks < 10) {
    StatusAreaA_Tick(c, dpy_, p);
    ++ticks;
  }
  EXPECT_EQ(5, ticks);
  EXPECT_EQ(0, ucAreaA_AutoUpdateSts.load());
  StatusAreaA_Term(c, dpy_);
  g_status_clock.store(nullptr);
}

namespace {
int64_t g_step_now = kNow;
int64_t step_now() { return g_step_now; }
}  // namespace

// The radio repeats its status frame several times a second.  Whatever
// sequence of status frames and clock seconds comes, the strip's pixmap must
// equal a full painting of the latest inputs, and a repeat that changes
// nothing must not paint the strip again (a handful of requests, not the
// hundred-odd of a full painting).
TEST_F(StatusX, RedrawPaintsWhatChangedAndTheResultEqualsAFullPainting) {
  TempDir wd{"status_dirty"};
  testutil::ChDir cd{wd.path()};
  g_status_clock.store(step_now);
  StatusAreaCtl* c = StatusAreaA_Init(dpy_, win_, pix_, 3);
  const StatusClockView v0 = View();
  StatusAreaA_Settings(c, v0.local, v0.second, v0.timer);
  StatusRes ref_res;
  ASSERT_TRUE(StatusArea_Init(dpy_, win_, 0, 0, 0, &ref_res));
  const Pixmap ref = XCreatePixmap(dpy_, win_, STATUS_W, STATUS_H, unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
  struct Step {
    const char* name;
    uint8_t colour;
    uint8_t vfo2;     // third BCD byte of the main frequency
    uint8_t rx_tx;    // main receiver transmitting
    int64_t dt;       // seconds after kNow
    bool paints;      // the strip is painted (in full or its clock)
  };
  const Step steps[] = {
      {"first frame", 1, 0x40, 0, 0, true},
      {"repeat", 1, 0x40, 0, 0, false},
      {"next second", 1, 0x40, 0, 1, true},
      {"repeat in that second", 1, 0x40, 0, 1, false},
      {"frequency moved", 1, 0x41, 0, 1, true},
      {"transmitting", 1, 0x41, 1, 1, true},
      {"other colour scheme", 3, 0x41, 1, 1, true},
      {"same scheme, other colour mode", 4, 0x41, 1, 2, true},
      {"repeat", 4, 0x41, 1, 2, false},
      {"back to the first frame", 1, 0x40, 0, 2, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    g_step_now = kNow + st.dt;
    IndPicture p = Picture(st.colour);
    p.dat.stDatTbl_DistancBand[0].ucVfo[2] = st.vfo2;
    p.dat.stDatTbl_DistancBand[0].ucRxTxStat = st.rx_tx;
    // The scope trace changes with every frame; the strip does not show it.
    p.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel[7] = uint8_t(st.dt * 3 + st.vfo2);
    const unsigned long before = XNextRequest(dpy_);
    StatusAreaA_Redraw(c, dpy_, p);
    const unsigned long requests = XNextRequest(dpy_) - before;
    if (st.paints) EXPECT_GT(requests, 10u);
    else EXPECT_LT(requests, 8u);
    StatusClockView v = v0;
    v.now = g_step_now;
    StatusArea_Paint(dpy_, ref, ref_res, p, v);
    XImage* a = XGetImage(dpy_, pix_, 0, 0, STATUS_W, STATUS_H, AllPlanes, ZPixmap);
    XImage* b = XGetImage(dpy_, ref, 0, 0, STATUS_W, STATUS_H, AllPlanes, ZPixmap);
    ASSERT_TRUE(a && b);
    int differ = 0;
    for (int y = 0; y < STATUS_H; ++y)
      for (int x = 0; x < STATUS_W; ++x) differ += XGetPixel(a, x, y) != XGetPixel(b, x, y);
    EXPECT_EQ(0, differ);
    XDestroyImage(a);
    XDestroyImage(b);
  }
  XFreePixmap(dpy_, ref);
  StatusArea_Term(dpy_, &ref_res);
  StatusAreaA_Term(c, dpy_);
  g_status_clock.store(nullptr);
}

namespace {
int count_entries(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' || strstr(e->d_name, ".tmp") ? 1 : 0;
    closedir(d);
  }
  return n - 0;
}
int xpm_height(const std::string& text) {
  // The values line: "w h colours chars".
  const size_t q = text.find("\"", text.find("{"));
  int w = 0, h = 0;
  if (q == std::string::npos || sscanf(text.c_str() + q + 1, "%d %d", &w, &h) != 2) return -1;
  return h;
}
}  // namespace

TEST_F(StatusX, CapturesGoToTheCardUnderDistinctNamesAndAMissingCardIsReported) {
  TempDir wd{"status_capture"};
  testutil::ChDir cd{wd.path()};
  PlatformConf conf;
  ASSERT_TRUE(conf.Load("."));
  // No card: a failure with a reason, nothing written, the pop-up says so.
  {
    CardVolume card(conf);
    std::string path, err;
    EXPECT_EQ(1, Status_Capture(dpy_, card, kNow, &path, &err));
    EXPECT_EQ("no card", err);
    g_status_clock.store(fixed_now);
    StatusAreaCtl* c = StatusAreaA_Init(dpy_, win_, pix_, 3);
    StatusAreaA_Capture(c, dpy_);
    const char* l[3];
    ASSERT_EQ(1, StatusAreaA_Popup(c, l));
    EXPECT_STREQ("CAPTURE FAILED", l[0]);
    EXPECT_FALSE(g_status_capture_done.load());
    StatusAreaA_Term(c, dpy_);
    g_status_clock.store(nullptr);
  }
  ASSERT_EQ(0, mkdir((wd / "card").c_str(), 0755));
  CardVolume card(conf);
  std::vector<std::string> files;
  for (int64_t t : {kNow, kNow, kNow + 2}) {
    std::string path, err;
    ASSERT_EQ(0, Status_Capture(dpy_, card, t, &path, &err)) << err;
    files.push_back(path.substr(path.rfind('/') + 1));
    const std::string text = testutil::ReadFile(path);
    EXPECT_EQ(DisplayHeight(dpy_, DefaultScreen(dpy_)), xpm_height(text));
  }
  EXPECT_EQ("img20260615123045.xpm", files[0]);
  EXPECT_EQ("img20260615123045_1.xpm", files[1]);
  EXPECT_EQ("img20260615123047.xpm", files[2]);
  // Only the three images, no temporary files.
  EXPECT_EQ(3, count_entries(wd / "card/KMimage"));
  // Through the area: the pop-up names the file and the throttle is reset.
  g_status_clock.store(fixed_now);
  StatusAreaCtl* c = StatusAreaA_Init(dpy_, win_, pix_, 3);
  StatusAreaA_Capture(c, dpy_);
  const char* l[3];
  ASSERT_EQ(2, StatusAreaA_Popup(c, l));
  EXPECT_STREQ("IMAGE SAVED", l[0]);
  EXPECT_STREQ("img20260615123045_2.xpm", l[1]);
  EXPECT_TRUE(g_status_capture_done.exchange(false));
  StatusAreaA_Term(c, dpy_);
  g_status_clock.store(nullptr);
}
