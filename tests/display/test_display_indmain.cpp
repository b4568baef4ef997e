// The display manager in process, on a real X server: this test plays the
// controller, the serial link and the timer service over the real event bus
// (windows in process-directory slots 1, 3 and 5; radio frames through the
// receive ring) and watches what IndMain and its drawing threads do.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "IndHarness.h"
#include "TestUtil.h"
#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Event_Com.h"
#include "common/SettingsDefaults.h"
#include "common/SharedMemio.h"
#include "common/TimerProto.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/core/RadioDecode.h"

namespace {

struct Got {
  Window win;
  zb410q_event ev;
  int64_t at_ms;
};

std::atomic<bool> g_gate{false};
std::atomic<bool> g_in_hook{false};
std::atomic<int> g_gate_area{AREA_B};
void gate_hook(int area, uint8_t eid) {
  if (area != g_gate_area.load() || eid != 0x77) return;
  g_in_hook = true;
  while (g_gate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// IndMain's pause between the two copies of the version frame, held until
// the test has looked at what was sent before it.
std::atomic<int> g_pause_ms{0};
std::atomic<bool> g_pause_hold{false};
void pause_hook(int ms) {
  g_pause_ms = ms;
  for (int i = 0; i < 20000 && g_pause_hold.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A drawing thread held after its window is made and before it is
// published: the moment a stop request to it cannot be sent.
std::atomic<int> g_hold_area{-1};
std::atomic<bool> g_held{false};
std::atomic<bool> g_hold_release{false};
void open_hook(int area) {
  if (area != g_hold_area.load()) return;
  g_held = true;
  for (int i = 0; i < 20000 && !g_hold_release.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class IndMainHarness : public IndHarnessBase {
 protected:
  IndMainHarness() : IndHarnessBase("h5ind", 0x5D000000) {}

  void TearDown() override {
    g_pause_hold = false;
    g_hold_release = true;
    if (running_) Stop();
    g_ind.draw_hook.store(nullptr);
    g_gate_area = AREA_B;
    g_ind.pause_hook.store(nullptr);
    g_ind.open_hook.store(nullptr);
    IndHarnessBase::TearDown();
  }

  void Start() {
    ASSERT_EQ(pthread_create(&th_, nullptr, IndMain_Impl, nullptr), 0);
    running_ = true;
  }
  void Stop() {
    Send(ind(), EV_TERM_REQ, TID_IND, TID_CTRL);
    Got g;
    EXPECT_TRUE(Wait([](const Got& x) { return x.ev.ucEid == EV_TERM_ANS && x.ev.ucSid == TID_IND; }, &g));
    void* r = nullptr;
    pthread_join(th_, &r);
    running_ = false;
    EXPECT_EQ(r, nullptr);
  }

  // A radio frame as the serial link hands it on (checksum appended).
  void Frame(std::vector<uint8_t> f) {
    uint8_t sum = 0;
    for (uint8_t b : f) sum = uint8_t(sum + b);
    f.push_back(sum);
    SendFrame(f);
  }

  // Waits (generously) for an event to one of the test's windows.
  bool Wait(const std::function<bool(const Got&)>& pred, Got* out, int timeout_ms = 20000) {
    const int64_t end = Mono_Ms() + timeout_ms;
    while (Mono_Ms() < end) {
      while (XPending(dpy_)) {
        XEvent xev;
        XNextEvent(dpy_, &xev);
        if (xev.type != ClientMessage) continue;
        Got g{xev.xclient.window, {}, Mono_Ms()};
        if (ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&g.ev))) continue;
        log_.push_back(g);
        if (pred(g)) { *out = g; return true; }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Handles what has reached the test's windows so far; true when an event
  // matched (it is then in *out).
  bool Drain(const std::function<bool(const Got&)>& pred, Got* out) {
    XSync(dpy_, False);
    bool hit = false;
    while (XPending(dpy_)) {
      XEvent xev;
      XNextEvent(dpy_, &xev);
      if (xev.type != ClientMessage) continue;
      Got g{xev.xclient.window, {}, Mono_Ms()};
      if (ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&g.ev))) continue;
      log_.push_back(g);
      if (!hit && pred(g)) *out = g, hit = true;
    }
    return hit;
  }
  // Waits until no area has drawn or handled an Expose for 300 ms (at most
  // 10 s), so counts of redraws can be compared exactly on a loaded machine.
  static void Settle() {
    auto snap = [] {
      std::vector<int> v;
      for (int a = 0; a < AREA_COUNT; ++a) {
        v.push_back(g_ind.draws[a].load());
        v.push_back(g_ind.exposes[a].load());
      }
      return v;
    };
    const int64_t end = Mono_Ms() + 10000;
    std::vector<int> last = snap();
    int64_t quiet_since = Mono_Ms();
    while (Mono_Ms() < end && Mono_Ms() - quiet_since < 300) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<int> now = snap();
      if (now != last) {
        last = now;
        quiet_since = Mono_Ms();
      }
    }
  }
  static bool Until(const std::function<bool()>& cond, int timeout_ms = 20000) {
    const int64_t end = Mono_Ms() + timeout_ms;
    while (Mono_Ms() < end) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
  }

  // Brings IndMain to the synchronised state (status answer, version frame).
  void StartAndAnswerStatus(const std::function<void()>& before_stat = nullptr) {
    Start();
    Got g;
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == ctrl_ && x.ev.ucEid == EV_IDOL_IND; }, &g));
    EXPECT_EQ(g.ev.ucSid, TID_IND);
    if (before_stat) before_stat();
    uint8_t stat[16] = {1, 2, 3, 4, 5};
    Send(ind(), EV_STAT_REQ, TID_IND, TID_CTRL, stat);
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == ctrl_ && x.ev.ucEid == EV_STAT_ANS; }, &g));
  }

  static std::vector<uint8_t> StatusFrame(uint8_t d0, uint8_t d2 = 0) {
    std::vector<uint8_t> f(49, 0);
    f[0] = 0x02;
    f[1] = 0x00;               // VFO states 1
    f[2] = 0x11;               // both receivers mode 1
    const uint8_t ch[10] = {0x00, 0x14, 0x07, 0x40, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00};
    memcpy(&f[3], ch, 10);
    f[46] = d0;
    f[48] = d2;
    return f;
  }

  unsigned long Pixel(const char* name) {
    XColor s{}, e{};
    XAllocNamedColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), name, &s, &e);
    return s.pixel;
  }

  std::vector<Got> log_;
};

