// Whole-unit start and stop under X: the programs run as processes in their
// own working directory (made by sidecar-init), talk over the real event bus
// and System V process directory, and the radio port is a real pseudo-terminal.
#include "gtest/gtest.h"

#include <fcntl.h>

#include <algorithm>
#include <stdlib.h>

#include "LifecycleUtil.h"
#include "common/SharedMemio.h"

using namespace lifecycle;

namespace {

const std::string BIN = SIDECAR_BIN;

class Unit : public ::testing::Test {
 protected:
  testutil::TempDir tmp{"lifecycle"};
  std::string dir;
  key_t key = -1;
  int pty_master = -1;
  std::vector<pid_t> children;
  Display* dpy = nullptr;

  void SetUp() override {
    dir = tmp / "unit";
    // The radio port: a pseudo-terminal whose master stays open for the test.
    pty_master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty_master, 0);
    ASSERT_EQ(grantpt(pty_master), 0);
    ASSERT_EQ(unlockpt(pty_master), 0);
    radio = ptsname(pty_master);
    XSetErrorHandler(IgnoreXErrors);
    dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr) << "needs an X server ($DISPLAY)";
  }
  void Init(const std::string& extra = "") {
    InitUnit(dir, radio, extra);
    key = UnitKey(dir);
    RemoveSegment(key);
  }
  void TearDown() override {
    for (pid_t p : children) kill(p, SIGKILL);
    for (pid_t p : children) waitpid(p, nullptr, 0);
    // Programs started by unit.sh are not our children.
    for (const char* n : {"OpeningRogo", "TimerHandler", "CtrlMain"}) {
      std::string pid = testutil::ReadFile(dir + "/run/" + n + ".pid");
      if (!pid.empty() && testutil::ReadFile(dir + "/run/" + n + ".rc").empty()) kill(atoi(pid.c_str()), SIGKILL);
    }
    if (key != -1) RemoveSegment(key);
    if (dpy) XCloseDisplay(dpy);
    if (pty_master >= 0) close(pty_master);
  }
  pid_t Start(const std::string& prog) {
    pid_t p = Spawn({BIN + "/" + prog}, dir, dir + "/" + prog + ".out");
    children.push_back(p);
    return p;
  }
  int Exit(pid_t p, int timeout_ms) {
    int rc = WaitExit(p, timeout_ms);
    children.erase(std::remove(children.begin(), children.end(), p), children.end());
    return rc;
  }
  // The window registered in a directory slot (0 when none).
  Window SlotWindow(int slot) {
    shmtbl shm{};
    sharedmemorywintbl* t = nullptr;
    if (WinTbl_Attach(key, &shm, &t) != 0) return 0;
    unsigned long w = WinTbl_Window(t, slot);
    SharedMemIo(SHM_OP_DETACH, &shm);
    return (w == 0 || w == 0xFFFFFFFFul) ? 0 : Window(w);
  }
  bool SlotUp(int slot, pid_t pid) {
    shmtbl shm{};
    sharedmemorywintbl* t = nullptr;
    if (WinTbl_Attach(key, &shm, &t) != 0) return false;
    unsigned long w = WinTbl_Window(t, slot);
    bool up = t->win[slot].pid == pid && w != 0 && w != 0xFFFFFFFFul;
    SharedMemIo(SHM_OP_DETACH, &shm);
    return up;
  }
  // OpeningRogo, TimerHandler and the given controller, in the unit's order.
  pid_t opening = 0, timer = 0, ctrl = 0;
  void StartThree(const std::string& controller) {
    opening = Start("OpeningRogo");
    ASSERT_TRUE(WaitFor([&] { return SlotUp(WIN_SLOT_OPENING, opening); }, 20000));
    timer = Start("TimerHandler");
    ASSERT_TRUE(WaitFor([&] { return SlotUp(WIN_SLOT_TIMER, timer); }, 20000));
    ctrl = Start(controller);
  }
  int RunScript(const std::string& cmd, int timeout_ms) {
    setenv("BUILD", SIDECAR_BUILD, 1);
    pid_t p = Spawn({UNIT_SH, cmd, dir}, "", dir + "/unit-" + cmd + ".out");
    return WaitExit(p, timeout_ms);
  }
  std::string radio;
};

}  // namespace

