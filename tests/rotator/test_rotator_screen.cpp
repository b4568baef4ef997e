// The rotator screen drawn on a real X server: the map centred on the
// station from the GPS record, the needle in its colour (red when
// over-turned), "NO POSITION" and no land without a station position; the
// colour sets and the colour file's map colours, the base-direction mark,
// the zone clocks, the memory-tag editor fed with real key events, and the
// split page.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "TestUtil.h"
#include "common/SettingsDefaults.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/status/StatusAreaA.h"
#include "ctrlmain/status/core/StatusLogic.h"

extern const ScreenModule kScreen_Rotator;
void Rotator_Tags_Reset();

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
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, 350, 0, 0, 0);
    pix_ = XCreatePixmap(dpy_, win_, 800, 350, unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
    gc_ = XCreateGC(dpy_, pix_, 0, nullptr);
    pic_.bScreenMode = 0x03850100;  // the rotator's map
    auto& r = pic_.dat.stDatTbl_Rotator;
    r.ucMode = 2, r.ucRotatorMode = 1, r.ucBaseDirection = 1, r.ucSpeed = 50;
    for (auto& m : r.stMem) m.ucMemDirection = 255;
    Rotator_Tags_Reset();
  }
  void TearDown() override {
    if (!dpy_) return;
    kScreen_Rotator.area_term(&st_, dpy_);
    if (img_) XDestroyImage(img_);
    GPS_Stop();
    XFreeGC(dpy_, gc_);
    XFreePixmap(dpy_, pix_);
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  // A unit's working directory whose settings hold a station position.
  void Station(const char* lat, const char* lon) { Settings(lat, lon, {}); }
  // The same with more of the user settings (zones, tags).
  void Settings(const char* lat, const char* lon, const std::function<void(user_system_tbl*)>& more) {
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
    if (more) more(&us);
    ASSERT_EQ(User_System_Info_Put(dir_.c_str(), &us), 0);
    ASSERT_EQ(GPS_Table_Init(dir_.c_str()), 0);
  }
  ScreenAreaCtx Ctx(int area = AREA_BC) {
    return ScreenAreaCtx{area, dpy_, win_, pix_, gc_, 793, area == AREA_B ? 92 : area == AREA_C ? 256 : 350,
                         0x202020, 0xFFFFFF, 0xC0A000, 0x00FF00};
  }
  void Draw(int area = AREA_BC, uint8_t eid = 0x34) {
    ASSERT_EQ(kScreen_Rotator.draw(&st_, Ctx(area), pic_, eid), SCREEN_DRAW_COPY);
    if (img_) XDestroyImage(img_);
    img_ = XGetImage(dpy_, pix_, 0, 0, 793, 350, AllPlanes, ZPixmap);
  }
  // Pixels of one colour in a rectangle of the last picture.
  int Count(unsigned long colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
  }
  // A key pressed in the area, as the X server would deliver it.
  uint8_t Key(KeySym sym, bool shift = false, int area = AREA_BC) {
    XKeyEvent ev{};
    ev.type = KeyPress;
    ev.display = dpy_;
    ev.window = win_;
    ev.time = ++time_;
    ev.keycode = XKeysymToKeycode(dpy_, sym);
    ev.state = shift ? ShiftMask : 0;
    ev.same_screen = True;
    return kScreen_Rotator.key(&st_, Ctx(area), ev, pic_);
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c)
      Key(KeySym(std::tolower(static_cast<unsigned char>(*c))), std::isupper(static_cast<unsigned char>(*c)) != 0);
  }
  std::string StoredTag(int n) {
    user_system_tbl us{};
    EXPECT_EQ(User_System_Info_Get(dir_.c_str(), &us), 0);
    return std::string(reinterpret_cast<const char*>(us.stRotatorMemory + 7 * n), strnlen(reinterpret_cast<const char*>(us.stRotatorMemory + 7 * n), 6));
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
  unsigned long time_ = 1000;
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
  img_ = nullptr;
  // 400 degrees raw: over-turned, red, pointing at 40 degrees.
  pic_.dat.stDatTbl_Rotator.ucDirection = 200;
  Draw();
  const double a = 40 * M_PI / 180;
  EXPECT_EQ(At(202 + int(120 * std::sin(a)), 174 - int(120 * std::cos(a))), kRed);
  XDestroyImage(img_);
  img_ = nullptr;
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
  img_ = nullptr;
}

constexpr unsigned long kGold = 0xFFD700, kZone = 0xA2B5CD, kSetA = 0x1F1F1F, kSetC = 0x141414;
constexpr unsigned long kEditBack = 0x36648B;  // SteelBlue4: the tag being edited (set A)