TEST_F(IndMainHarness, StartSyncScreenshotAndStop) {
  // Settings the radio will ask to reset: a changed user table and a log file.
  user_system_tbl u{};
  g_pause_ms = 0;
  g_pause_hold = true;
  g_ind.pause_hook.store(pause_hook);
  StartAndAnswerStatus([&] {
    testutil::WriteFile(dir_ + "/LogBook/old.log", "QSO");
    ASSERT_EQ(User_System_Info_Get(dir_.c_str(), &u), 0);
    EXPECT_EQ(std::string(u.cTident), "USERSYS");
    u.WorldMap_TimeMode.ucDSTMode = 0x5A;
    ASSERT_EQ(User_System_Info_Put(dir_.c_str(), &u), 0);
  });

  // The version frame, twice, with a pause of 100 ms between: the second
  // copy does not come while IndMain is held in that pause.
  Got v1, v2;
  const auto to_sio = [&](const Got& x) { return x.win == sio_ && x.ev.ucEid == EV_SEND_REQ; };
  ASSERT_TRUE(Wait(to_sio, &v1));
  ASSERT_TRUE(Until([] { return g_pause_ms.load() != 0; }));
  EXPECT_EQ(g_pause_ms.load(), 100);
  EXPECT_FALSE(Drain(to_sio, &v2));
  g_pause_hold = false;
  ASSERT_TRUE(Wait(to_sio, &v2));
  for (const Got* v : {&v1, &v2}) {
    zb410q_send_req_event p;
    memcpy(&p, v->ev.ucDat, sizeof p);
    EXPECT_EQ(p.ucIdent, 2);
    EXPECT_EQ(p.bSendLen, 4);
    EXPECT_EQ(0, memcmp(p.u_format.data, "\x01" "987", 4));
    EXPECT_EQ(v->ev.ucDid, TID_SIO);
  }
  EXPECT_EQ(Screen_No(g_ind.screen_mode.load()), SCR_LOGO);

  // Before the first status frame other frames are dropped.
  std::vector<uint8_t> scope(752, 40);
  scope[0] = 0x03;
  scope[1] = 0x00;
  scope[2] = 0x00;
  Frame(scope);
  // First status: band scope (S1 2), colour bits 4, settings reset.
  Frame(StatusFrame(0x42, 0x05));
  ASSERT_TRUE(Until([] { return g_ind.screen_mode.load() == 0x00010000u; }));
  for (int a : {AREA_A, AREA_B, AREA_C, AREA_D})
    EXPECT_TRUE(Until([a] { return g_ind.draws[a].load() > 0; })) << "area " << a;
  IndPicture pic;
  IndShared_Snapshot(&pic);
  EXPECT_EQ(pic.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel[10], 0);  // dropped
  EXPECT_EQ(Bcd_ToHz(pic.dat.stDatTbl_DistancBand[0].ucVfo), 14074000u);
  EXPECT_EQ(pic.dec.ucColorMode, 3);
  // The reset happened: defaults back, log files gone.
  ASSERT_EQ(User_System_Info_Get(dir_.c_str(), &u), 0);
  EXPECT_NE(u.WorldMap_TimeMode.ucDSTMode, 0x5A);
  struct stat st;
  EXPECT_NE(stat((dir_ + "/LogBook/old.log").c_str(), &st), 0);

  // Window layout.
  const struct { int area, x, y, w, h; } geo[] = {
      {AREA_FULL, 0, 10, 800, 480}, {AREA_A, 0, 0, 800, 96}, {AREA_B, 0, 96, 800, 96},
      {AREA_C, 0, 192, 800, 256}, {AREA_BC, 0, 96, 800, 352}, {AREA_D, 0, 448, 800, 32}};
  for (const auto& g : geo) {
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(dpy_, Window(g_ind.win[g.area].load()), &wa));
    EXPECT_EQ(wa.x, g.x);
    EXPECT_EQ(wa.y, g.y);
    EXPECT_EQ(wa.width, g.w);
    EXPECT_EQ(wa.height, g.h);
  }

  // Screenshot: probes inside each area's background, saved as an artefact.
  // The areas draw on their own threads: take pictures until every probe
  // shows its colour (or the time runs out), so a loaded machine only waits.
  const struct { int x, y; const char* colour; } probes[] = {
      {790, 10 + 85, "#1A0C00"},         // A: status strip background (orange scheme)
      {400, 10 + 96 + 60, "#0C1426"},   // B: band-scope status strip background
      {401, 10 + 192 + 40, "#0E1630"},  // C: band-scope trace field background
      {50, 10 + 448 + 15, "gray25"},    // D
  };
  XImage* img = nullptr;
  for (const int64_t end = Mono_Ms() + 20000;;) {
    XSync(dpy_, False);
    if (img) XDestroyImage(img);
    img = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, 480, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    bool all = true;
    for (const auto& p : probes) all = all && XGetPixel(img, p.x, p.y) == Pixel(p.colour);
    if (all || Mono_Ms() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const auto& p : probes) EXPECT_EQ(XGetPixel(img, p.x, p.y), Pixel(p.colour)) << p.colour;
  const std::string art = std::string(SIDECAR_ARTIFACT_DIR) + "/indmain_sync";
  if (FILE* f = fopen((art + ".ppm").c_str(), "wb")) {
    fprintf(f, "P6 800 480 255\n");
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 800; ++x) {
        const unsigned long px = XGetPixel(img, x, y);
        const unsigned char rgb[3] = {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)};
        fwrite(rgb, 1, 3, f);
      }
    fclose(f);
    const std::string cmd = "convert " + art + ".ppm " + art + ".png 2>/dev/null";
    if (system(cmd.c_str()) == 0) remove((art + ".ppm").c_str());
  }
  XDestroyImage(img);

  // Scope data after sync reaches the table and redraws Area C.
  const int c_draws = g_ind.draws[AREA_C].load();
  Frame(scope);
  EXPECT_TRUE(Until([&] { return g_ind.draws[AREA_C].load() > c_draws; }));
  IndShared_Snapshot(&pic);
  EXPECT_EQ(pic.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel[10], 40);

  // Capture requests 2 s apart give one event to Area A (counted as a draw
  // request there); checked through the throttle in unit tests, here only
  // that the frame is taken without harm.
  Frame({0x5A, 0xF2, 0x9E, 0xC2, 0x7F, 0xF0});

  // Stop: the timer service is told to end, then the controller is answered.
  Stop();
  bool timer_told = false;
  for (const auto& g : log_) timer_told |= g.win == timer_ && g.ev.ucEid == EV_TERM_REQ && g.ev.ucDid == TID_TIMER;
  EXPECT_TRUE(timer_told);
}

