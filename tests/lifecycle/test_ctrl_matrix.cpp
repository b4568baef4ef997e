// The controller's state machine driven event by event with recording ports:
// the table itself, the start and stop sequences, failures and timeouts.
#include "gtest/gtest.h"

#include <cstring>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/controller/CtrlMain_Core.h"

namespace {

// Stands in for every port the controller calls, so a test can read what was sent, armed or
// started instead of touching real tasks.
struct Recorder {
  std::vector<std::string> sent;  // "eid>did"
  // -1 until the first timer request; afterwards it holds the last duration asked for.
  // NormalStartAndStop expects 0 here once no supervision flag remains set.
  long timer_ms = -1;
  int threads = 0;
  int gps = 0;
  // When set, every send reports failure (1), which FailedSendStillMovesTheState uses to show the
  // state still advances.
  bool fail_send = false;
};

// Only the event and destination IDs are kept, each as two lower-case hex digits, so five
// characters plus the terminator fit in b. The length and payload arguments are ignored.
int rec_send(void* c, uint8_t eid, uint8_t did, int, const uint8_t*) {
  auto* r = static_cast<Recorder*>(c);
  char b[8];
  snprintf(b, sizeof b, "%02x>%02x", eid, did);
  r->sent.push_back(b);
  return r->fail_send ? 1 : 0;
}
int rec_timer(void* c, long ms) {
  static_cast<Recorder*>(c)->timer_ms = ms;
  return 0;
}
int rec_thread(void* c, int) {
  ++static_cast<Recorder*>(c)->threads;
  return 0;
}
int rec_gps(void* c) {
  ++static_cast<Recorder*>(c)->gps;
  return 0;
}

// Puts the arguments in (sender, event) order for readability; Event_Make itself takes the event
// first, TID_CTRL third and the sender last.
zb410q_event Ev(uint8_t sid, uint8_t eid) { return Event_Make(eid, 0, TID_CTRL, sid); }

// gtest builds a new fixture per test, so each test gets its own directory, recorder and ctrl_tbl.
struct CtrlMachine : ::testing::Test {
  testutil::TempDir dir{"ctrlmatrix"};
  Recorder rec;
  ctrl_tbl t;
  void SetUp() override {
    ctrl_ports ports{&rec, rec_send, rec_timer, rec_thread, rec_gps};
    // Time scale 1.0 keeps durations unscaled, so CTRL_SUPERVISE_S comes out as 30000 ms in
    // SupervisionDurationsAndScale.
    CtrlMain_Core_Init(&t, dir.c_str(), 1.0, ports, nullptr);
    // Without this timer, a timeout before any task answers would find no supervision.
    // StartupTimeoutsPerState depends on it for its first row.
    CtrlMain_Timer_Set(&t, CTRL_TMR_OPENING, CTRL_SUPERVISE_S);  // as the program starts
  }
  void Feed(uint8_t sid, uint8_t eid) { CtrlMain_Dispatch(&t, Ev(sid, eid)); }
  // The full start order: the opening, display and serial idle indications, then the display
  // status answer, then the opening's terminate answer. NormalStartAndStop checks the sends and
  // thread and GPS starts this produces.
  void Start() {
    Feed(TID_OPENING, EV_IDOL_IND);
    Feed(TID_IND, EV_IDOL_IND);
    Feed(TID_SIO, EV_IDOL_IND);
    Feed(TID_IND, EV_STAT_ANS);
    Feed(TID_OPENING, EV_TERM_ANS);
  }
  std::string Log() { return testutil::ReadFile(dir / "Errlog.txt"); }
};

}  // namespace

TEST(CtrlMatrix, TableIsComplete) {
  // Every cell names an action and a state that exists; every state that
  // waits for something handles the supervision timeout (no cell leaves the
  // controller waiting without a timer).
  for (const std::string& p : St_Check(Ctrl_Table.Info())) ADD_FAILURE() << p;
  // Every cell must name a known action and move to a real state, to CST_FINISHED, or stay put
  // with ST_KEEP.
  for (int s = 0; s < CTRL_STATES; ++s) {
    for (int e = 0; e < CTRL_EVENTS; ++e) {
      const st_cell& c = Ctrl_Matrix[s][e];
      ASSERT_LT(c.act, CTRL_ACTS) << s << "," << e;
      EXPECT_TRUE((c.next >= 0 && c.next < CTRL_STATES) || c.next == CST_FINISHED || c.next == ST_KEEP)
          << s << "," << e;
      // A rejected event may not change state. The timeout of state 7 is the one exemption.
      if (c.act == CA_REJECT && !(s == 7 && e == CEV_TIMEOUT)) {
        EXPECT_EQ(c.next, ST_KEEP) << "a rejected event must not move the state: " << s << "," << e;
      }
    }
    // A timeout that is both rejected and kept would leave the state waiting forever, so every
    // state must react to CEV_TIMEOUT somehow.
    const st_cell& to = Ctrl_Matrix[s][CEV_TIMEOUT];
    EXPECT_FALSE(to.next == ST_KEEP && to.act == CA_REJECT) << "state " << s << " ignores its timeout";
    EXPECT_EQ(Ctrl_Matrix[s][CEV_ENDING_FAIL].act, CA_REJECT);
  }
  EXPECT_STREQ(Ctrl_Table.ActionName(CA_SIOIND_TERM_SEND), "CtrlMain_Method_SioInd_Term_Send");
}

