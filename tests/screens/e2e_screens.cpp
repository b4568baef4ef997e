// End to end: the real unit (OpeningRogo, TimerHandler, CtrlMain) against
// radiosim walking through every screen the radio can select and their key
// pages (tools/radiosim/scenarios/screens.txt).  After each step the mode
// word is read from the display manager's trace (SD_IndMain.sdlog) and the
// function-key bar on the screen is compared with a rendering of the labels
// the step should show.  Also: the settings reset at the first
// synchronisation, and suspend -> resynchronisation with the version frame
// sent again.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/System_File.h"
#include "ctrlmain/display/IndAreaD.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/screens/FuncKeyTbl.h"
#include "lifecycle/LifecycleUtil.h"

namespace {

struct Step {
  uint32_t mode;
  uint8_t flag;
  const char* what;
};
// The mode word and bar flag after each step of the scenario.
const Step kSteps[] = {
    {0x02590000, 1, "world map"},
    {0x02590101, 1, "world map: first sub-screen"},
    {0x02590909, 1, "world map: setting information"},
    {0x02590000, 1, "world map (key 7 with bit 3)"},
    {0x02590606, 1, "world map: zone"},
    {0x02590A0B, 1, "world map: longitude/latitude"},
    {0x02590000, 1, "world map again"},
    {0x00010006, 1, "single scope, main"},
    {0x00010001, 1, "single scope marker page"},
    {0x00010207, 1, "dual scope"},
    {0x00010404, 1, "window scope"},
    {0x00010405, 1, "window scope marker page"},
    {0x00010106, 1, "single scope, sub"},
    {0x05DD0000, 1, "audio scope"},
    {0x01F50000, 1, "logbook"},
    {0x01F50001, 1, "logbook: second function page"},
    {0x01F5000C, 1, "logbook: check"},
    {0x01F50001, 1, "logbook: back to the second page"},
    {0x01F50000, 1, "logbook: list"},
    {0x01F50007, 1, "logbook: files"},
    {0x01F50000, 1, "logbook: list again"},
    {0x03E90000, 1, "temperature and SWR"},
    {0x03850000, 1, "rotator"},
    {0x03850001, 1, "rotator page 1"},
    {0x03850002, 1, "rotator page 2"},
    {0x03210000, 1, "memory channels"},
    {0x03210001, 1, "memory channels: load"},
    {0x03210000, 1, "memory channels: list"},
    {0x03210002, 1, "memory channels: save"},
    {0x02BD0000, 1, "menu"},
    {0x02BD0001, 1, "menu: load"},
    {0x02BD0001, 2, "function select"},
    {0x02BD0001, 0, "bar hidden"},
    {0x02BD0001, 1, "function keys again"},
    {0x06A50000, 1, "CW trainer"},
    {0x02590000, 1, "world map"},
    {0x00010100, 1, "after suspend: synchronised on the single scope, sub"},
};
constexpr int kSteps_n = int(sizeof kSteps / sizeof kSteps[0]);

struct TraceLine {
  std::string text;
};
std::vector<std::string> trace_lines(const std::string& dir, const char* prefix) {
  std::vector<std::string> out;
  const std::string all = testutil::ReadFile(dir + "/SD_IndMain.sdlog");
  size_t pos = 0;
  while (pos < all.size()) {
    size_t e = all.find('\n', pos);
    if (e == std::string::npos) e = all.size();
    const std::string line = all.substr(pos, e - pos);
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(0, line.find("  ")));
    pos = e + 1;
  }
  return out;
}

bool parse_mode(const std::string& line, uint32_t* mode, unsigned* flag) {
  unsigned m = 0, f = 0;
  int st = 0;
  if (sscanf(line.c_str(), "MODE %x ST %d FL %u", &m, &st, &f) != 3) return false;
  *mode = m;
  *flag = f;
  return true;
}

int count_lines(const std::string& file, const char* needle) {
  const std::string all = testutil::ReadFile(file);
  int n = 0;
  for (size_t p = all.find(needle); p != std::string::npos; p = all.find(needle, p + 1)) ++n;
  return n;
}

void save_ppm(XImage* img, const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6 %d %d 255\n", img->width, img->height);
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      const unsigned char rgb[3] = {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)};
      fwrite(rgb, 1, 3, f);
    }
  fclose(f);
}