// The timer service's process ended without its slot being cleared (it was
// killed): once a client disconnects the X server may give its ids to a new
// client, so the stop must not send the termination request to that window
// (here still the test's, standing for another unit's timer service).
TEST_F(IndMainHarness, StopLeavesATimerServiceWhoseProcessIsGoneAlone) {
  StartAndAnswerStatus();
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  shm_->win[WIN_SLOT_TIMER].pid = int32_t(child);  // a process that has ended
  Stop();
  for (const auto& g : log_)
    EXPECT_FALSE(g.win == timer_ && g.ev.ucEid == EV_TERM_REQ) << "termination request to a gone timer service";
}

TEST_F(IndMainHarness, SuspendThenResynchroniseSendsVersionAndRedrawsEachAreaOnce) {
  StartAndAnswerStatus();
  Got g;
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == sio_ && x.ev.ucEid == EV_SEND_REQ; }, &g));
  Frame(StatusFrame(0x41));  // synchronise: world map
  ASSERT_TRUE(Until([] { return g_ind.screen_mode.load() == 0x02590000u; }));
  for (int a : {AREA_A, AREA_B, AREA_C, AREA_D})
    ASSERT_TRUE(Until([a] { return g_ind.draws[a].load() > 0; })) << "area " << a;
  int before[AREA_COUNT];
  for (int a = 0; a < AREA_COUNT; ++a) before[a] = g_ind.draws[a].load();

  // Suspend frame: the power layer is "none" here (skipped and logged); the
  // next status frame synchronises again.
  Frame({0x2A, 0x10});
  ASSERT_TRUE(Until([&] { return testutil::ReadFile(dir_ + "/SD_IndMain.sdlog").find("SUSPEND") != std::string::npos; }));
  Frame(StatusFrame(0x41));
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == sio_ && x.ev.ucEid == EV_SEND_REQ; }, &g))
        << "version frame " << i + 1 << " after the resume";
  zb410q_send_req_event p;
  memcpy(&p, g.ev.ucDat, sizeof p);
  EXPECT_EQ(p.u_format.data[0], 0x01);
  // One more status frame: the Area C hold taken by the resume is released.
  Frame(StatusFrame(0x41));
  for (int a : {AREA_B, AREA_C, AREA_D})
    EXPECT_TRUE(Until([&] { return g_ind.draws[a].load() > before[a]; })) << "area " << a;
  EXPECT_TRUE(Until([&] { return g_ind.draws[AREA_A].load() >= before[AREA_A] + 2; }));
  // Settle: the upper panel and the bar were drawn once by the
  // resynchronisation (the main panel also follows each status frame's
  // refresh).
  Settle();
  for (int a : {AREA_B, AREA_D}) EXPECT_EQ(g_ind.draws[a].load(), before[a] + 1) << "area " << a;
  EXPECT_EQ(g_ind.draws[AREA_BC].load(), before[AREA_BC]);
  // The resume marked B, C, BC and D: the next Expose of each redraws the
  // whole area once, later ones only repaint from the pixmap.
  for (int a : {AREA_B, AREA_C, AREA_BC, AREA_D}) EXPECT_EQ(g_ind.resume_cnt[a].load(), 1) << "area " << a;
  auto expose_all = [&] {
    for (int a : {AREA_B, AREA_C, AREA_BC, AREA_D}) {
      const Window w = Window(g_ind.win[a].load());
      XEvent ex{};
      ex.xexpose.type = Expose;
      ex.xexpose.window = w;
      ex.xexpose.width = 10;
      ex.xexpose.height = 10;
      XSendEvent(dpy_, w, False, ExposureMask, &ex);
    }
    XSync(dpy_, False);
  };
  int mid[AREA_COUNT], ex0[AREA_COUNT];
  for (int a = 0; a < AREA_COUNT; ++a) mid[a] = g_ind.draws[a].load(), ex0[a] = g_ind.exposes[a].load();
  expose_all();
  for (int a : {AREA_B, AREA_C, AREA_BC, AREA_D}) {
    EXPECT_TRUE(Until([&] { return g_ind.exposes[a].load() > ex0[a]; })) << "area " << a;
    EXPECT_EQ(g_ind.resume_cnt[a].load(), 0) << "area " << a;
  }
  for (int a : {AREA_B, AREA_C, AREA_D})
    EXPECT_TRUE(Until([&] { return g_ind.draws[a].load() >= mid[a] + 1; })) << "area " << a;
  Settle();
  for (int a : {AREA_B, AREA_C, AREA_D}) EXPECT_EQ(g_ind.draws[a].load(), mid[a] + 1) << "area " << a;
  for (int a = 0; a < AREA_COUNT; ++a) ex0[a] = g_ind.exposes[a].load();
  expose_all();
  for (int a : {AREA_B, AREA_C, AREA_D})
    EXPECT_TRUE(Until([&] { return g_ind.exposes[a].load() > ex0[a]; })) << "area " << a;
  Settle();
  for (int a : {AREA_B, AREA_C, AREA_D}) EXPECT_EQ(g_ind.draws[a].load(), mid[a] + 1) << "area " << a;
  const std::string tr = testutil::ReadFile(dir_ + "/SD_IndMain.sdlog");
  const size_t susp = tr.find("SUSPEND"), sync2 = tr.find("SYNC", susp), res = tr.find("RESUME", susp);
  EXPECT_NE(sync2, std::string::npos);
  EXPECT_NE(res, std::string::npos);
  EXPECT_NE(tr.find("VERSION", res), std::string::npos);
}

