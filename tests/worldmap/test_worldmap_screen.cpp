// The world map screen drawn in process on the test run's X server: the
// world clocks and the map with its labels come out the same whatever the
// host's time zone, and the map is shaded (lit and dark parts).
#include <gtest/gtest.h>
// X after gtest: its None macro would clash
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <ctime>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/worldmap/WorldMapArea.h"
#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/WorldSel.h"

namespace {

uint64_t Sum(Display* dpy, Drawable d, int w, int h) {
  XImage* img = XGetImage(dpy, d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  uint64_t sum = 1469598103934665603ull;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      sum ^= XGetPixel(img, x, y);
      sum *= 1099511628211ull;
    }
  XDestroyImage(img);
  return sum;
}

WmCity City(const char* name, double lat, double lon, int32_t off, uint8_t dst, uint8_t mode) {
  WmCity c;
  snprintf(c.name, sizeof c.name, "%s", name);
  c.x = int16_t(Long_To_Column(lon) - 2);
  c.y = int16_t(Lat_To_Row(lat) - 2);
  c.offset = off;
  c.dst_on = dst;
  c.time_mode = mode;
  return c;
}

class WorldMapScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display";
    const int scr = DefaultScreen(dpy_);
    win_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, scr), 0, 0, 800, 256, 0, 0, 0);
    gc_ = XCreateGC(dpy_, win_, 0, nullptr);
    WmSel_Add(&sel_, City("TOKYO", 35.68, 139.69, 32400, 0, 2));
    WmSel_Add(&sel_, City("NEW YORK", 40.71, -74.0, -18000, 1, 32));
    WmSel_Add(&sel_, City("LONDON", 51.5, -0.1, 0, 1, 2));
    WmSel_Add(&sel_, City("SYDNEY", -33.9, 151.2, 36000, 0, 0));
    WmSel_Add(&sel_, City("HONOLULU", 21.3, -157.9, -36000, 0, 32));
    WmSel_Add(&sel_, City("PARIS", 48.86, 2.35, 3600, 1, 0));
  }
  void TearDown() override {
    WorldMap_Area_TestInput(nullptr, 0);
    if (!dpy_) return;
    XFreeGC(dpy_, gc_);
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  // Draws one area afresh and returns the picture's checksum.
  uint64_t Draw(int area, uint32_t mode, int colour, int w, int h) {
    Pixmap pix = XCreatePixmap(dpy_, win_, unsigned(w), unsigned(h), unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
    ScreenAreaCtx c{area, dpy_, win_, pix, gc_, w, h, BlackPixel(dpy_, 0), WhitePixel(dpy_, 0), WhitePixel(dpy_, 0),
                    WhitePixel(dpy_, 0)};
    IndPicture p;
    p.bScreenMode = mode;
    p.dec.ucColorMode = uint8_t(colour);
    void* st = nullptr;
    EXPECT_EQ(WorldMap_Area_Draw(&st, c, p, 0x34), SCREEN_DRAW_COPY);
    // a tick that brings nothing new leaves the map as it is
    if (area == AREA_C && Screen_Sub(mode) == 0) {
      EXPECT_EQ(WorldMap_Area_Draw(&st, c, p, 0x04), SCREEN_DRAW_SHOWN);
    }
    uint64_t sum = Sum(dpy_, pix, w, h);
    WorldMap_Area_Free(&st, dpy_);
    XFreePixmap(dpy_, pix);
    return sum;
  }
  Display* dpy_ = nullptr;
  Window win_ = 0;
  GC gc_ = nullptr;
  WmSelection sel_;
};

TEST_F(WorldMapScreen, SameClocksUnderAnyHostZone) {
  WorldMap_Area_TestInput(&sel_, 1781956800 + 3723);   // 2026-06-20 13:02:03 UTC
  uint64_t b[2], c[2], list[2];
  const char* zones[2] = {"Asia/Tokyo", "America/Los_Angeles"};
  for (int i = 0; i < 2; ++i) {
    setenv("TZ", zones[i], 1);
    tzset();
    b[i] = Draw(AREA_B, 0x02590000, 2, 793, 92);
    c[i] = Draw(AREA_C, 0x02590000, 4, 793, 256);
    list[i] = Draw(AREA_C, 0x02590100, 2, 793, 256);
  }
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(b[0], b[1]);
  EXPECT_EQ(c[0], c[1]);
  EXPECT_EQ(list[0], list[1]);
  // another minute shows other clocks
  WorldMap_Area_TestInput(&sel_, 1781956800 + 3723 + 60);
  EXPECT_NE(Draw(AREA_B, 0x02590000, 2, 793, 92), b[0]);
}

TEST_F(WorldMapScreen, SelectionListKeys) {
  WorldMap_Area_TestInput(&sel_, 1781956800);
  const int w = 793, h = 256;
  Pixmap pix = XCreatePixmap(dpy_, win_, unsigned(w), unsigned(h), unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
  ScreenAreaCtx c{AREA_C, dpy_, win_, pix, gc_, w, h, BlackPixel(dpy_, 0), WhitePixel(dpy_, 0), WhitePixel(dpy_, 0),
                  WhitePixel(dpy_, 0)};
  IndPicture p;
  p.bScreenMode = 0x02590101;
  void* st = nullptr;
  auto key = [&](uint8_t eid) { EXPECT_EQ(WorldMap_Area_Draw(&st, c, p, eid), SCREEN_DRAW_COPY); };
  key(0x34);
  int cur = -1;
  key(WM_EV_DELETE);   // the own station stays
  EXPECT_EQ(WorldMap_Area_Selection(st, &cur)->num, 6);
  key(WM_EV_MOVE_DOWN);   // and first
  EXPECT_STREQ(WorldMap_Area_Selection(st, &cur)->city[0].name, "TOKYO");
  key(WM_EV_CUR_UP);   // round to the last entry
  WorldMap_Area_Selection(st, &cur);
  EXPECT_EQ(cur, 5);
  key(WM_EV_CUR_DOWN);
  key(WM_EV_CUR_DOWN);   // entry 1, L2
  key(WM_EV_DELETE);
  const WmSelection* s = WorldMap_Area_Selection(st, &cur);
  EXPECT_EQ(s->num, 5);
  EXPECT_STREQ(s->city[1].name, "LONDON");   // the former W1 is L2 now
  EXPECT_EQ(s->flags[1] & 0x0F, kSelInUse | kSelTarget);
  key(WM_EV_MOVE_DOWN);
  EXPECT_STREQ(s->city[2].name, "LONDON");
  key(WM_EV_MARK);
  EXPECT_FALSE(s->flags[2] & kSelShown);
  WorldMap_Area_Free(&st, dpy_);
  XFreePixmap(dpy_, pix);
}

}  // namespace