TEST_F(CtrlMachine, NormalStartAndStop) {
  Start();
  EXPECT_EQ(t.bState, CST_RUNNING);
  EXPECT_EQ(t.ucTimerFlags, 0) << "no supervision left running";
  EXPECT_EQ(rec.timer_ms, 0);
  EXPECT_EQ(rec.threads, 2);
  EXPECT_EQ(rec.gps, 1);
  EXPECT_EQ(rec.sent, (std::vector<std::string>{"10>50", "20>10"}));
  rec.sent.clear();
  Feed(TID_ENDING, EV_TERM_REQ);
  EXPECT_EQ(t.bState, CST_STOP_SIO);
  Feed(TID_SIO, EV_TERM_ANS);
  EXPECT_EQ(t.bState, CST_STOP_IND);
  Feed(TID_IND, EV_TERM_ANS);
  EXPECT_EQ(t.bState, CST_FINISHED);
  EXPECT_EQ(rec.sent, (std::vector<std::string>{"20>20", "20>50", "21>12"}));
  EXPECT_EQ(t.lExitCode, 0);
}

// At scale 1 the display wait is 30000 ms and the hold after an error is 10000 ms. Setting
// dTimeScale to 0.05 only affects later Timer_Set calls: 30 s × 0.05 = 1500 ms.
TEST_F(CtrlMachine, SupervisionDurationsAndScale) {
  Feed(TID_OPENING, EV_IDOL_IND);
  EXPECT_EQ(rec.timer_ms, 30000);
  EXPECT_EQ(t.ucTimerFlags, CTRL_TMR_IND);
  Feed(TID_IND, EV_ERROR_IND);
  EXPECT_EQ(rec.timer_ms, 10000);
  EXPECT_EQ(t.ucTimerFlags, CTRL_TMR_HOLD);
  t.dTimeScale = 0.05;
  CtrlMain_Timer_Set(&t, CTRL_TMR_SIO, CTRL_SUPERVISE_S);
  EXPECT_EQ(rec.timer_ms, 1500);
}

// Either serial thread can report for the serial link: an idle from SIO_RECV completes the start,
// and an error from SIO_SEND starts the failure hold.
TEST_F(CtrlMachine, SerialThreadsCountAsTheSerialLink) {
  Feed(TID_OPENING, EV_IDOL_IND);
  Feed(TID_IND, EV_IDOL_IND);
  Feed(TID_SIO_RECV, EV_IDOL_IND);
  EXPECT_EQ(t.bState, CST_RUNNING);
  Feed(TID_SIO_SEND, EV_ERROR_IND);
  EXPECT_EQ(t.bState, CST_FAIL_HOLD);
}

TEST_F(CtrlMachine, DisplayFailureWithoutSerialLinkGoesStraightToStoppingTheDisplay) {
  Feed(TID_OPENING, EV_IDOL_IND);
  Feed(TID_IND, EV_ERROR_IND);
  EXPECT_EQ(t.bState, CST_FAIL_HOLD);
  Feed(TID_CTRL, EV_TIMEOUT);
  EXPECT_EQ(t.bState, CST_STOP_IND);
  // A guard of the cell, not a change of the table, took it there.
  EXPECT_EQ(Ctrl_Matrix[CST_FAIL_HOLD][CEV_TIMEOUT].next, CST_STOP_SIO);
  // The cell's default next state is CST_STOP_SIO. When guard CG_NO_SIO holds, because the serial
  // link never came up, next_if sends it to CST_STOP_IND instead.
  EXPECT_EQ(Ctrl_Matrix[CST_FAIL_HOLD][CEV_TIMEOUT].guard, CG_NO_SIO);
  EXPECT_EQ(Ctrl_Matrix[CST_FAIL_HOLD][CEV_TIMEOUT].next_if, CST_STOP_IND);
  EXPECT_EQ(rec.sent.back(), "20>50");
  // The wait for the answer is supervised.
  EXPECT_EQ(t.ucTimerFlags, CTRL_TMR_IND);
  EXPECT_EQ(rec.timer_ms, 30000);
  Feed(TID_IND, EV_TERM_ANS);
  EXPECT_EQ(t.bState, CST_FINISHED);
  EXPECT_EQ(rec.sent.back(), "20>50") << "no answer to an ending logo that never asked";
}