TEST_F(IndMainHarness, FloodControlDropsAndRecovers) {
  StartAndAnswerStatus();
  const int before = g_ind.draws[AREA_B].load();
  Frame(StatusFrame(0x01));
  ASSERT_TRUE(Until([&] { return g_ind.draws[AREA_B].load() > before; }));
  const Window b = Window(g_ind.win[AREA_B].load());
  g_ind.draw_hook.store(gate_hook);
  g_gate = true;
  g_in_hook = false;
  Send(b, 0x77, TID_AREA_B, TID_IND);
  ASSERT_TRUE(Until([] { return g_in_hook.load(); }));
  const int draws0 = g_ind.draws[AREA_B].load();
  const int drop0 = g_ind.dropped[AREA_B].load();
  const int expose0 = g_ind.exposes[AREA_B].load();
  for (int i = 0; i < 150; ++i) Send(b, 0x41, TID_AREA_B, TID_IND);
  for (int i = 0; i < 3; ++i) Send(b, 0x41, TID_AREA_B, TID_IND, nullptr, 0xFF);
  XEvent ex{};
  ex.xexpose.type = Expose;
  ex.xexpose.window = b;
  ex.xexpose.width = 10;
  ex.xexpose.height = 10;
  XSendEvent(dpy_, b, False, ExposureMask, &ex);
  XSync(dpy_, False);
  g_gate = false;
  // The queue drains: what was beyond the threshold is dropped, the 0xFF
  // requests and the Expose are still handled.
  ASSERT_TRUE(Until([&] { return g_ind.exposes[AREA_B].load() > expose0; }));
  ASSERT_TRUE(Until([&] { return g_ind.draws[AREA_B].load() >= draws0 + 1 + 3; }))
      << "draws " << g_ind.draws[AREA_B].load() - draws0 << " dropped " << g_ind.dropped[AREA_B].load() - drop0;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int dropped = g_ind.dropped[AREA_B].load() - drop0;
  EXPECT_GE(dropped, 50);
  EXPECT_LE(dropped, 150);
  EXPECT_EQ(g_ind.draws[AREA_B].load() - draws0 + dropped, 1 + 150 + 3);
  // Recovered: a later request is drawn.
  const int d1 = g_ind.draws[AREA_B].load();
  Send(b, 0x41, TID_AREA_B, TID_IND);
  EXPECT_TRUE(Until([&] { return g_ind.draws[AREA_B].load() > d1; }));
}