TEST_F(Unit, NormalStartAndStop) {
  Init();
  ASSERT_EQ(RunScript("start", 60000), 0) << testutil::ReadFile(dir + "/unit-start.out");
  // Running, the opening logo told to stop, and its answer seen.
  ASSERT_TRUE(WaitFor([&] { return TraceHas(dir, "st 3 ev 2 -> 3"); }, 60000))
      << testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
  auto states = TraceStates(dir);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), "st 0 ev 0 -> 1") << "the opening logo reported first";
  EXPECT_TRUE(TraceHas(dir, "st 2 ev 7 -> 3"));
  EXPECT_TRUE(TraceHas(dir, "st 3 ev 6 -> 3"));
  ASSERT_TRUE(WaitFor([&] { return !testutil::ReadFile(dir + "/run/OpeningRogo.rc").empty(); }, 20000));
  EXPECT_EQ(testutil::ReadFile(dir + "/run/OpeningRogo.rc"), "0\n");

  // Stop: the ending picture is up while the unit goes down.
  setenv("BUILD", SIDECAR_BUILD, 1);
  pid_t stop = Spawn({UNIT_SH, "stop", dir}, "", dir + "/unit-stop.out");
  children.push_back(stop);
  Window ending = 0;
  ASSERT_TRUE(WaitFor([&] { return WindowViewable(dpy, ending = SlotWindow(WIN_SLOT_ENDING)); }, 30000));
  const int64_t seen = Mono_Ms();
  // The window is mapped before the picture is drawn into it.
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(dpy, ending, 1, 2) == 0xD08020ul; }, 10000))
      << "the amber frame of the ending picture";
  EXPECT_EQ(Exit(stop, 120000), 0) << testutil::ReadFile(dir + "/unit-stop.out")
                                   << testutil::ReadFile(dir + "/Errlog.txt")
                                   << testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
  EXPECT_GE(Mono_Ms() - seen, 1900) << "the picture stays 2 s after the answer";
  for (const char* s : {"st 3 ev 10 -> 5", "st 5 ev 9 -> 6", "st 6 ev 5 -> 99"})
    EXPECT_TRUE(TraceHas(dir, s)) << s;
  for (const char* n : {"EndingRogo", "TimerHandler", "CtrlMain"})
    EXPECT_EQ(testutil::ReadFile(dir + "/run/" + n + ".rc"), "0\n") << n;
  EXPECT_FALSE(SegmentExists(key)) << "the process directory is removed";
}

TEST_F(Unit, DisplayFailureLeadsToHoldThenOrderlyStop) {
  Init("test.time_scale = 0.05\ntest.standin.ind_fail = 1\n");
  StartThree("ctrlmain-standins");
  EXPECT_EQ(Exit(ctrl, 60000), 0);
  for (const char* s : {"st 0 ev 0 -> 1", "st 1 ev 4 -> 4", "st 4 ev 12 -> 6", "st 6 ev 5 -> 99"})
    EXPECT_TRUE(TraceHas(dir, s)) << s << "\n" << testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
  EXPECT_EQ(Exit(timer, 30000), 0) << "the display manager stopped the timer service";
  EXPECT_EQ(Exit(opening, 30000), 255) << "never told to stop: its own timeout ends it";
}

TEST_F(Unit, HungDisplayManagerDoesNotKeepTheUnitUp) {
  Init("test.time_scale = 0.05\ntest.standin.ind_fail = 1\ntest.standin.ind_hang = 1\n");
  StartThree("ctrlmain-standins");
  EXPECT_EQ(Exit(ctrl, 60000), 255) << "the timeout is a logged failure";
  for (const char* s : {"st 4 ev 12 -> 6", "st 6 ev 12 -> 99"})
    EXPECT_TRUE(TraceHas(dir, s)) << s << "\n" << testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
}

TEST_F(Unit, OpeningLogoWithoutControllerGivesUpAfterFiveSeconds) {
  Init();
  const int64_t t0 = Mono_Ms();
  pid_t p = Start("OpeningRogo");
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return WindowViewable(dpy, w = SlotWindow(WIN_SLOT_OPENING)); }, 20000));
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(dpy, w, &name) && name);
  EXPECT_STREQ(name, "Opening");
  XFree(name);
  // Slot 6 of the opening pictures is uniformly black.
  for (auto [x, y] : {std::pair{0, 0}, {400, 240}, {799, 479}}) EXPECT_EQ(WindowPixel(dpy, w, x, y), 0ul);
  EXPECT_EQ(Exit(p, 30000), 255);
  EXPECT_GE(Mono_Ms() - t0, 4500);
  EXPECT_FALSE(testutil::ReadFile(dir + "/Errlog.txt").empty());
  EXPECT_TRUE(SegmentExists(key)) << "only the ending logo removes the directory";
}

TEST_F(Unit, EndingLogoWithoutControllerRemovesTheDirectoryAtOnce) {
  Init();
  shmtbl shm{};
  sharedmemorywintbl* t = nullptr;
  ASSERT_EQ(WinTbl_Attach(key, &shm, &t), 0);
  SharedMemIo(SHM_OP_DETACH, &shm);
  const int64_t t0 = Mono_Ms();
  EXPECT_EQ(Exit(Start("EndingRogo"), 30000), 255);
  EXPECT_LT(Mono_Ms() - t0, 20000) << "no waiting for a controller that is not there";
  EXPECT_FALSE(SegmentExists(key));
}