int64_t g_now = 1797078896;  // 2026-12-13 12:34:56 UTC
int64_t FixedNow() { return g_now; }

TEST_F(RotatorScreen, ColourSetsAndTheColourFilesMapColours) {
  Station("", "");
  CmnResInit(dpy_, win_);  // the shipped colour file (none in the working directory)
  struct Case {
    uint8_t mode;
    unsigned long panel;
  } cases[] = {{0, kSetA}, {3, kSetC}};
  unsigned long discs[2];
  for (int i = 0; i < 2; ++i) {
    pic_.dec.ucColorMode = cases[i].mode;
    Draw();
    EXPECT_EQ(At(10, 200), cases[i].panel) << int(cases[i].mode);
    discs[i] = At(202 + 69, 174 + 69);
    EXPECT_EQ(discs[i], CmnResGetColor(5, 4, cases[i].mode) & 0xFFFFFF) << "disc, mode " << int(cases[i].mode);
    EXPECT_EQ(At(202, 174 - 120), CmnResGetColor(5, 2, cases[i].mode) & 0xFFFFFF) << "needle";
  }
  EXPECT_NE(discs[0], discs[1]) << "the dark scheme has a disc of its own";
  CmnResDestory(dpy_);
}

TEST_F(RotatorScreen, BaseDirectionMarkOnItsSide) {
  Station("", "");
  // A point inside the mark of each base direction (north, east, south, west).
  const struct {
    uint8_t base;
    int x, y;
  } cases[] = {{1, 204, 6}, {2, 373, 174}, {3, 199, 343}, {4, 21, 174}};
  for (const auto& c : cases) {
    pic_.dat.stDatTbl_Rotator.ucBaseDirection = c.base;
    Draw();
    for (const auto& o : cases) EXPECT_EQ(At(o.x, o.y) == kGold, o.base == c.base) << int(c.base) << " at " << int(o.base);
  }
}

TEST_F(RotatorScreen, ZoneClocksFromUtcWhateverTheHostZone) {
  auto zones = [](bool used) {
    return [used](user_system_tbl* us) {
      ClockZone tokyo, london;
      snprintf(tokyo.name, sizeof tokyo.name, "TOKYO");
      tokyo.offset_s = 9 * 3600, tokyo.used = used, tokyo.time_mode = TM_SECONDS;
      snprintf(london.name, sizeof london.name, "LONDON");
      london.used = used, london.time_mode = TM_12H;
      Clock_Zone_Put(tokyo, 0, us->Sel_Setting_Info);
      Clock_Zone_Put(london, 1, us->Sel_Setting_Info);
    };
  };
  Settings("", "", zones(true));
  g_status_clock.store(FixedNow);
  const char* old_tz = getenv("TZ");
  const std::string keep = old_tz ? old_tz : "";
  auto region = [&] {  // the two clock lines
    std::vector<unsigned long> px;
    for (int y = 262; y < 325; ++y)
      for (int x = 420; x < 625; ++x) px.push_back(At(x, y));
    return px;
  };
  setenv("TZ", "UTC", 1);
  tzset();
  Draw();
  const auto utc = region();
  EXPECT_GT(Count(kZone, 420, 262, 505, 325), 40) << "zone names";
  setenv("TZ", "America/New_York", 1);
  tzset();
  Draw(AREA_BC, EV_TIMEOUT);
  EXPECT_TRUE(region() == utc) << "the host's zone must not enter";
  g_now += 3600;
  Draw(AREA_BC, EV_TIMEOUT);
  EXPECT_FALSE(region() == utc) << "an hour later";
  g_now -= 3600;
  if (old_tz) setenv("TZ", keep.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  // Zones not in use: no clock lines.
  Settings("", "", zones(false));
  Draw();
  EXPECT_EQ(Count(kZone, 420, 262, 505, 325), 0);
  g_status_clock.store(nullptr);
}

TEST_F(RotatorScreen, MemoryTagEditedWithKeysAndKept) {
  Settings("", "", [](user_system_tbl* us) {
    memcpy(us->stRotatorMemory + 7 * 2, "OLD", 3);
    us->stRotatorMemory[7 * 2 + 6] = 45;
  });
  auto& r = pic_.dat.stDatTbl_Rotator;
  r.stMem[2].ucMemDirection = 45;
  r.stMem[3].ucMemDirection = 90;
  r.ucMem_Ch_no = 2;
  // MANUAL mode: the keys are not the editor's.
  Draw();
  EXPECT_EQ(Key(XK_BackSpace), 0);
  EXPECT_EQ(Count(kEditBack, 633, 156 + 44 - 16, 793, 156 + 44 + 5), 0);
  // MEMORY mode: the selected memory's tag takes the keys.
  r.ucRotatorMode = 3;
  Draw();
  EXPECT_GT(Count(kEditBack, 633, 156 + 44 - 16, 793, 156 + 44 + 5), 100) << "the edit field";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Key(XK_BackSpace), SCREEN_AREA_BC);
  Type("NEW");
  EXPECT_EQ(StoredTag(2), "OLD") << "not kept before Return";
  Key(XK_Return);
  EXPECT_EQ(StoredTag(2), "NEW");
  user_system_tbl us{};
  ASSERT_EQ(User_System_Info_Get(dir_.c_str(), &us), 0);
  EXPECT_EQ(us.stRotatorMemory[7 * 2 + 6], 45) << "the direction byte stays";
  // Escape puts the tag back.
  Type("X");
  Key(XK_Escape);
  Key(XK_Return);
  EXPECT_EQ(StoredTag(2), "NEW");
  // The radio moves to another memory: the edit in progress is kept.
  Type("1");
  r.ucMem_Ch_no = 3;
  Draw();
  EXPECT_EQ(StoredTag(2), "NEW1");
  Type("DX");
  Key(XK_Return);
  EXPECT_EQ(StoredTag(3), "DX");
  EXPECT_EQ(StoredTag(2), "NEW1");
  // Six characters at most.
  Type("ABCDEFGH");
  Key(XK_Return);
  EXPECT_EQ(StoredTag(3), "DXABCD");
}