// A termination request behind a flood of redraw requests is still seen:
// the status strip (flood control on every event) ends although it was
// dropping when the request came and more events followed it.  The stop
// of the whole task afterwards answers for the thread already ended.
TEST_F(IndMainHarness, TerminationRequestIsNeverDroppedByFloodControl) {
  StartAndAnswerStatus();
  Frame(StatusFrame(0x01));
  ASSERT_TRUE(Until([] { return g_ind.draws[AREA_A].load() > 0; }));
  const Window a = Window(g_ind.win[AREA_A].load());
  g_gate_area = AREA_A;
  g_ind.draw_hook.store(gate_hook);
  g_gate = true;
  g_in_hook = false;
  Send(a, 0x77, TID_AREA_A, TID_IND);
  ASSERT_TRUE(Until([] { return g_in_hook.load(); }));
  const int drop0 = g_ind.dropped[AREA_A].load();
  for (int i = 0; i < 150; ++i) Send(a, 0x34, TID_AREA_A, TID_IND);
  Send(a, EV_TERM_REQ, TID_AREA_A, TID_IND);
  for (int i = 0; i < 3; ++i) Send(a, EV_TIMEOUT, TID_AREA_A, TID_TIMER);
  XSync(dpy_, False);
  g_gate = false;
  EXPECT_TRUE(Until([] { return g_ind.win[AREA_A].load() == 0; }));
  EXPECT_GE(g_ind.dropped[AREA_A].load() - drop0, 100);
  // The orderly stop (TearDown) still reaches the controller's answer.
}

