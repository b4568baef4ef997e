// The timer service's table with a simulated monotonic clock.
#include "gtest/gtest.h"

#include <vector>

#include "timerhandler/TimerCore.h"

namespace {

// A fixed window value that Req puts in every payload; each timeout must carry it back in its
// window field.
constexpr uint32_t WIN = 0x00A00001;

// Builds a request from task sid to the timer service; the sequence byte is echoed in the timeout,
// and cancels reuse the same layout with interval and attribute 0.
zb410q_event Req(uint8_t eid, uint8_t sid, uint8_t timer_id, int32_t interval_us, uint8_t attr, uint8_t seq = 0) {
  zb410q_event ev = Event_Make(eid, seq, TID_TIMER, sid);
  Timer_Payload(ev.ucDat, WIN, interval_us, sid, timer_id, attr);
  return ev;
}

struct Clocked {
  TimerTable t;
  // Simulated monotonic time in microseconds; starting at 1 s keeps every deadline well above
  // zero.
  int64_t now = 1000000;
  // All timeouts so far; it accumulates across calls, while RunUntil returns only the number it
  // added.
  std::vector<timer_timeout> out;
  void Set(uint8_t sid, uint8_t id, int32_t us, uint8_t attr, uint8_t seq = 0) {
    ASSERT_EQ(t.Set(Req(EV_TIMER_SET_REQ, sid, id, us, attr, seq), now), 0);
  }
  void Cancel(uint8_t sid, uint8_t id) { t.Cancel(Req(EV_TIMER_CANCEL_REQ, sid, id, 0, 0)); }
  // Advances the clock to each due deadline in turn, as the service does.
  size_t RunUntil(int64_t until) {
    size_t before = out.size();
    for (;;) {
      int64_t next = t.NextDeadline();
      if (next > until) break;
      now = next;
      // Expiring at each deadline exactly, instead of jumping straight to until, serves every
      // repeat of a periodic timer at its own time.
      t.Expire(now, &out);
    }
    // A last pass at until serves anything due there and leaves the clock at the requested time.
    now = until;
    t.Expire(now, &out);
    return out.size() - before;
  }
};

}  // namespace

TEST(TimerCore, OneShotFiresOnceNeverEarlyAndIsRemoved) {
  Clocked c;
  const int64_t start = c.now;
  c.Set(TID_AREA_A, 3, 100000, 0, 0x5A);
  // One microsecond short of the deadline nothing fires, and the deadline stays at start + 100000.
  c.t.Expire(start + 99999, &c.out);
  EXPECT_TRUE(c.out.empty()) << "not before 100 ms";
  EXPECT_EQ(c.t.NextDeadline(), start + 100000);
  EXPECT_EQ(c.RunUntil(start + 1000000), 1u);
  EXPECT_EQ(c.t.Count(), 0u);
  const timer_timeout& to = c.out[0];
  EXPECT_EQ(to.window, WIN);
  EXPECT_EQ(to.ev.ucEid, EV_TIMEOUT);
  EXPECT_EQ(to.ev.ucSeq, 0x5A);
  EXPECT_EQ(to.ev.ucDid, TID_AREA_A);
  EXPECT_EQ(to.ev.ucSid, TID_TIMER);
  timer_data td = Timer_Data_From(to.ev.ucDat);
  EXPECT_EQ(td.lSend_Time_Interval, 100000);
  EXPECT_EQ(td.ucSend_TID, TID_AREA_A);
  EXPECT_EQ(td.ucTimerID, 3);
  // Payload bytes 11 to 15 of a timeout are zero.
  for (int i = 11; i < 16; ++i) EXPECT_EQ(to.ev.ucDat[i], 0);
}

TEST(TimerCore, RepeatCountsAndRepeatUntilCancelled) {
  struct Case { uint8_t attr; size_t fired_in_2s; bool left; };
  // Attribute n up to 5 here gives n + 1 timeouts; at 100 ms, 2 s allows at most 20, so 126, 127
  // and 0x80 still hold their timer afterwards and are cancelled.
  const Case cases[] = {{0, 1, false}, {1, 2, false}, {5, 6, false}, {126, 20, true}, {127, 20, true}, {0x80, 20, true}};
  for (const Case& k : cases) {
    Clocked c;
    c.Set(TID_SIO, 1, 100000, k.attr);
    EXPECT_EQ(c.RunUntil(c.now + 2000000), k.fired_in_2s) << int(k.attr);
    EXPECT_EQ(c.t.Count(), k.left ? 1u : 0u) << int(k.attr);
    if (k.left) {
      c.Cancel(TID_SIO, 1);
      EXPECT_EQ(c.RunUntil(c.now + 2000000), 0u);
    }
  }
}

TEST(TimerCore, RepeatsStayOnScheduleWithoutDrift) {
  Clocked c;
  const int64_t start = c.now;
  c.Set(TID_SIO, 1, 500000, 0x80);
  // The next deadline follows the previous one (start + 500000), not the late serve time, so it is
  // start + 1000000 and not start + 1000700.
  c.now = start + 500700;  // served 0.7 ms late
  c.t.Expire(c.now, &c.out);
  EXPECT_EQ(c.t.NextDeadline(), start + 1000000);
}

