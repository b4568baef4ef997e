// The world map's pages driven in process on the test run's X server: the
// zone, country, county and city lists read from reference tables built
// from the unit's data, narrowed by typed X key events; the chosen city put
// into the selection and given its roles on the per-city page; the timer,
// local-time and latitude/longitude pages; the target point the rotator
// reads.
#include <gtest/gtest.h>
// X after gtest: its None macro would clash
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "TestUtil.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/refdb/RefDbInit.h"
#include "ctrlmain/worldmap/WorldMapArea.h"
#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/WorldSel.h"

namespace {

WmCity City(const char* name, double lat, double lon, int32_t off) {
  WmCity c;
  snprintf(c.name, sizeof c.name, "%s", name);
  c.x = int16_t(Long_To_Column(lon) - 2);
  c.y = int16_t(Lat_To_Row(lat) - 2);
  c.offset = off;
  return c;
}

class WorldMapPages : public ::testing::Test {
 protected:
  // One connection for the suite: a server without clients resets, and a
  // test opening it at that moment would find none.
  static void SetUpTestSuite() {
    dpy_ = XOpenDisplay(nullptr);
    dir_ = new testutil::TempDir("wmpages");
    DbUpdateRun run;
    std::string err;
    ASSERT_EQ(0, RefDb_Init_Workdir(SIDECAR_DATA_DIR, dir_->c_str(), &run, &err)) << err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }
  void SetUp() override {
    if (!dpy_) GTEST_SKIP() << "no X display";
    cd_ = std::make_unique<testutil::ChDir>(dir_->path());
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 793, 256, 0, 0, 0);
    gc_ = XCreateGC(dpy_, win_, 0, nullptr);
    pix_ = XCreatePixmap(dpy_, win_, 793, 256, unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
    sel_ = WmSelection{};
    WmSel_Add(&sel_, City("TOKYO", 35.68, 139.69, 32400));
    WmSel_Add(&sel_, City("NEW YORK", 40.71, -74.0, -18000));
    WmSel_Add(&sel_, City("LONDON", 51.5, -0.1, 0));
    WorldMap_Area_TestDir(dir_->c_str());
    WorldMap_Area_TestInput(&sel_, 1781956800);   // 2026-06-20 12:00 UTC
  }
  void TearDown() override {
    WorldMap_Area_TestInput(nullptr, 0);
    WorldMap_Area_TestDir(nullptr);
    if (!dpy_) return;
    WorldMap_Area_Free(&st_, dpy_);
    XFreePixmap(dpy_, pix_);
    XFreeGC(dpy_, gc_);
    XDestroyWindow(dpy_, win_);
    cd_.reset();
  }
  ScreenAreaCtx Ctx(int area = AREA_C) {
    return ScreenAreaCtx{area, dpy_, win_, pix_, gc_, 793, area == AREA_C ? 256 : 92,
                         BlackPixel(dpy_, 0), WhitePixel(dpy_, 0), WhitePixel(dpy_, 0), WhitePixel(dpy_, 0)};
  }
  // Shows the sub-screen (as a mode change does) or hands it a key event.
  void Show(uint32_t sub, uint8_t eid = 0x34) {
    IndPicture p;
    p.bScreenMode = 0x02590000u | sub << 8 | sub;
    p.dec.ucColorMode = 2;
    mode_ = p.bScreenMode;
    ASSERT_EQ(WorldMap_Area_Draw(&st_, Ctx(), p, eid), SCREEN_DRAW_COPY);
  }
  // Types text on the keyboard (X key events with their own time stamps).
  void Type(const char* s) {
    for (; *s; ++s) Key(XStringToKeysym(std::string(1, *s).c_str()), isupper(*s) ? ShiftMask : 0);
  }
  void Key(KeySym sym, unsigned state = 0) {
    XKeyEvent ev{};
    ev.type = KeyPress;
    ev.display = dpy_;
    ev.window = win_;
    ev.keycode = XKeysymToKeycode(dpy_, sym);
    ev.state = state;
    ev.time = ++time_;
    ASSERT_NE(ev.keycode, 0u) << sym;
    IndPicture p;
    p.bScreenMode = mode_;
    EXPECT_EQ(WorldMap_Area_Key(&st_, Ctx(), ev, p), SCREEN_AREA_C);
  }
  const WmSelection& Sel(int* cursor = nullptr) { return *WorldMap_Area_Selection(st_, cursor); }