// A stop at any moment of the start-up ends the task and answers the
// controller: at once (before IndMain's window is known), while each
// drawing thread is making its window (held there: no window to send the
// request to), just as each window appears, after the idle report, after
// the status answer and after synchronisation.
TEST_F(IndMainHarness, StopAtAnyMomentOfTheStartEndsTheTask) {
  enum Kind { AT_ONCE, HELD, WINDOW_UP, IDLE, STATUS, SYNC };
  struct Point { Kind kind; int area; };
  std::vector<Point> points = {{AT_ONCE, 0}};
  for (int a = AREA_FULL; a < AREA_COUNT; ++a) points.push_back({HELD, a});
  for (int a = AREA_FULL; a < AREA_COUNT; ++a) points.push_back({WINDOW_UP, a});
  points.push_back({IDLE, 0});
  points.push_back({STATUS, 0});
  points.push_back({SYNC, 0});
  const auto term_ans = [](const Got& x) { return x.ev.ucEid == EV_TERM_ANS && x.ev.ucSid == TID_IND; };
  const auto to_ctrl = [&](uint8_t eid) { return [this, eid](const Got& x) { return x.win == ctrl_ && x.ev.ucEid == eid; }; };
  for (const Point& pt : points) {
    SCOPED_TRACE(testing::Message() << "kind " << pt.kind << " area " << pt.area);
    log_.clear();
    g_held = false;
    g_hold_release = false;
    g_hold_area = pt.kind == HELD ? pt.area : -1;
    g_ind.open_hook.store(pt.kind == HELD ? open_hook : nullptr);
    Start();
    Got g;
    switch (pt.kind) {
      case AT_ONCE: break;
      case HELD: ASSERT_TRUE(Until([] { return g_held.load(); })); break;
      case WINDOW_UP: ASSERT_TRUE(Until([&] { return g_ind.win[pt.area].load() != 0; })); break;
      case IDLE: ASSERT_TRUE(Wait(to_ctrl(EV_IDOL_IND), &g)); break;
      case STATUS:
      case SYNC: {
        ASSERT_TRUE(Wait(to_ctrl(EV_IDOL_IND), &g));
        uint8_t stat[16] = {1, 2, 3, 4, 5};
        Send(ind(), EV_STAT_REQ, TID_IND, TID_CTRL, stat);
        ASSERT_TRUE(Wait(to_ctrl(EV_STAT_ANS), &g));
        if (pt.kind == SYNC) {
          Frame(StatusFrame(0x41));
          ASSERT_TRUE(Until([] { return g_ind.screen_mode.load() == 0x02590000u; }));
        }
        break;
      }
    }
    // As the controller stops it: the note first, then the event when the
    // window is known.
    IndMain_Stop_Request();
    if (ind()) Send(ind(), EV_TERM_REQ, TID_IND, TID_CTRL);
    g_hold_release = true;
    if (!Wait(term_ans, &g)) {
      running_ = false;
      pthread_detach(th_);
      FAIL() << "IndMain did not answer the termination request";
    }
    void* r = reinterpret_cast<void*>(1);
    pthread_join(th_, &r);
    running_ = false;
    EXPECT_EQ(r, nullptr);
    for (int a = AREA_FULL; a < AREA_COUNT; ++a) EXPECT_EQ(g_ind.win[a].load(), 0u) << "area " << a;
    EXPECT_EQ(ind(), 0u);
  }
}

}  // namespace

// The status strip's 1-second tick: Area A registers it with the timer
// service at start, passes each tick on to the world map's areas, and
// registers again after the GPS task has set the clock.
TEST_F(IndMainHarness, StatusTickRegisteredForwardedAndRegisteredAgainAfterGpsClockSet) {
  StartAndAnswerStatus();
  Got g;
  const auto is_reg = [&](const Got& x) { return x.win == timer_ && x.ev.ucEid == EV_TIMER_SET_REQ; };
  bool seen = false;
  for (const auto& x : log_)
    if (!seen && is_reg(x)) g = x, seen = true;
  if (!seen) {
    ASSERT_TRUE(Wait(is_reg, &g));
  }
  const timer_data td = Timer_Data_From(g.ev.ucDat);
  EXPECT_EQ(g.ev.ucSid, TID_AREA_A);
  EXPECT_EQ(td.WidID, uint32_t(g_ind.win[AREA_A].load()));
  EXPECT_EQ(td.lSend_Time_Interval, 1000000);
  EXPECT_EQ(td.ucSend_TID, TID_AREA_A);
  EXPECT_EQ(td.ucTimerAttr, 0x80);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == sio_ && x.ev.ucEid == EV_SEND_REQ; }, &g));
  Frame(StatusFrame(0x41));  // synchronise: world map
  ASSERT_TRUE(Until([] { return g_ind.screen_mode.load() == 0x02590000u; }));
  for (int a : {AREA_A, AREA_B, AREA_C})
    ASSERT_TRUE(Until([a] { return g_ind.draws[a].load() > 0; })) << "area " << a;
  Settle();
  const int b = g_ind.draws[AREA_B].load(), c = g_ind.draws[AREA_C].load();
  // A tick as the timer service sends it: B and C redraw their clocks.
  Send(Window(g_ind.win[AREA_A].load()), EV_TIMEOUT, TID_TIMER, TID_AREA_A, g.ev.ucDat);
  EXPECT_TRUE(Until([&] { return g_ind.draws[AREA_B].load() > b && g_ind.draws[AREA_C].load() > c; }));
  // The GPS task set the clock: the timer is registered again.
  Send(Window(g_ind.win[AREA_A].load()), EV_TIMEOUT, TID_AREA_A, TID_GPS);
  EXPECT_TRUE(Wait([&](const Got& x) { return x.win == timer_ && x.ev.ucEid == EV_TIMER_SET_REQ; }, &g));
}