TEST(TimerCore, RestartTakesNewIntervalOnceAndKeepsRepeatData) {
  Clocked c;
  const int64_t start = c.now;
  c.Set(TID_IND, 7, 1000000, 1);
  c.now = start + 300000;
  // Same sid and id: the running timer is restarted, not added, so it fires at 300 + 100 = 400 ms.
  c.Set(TID_IND, 7, 100000, 0);  // restart: 100 ms from now
  EXPECT_EQ(c.t.Count(), 1u);
  EXPECT_EQ(c.t.NextDeadline(), start + 400000);
  EXPECT_EQ(c.RunUntil(start + 400000), 1u);
  // The first request's repeat count (1) and interval (1 s) still apply.
  EXPECT_EQ(Timer_Data_From(c.out[0].ev.ucDat).lSend_Time_Interval, 1000000);
  // After the restarted shot the original 1 s interval resumes, 400 ms + 1 s, and that second
  // timeout uses up repeat count 1.
  EXPECT_EQ(c.t.NextDeadline(), start + 1400000);
  EXPECT_EQ(c.RunUntil(start + 5000000), 1u);
  EXPECT_EQ(c.t.Count(), 0u);
}

TEST(TimerCore, AreaSuppressionAfterCancelUntilItsNextRequest) {
  Clocked c;
  c.Set(TID_AREA_B, 1, 100000, 0x80);
  c.Set(TID_AREA_B, 2, 100000, 0x80);
  c.Set(TID_AREA_C, 1, 100000, 0x80);
  // A cancel from area B, even of timer 2 alone, suppresses area index 1 and holds back B's timer
  // 1 as well.
  c.Cancel(TID_AREA_B, 2);
  EXPECT_TRUE(c.t.Suppressed(1));
  c.RunUntil(c.now + 1000000);
  for (auto& o : c.out) EXPECT_NE(o.ev.ucDid, TID_AREA_B) << "nothing to area B while suppressed";
  // Area C's 100 ms repeater over 1 s gives the 10 timeouts.
  EXPECT_EQ(c.out.size(), 10u) << "area C goes on";
  // Area B's expired timer waits and fires as soon as B asks again.
  c.out.clear();
  c.Set(TID_AREA_B, 9, 5000000, 0);
  EXPECT_FALSE(c.t.Suppressed(1));
  c.t.Expire(c.now, &c.out);
  ASSERT_EQ(c.out.size(), 1u);
  EXPECT_EQ(c.out[0].ev.ucDid, TID_AREA_B);
  // Payload byte 9 is the timer id: the held timer 1 fires, not the new 9.
  EXPECT_EQ(c.out[0].ev.ucDat[9], 1);
  // Tasks other than the four areas are never suppressed.
  c.Cancel(TID_SIO, 1);
  for (int a = 0; a < TIMER_AREAS; ++a) EXPECT_FALSE(c.t.Suppressed(a)) << a;
}

TEST(TimerCore, TableGrowsInStepsAndBeyond250) {
  Clocked c;
  for (int i = 0; i < 10; ++i) c.Set(TID_AREA_D, uint8_t(i), 100000, 0);
  EXPECT_EQ(c.t.Capacity(), 10u);
  c.Set(TID_AREA_D, 10, 100000, 0);
  EXPECT_EQ(c.t.Capacity(), 20u) << "the 11th timer grows the table to 20";
  // Sids 0x60 and 0x61 with ids 0 to 255 and intervals 200000 to 200299 µs: all 311 keys differ
  // and all are due within 1 s.
  for (int i = 0; i < 300; ++i) c.Set(uint8_t(0x60 + i / 256), uint8_t(i % 256), 200000 + i, 0);
  EXPECT_EQ(c.t.Count(), 311u);
  EXPECT_EQ(c.RunUntil(c.now + 1000000), 311u);
  EXPECT_EQ(c.t.Count(), 0u);
}

TEST(TimerCore, FailedGrowthDropsTheRequestOnly) {
  Clocked c;
  // With room for two entries only a third new key fails (returns 1); restarting an existing key
  // needs no room.
  c.t.SetCapacityLimit(2);
  EXPECT_EQ(c.t.Set(Req(EV_TIMER_SET_REQ, TID_SIO, 1, 1000, 0), c.now), 0);
  EXPECT_EQ(c.t.Set(Req(EV_TIMER_SET_REQ, TID_SIO, 2, 1000, 0), c.now), 0);
  EXPECT_EQ(c.t.Set(Req(EV_TIMER_SET_REQ, TID_SIO, 3, 1000, 0), c.now), 1);
  EXPECT_EQ(c.t.Set(Req(EV_TIMER_SET_REQ, TID_SIO, 1, 5000, 0), c.now), 0) << "restarts still work";
  EXPECT_EQ(c.t.Count(), 2u);
}

TEST(TimerCore, ZeroIntervalRepeaterDoesNotSpin) {
  Clocked c;
  c.Set(TID_SIO, 1, 0, 0x80);
  // A zero-interval repeater whose deadline stayed at now would keep RunUntil from ever passing
  // until; the bound checks that its timeouts stay spaced.
  EXPECT_LE(c.RunUntil(c.now + 1000000), 51u);
}