TEST_F(RotatorScreen, MemoryDirectionsStoredWhenTheSelectionChanges) {
  // In MEMORY mode a new memory selection stores the nine directions the
  // radio reports into the user settings; the tags and the rest of the
  // file stay.  Other modes, and the same selection again, store nothing.
  Settings("", "", [](user_system_tbl* us) {
    memcpy(us->stRotatorMemory + 7 * 4, "TAG4", 4);
    for (int n = 0; n < 9; ++n) us->stRotatorMemory[7 * n + 6] = 255;
    us->Timer_Action_Info[2] = 0x66;
  });
  auto stored = [&] {
    user_system_tbl us{};
    EXPECT_EQ(User_System_Info_Get(dir_.c_str(), &us), 0);
    std::vector<int> d;
    for (int n = 0; n < 9; ++n) d.push_back(us.stRotatorMemory[7 * n + 6]);
    EXPECT_EQ(us.Timer_Action_Info[2], 0x66);
    return d;
  };
  const std::vector<int> empty(9, 255);
  auto& r = pic_.dat.stDatTbl_Rotator;
  struct Step {
    const char* what;
    uint8_t mode, sel, dir0;
    std::vector<int> want;  // stored directions of memories 0..8 afterwards
  };
  const Step steps[] = {
      {"MANUAL mode", 1, 2, 10, empty},
      {"MEMORY mode: the selection is new", 3, 2, 10, {10, 11, 12, 13, 14, 15, 16, 17, 255}},
      {"same selection, a direction moved", 3, 2, 20, {10, 11, 12, 13, 14, 15, 16, 17, 255}},
      {"another selection", 3, 5, 20, {20, 11, 12, 13, 14, 15, 16, 17, 255}},
      {"PRESET mode", 2, 6, 30, {20, 11, 12, 13, 14, 15, 16, 17, 255}},
      {"MEMORY mode again", 3, 6, 30, {30, 11, 12, 13, 14, 15, 16, 17, 255}},
  };
  for (const Step& st : steps) {
    r.ucRotatorMode = st.mode;
    r.ucMem_Ch_no = st.sel;
    for (int n = 1; n < 8; ++n) r.stMem[n].ucMemDirection = uint8_t(10 + n);
    r.stMem[8].ucMemDirection = 255;
    r.stMem[0].ucMemDirection = st.dir0;
    Draw();
    EXPECT_EQ(stored(), st.want) << st.what;
    EXPECT_EQ(StoredTag(4), "TAG4") << st.what;
  }
}

