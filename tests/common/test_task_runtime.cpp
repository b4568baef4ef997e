// The task runtime over a real X server: bus events, the own timeout, the
// periodic tick, extra descriptors, sending to a directory slot, peer state.
#include "gtest/gtest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "TestUtil.h"
#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/TaskRuntime.h"

namespace {

constexpr task_evmap kMap[] = {
    {TID_OPENING, EV_IDOL_IND, 0},
    {TID_IND, EVMAP_ANY, 1},
    {EVMAP_ANY, EV_TIMEOUT, 2},
};

// The X server resets when its last client leaves and refuses connections
// meanwhile: a test's first connection retries briefly.
Display* Open() {
  for (int i = 0; i < 20; ++i) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    Task_Sleep_Ms(100);
  }
  return nullptr;
}

struct Bus : ::testing::Test {
  Display* rx = nullptr;
  Display* tx = nullptr;
  Window w = 0;
  sharedmemorywintbl dir{};
  task_rt rt;
  void SetUp() override {
    rx = Open();
    tx = Open();
    ASSERT_TRUE(rx && tx) << "needs an X server ($DISPLAY)";
    w = ApiClient_Window_Create(rx);
    XSync(rx, False);
    memset(&dir, 0xFF, sizeof dir);
    Task_Init(&rt, TID_CTRL, rx, w, &dir);
  }
  void TearDown() override {
    if (rx) XCloseDisplay(rx);
    if (tx) XCloseDisplay(tx);
  }
};

}  // namespace

TEST(TaskMap, FirstMatchingRowWithWildcards) {
  EXPECT_EQ(Task_Map(kMap, TID_OPENING, EV_IDOL_IND), 0);
  EXPECT_EQ(Task_Map(kMap, TID_IND, EV_ERROR_IND), 1);
  EXPECT_EQ(Task_Map(kMap, TID_SIO, EV_TIMEOUT), 2);
  EXPECT_EQ(Task_Map(kMap, TID_OPENING, EV_TERM_ANS), -1);
}

TEST_F(Bus, EventsTimeoutTickAndDescriptors) {
  // A queued bus event comes before an expired own timeout.
  uint8_t dat[16] = {7};
  ASSERT_EQ(Bus_Send(tx, w, EV_IDOL_IND, 3, TID_CTRL, TID_OPENING, dat), 0);
  XSync(tx, False);
  Task_Arm(&rt, 1);
  Task_Sleep_Ms(20);
  zb410q_event ev{};
  ASSERT_EQ(Task_Next(&rt, &ev), TASK_EVENT);
  EXPECT_EQ(ev.ucEid, EV_IDOL_IND);
  EXPECT_EQ(ev.ucSeq, 3);
  EXPECT_EQ(ev.ucDat[0], 7);
  ASSERT_EQ(Task_Next(&rt, &ev), TASK_TIMEOUT);
  EXPECT_EQ(ev.ucEid, EV_TIMEOUT);
  EXPECT_EQ(ev.ucSid, TID_CTRL);
  EXPECT_EQ(ev.ucDid, TID_CTRL);
  EXPECT_EQ(rt.deadline_ms, -1) << "one-shot";

  // The tick, and a descriptor that becomes readable.
  Task_Tick(&rt, 10);
  const int64_t t0 = Mono_Ms();
  EXPECT_EQ(Task_Next(&rt, &ev), TASK_TICK);
  EXPECT_GE(Mono_Ms() - t0, 9);
  Task_Tick(&rt, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  struct pollfd fd{p[0], POLLIN, 0};
  EXPECT_EQ(Task_Next(&rt, &ev, &fd, 1), TASK_FD);
  EXPECT_TRUE(fd.revents & POLLIN);
  close(p[0]);
  close(p[1]);
}

TEST_F(Bus, SendToSlotAndPeerState) {
  task_rt peer;
  Task_Init(&peer, TID_IND, tx, 0, &dir);
  // An empty slot: nothing is sent, the peer is absent.
  EXPECT_EQ(Task_Send(&peer, WIN_SLOT_CTRL, EV_STAT_ANS, TID_CTRL), 1);
  EXPECT_EQ(Task_Peer_State(&dir, WIN_SLOT_CTRL), PEER_ABSENT);
  WinTbl_Register(&dir, WIN_SLOT_CTRL, w);
  EXPECT_EQ(Task_Peer_State(&dir, WIN_SLOT_CTRL), PEER_ALIVE);
  EXPECT_EQ(Task_Send(&peer, WIN_SLOT_CTRL, EV_STAT_ANS, TID_CTRL), 0);
  zb410q_event ev{};
  ASSERT_EQ(Task_Next(&rt, &ev), TASK_EVENT);
  EXPECT_EQ(Task_Map(kMap, ev.ucSid, ev.ucEid), 1);
  // A registration left by a process that has ended.
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  dir.win[WIN_SLOT_TIMER].pid = child;
  dir.win[WIN_SLOT_TIMER].WinID = uint32_t(w);
  EXPECT_EQ(Task_Peer_State(&dir, WIN_SLOT_TIMER), PEER_GONE);
}
