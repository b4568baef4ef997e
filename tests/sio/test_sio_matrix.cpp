// The serial task's matrix as data, the event mapping and the power-loss count.
#include <gtest/gtest.h>

#include "common/Event.h"
#include "ctrlmain/sio/Sio_Matrix.h"

TEST(SioMatrix, EveryCellLeadsToAKnownState) {
  for (int s = 0; s < SIO_STATES; ++s)
    for (int e = 0; e < SIO_EVENTS; ++e) {
      const st_cell* c = Sio_Cell(s, e);
      ASSERT_NE(c, nullptr);
      EXPECT_LT(c->act, SIO_ACTS);
      EXPECT_TRUE(c->next == SIO_KEEP || (c->next >= 0 && c->next < SIO_STATES) || c->next == SIO_ST_END)
          << s << "," << e;
    }
  EXPECT_EQ(Sio_Cell(-1, 0), nullptr);
  EXPECT_EQ(Sio_Cell(6, 0), nullptr);
  EXPECT_EQ(Sio_Cell(0, 9), nullptr);
}

TEST(SioMatrix, StartAndStopOrder) {
  // Walk start-up and termination through the table.
  struct Step {
    int ev;
    uint8_t act;
    int next;
  } walk[] = {
      {SIO_EV_S_IDOL, SIO_ACT_R_WAKEUP, 1},       {SIO_EV_R_IDOL, SIO_ACT_CTRL_IDOL_IND, 2},
      {SIO_EV_SEND_REQ, SIO_ACT_S_SEND_REQ, 2},   {SIO_EV_RECV_IND, SIO_ACT_IND_RECV_IND, 2},
      {SIO_EV_TERM_REQ, SIO_ACT_R_TERM_REQ, 4},   {SIO_EV_RECV_IND, SIO_ACT_REJECT, 4},
      {SIO_EV_R_TERM_ANS, SIO_ACT_S_TERM_REQ, 5}, {SIO_EV_S_TERM_ANS, SIO_ACT_CTRL_TERM_ANS, SIO_ST_END},
  };
  int st = 0;
  for (auto& w : walk) {
    const st_cell* c = Sio_Cell(st, w.ev);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->act, w.act) << "state " << st << " event " << w.ev;
    if (c->next != SIO_KEEP) st = c->next;
    EXPECT_EQ(st, w.next);
  }
  // Send requests before the receiver is idle are dropped.
  EXPECT_EQ(Sio_Cell(0, SIO_EV_SEND_REQ)->act, SIO_ACT_REJECT);
  EXPECT_EQ(Sio_Cell(1, SIO_EV_SEND_REQ)->act, SIO_ACT_REJECT);
  // The error state keeps serving.
  EXPECT_EQ(Sio_Cell(3, SIO_EV_SEND_REQ)->act, SIO_ACT_S_SEND_REQ);
  EXPECT_EQ(Sio_Cell(3, SIO_EV_RECV_IND)->act, SIO_ACT_IND_RECV_IND);
  EXPECT_EQ(Sio_Cell(3, SIO_EV_TERM_REQ)->act, SIO_ACT_SR_TERM_REQ);
  // ... and stops the receiver first when it runs, else goes on to the sender.
  EXPECT_EQ(Sio_Cell(3, SIO_EV_TERM_REQ)->guard, SIO_GUARD_RECV_RUNS);
  EXPECT_EQ(Sio_Cell(3, SIO_EV_TERM_REQ)->next_if, SIO_ST_STOP_RECV);
  EXPECT_EQ(Sio_Cell(3, SIO_EV_TERM_REQ)->next, SIO_ST_STOP_SEND);
}

TEST(SioMatrix, EventMapping) {
  EXPECT_EQ(Sio_Ev_Map(TID_CTRL, EV_TERM_REQ), SIO_EV_TERM_REQ);
  for (uint8_t sid : {TID_IND, TID_FULLSCREEN, TID_AREA_A, TID_AREA_B, TID_AREA_C, TID_AREA_BC, TID_AREA_D})
    EXPECT_EQ(Sio_Ev_Map(sid, EV_SEND_REQ), SIO_EV_SEND_REQ);
  EXPECT_EQ(Sio_Ev_Map(TID_SIO_RECV, EV_RECV_IND), SIO_EV_RECV_IND);
  EXPECT_EQ(Sio_Ev_Map(TID_SIO_SEND, EV_TERM_ANS), SIO_EV_S_TERM_ANS);
  EXPECT_EQ(Sio_Ev_Map(TID_TIMER, EV_TIMEOUT), SIO_EV_TICK);
  EXPECT_EQ(Sio_Ev_Map(TID_TIMER, EV_IDOL_IND), SIO_EV_IGNORE);
  EXPECT_EQ(Sio_Ev_Map(TID_GPS, EV_SEND_REQ), SIO_EV_UNKNOWN);
  EXPECT_EQ(Sio_Ev_Map(TID_IND, EV_TERM_REQ), SIO_EV_UNKNOWN);
}

TEST(SioPowerLoss, SeventhTickThenEverySixth) {
  std::atomic<uint32_t> cnt{0};
  std::atomic<uint8_t> loading{0};
  std::vector<int> fired;
  for (int t = 1; t <= 25; ++t)
    if (Sio_PowerLoss_Tick(cnt, loading)) fired.push_back(t);
  EXPECT_EQ(fired, (std::vector<int>{7, 13, 19, 25}));
}

TEST(SioPowerLoss, LoadHoldOff) {
  std::atomic<uint32_t> cnt{0};
  std::atomic<uint8_t> loading{10};  // the unit sent a menu load
  for (int t = 0; t < 9; ++t) {  // nine ticks: 10 -> 1
    Sio_PowerLoss_Frame(0x02, cnt, loading);  // status frames do not clear the hold-off...
    EXPECT_NE(loading.load(), 0);
    EXPECT_FALSE(Sio_PowerLoss_Tick(cnt, loading));
  }
  // ...until it has counted down to 1, where the next status clears it.
  EXPECT_EQ(loading.load(), 1);
  Sio_PowerLoss_Frame(0x02, cnt, loading);
  EXPECT_EQ(loading.load(), 0);
  // A block from the radio sets it to 1 at once.
  loading = 7;
  Sio_PowerLoss_Frame(0x3C, cnt, loading);
  EXPECT_EQ(loading.load(), 1);
  Sio_PowerLoss_Frame(0x02, cnt, loading);
  EXPECT_EQ(loading.load(), 0);
}