TEST_F(RotatorScreen, SplitPageMemoriesInBDialInC) {
  Settings("", "", [](user_system_tbl* us) { memcpy(us->stRotatorMemory + 7 * 4, "ZL", 2); });
  pic_.bScreenMode = 0x03850000;
  EXPECT_EQ(kScreen_Rotator.areas(pic_.bScreenMode), SCREEN_AREAS_SPLIT);
  EXPECT_EQ(kScreen_Rotator.areas(0x03850100), SCREEN_AREAS_WIDE);
  auto& r = pic_.dat.stDatTbl_Rotator;
  r.ucDirection = 45;  // east
  r.stMem[4].ucMemDirection = 100;
  EXPECT_EQ(kScreen_Rotator.draw(&st_, Ctx(AREA_BC), pic_, 0x34), SCREEN_DRAW_PLAIN);
  Draw(AREA_C);
  EXPECT_EQ(At(140 + 80, 128), kOrange) << "the needle on the dial";
  EXPECT_NE(At(140, 128 - 80), kOrange);
  r.ucDirection = 200;  // over-turned
  Draw(AREA_C, EV_TIMEOUT);
  const double a = 40 * M_PI / 180;
  EXPECT_EQ(At(140 + int(80 * std::sin(a)), 128 - int(80 * std::cos(a))), kRed);
  // Area B: memory 5 (index 4) in the middle column, middle row.
  Draw(AREA_B);
  const int x = 20 + 260, y = 26 + 28;
  const int tag_px = 130 * 28 - Count(kSetA, x + 100, y - 16, x + 230, y + 12);
  EXPECT_GT(tag_px, 20) << "the tag";
  // In MEMORY mode the tag editor sits in Area B.
  r.ucRotatorMode = 3;
  r.ucMem_Ch_no = 4;
  Draw(AREA_B);
  EXPECT_EQ(Key(XK_a, true, AREA_BC), 0) << "not the split page's panel";
  EXPECT_EQ(Key(XK_a, true, AREA_B), SCREEN_AREA_B);
  Key(XK_Return, false, AREA_B);
  EXPECT_EQ(StoredTag(4), "ZLA");
  // An edit begun on the split page goes on on the map page.
  Key(XK_b, true, AREA_B);
  pic_.bScreenMode = 0x03850100;
  Draw();
  EXPECT_EQ(StoredTag(4), "ZLA");
  EXPECT_EQ(Key(XK_c, true), SCREEN_AREA_BC);
  Key(XK_Return);
  EXPECT_EQ(StoredTag(4), "ZLABC");
}

TEST_F(RotatorScreen, DisplayManagerTakesTheKeptTags) {
  Settings("", "", [](user_system_tbl* us) { memcpy(us->stRotatorMemory, "ONE", 3); });
  system_set_tbl def;  // the factory settings the display manager loads too
  SettingsDefaults_Fill(&def);
  uint8_t simg[SYSTEM_SET_FILE_SIZE];
  File_header_Create(simg);
  memcpy(simg + HEADER_SIZE, &def, sizeof def);
  ASSERT_EQ(System_Set_File_Write(dir_.c_str(), simg), 0);
  auto t = std::make_unique<IndTask>();
  ASSERT_EQ(Settings_Load(dir_.c_str(), &t->settings), 0);
  auto name = [&](int n) {
    return std::string(reinterpret_cast<const char*>(t->work.dat.stDatTbl_Rotator.stMem[n].ucMemName),
                       strnlen(reinterpret_cast<const char*>(t->work.dat.stDatTbl_Rotator.stMem[n].ucMemName), 6));
  };
  kScreen_Rotator.status(t.get(), nullptr);
  EXPECT_EQ(name(0), "ONE") << "the tags into the rotator table";
  // A tag kept on the panel...
  auto& r = pic_.dat.stDatTbl_Rotator;
  r.ucRotatorMode = 3;
  r.ucMem_Ch_no = 0;
  r.stMem[0].ucMemDirection = 10;
  Draw();
  Type("X");
  Key(XK_Return);
  EXPECT_EQ(StoredTag(0), "ONEX");
  // ...reaches the display manager's settings at the next status frame, so
  // that its own write of the settings keeps it.
  kScreen_Rotator.status(t.get(), nullptr);
  EXPECT_EQ(name(0), "ONEX");
  EXPECT_EQ(memcmp(t->settings.user_sys.stRotatorMemory, "ONEX\0\0", 6), 0);
  ASSERT_EQ(Settings_Save(&t->settings), 0);
  EXPECT_EQ(StoredTag(0), "ONEX");
  // A settings reset: the tags from the new settings, the edit in progress dropped.
  Type("Y");
  memcpy(t->settings.user_sys.stRotatorMemory, "RESET\0", 6);
  Effect e{EFF_REINIT};
  e.arg = REINIT_ROTATOR;
  EXPECT_FALSE(kScreen_Rotator.effect(t.get(), e)) << "other screens hear it too";
  kScreen_Rotator.status(t.get(), nullptr);
  EXPECT_EQ(StoredTag(0), "RESET");
  Draw();
  Key(XK_Return);
  EXPECT_EQ(StoredTag(0), "RESET");
  EXPECT_EQ(name(0), "RESET");
  kScreen_Rotator.ind_term(t.get());
}

}  // namespace