TEST_F(IndMainHarness, LeavingTheScopeCancelsItsAreasTimer) {
  // The scope views' display-key action cancels the timer of their area at
  // the timer service: Area C for the single view, Area BC for the dual one.
  StartAndAnswerStatus();
  Got g;
  ASSERT_TRUE(Wait([&](const Got& x) { return x.win == sio_ && x.ev.ucEid == EV_SEND_REQ; }, &g));
  Frame(StatusFrame(0x42));  // synchronised on the single scope
  ASSERT_TRUE(Until([] { return Screen_No(g_ind.screen_mode.load()) == SCR_SCOPE; }));
  Frame(StatusFrame(0x44));  // logbook announced ...
  Frame(StatusFrame(0x44));  // ... and confirmed
  ASSERT_TRUE(Wait([&](const Got& x) { return x.win == timer_ && x.ev.ucEid == EV_TIMER_CANCEL_REQ; }, &g));
  EXPECT_EQ(g.ev.ucDid, TID_TIMER);
  EXPECT_EQ(g.ev.ucSid, TID_IND);
  EXPECT_EQ(g.ev.ucDat[8], TID_AREA_C);
  ASSERT_TRUE(Until([] { return Screen_No(g_ind.screen_mode.load()) == SCR_LOGBOOK; }));
  // Into the dual view and out again.
  std::vector<uint8_t> dual = StatusFrame(0x42);
  dual[1] = 0x20;
  Frame(dual);
  Frame(dual);
  ASSERT_TRUE(Until([] { return (g_ind.screen_mode.load() & 0x7FFFFF00u) == 0x00010200u; }));
  std::vector<uint8_t> worldmap = StatusFrame(0x41);
  worldmap[1] = 0x20;
  Frame(worldmap);
  Frame(worldmap);
  ASSERT_TRUE(Wait([&](const Got& x) { return x.win == timer_ && x.ev.ucEid == EV_TIMER_CANCEL_REQ; }, &g));
  EXPECT_EQ(g.ev.ucDat[8], TID_AREA_BC);
}

// A timer left running in the user settings is stopped when the display
// manager starts (the unit was off meanwhile), and the file says so before
// the status strip reads it.
TEST_F(IndMainHarness, RunningTimerIsClearedAtStart) {
  system_set_tbl u{};
  SettingsDefaults_Fill(&u);
  memcpy(u.cTident, "USERSYS", 7);
  u.Timer_Action_Info[0] = 0x11;  // count-down, running
  ASSERT_EQ(User_System_Info_Put(dir_.c_str(), &u), 0);
  StartAndAnswerStatus();
  system_set_tbl back{};
  ASSERT_EQ(User_System_Info_Get(dir_.c_str(), &back), 0);
  EXPECT_EQ(back.Timer_Action_Info[0], 0x10);
}