  static testutil::TempDir* dir_;
  static Display* dpy_;
  std::unique_ptr<testutil::ChDir> cd_;
  Window win_ = 0;
  GC gc_ = nullptr;
  Pixmap pix_ = 0;
  void* st_ = nullptr;
  uint32_t mode_ = 0;
  unsigned long time_ = 1000;
  WmSelection sel_;
};
testutil::TempDir* WorldMapPages::dir_ = nullptr;
Display* WorldMapPages::dpy_ = nullptr;

TEST_F(WorldMapPages, SearchPickAndRoles) {
  Show(0);
  Show(2);          // zones
  Type("eur");      // Europe alone is left
  Show(3);          // its countries
  Type("fran");
  Show(4);          // counties: "All cities" first
  Show(5);          // the cities of France
  Type("paris");
  Show(9);          // the per-city page puts Paris into the list
  int cur = -1;
  const WmSelection* s = &Sel(&cur);
  ASSERT_EQ(s->num, 4);
  EXPECT_STREQ(s->city[3].name, "Paris");
  EXPECT_EQ(s->flags[3] & 0x0F, kSelInUse | kSelClock);   // the second world clock
  EXPECT_STREQ(WmSel_RoleOf(*s, 3), "W2");
  EXPECT_EQ(s->city[3].offset, 3600);
  EXPECT_NE(s->city[3].county, 0xFF);   // its own county, though chosen from all cities
  double lat = LatConversion(s->city[3].y + 2), lon = LongConversion(s->city[3].x + 2);
  EXPECT_NEAR(lat, 48.86, 1.0);
  EXPECT_NEAR(lon, 2.35, 1.0);
  EXPECT_EQ(cur, 3);

  // L1 is refused for a world clock; W clears the clock, then L1 takes it
  Show(9, WM_EV_MAKE_L1);
  EXPECT_STREQ(Sel().city[0].name, "TOKYO");
  Show(9, WM_EV_SELECT);   // button 0: W
  EXPECT_EQ(Sel().flags[3] & kSelClock, 0);
  EXPECT_STREQ(WmSel_RoleOf(Sel(), 2), "W1");   // London keeps its clock
  Show(9, WM_EV_CUR_RIGHT);
  Show(9, WM_EV_SELECT);   // button 1: L1
  EXPECT_STREQ(Sel().city[0].name, "Paris");
  EXPECT_EQ(Sel().flags[0] & 0x0F, kSelInUse | kSelOwn);
  EXPECT_STREQ(Sel().city[3].name, "TOKYO");    // the old own station is a mark now
  EXPECT_EQ(Sel().flags[3] & 0x0F, kSelInUse);
  // Tokyo becomes the target; the rotator's target point follows
  Show(1);
  Show(1, WM_EV_CUR_UP);   // round to the last entry, Tokyo
  Show(1, WM_EV_MAKE_L2);
  EXPECT_STREQ(Sel(&cur).city[1].name, "TOKYO");
  EXPECT_EQ(cur, 1);   // the cursor goes with the city
  EXPECT_STREQ(Sel().city[3].name, "NEW YORK");
  ASSERT_TRUE(WorldMap_TargetPoint(&lat, &lon));
  EXPECT_NEAR(lat, 35.68, 1.0);
  EXPECT_NEAR(lon, 139.69, 1.0);
  // New York back as a world clock: the last clock, after London
  Show(1, WM_EV_CUR_UP);
  Show(1, WM_EV_CUR_UP);     // round to 3, New York
  Show(1, WM_EV_SELECT);
  EXPECT_STREQ(WmSel_RoleOf(Sel(&cur), 3), "W2");
  EXPECT_EQ(cur, 3);
  // deleting the first clock keeps the second
  Show(1, WM_EV_CUR_UP);
  Show(1, WM_EV_DELETE);
  ASSERT_EQ(Sel().num, 3);
  EXPECT_STREQ(Sel().city[2].name, "NEW YORK");
  EXPECT_STREQ(WmSel_RoleOf(Sel(), 2), "W1");
}

TEST_F(WorldMapPages, KeysSentBeforeAPageChangeStayWithTheirPage) {
  // IndMain sends two cursor keys on the zone page, each followed by its
  // redraw, then changes to the country page: Area C handles them when the
  // picture tells the country page already.
  Show(2);
  IndPicture p;
  p.bScreenMode = 0x02590303;
  mode_ = p.bScreenMode;
  const struct {
    uint8_t eid;
    uint32_t sub;   // posted with it (0: a plain redraw)
  } queue[] = {{WM_EV_CUR_DOWN, 2}, {0x34, 0}, {WM_EV_CUR_DOWN, 2}, {0x34, 0}, {WM_EV_PAGE, 3}, {0x34, 0}};
  for (const auto& q : queue)
    if (q.sub) WorldMap_Area_Post(q.eid, q.sub);
  for (const auto& q : queue) ASSERT_EQ(WorldMap_Area_Draw(&st_, Ctx(), p, q.eid), SCREEN_DRAW_COPY);
  Type("fran");     // the countries of Europe (Africa and Asia have no France)
  Show(4);
  Show(5);
  Type("paris");
  Show(9);
  ASSERT_EQ(Sel().num, 4);
  EXPECT_STREQ(Sel().city[3].name, "Paris");
}

TEST_F(WorldMapPages, ListsFollowTheChoiceAbove) {
  // a search that finds nothing leaves an empty list; the next level has
  // nothing to show and nothing is added from it
  Show(2);
  Type("xyz");
  Show(3);
  Show(4);
  Show(5);
  Show(9);
  EXPECT_EQ(Sel().num, 3);
  // back up and choose again: Asia, Japan, all cities, Tokyo (already there)
  Show(2);
  Key(XK_BackSpace);
  Key(XK_BackSpace);
  Key(XK_BackSpace);
  Type("asia");
  Show(3);
  Type("japan");
  Show(4);
  Show(5);
  Type("tokyo");
  Key(XK_Down);              // "Nishi-Tokyo-shi" comes first
  Show(9);
  EXPECT_EQ(Sel().num, 4);   // the table's Tokyo is another city than the test's own
  EXPECT_STREQ(Sel().city[3].name, "Tokyo");
  Show(5);
  Show(9);                   // the same city again is not added twice
  EXPECT_EQ(Sel().num, 4);
}

TEST_F(WorldMapPages, TimerLocalTimeAndPosition) {
  Show(0);
  // the own station's local time: offset in quarter hours, summer time
  Show(6);
  Show(6, WM_EV_CUR_RIGHT);
  EXPECT_EQ(Sel().city[0].offset, 32400 + 900);
  Show(6, WM_EV_CUR_DOWN);
  Show(6, WM_EV_CUR_RIGHT);
  EXPECT_EQ(Sel().city[0].dst_on, 1);
  // indication modes: the day/night row switches with SELECT
  Show(7);
  Show(7, WM_EV_SELECT);
  Show(7, WM_EV_CUR_DOWN);
  Show(7, WM_EV_SELECT);
  EXPECT_TRUE(Sel().city[2].time_mode & 0x20);   // 12-hour clocks everywhere
  // position and date typed in; a day the month lacks is refused
  unlink((dir_->path() + "/clock_set.log").c_str());
  Show(10);
  Show(10, WM_EV_SELECT);   // nothing typed: the clock is left alone
  EXPECT_EQ(testutil::ReadFile(dir_->path() + "/clock_set.log"), "");
  // fields: N/S, deg, min, E/W, deg, min, year, month, day, hour, min, sec
  Key(XK_Tab);   // latitude minutes (the focus starts on the degrees)
  Key(XK_Up);    // back to the degrees
  Key(XK_BackSpace);
  Key(XK_BackSpace);
  Type("10");
  for (int i = 0; i < 7; ++i) Show(10, WM_EV_CUR_RIGHT);   // day of month
  Key(XK_BackSpace);
  Key(XK_BackSpace);
  Type("31");
  Show(10, WM_EV_SELECT);   // June has 30 days
  EXPECT_FALSE(testutil::ReadFile(dir_->path() + "/clock_set.log").find("2026-06-31") != std::string::npos);
  Key(XK_BackSpace);
  Type("0");                // "30"
  Show(10, WM_EV_SELECT);
  const std::string rec = testutil::ReadFile(dir_->path() + "/clock_set.log");
  EXPECT_NE(rec.find("2026-06-30T12:00:00Z worldmap"), std::string::npos) << rec;
  EXPECT_NEAR(LatConversion(Sel().city[0].y + 2), 10 + 36 / 60.0, 0.4);   // the minutes kept
  // the timer: one minute less, started; Area B shows the count-down
  Show(8);
  Show(8, WM_EV_CUR_DOWN);
  Show(8, WM_EV_SELECT);
  IndPicture p;
  p.bScreenMode = 0x02590808;
  Pixmap pb = XCreatePixmap(dpy_, win_, 793, 92, unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
  ScreenAreaCtx b = Ctx(AREA_B);
  b.pix = pb;
  void* stb = nullptr;
  EXPECT_EQ(WorldMap_Area_Draw(&stb, b, p, 0x04), SCREEN_DRAW_COPY);
  WorldMap_Area_Free(&stb, dpy_);
  XFreePixmap(dpy_, pb);
  Show(8, WM_EV_SELECT);   // stopped again for the next test
}

}  // namespace
