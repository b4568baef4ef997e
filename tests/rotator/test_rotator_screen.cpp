// The rotator screen drawn on a real X server: the map centred on the
// station from the GPS record, the needle in its colour (red when
// over-turned), "NO POSITION" and no land without a station position.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstring>

#include "TestUtil.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/gps/Gps.h"

extern const ScreenModule kScreen_Rotator;

namespace {

constexpr unsigned long kOrange = 0xFFA500, kRed = 0xEE0000, kDisc = 0x191970, kAxis = 0x999999;

class RotatorScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    XInitThreads();
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display";
    if (DefaultDepth(dpy_, DefaultScreen(dpy_)) < 24) GTEST_SKIP() << "needs a 24-bit screen";
    IndMain_Fonts_Load(dpy_);
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, 340, 0, 0, 0);
    pix_ = XCreatePixmap(dpy_, win_, 800, 340, unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
    gc_ = XCreateGC(dpy_, pix_, 0, nullptr);
    pic_.bScreenMode = 0x03850100;  // the rotator's map
    auto& r = pic_.dat.stDatTbl_Rotator;
    r.ucMode = 2, r.ucRotatorMode = 1, r.ucBaseDirection = 1, r.ucSpeed = 50;
    for (auto& m : r.stMem) m.ucMemDirection = 255;
  }
  void TearDown() override {
    if (!dpy_) return;
    kScreen_Rotator.area_term(&st_, dpy_);
    GPS_Stop();
    XFreeGC(dpy_, gc_);
    XFreePixmap(dpy_, pix_);
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  // A unit's working directory whose settings hold a station position.
  void Station(const char* lat, const char* lon) {
    system_tbl sys{};
    memcpy(sys.cTident, "SYSTEM", 6);
    snprintf(sys.cCurrent, sizeof sys.cCurrent, "%s", dir_.c_str());
    uint8_t img[SYSTEM_FILE_SIZE];
    File_header_Create(img);
    memcpy(img + HEADER_SIZE, &sys, sizeof sys);
    ASSERT_EQ(System_File_Write(dir_.c_str(), img), 0);
    gps_info g{};
    snprintf(g.ucLatitude, sizeof g.ucLatitude, "%s", lat);
    snprintf(g.ucLongitude, sizeof g.ucLongitude, "%s", lon);
    user_system_tbl us{};
    Gps_Info_ToSettings(g, gps_longlat_setting_data{}, gps_icon_ctrl{}, &us);
    ASSERT_EQ(User_System_Info_Put(dir_.c_str(), &us), 0);
    ASSERT_EQ(GPS_Table_Init(dir_.c_str()), 0);
  }
  void Draw() {
    ScreenAreaCtx c{AREA_BC, dpy_, win_, pix_, gc_, 800, 340, 0x202020, 0xFFFFFF, 0xC0A000, 0x00FF00};
    ASSERT_EQ(kScreen_Rotator.draw(&st_, c, pic_, 0x34), SCREEN_DRAW_COPY);
    img_ = XGetImage(dpy_, pix_, 0, 0, 800, 340, AllPlanes, ZPixmap);
  }
  unsigned long At(int x, int y) { return XGetPixel(img_, x, y) & 0xFFFFFF; }
  // Pixels inside the disc that are neither disc nor axes: land and needles.
  int Other() {
    int n = 0;
    for (int y = 30; y < 320; ++y)
      for (int x = 50; x < 355; ++x) {
        if (std::hypot(x - 202, y - 174) > 140) continue;
        const unsigned long p = At(x, y);
        if (p != kDisc && p != kAxis && p != kOrange && p != kRed) ++n;
      }
    return n;
  }
  Display* dpy_ = nullptr;
  Window win_ = 0;
  Pixmap pix_ = 0;
  GC gc_ = nullptr;
  void* st_ = nullptr;
  IndPicture pic_;
  XImage* img_ = nullptr;
  testutil::TempDir dir_{"rotscr"};
  testutil::ChDir cd_{dir_.path()};
};

TEST_F(RotatorScreen, MapAroundTheStationWithTheNeedle) {
  Station("3539.8412,N", "13944.5567,E");
  pic_.dat.stDatTbl_Rotator.ucDirection = 45;  // 90 degrees: east
  Draw();
  EXPECT_EQ(At(202 + 120, 174), kOrange);
  EXPECT_GT(Other(), 5000) << "land over the disc";
  XDestroyImage(img_);
  // 400 degrees raw: over-turned, red, pointing at 40 degrees.
  pic_.dat.stDatTbl_Rotator.ucDirection = 200;
  Draw();
  const double a = 40 * M_PI / 180;
  EXPECT_EQ(At(202 + int(120 * std::sin(a)), 174 - int(120 * std::cos(a))), kRed);
  XDestroyImage(img_);
}

TEST_F(RotatorScreen, NoPositionNoLand) {
  Station("", "");
  pic_.dat.stDatTbl_Rotator.ucDirection = 0;
  Draw();
  EXPECT_EQ(At(202, 174 - 120), kOrange);  // the needle still shows
  EXPECT_EQ(Other(), 0) << "no land";
  int red = 0;  // "NO POSITION" under the centre
  for (int y = 190; y < 230; ++y)
    for (int x = 130; x < 290; ++x) red += At(x, y) == kRed;
  EXPECT_GT(red, 50);
  XDestroyImage(img_);
}

}  // namespace