// Each timeout moves one stop step further (hold, serial stop, display stop, finished), so hung
// tasks cannot keep the loop alive. The exit code is -1.
TEST_F(CtrlMachine, HungTasksAfterTheFailureHoldStillEndTheLoop) {
  Start();
  Feed(TID_CTRL, EV_TIMEOUT);  // e.g. the opening logo never answered
  EXPECT_EQ(t.bState, CST_FAIL_HOLD);
  Feed(TID_CTRL, EV_TIMEOUT);  // end of the hold: stop the serial link
  EXPECT_EQ(t.bState, CST_STOP_SIO);
  EXPECT_EQ(rec.sent.back(), "20>20");
  EXPECT_GT(rec.timer_ms, 0) << "the terminate answer is waited for under a timer";
  Feed(TID_CTRL, EV_TIMEOUT);  // serial link hung: on to the display manager
  EXPECT_EQ(t.bState, CST_STOP_IND);
  EXPECT_EQ(rec.sent.back(), "20>50");
  Feed(TID_CTRL, EV_TIMEOUT);  // display manager hung too
  EXPECT_EQ(t.bState, CST_FINISHED);
  EXPECT_EQ(t.lExitCode, -1);
  EXPECT_NE(Log().find("st6"), std::string::npos);
}

TEST_F(CtrlMachine, EndingRequestIsRememberedWhenRejected) {
  Start();
  Feed(TID_IND, EV_ERROR_IND);
  Feed(TID_CTRL, EV_TIMEOUT);
  ASSERT_EQ(t.bState, CST_STOP_SIO);
  Feed(TID_ENDING, EV_TERM_REQ);  // rejected in state 5 ...
  EXPECT_EQ(t.bState, CST_STOP_SIO);
  Feed(TID_SIO, EV_TERM_ANS);
  Feed(TID_IND, EV_TERM_ANS);
  EXPECT_EQ(t.bState, CST_FINISHED);
  EXPECT_EQ(rec.sent.back(), "21>12") << "... but answered at the end";
}

TEST_F(CtrlMachine, ShutdownRequestBeforeTheOpeningLogoIsAnsweredAtOnce) {
  Feed(TID_ENDING, EV_TERM_REQ);
  EXPECT_EQ(t.bState, CST_STOP_OPENING);
  EXPECT_EQ(rec.sent, (std::vector<std::string>{"20>10", "21>12"}));
  Feed(TID_OPENING, EV_TERM_ANS);
  EXPECT_EQ(t.bState, CST_FINISHED);
}

TEST_F(CtrlMachine, StartupTimeoutsPerState) {
  // State -> (next state, event sent) on the supervision timeout.
  struct Case { std::vector<std::pair<uint8_t, uint8_t>> prefix; int16_t next; const char* sent; };
  const Case cases[] = {
      {{}, CST_STOP_OPENING, "20>10"},
      {{{TID_OPENING, EV_IDOL_IND}}, CST_STOP_IND, "20>50"},
      {{{TID_OPENING, EV_IDOL_IND}, {TID_IND, EV_IDOL_IND}}, CST_STOP_SIO, "20>20"},
  };
  for (const Case& c : cases) {
    // Calling SetUp again reinitialises t and rearms the opening timer for each row. Resetting rec
    // afterwards discards what Init recorded, so rec.sent holds only this row's sends. The ports
    // still point at the same rec object.
    SetUp();
    rec = Recorder{};
    for (auto& [sid, eid] : c.prefix) Feed(sid, eid);
    Feed(TID_CTRL, EV_TIMEOUT);
    EXPECT_EQ(t.bState, c.next);
    ASSERT_FALSE(rec.sent.empty());
    EXPECT_EQ(rec.sent.back(), c.sent);
    // Every row ends in a stop state with exit code -1, because a startup timeout counts as a
    // failure.
    EXPECT_EQ(t.lExitCode, -1) << "a timeout is a logged failure";
  }
}

TEST_F(CtrlMachine, UnknownEventsAreLoggedAndDropped) {
  Feed(TID_OPENING, EV_IDOL_IND);
  const int16_t before = t.bState;
  // Both events come from senders this state has no cell for. Dispatch returns 1, leaves bState as
  // it was and writes the hex text checked below to Errlog.txt.
  EXPECT_EQ(CtrlMain_Dispatch(&t, Event_Make(EV_ERROR_IND, 0x07, TID_CTRL, TID_GPS)), 1);
  EXPECT_EQ(CtrlMain_Dispatch(&t, Event_Make(EV_TIMEOUT, 0, TID_CTRL, TID_IND)), 1);
  EXPECT_EQ(t.bState, before);
  std::string log = Log();
  EXPECT_NE(log.find("ff0711d0"), std::string::npos) << log;
}

// With every send failing, three idle indications still reach CST_RUNNING, while lExitCode -1
// keeps a record of the failed sends.
TEST_F(CtrlMachine, FailedSendStillMovesTheState) {
  rec.fail_send = true;
  Feed(TID_OPENING, EV_IDOL_IND);
  Feed(TID_IND, EV_IDOL_IND);
  Feed(TID_SIO, EV_IDOL_IND);
  EXPECT_EQ(t.bState, CST_RUNNING);
  EXPECT_EQ(t.lExitCode, -1);
}
