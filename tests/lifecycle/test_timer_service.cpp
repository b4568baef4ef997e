// The TimerHandler program over the real event bus: a test task registers an
// X window, sends requests to the window in directory slot 5 and receives
// the timeouts.
#include "gtest/gtest.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <map>
#include <set>

#include "LifecycleUtil.h"
#include "common/ClientEvent.h"
#include "common/SharedMemio.h"
#include "common/TimerProto.h"

namespace {

// Runs one TimerHandler per test in its own unit directory and acts as a client window; the
// directory is attached before the spawn so SetUp can watch the timer slot.
class TimerService : public ::testing::Test {
 protected:
  testutil::TempDir tmp{"timersvc"};
  std::string dir;
  key_t key = -1;
  pid_t pid = -1;
  Display* dpy = nullptr;
  Window win = 0;
  Window timer_win = 0;
  shmtbl shm{};
  sharedmemorywintbl* procdir = nullptr;

  void SetUp() override {
    dir = tmp / "unit";
    lifecycle::InitUnit(dir, "/dev/null");
    key = lifecycle::UnitKey(dir);
    ASSERT_EQ(WinTbl_Attach(key, &shm, &procdir), 0);
    pid = lifecycle::Spawn({std::string(SIDECAR_BIN) + "/TimerHandler"}, dir, dir + "/TimerHandler.out");
    // Ready only when the timer slot holds this child's pid and a non-zero window, the window all
    // requests go to.
    ASSERT_TRUE(lifecycle::WaitFor([&] {
      unsigned long w = WinTbl_Window(procdir, WIN_SLOT_TIMER);
      return procdir->win[WIN_SLOT_TIMER].pid == pid && w != 0;
    }, 20000));
    timer_win = Window(WinTbl_Window(procdir, WIN_SLOT_TIMER));
    dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    // The test's own window; its id goes into every payload so the timeouts come back here.
    win = ApiClient_Window_Create(dpy);
  }
  void TearDown() override {
    // Only a service still running gets a stop request, sent as TID_IND; tests that end it
    // themselves set pid to -1.
    if (pid > 0 && kill(pid, 0) == 0) {
      Send(EV_TERM_REQ, TID_IND, nullptr);
      lifecycle::WaitExit(pid, 10000);
    }
    if (dpy) XCloseDisplay(dpy);
    if (procdir) SharedMemIo(SHM_OP_DETACH, &shm);
    lifecycle::RemoveSegment(key);
  }
  void Send(uint8_t eid, uint8_t sid, const uint8_t* dat) {
    // Fixed sequence byte; each timeout echoes it, as OneShotArrivesOnceAndNotEarly checks.
    const uint8_t seq = 0x33;
    ASSERT_EQ(ApiClient_Event_Send(dpy, timer_win, eid, &seq, TID_TIMER, sid, dat), 0);
  }
  void Set(uint8_t sid, uint8_t id, int32_t us, uint8_t attr) {
    uint8_t dat[16];
    Timer_Payload(dat, uint32_t(win), us, sid, id, attr);
    Send(EV_TIMER_SET_REQ, sid, dat);
  }
  void Cancel(uint8_t sid, uint8_t id) {
    uint8_t dat[16];
    Timer_Payload(dat, uint32_t(win), 0, sid, id, 0);
    Send(EV_TIMER_CANCEL_REQ, sid, dat);
  }
  // Collects timeouts for `ms` milliseconds: (event, monotonic arrival time).
  std::vector<std::pair<zb410q_event, int64_t>> Collect(int ms, size_t stop_after = SIZE_MAX) {
    std::vector<std::pair<zb410q_event, int64_t>> got;
    const int64_t until = Mono_Ms() + ms;
    // Ends at the deadline or once stop_after events have arrived; arrival times are microseconds
    // though the deadline is in milliseconds.
    while (Mono_Ms() < until && got.size() < stop_after) {
      while (XPending(dpy) && got.size() < stop_after) {
        XEvent xev;
        XNextEvent(dpy, &xev);
        zb410q_event ev;
        // Only client messages that decode as events are kept; any other X event is dropped.
        if (xev.type == ClientMessage && ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&ev)) == 0)
          got.push_back({ev, Mono_Us()});
      }
      struct pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      // Waits at most 20 ms for the connection to become readable, so the loop neither spins nor
      // holds events back longer than that.
      poll(&p, 1, 20);
    }
    return got;
  }
};

}  // namespace

TEST_F(TimerService, OneShotArrivesOnceAndNotEarly) {
  const int64_t sent = Mono_Us();
  Set(TID_AREA_A, 1, 100000, 0);
  auto got = Collect(1500);
  ASSERT_EQ(got.size(), 1u);
  // Both times come from Mono_Us, so the bound is the 100000 µs interval itself.
  EXPECT_GE(got[0].second - sent, 100000) << "never before the interval";
  EXPECT_EQ(got[0].first.ucEid, EV_TIMEOUT);
  EXPECT_EQ(got[0].first.ucSeq, 0x33);
  EXPECT_EQ(got[0].first.ucDid, TID_AREA_A);
  EXPECT_EQ(got[0].first.ucSid, TID_TIMER);
}