class ScreensE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    XSetErrorHandler(lifecycle::IgnoreXErrors);
    XInitThreads();
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display";
    wd_ = std::make_unique<testutil::TempDir>("w6scr");
    dir_ = wd_->path();
    pid_t p = lifecycle::Spawn({SIDECAR_INIT, dir_}, "", dir_ + "/init.out");
    ASSERT_EQ(lifecycle::WaitExit(p, 30000), 0);
    key_ = lifecycle::UnitKey(dir_);
    // Files the settings reset must remove.
    testutil::WriteFile(dir_ + "/LogBook/old.log", "QSO");
    testutil::WriteFile(dir_ + "/LogBookINI/old.ini", "INI");
    setenv("BUILD", SIDECAR_BUILD, 1);
    // The bar as it should look: the display manager's drawing on our own
    // connection (fonts, colours and arrow images as the unit has them).
    IndMain_Fonts_Load(dpy_);
    pix_ = XCreatePixmap(dpy_, DefaultRootWindow(dpy_), 800, 32, unsigned(DefaultDepth(dpy_, 0)));
    gc_ = XCreateGC(dpy_, pix_, 0, nullptr);
    ASSERT_TRUE(IndAreaD_Init(dpy_, pix_, &res_));
  }
  void TearDown() override {
    if (unit_started_) {
      pid_t p = lifecycle::Spawn({"/bin/bash", UNIT_SH, "stop", dir_}, "", dir_ + "/stop.out");
      EXPECT_EQ(lifecycle::WaitExit(p, 200000), 0) << testutil::ReadFile(dir_ + "/stop.out");
    }
    if (sim_ > 0) lifecycle::WaitExit(sim_, 5000);
    if (key_ > 0) lifecycle::RemoveSegment(key_);
    if (dpy_) {
      IndAreaD_Term(dpy_, &res_);
      if (gc_) XFreeGC(dpy_, gc_);
      if (pix_) XFreePixmap(dpy_, pix_);
      IndMain_Fonts_Free(dpy_);
      XCloseDisplay(dpy_);
    }
  }

  void StartRadioAndUnit() {
    sim_ = lifecycle::Spawn({RADIOSIM, "--log", dir_ + "/radio.log", "--system-file", dir_,
                             SCREENS_SCENARIO},
                            dir_, dir_ + "/radiosim.out");
    ASSERT_TRUE(lifecycle::WaitFor(
        [&] { return testutil::ReadFile(dir_ + "/radiosim.out").find("port") != std::string::npos; },
        20000));
    pid_t p = lifecycle::Spawn({"/bin/bash", UNIT_SH, "start", dir_}, "", dir_ + "/start.out");
    ASSERT_EQ(lifecycle::WaitExit(p, 60000), 0) << testutil::ReadFile(dir_ + "/start.out");
    unit_started_ = true;
  }

  // The bar on the screen equals the rendering for (mode, flag).  The unit's
  // windows start at y 0 on a 480-line screen (Platform.conf default), so
  // the whole 32-line bar is on screen; on a taller one they sit 10 down.
  bool BarMatches(uint32_t mode, uint8_t flag, bool keep_artefacts) {
    const int height = DisplayHeight(dpy_, DefaultScreen(dpy_));
    const int top = (height == 480 ? 0 : 10) + 448;
    const int kVisible = std::min(32, height - top);
    if (height == 480) {
      EXPECT_EQ(kVisible, 32);
    }
    IndAreaD_Paint(dpy_, pix_, gc_, res_, mode, flag);
    XSync(dpy_, False);
    XImage* want = XGetImage(dpy_, pix_, 0, 0, 800, kVisible, AllPlanes, ZPixmap);
    XImage* got = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, top, 800, kVisible, AllPlanes,
                            ZPixmap);
    bool same = want && got;
    for (int y = 0; same && y < kVisible; ++y)
      for (int x = 0; same && x < 800; ++x)
        same = (XGetPixel(want, x, y) & 0xFFFFFF) == (XGetPixel(got, x, y) & 0xFFFFFF);
    if (same) {
      // Each key with a label has ink in its place, each key without has none.
      bool err = false;
      const FKeyRow* row = Ind_AreaD_Labels(mode, flag, &err);
      for (int k = 0; k < FKEYS; ++k) {
        bool ink = false;
        for (int y = 4; y < kVisible && !ink; ++y)
          for (int x = 99 * k + 6; x < 99 * k + 94 && !ink; ++x) {
            const unsigned long p = XGetPixel(got, x, y) & 0xFFFFFF;
            ink = p == 0xFFFFFF || p == 0xF8F8F0;
          }
        const bool label = row && (*row)[k].kind != FKL_NONE;
        EXPECT_EQ(ink, label) << "key " << k + 1 << " of mode " << std::hex << mode;
      }
    } else if (keep_artefacts && want && got) {
      save_ppm(want, std::string(SIDECAR_ARTIFACT_DIR) + "/bar_want.ppm");
      save_ppm(got, std::string(SIDECAR_ARTIFACT_DIR) + "/bar_got.ppm");
    }
    if (want) XDestroyImage(want);
    if (got) XDestroyImage(got);
    return same;
  }

  Display* dpy_ = nullptr;
  std::unique_ptr<testutil::TempDir> wd_;
  std::string dir_;
  key_t key_ = -1;
  pid_t sim_ = -1;
  bool unit_started_ = false;
  Pixmap pix_ = 0;
  GC gc_ = nullptr;
  IndAreaD_Res res_;
};

TEST_F(ScreensE2E, WalkThroughEveryScreenAndItsKeyPages) {
  ASSERT_NO_FATAL_FAILURE(StartRadioAndUnit());
  size_t seen = 0;  // MODE lines before the step
  for (int i = 0; i < kSteps_n; ++i) {
    const Step& s = kSteps[i];
    uint32_t mode = 0;
    unsigned flag = 0;
    std::vector<std::string> modes;
    const bool reached = lifecycle::WaitFor(
        [&] {
          modes = trace_lines(dir_, "MODE ");
          return modes.size() > seen && parse_mode(modes.back(), &mode, &flag) && mode == s.mode &&
                 flag == s.flag;
        },
        60000);
    ASSERT_TRUE(reached) << "step " << i << " (" << s.what << "): trace "
                         << (modes.empty() ? "-" : modes.back()) << ", radiosim: "
                         << testutil::ReadFile(dir_ + "/radiosim.out");
    seen = modes.size();
    const bool bar = lifecycle::WaitFor([&] { return BarMatches(s.mode, s.flag, false); }, 30000);
    ASSERT_TRUE(bar || BarMatches(s.mode, s.flag, true)) << "step " << i << " (" << s.what
                                                         << "): function-key bar";
    if (i == 0) {
      // Settings reset at synchronisation: valid new settings, log folders empty.
      user_system_tbl u{};
      EXPECT_EQ(User_System_Info_Get(dir_.c_str(), &u), 0);
      EXPECT_EQ(std::string(u.cTident, 7), "USERSYS");
      struct stat st;
      EXPECT_NE(stat((dir_ + "/LogBook/old.log").c_str(), &st), 0);
      EXPECT_NE(stat((dir_ + "/LogBookINI/old.ini").c_str(), &st), 0);
      EXPECT_EQ(stat((dir_ + "/LogBook").c_str(), &st), 0);
      EXPECT_EQ(trace_lines(dir_, "RESET 0").size(), 1u);
    }
    if (i == kSteps_n - 1) {
      // Suspend: synchronised again on the next status frame, the version
      // frame sent again (twice more after the two at start).
      const auto susp = trace_lines(dir_, "SUSPEND");
      EXPECT_EQ(susp.size(), 1u);
      EXPECT_EQ(trace_lines(dir_, "SYNC ").size(), 2u);
      EXPECT_EQ(trace_lines(dir_, "RESUME").size(), 1u);
      EXPECT_TRUE(lifecycle::WaitFor(
          [&] { return count_lines(dir_ + "/radio.log", " RX 01") >= 4; }, 30000))
          << testutil::ReadFile(dir_ + "/radio.log").substr(0, 2000);
    }
    testutil::WriteFile(dir_ + "/go." + (i < 10 ? "0" : "") + std::to_string(i), "");
  }
  EXPECT_EQ(lifecycle::WaitExit(sim_, 60000), 0) << testutil::ReadFile(dir_ + "/radiosim.out");
  sim_ = -1;
}

}  // namespace
