// The serial link task on a real pseudo-terminal, with this test playing the
// controller, the display manager and the timer service over the event bus.
#include <gtest/gtest.h>

#include "SioHarness.h"
#include "common/TimerProto.h"
#include "ctrlmain/sio/Sio_Matrix.h"

namespace {
const int kWait = 10000;  // generous: loaded CI machines

using Bytes = std::vector<uint8_t>;

Bytes Fill(uint8_t cmd, int frame_len, uint8_t second = 0x01) {
  Bytes b(size_t(frame_len - 1), 0x05);
  b[0] = cmd;
  if (frame_len > 2) b[1] = second;
  return SioFrameOf(b);
}

void StartIdle(SioHarness& h) {
  ASSERT_TRUE(h.Start()) << h.why;
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, kWait));
}

TEST(SioTask, StartsRegistersTickAndStopsInOrder) {
  SioHarness h;
  ASSERT_TRUE(h.Start()) << h.why;
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.timer, EV_TIMER_SET_REQ, kWait, &g));
  timer_data t = Timer_Data_From(g.ev.ucDat);
  EXPECT_EQ(Window(t.WidID), h.SioWindow());
  EXPECT_EQ(t.lSend_Time_Interval, 500000);
  EXPECT_EQ(t.ucSend_TID, TID_SIO);
  EXPECT_EQ(t.ucTimerID, 0xA0);
  EXPECT_EQ(t.ucTimerAttr, 0x80);
  EXPECT_EQ(g.ev.ucSid, TID_SIO);
  EXPECT_EQ(g.ev.ucDid, TID_TIMER);
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucSid, TID_SIO);
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, RadioFramesReachTheDisplayManagerInOrder) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  std::vector<Bytes> first = {Fill(0x02, 50), Fill(0x03, 753), SioFrameOf({0x34, 0x00}),
                              Fill(0x06, 79, 0xC5), Fill(0x40, 16), Fill(0x5A, 7)};
  std::vector<Bytes> second = {Fill(0x0A, 774), Fill(0x20, 62), SioFrameOf({0x28})};
  Bytes stream;
  for (auto& f : first) stream.insert(stream.end(), f.begin(), f.end());
  h.Write(stream);
  // Garbage: an unknown byte, then a frame with a bad checksum, each behind a
  // quiet gap; the unit flushes and reopens the port, then finds frames again.
  usleep(300 * 1000);
  h.Write({0xFF, 0xFE, 0x02});
  usleep(300 * 1000);
  Bytes bad = Fill(0x50, 75);
  bad.back() ^= 1;
  h.Write(bad);
  usleep(300 * 1000);
  stream.clear();
  for (auto& f : second) stream.insert(stream.end(), f.begin(), f.end());
  h.Write(stream);

  std::vector<Bytes> want = first;
  want.insert(want.end(), second.begin(), second.end());
  for (size_t i = 0; i < want.size(); ++i) {
    SioHarness::Got g;
    ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g)) << "frame " << i;
    EXPECT_EQ(g.ev.ucSid, TID_SIO);
    EXPECT_EQ(g.ev.ucDid, TID_IND);
    EXPECT_EQ(g.ev.ucDat[1], want[i][0]);
    EXPECT_EQ(h.Fetch(g.ev), want[i]) << "frame " << i;
  }
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 500));
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, SendRequestsReachThePortWithChecksums) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  Bytes shortb = {0x29, 0x10};
  Bytes longb = {0x3D, 0x01, 0x2C};
  longb.resize(3 + 300, 0x42);
  h.SendBody(shortb, TID_AREA_A);
  h.SendBody(longb, TID_AREA_BC);
  Bytes want = SioFrameOf(shortb);
  Bytes l = SioFrameOf(longb);
  want.insert(want.end(), l.begin(), l.end());
  EXPECT_EQ(h.ReadPort(want.size(), kWait), want);
  EXPECT_EQ(ucNowLoadingFlag.load(), 10);  // a memory load was started
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, SilentRadioGivesSuspendFrameAfterSevenTicksThenEverySix) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  const Bytes apm = {0x2A, 0x10, 0x3A};
  for (int i = 0; i < 6; ++i) h.Tick();
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 700));
  h.Tick();
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(h.Fetch(g.ev), apm);
  for (int i = 0; i < 5; ++i) h.Tick();
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 700));
  h.Tick();
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(h.Fetch(g.ev), apm);
  // A status frame from the radio restarts the count.
  for (int i = 0; i < 5; ++i) h.Tick();
  h.Write(Fill(0x02, 50));
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucDat[1], 0x02);
  h.Tick();
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 700));
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, MissingPortLeavesErrorStateThatAnswersAtOnce) {
  SioHarness h;
  ASSERT_TRUE(h.Start("/dev/no-such-port"));
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_ERROR_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucSid, TID_SIO);
  // Send requests in the error state go nowhere, without harm.
  h.SendBody({0x29, 0x30});
  EXPECT_EQ(h.Stop(), 1);
}

TEST(SioTask, SuspendedUnitLeavesThePortAlone) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  ucSuspendDoneFlag = 1;
  h.Write(Fill(0x02, 50));
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 500));
  ucSuspendDoneFlag = 0;
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucDat[1], 0x02);
  EXPECT_EQ(h.Stop(), 0);
}
}  // namespace