TEST_F(TimerService, RepeatCountCancelAndSuppression) {
  Set(TID_SIO, 1, 50000, 2);       // three timeouts
  Set(TID_SIO, 2, 40000, 0x80);    // until cancelled
  Set(TID_AREA_B, 1, 30000, 0x80); // area B, suppressed below
  auto got = Collect(600);
  std::map<int, int> per;
  // Keyed by sender task and timer id (payload byte 9).
  for (auto& g : got) per[g.first.ucDid << 8 | g.first.ucDat[9]]++;
  EXPECT_EQ(per[TID_SIO << 8 | 1], 3);
  // 40 ms over 600 ms allows up to 15; at least 5 leaves room for scheduling delay.
  EXPECT_GE(per[TID_SIO << 8 | 2], 5);
  EXPECT_GE(per[TID_AREA_B << 8 | 1], 5);
  Cancel(TID_SIO, 2);
  // Area B has no timer 7, yet this cancel suppresses its timer 1.
  Cancel(TID_AREA_B, 7);  // any cancel from area B silences it
  // Timeouts queued before the cancels took effect are discarded here.
  Collect(100);           // in-flight timeouts
  got = Collect(400);
  EXPECT_TRUE(got.empty()) << got.size() << " timeouts after cancel/suppression";
  // The 1 s one-shot of timer 8 cannot fire within 300 ms, so every timeout seen is the resumed
  // timer 1.
  Set(TID_AREA_B, 8, 1000000, 0);  // area B asks again: its timer resumes
  got = Collect(300);
  EXPECT_GE(got.size(), 3u);
  for (auto& g : got) EXPECT_EQ(g.first.ucDat[9], 1);
}

TEST_F(TimerService, ThreeHundredTimersAllFire) {
  // Sids 0x60 and 0x61 with ids 0 to 255 and intervals of 200 to 249 ms; collecting stops at 300
  // events or after 20 s.
  for (int i = 0; i < 300; ++i) Set(uint8_t(0x60 + i / 256), uint8_t(i % 256), 200000 + 1000 * (i % 50), 0);
  auto got = Collect(20000, 300);
  ASSERT_EQ(got.size(), 300u);
  std::set<int> keys;
  // Payload bytes 8 and 9 together must tell all 300 requests apart.
  for (auto& g : got) keys.insert(g.first.ucDat[8] << 8 | g.first.ucDat[9]);
  EXPECT_EQ(keys.size(), 300u);
}

TEST_F(TimerService, OnlyTheDisplayManagerOrTheControllerStopTheService) {
  // A stop request from TID_SIO is refused; the 10 ms timer after it shows the service still
  // serves.
  Send(EV_TERM_REQ, TID_SIO, nullptr);
  Set(TID_SIO, 1, 10000, 0);
  ASSERT_EQ(Collect(3000, 1).size(), 1u) << "still serving";
  EXPECT_NE(testutil::ReadFile(dir + "/Errlog.txt").find("20331320"), std::string::npos)
      << "the refused request is logged";
  // The controller stops the service when it ends without an orderly stop
  // of the display manager.
  Send(EV_TERM_REQ, TID_CTRL, nullptr);
  EXPECT_EQ(lifecycle::WaitExit(pid, 10000), 0);
  // Already exited, so TearDown sends no stop request.
  pid = -1;
}

// The service ends by itself when the controller it serves is gone.
TEST_F(TimerService, EndsWhenTheControllerProcessIsGone) {
  pid_t ctrl = fork();
  if (ctrl == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(ctrl, 0);
  procdir->win[WIN_SLOT_CTRL].pid = ctrl;
  // The window is stored with release order after the pid, so a reader that sees the window also
  // sees the pid.
  __atomic_store_n(&procdir->win[WIN_SLOT_CTRL].WinID, uint32_t(win), __ATOMIC_RELEASE);
  Set(TID_SIO, 1, 20000, TIMER_REPEAT_FOREVER);
  ASSERT_GE(Collect(1500).size(), 10u) << "serving while the controller lives";
  kill(ctrl, SIGKILL);
  // Reaping the child makes its pid disappear, which the service must notice.
  waitpid(ctrl, nullptr, 0);
  const int64_t t0 = Mono_Ms();
  EXPECT_EQ(lifecycle::WaitExit(pid, 10000), 255);
  EXPECT_LT(Mono_Ms() - t0, 3000);
  pid = -1;
  EXPECT_NE(testutil::ReadFile(dir + "/Errlog.txt").find("13-4d-170304"), std::string::npos)
      << testutil::ReadFile(dir + "/Errlog.txt");
}