// `stop` after one program of a running unit was killed with SIGKILL: the
// rest notice (the controller's slot process is gone, the timer service's
// controller is gone, the opening logo is gone), the stop ends promptly,
// nothing is left running and the process directory is removed.  One case
// per program.
class UnitRun : public Unit {
 protected:
  pid_t RunPid(const std::string& name) {
    std::string pid = testutil::ReadFile(dir + "/run/" + name + ".pid");
    return pid.empty() ? -1 : pid_t(atoi(pid.c_str()));
  }
  bool Ended(const std::string& name) { return !testutil::ReadFile(dir + "/run/" + name + ".rc").empty(); }
};
class UnitKill : public UnitRun, public ::testing::WithParamInterface<const char*> {};

// Every program of the unit ended (the controller was killed and the others
// followed, or all were killed) before the stop: nothing is running, but the
// process directory is still there and the stop removes it.
TEST_F(UnitRun, StopAfterEveryProgramEndedRemovesTheDirectory) {
  Init();
  ASSERT_EQ(RunScript("start", 60000), 0) << testutil::ReadFile(dir + "/unit-start.out");
  ASSERT_TRUE(WaitFor([&] { return TraceHas(dir, "st 3 ev 2 -> 3"); }, 60000))
      << testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
  for (const char* n : {"CtrlMain", "TimerHandler", "OpeningRogo"}) {
    const pid_t p = RunPid(n);
    if (p > 0) kill(p, SIGKILL);
  }
  for (const char* n : {"CtrlMain", "TimerHandler", "OpeningRogo"})
    ASSERT_TRUE(WaitFor([&] { return RunPid(n) <= 0 || Ended(n); }, 10000)) << n;
  ASSERT_TRUE(SegmentExists(key));
  EXPECT_EQ(RunScript("stop", 60000), 0) << testutil::ReadFile(dir + "/unit-stop.out");
  EXPECT_FALSE(SegmentExists(key)) << "the process directory is removed\n" << testutil::ReadFile(dir + "/unit-stop.out");
  EXPECT_NE(testutil::ReadFile(dir + "/Errlog.txt").find("12-4d-000400-11"), std::string::npos)
      << "EndingRogo: no live controller";
}

TEST_P(UnitKill, StopEndsEverythingAndRemovesTheDirectory) {
  const std::string victim = GetParam();
  Init();
  ASSERT_EQ(RunScript("start", 60000), 0) << testutil::ReadFile(dir + "/unit-start.out");
  if (victim != "OpeningRogo") {
    ASSERT_TRUE(WaitFor([&] { return TraceHas(dir, "st 3 ev 2 -> 3"); }, 60000))
        << testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
  }
  const pid_t pid = RunPid(victim);
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return Ended(victim); }, 10000));

  const int64_t t0 = Mono_Ms();
  // Before the mend the stop took minutes; a minute is the bound here.
  const int rc = RunScript("stop", 60000);
  const int64_t took = Mono_Ms() - t0;
  RecordProperty("stop_ms", int(took));
  printf("stop after SIGKILL of %s: rc %d, %lld ms\n", victim.c_str(), rc, (long long)took);
  EXPECT_GE(rc, 0) << "stop finished";
  for (const char* n : {"OpeningRogo", "TimerHandler", "CtrlMain"}) {
    const pid_t p = RunPid(n);
    EXPECT_TRUE(p <= 0 || kill(p, 0) != 0) << n << " is still running";
  }
  EXPECT_FALSE(SegmentExists(key)) << "the process directory is removed";
  EXPECT_EQ(testutil::ReadFile(dir + "/unit-stop.out").find("did not exit"), std::string::npos)
      << testutil::ReadFile(dir + "/unit-stop.out");
  // Who noticed, in the error log.
  const std::string log = testutil::ReadFile(dir + "/Errlog.txt");
  if (victim == "CtrlMain") {
    EXPECT_NE(log.find("12-4d-000400-11"), std::string::npos) << "EndingRogo: no live controller\n" << log;
    EXPECT_NE(log.find("13-4d-170304-11"), std::string::npos) << "TimerHandler: controller gone\n" << log;
  } else if (victim == "TimerHandler") {
    EXPECT_NE(log.find("11-4d-000600-13"), std::string::npos) << "CtrlMain: TimerHandler gone\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(KilledProgram, UnitKill, ::testing::Values("CtrlMain", "TimerHandler", "OpeningRogo"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });
