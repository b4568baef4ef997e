/*
 * Runs the controller's state machine without touching X or threads. CtrlMain_Dispatch maps a
 * received event to an event number, runs the action that Ctrl_Matrix names for the current state
 * and moves to that cell's next state. The actions reach the world only through the ctrl_ports
 * callbacks in ctrl_tbl, so a missing callback counts as a failure. Each action arms or cancels
 * the one supervision timer by toggling bits in ucTimerFlags. Each action also builds its outgoing
 * events in stEvent, which Dispatch saves and restores around the step.
 */
#include "ctrlmain/controller/CtrlMain_Core.h"

#include <cstdio>
#include <cstring>

#include "common/SharedMemio.h"
#include "common/TaskRuntime.h"

namespace {

// Error-log positions (ucPos1) of the call sites in this file.
enum : uint8_t {
  POS_EV_SET = 0x20,
  POS_SEND = 0x21,
  POS_TIMER = 0x22,
  POS_THREAD = 0x23,
  POS_TIMEOUT = 0x24,
  POS_GPS = 0x25,
  POS_RANGE = 0x26,
};
enum : uint8_t {
  ID_TIMEOUT = 0x4C,
  ID_SEND = 0x45,
  ID_THREAD = 0x47,
  ID_FOLLOW = 0x49,
  ID_RANGE = 0x4E,
  ID_UNKNOWN = 0x4F,
};

// Sub-positions of the senders.
enum : uint8_t { SUB_OPENING = 0, SUB_IND = 1, SUB_SIO = 2, SUB_ENDING = 3, SUB_STAT = 4 };

// Overwrites eid, seq, did and sid of the event being handled, leaving its payload as it was;
// CtrlMain_Dispatch restores the received event afterwards. A missing send port counts as a
// failure (rc 1). Failures are both traced and logged, with sub as the error log's second
// position.
int send_to(ctrl_tbl* t, uint8_t eid, uint8_t did, int slot, uint8_t sub) {
  // Outgoing events are built in the table's event buffer, as the receivers
  // of terminate requests and answers ignore the payload it carries.
  t->stEvent.ucEid = eid;
  t->stEvent.ucSeq = 0;
  t->stEvent.ucDid = did;
  t->stEvent.ucSid = TID_CTRL;
  int rc = t->ports.send ? t->ports.send(t->ports.ctx, eid, did, slot, t->stEvent.ucDat) : 1;
  // 32 characters plus the terminator; snprintf truncates a longer caption rather than overrun.
  char cap[33];
  snprintf(cap, sizeof cap, "send %02x to %02x%s", eid, did, rc ? " FAILED" : "");
  CtrlMain_Trace(t, cap);
  if (rc != 0) CtrlMain_Log(t, POS_SEND, sub, ID_SEND, nullptr);
  return rc;
}

int OpeningRogo_Term_Send(ctrl_tbl* t) { return send_to(t, EV_TERM_REQ, TID_OPENING, WIN_SLOT_OPENING, SUB_OPENING); }
int IndMain_Term_Send(ctrl_tbl* t) { return send_to(t, EV_TERM_REQ, TID_IND, WIN_SLOT_IND, SUB_IND); }
int SioMain_Term_Send(ctrl_tbl* t) { return send_to(t, EV_TERM_REQ, TID_SIO, WIN_SLOT_SIO, SUB_SIO); }
int EndingRogo_Ans_Send(ctrl_tbl* t) { return send_to(t, EV_TERM_ANS, TID_ENDING, WIN_SLOT_ENDING, SUB_ENDING); }

// On success it records which thread exists. bSioCreated later feeds the CG_NO_SIO guard and
// CtrlMain_Method_SioInd_Term_Send. On failure the log's second position is the thread number and
// the flag stays false.
int thread_start(ctrl_tbl* t, int which) {
  int rc = t->ports.thread_start ? t->ports.thread_start(t->ports.ctx, which) : 1;
  if (rc != 0) {
    CtrlMain_Log(t, POS_THREAD, uint8_t(which), ID_THREAD, nullptr);
    return 1;
  }
  if (which == CTRL_THREAD_IND) t->bIndCreated = true;
  else t->bSioCreated = true;
  CtrlMain_Trace(t, which == CTRL_THREAD_IND ? "thread IndMain created" : "thread Sio_Main created");
  return 0;
}

// Supervision time of every step, in seconds, before time scaling.
constexpr int S = CTRL_SUPERVISE_S;

}  // namespace
// ---- the matrix -----------------------------------------------------------

namespace {
// Bit of the timeout event number, used as each action's flag when that action arms the
// supervision timer.
constexpr uint64_t T = uint64_t(1) << CEV_TIMEOUT;  // the action arms the supervision timer
bool no_sio(const ctrl_tbl* t) { return !t->bSioCreated; }
}  // namespace

// A rejected event runs the do-nothing action and keeps the state.
#define REJ {CA_REJECT, ST_KEEP}
// One row per state; columns are the event numbers:
//   0 opening up       1 opening failed   2 opening stopped
//   3 display up       4 display failed   5 display stopped   6 status answer
//   7 serial up        8 serial failed    9 serial stopped
//  10 shutdown req    11 ending failed   12 timeout
const st_cell Ctrl_Matrix[CTRL_STATES][CTRL_EVENTS] = {
    /* 0 waiting for the opening logo */
    {{CA_INDMAIN_WAKEUP, 1}, {CA_TIMER_OPENING_TERM_SEND, 7}, REJ,
     REJ, REJ, REJ, REJ,
     REJ, REJ, REJ,
     {CA_TIMER_ENDING_ANS_OPENING_TERM_SEND, 7}, REJ,
     {CA_TIMEOUT_TERM_SEND, 7}},
    /* 1 starting the display manager */
    {REJ, {CA_TIMER_INDMAIN_TERM_SEND, 6}, REJ,
     {CA_SIOMAIN_WAKEUP, 2}, {CA_TIMER_REJECT, 4}, REJ, REJ,
     REJ, REJ, REJ,
     {CA_INDMAIN_TERM_SEND, 6}, REJ,
     {CA_TIMEOUT_TERM_SEND, 6}},
    /* 2 starting the serial link */
    {REJ, {CA_TIMER_SIOMAIN_TERM_SEND, 5}, REJ,
     REJ, {CA_TIMER_REJECT, 4}, REJ, REJ,
     {CA_INDMAIN_STAT_SEND, 3}, {CA_TIMER_REJECT, 4}, REJ,
     {CA_SIOMAIN_TERM_SEND, 5}, REJ,
     {CA_TIMEOUT_TERM_SEND, 5}},
    /* 3 running */
    {REJ, {CA_TIMER_REJECT, 4}, {CA_TIMER_CANCEL_REJECT, 3},
     REJ, {CA_TIMER_REJECT, 4}, REJ, {CA_OPENING_TERM_SEND, 3},
     REJ, {CA_TIMER_REJECT, 4}, REJ,
     {CA_SIOMAIN_TERM_SEND, 5}, REJ,
     {CA_TIMEOUT_TERM_SEND, 4}},
    /* 4 failure hold; at its end, without a serial link, straight to stopping the display */
    {REJ, REJ, REJ,
     REJ, REJ, REJ, REJ,
     REJ, REJ, REJ,
     {CA_SIOMAIN_TERM_SEND, 5}, REJ,
     {CA_SIOIND_TERM_SEND, 5, CG_NO_SIO, 6}},
    /* 5 stopping the serial link */
    {REJ, REJ, REJ,
     REJ, REJ, REJ, REJ,
     REJ, REJ, {CA_T3CT2S_INDMAIN_TERMSEND, 6},
     REJ, REJ,
     {CA_TIMEOUT_TERM_SEND, 6}},
    /* 6 stopping the display manager */
    {REJ, REJ, REJ,
     REJ, REJ, {CA_ENDING_ANS_SEND, 99}, REJ,
     REJ, REJ, REJ,
     REJ, REJ,
     {CA_ENDING_ANS_SEND, 99}},
    /* 7 stopping the opening logo after a start-up failure */
    {REJ, REJ, {CA_TIMER_CANCEL_REJECT, 99},
     REJ, REJ, REJ, REJ,
     REJ, REJ, REJ,
     REJ, REJ,
     {CA_REJECT, 99}},
};
#undef REJ

namespace {
// Entries must stay in the order of the CA_ enumeration, because a cell's action number indexes
// this array.
constexpr st_action<ctrl_tbl> kCtrlActions[CTRL_ACTS] = {
    {"CtrlMain_Method_Reject", CtrlMain_Method_Reject, 0},
    {"CtrlMain_Method_IndMain_Wakeup", CtrlMain_Method_IndMain_Wakeup, T},
    {"CtrlMain_Method_SioMain_Wakeup", CtrlMain_Method_SioMain_Wakeup, T},
    {"CtrlMain_Method_IndMain_Stat_Send", CtrlMain_Method_IndMain_Stat_Send, T},
    {"CtrlMain_Method_Opening_Term_Send", CtrlMain_Method_Opening_Term_Send, T},
    {"CtrlMain_Method_Timer_Cancel_Reject", CtrlMain_Method_Timer_Cancel_Reject, 0},
    {"CtrlMain_Method_Timer_Reject", CtrlMain_Method_Timer_Reject, T},
    {"CtrlMain_Method_Timer_Opening_Term_Send", CtrlMain_Method_Timer_Opening_Term_Send, T},
    {"CtrlMain_Method_Timer_Ending_Ans_Opening_Term_Send", CtrlMain_Method_Timer_Ending_Ans_Opening_Term_Send, T},
    {"CtrlMain_Method_Timer_IndMain_Term_Send", CtrlMain_Method_Timer_IndMain_Term_Send, T},
    {"CtrlMain_Method_IndMain_Term_Send", CtrlMain_Method_IndMain_Term_Send, T},
    {"CtrlMain_Method_Timer_SioMain_Term_Send", CtrlMain_Method_Timer_SioMain_Term_Send, T},
    {"CtrlMain_Method_SioMain_Term_Send", CtrlMain_Method_SioMain_Term_Send, T},
    {"CtrlMain_Method_T3CT2S_IndMain_TermSend", CtrlMain_Method_T3CT2S_IndMain_TermSend, T},
    {"CtrlMain_Method_SioInd_Term_Send", CtrlMain_Method_SioInd_Term_Send, T},
    {"CtrlMain_Method_Timeout_Term_Send", CtrlMain_Method_Timeout_Term_Send, T},
    {"CtrlMain_Method_Ending_Ans_Send", CtrlMain_Method_Ending_Ans_Send, 0},
};
// Index order must match CG_NONE and CG_NO_SIO.
constexpr st_guard<ctrl_tbl> kCtrlGuards[CTRL_GUARDS] = {{"none", nullptr}, {"no serial link", no_sio}};
constexpr int16_t kCtrlFinals[] = {CST_FINISHED};

// (source task, event id) -> event number.
constexpr task_evmap kCtrlEvMap[] = {
    {TID_OPENING, EV_IDOL_IND, CEV_OPENING_UP},    {TID_OPENING, EV_ERROR_IND, CEV_OPENING_FAIL},
    {TID_OPENING, EV_TERM_ANS, CEV_OPENING_STOPPED},
    {TID_IND, EV_IDOL_IND, CEV_IND_UP},            {TID_IND, EV_ERROR_IND, CEV_IND_FAIL},
    {TID_IND, EV_TERM_ANS, CEV_IND_STOPPED},       {TID_IND, EV_STAT_ANS, CEV_IND_STAT_ANS},
    {TID_SIO, EV_IDOL_IND, CEV_SIO_UP},            {TID_SIO, EV_ERROR_IND, CEV_SIO_FAIL},
    {TID_SIO, EV_TERM_ANS, CEV_SIO_STOPPED},
    {TID_SIO_SEND, EV_IDOL_IND, CEV_SIO_UP},       {TID_SIO_SEND, EV_ERROR_IND, CEV_SIO_FAIL},
    {TID_SIO_SEND, EV_TERM_ANS, CEV_SIO_STOPPED},
    {TID_SIO_RECV, EV_IDOL_IND, CEV_SIO_UP},       {TID_SIO_RECV, EV_ERROR_IND, CEV_SIO_FAIL},
    {TID_SIO_RECV, EV_TERM_ANS, CEV_SIO_STOPPED},
    {TID_ENDING, EV_TERM_REQ, CEV_ENDING_REQ},     {TID_ENDING, EV_ERROR_IND, CEV_ENDING_FAIL},
    {TID_CTRL, EV_TIMEOUT, CEV_TIMEOUT},
};
}  // namespace

const st_table<ctrl_tbl> Ctrl_Table("Ctrl_Matrix", Ctrl_Matrix, kCtrlActions, kCtrlGuards, kCtrlFinals, T,
                                    CST_WAIT_OPENING, T);
static const st_registrar reg_ctrl(Ctrl_Table);

// ---- table, mapping, timer ------------------------------------------------

void CtrlMain_Core_Init(ctrl_tbl* t, const char* cwd, double time_scale, const ctrl_ports& ports,
                        sdebug_tbl* trace) {
  // Zeroing starts the machine in state 0 (CST_WAIT_OPENING) with no timer bits, no threads and no
  // ending request. A time scale of zero or less falls back to 1.
  memset(t, 0, sizeof *t);
  t->dTimeScale = time_scale > 0 ? time_scale : 1.0;
  if (cwd) sidecar::copy_field(t->cCwd, sizeof t->cCwd, cwd);
  t->ports = ports;
  t->pTrace = trace;
}

// Clears the record first, so no detail from an earlier failure leaks in. A message takes
// precedence over an errno and is copied without a terminator when it fills the field. Every call
// sets the exit code to -1.
void CtrlMain_Log(ctrl_tbl* t, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err) {
  memset(&t->stCtrlMain_Log, 0, sizeof t->stCtrlMain_Log);
  if (msg) memcpy(t->stCtrlMain_Log.stErrDetail.ucMsg, msg, strnlen(msg, sizeof t->stCtrlMain_Log.stErrDetail.ucMsg));
  else if (err) t->stCtrlMain_Log.stErrDetail.erno = err;
  // With a working directory known, the record is written to that directory's log; before one is
  // known it is only set.
  if (t->cCwd[0]) Error_Log_Write(t->cCwd, TID_CTRL, 0, pos1, pos2, ident, &t->stCtrlMain_Log);
  else Error_Log_Set(TID_CTRL, 0, pos1, pos2, ident, &t->stCtrlMain_Log);
  t->lExitCode = -1;
}

// Uses only the first data slot of the trace table and clears the second, so a segment from an
// earlier call is never dumped again.
void CtrlMain_Trace(ctrl_tbl* t, const char* caption, const void* data, int len) {
  if (!t->pTrace) return;
  t->pTrace->adr[0] = data;
  t->pTrace->length[0] = int16_t(data ? len : 0);
  t->pTrace->adr[1] = nullptr;
  t->pTrace->length[1] = 0;
  SDebug(t->pTrace, caption);
}

int CtrlMain_Ev_Set(ctrl_tbl* t) {
  const uint8_t sid = t->stEvent.ucSid, eid = t->stEvent.ucEid;
  const int n = Task_Map(kCtrlEvMap, sid, eid);
  if (n < 0) {
    char msg[12];
    // Four bytes as hex give 8 characters plus the terminator, which fits the 12-byte buffer.
    snprintf(msg, sizeof msg, "%02x%02x%02x%02x", eid, t->stEvent.ucSeq, t->stEvent.ucDid, sid);
    CtrlMain_Log(t, POS_EV_SET, 0, ID_UNKNOWN, msg);
    CtrlMain_Trace(t, "unknown event dropped", &t->stEvent, EVENT_SIZE);
    return 1;
  }
  // The ending logo's request is remembered even where the matrix rejects it.
  if (n == CEV_ENDING_REQ) t->ucEndingReq = CTRL_ENDING_SEEN;
  // CtrlMain_Run.cpp's stop_timer_service reads this flag and then leaves the timer service to the
  // display manager's own stop.
  if (n == CEV_IND_STOPPED) t->bIndStopped = true;
  t->bEvent = int16_t(n);
  return 0;
}

// A duration of 0 disarms. A failed or missing timer port is logged with second position 0 for
// arming and 1 for cancelling.
static int timer_arm(ctrl_tbl* t, long ms) {
  t->lTimerMs = ms;
  int rc = t->ports.timer ? t->ports.timer(t->ports.ctx, ms) : 1;
  if (rc != 0) CtrlMain_Log(t, POS_TIMER, ms ? 0 : 1, ID_FOLLOW, nullptr);
  return rc;
}

int CtrlMain_Timer_Set(ctrl_tbl* t, uint8_t bit, int seconds) {
  t->ucTimerFlags ^= bit;
  long ms = long(seconds * 1000.0 * t->dTimeScale + 0.5);
  // Clamped to 1 ms so that a very small scale never yields 0, which the port takes as disarm.
  if (ms < 1) ms = 1;
  return timer_arm(t, ms);
}

// XOR again: passing t->ucTimerFlags itself clears every bit (0x14 ^ 0x14 = 0).
int CtrlMain_Timer_Cancel(ctrl_tbl* t, uint8_t bits) {
  t->ucTimerFlags ^= bits;
  return timer_arm(t, 0);
}

zb410q_event CtrlMain_Timeout_Event() { return Event_Make(EV_TIMEOUT, 0, TID_CTRL, TID_CTRL); }

int CtrlMain_Dispatch(ctrl_tbl* t, const zb410q_event& ev) {
  t->stEvent = ev;
  if (CtrlMain_Ev_Set(t) != 0) return 1;
  // Actions send through stEvent and overwrite its header, so the received event is kept for the
  // trace below.
  const zb410q_event saved = t->stEvent;
  const int16_t from = t->bState;
  // The action's result is not used: failures are logged inside.
  if (Ctrl_Table.Step(t, &t->bState, t->bEvent) != 0) {
    // A Step failure is logged, and state 99 makes the main loop end.
    CtrlMain_Log(t, POS_RANGE, 1, ID_RANGE, nullptr);
    t->bState = CST_FINISHED;
    return 1;
  }
  t->stEvent = saved;
  char cap[33];
  snprintf(cap, sizeof cap, "st %d ev %d -> %d tmr %02x", from, t->bEvent, t->bState, t->ucTimerFlags);
  CtrlMain_Trace(t, cap, &t->stEvent, EVENT_SIZE);
  return 0;
}

// ---- actions ----------------------------------------------------------------
// Each step that fails is logged and the action goes on; it then returns 1.

int CtrlMain_Method_IndMain_Wakeup(ctrl_tbl* t) {
  // Every step runs even after an earlier one fails, and the results are ORed together.
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_OPENING);
  rc |= thread_start(t, CTRL_THREAD_IND);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_IND, S);
  return rc ? 1 : 0;
}

int CtrlMain_Method_SioMain_Wakeup(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_IND);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_SIO, S);
  rc |= thread_start(t, CTRL_THREAD_SIO);
  return rc ? 1 : 0;
}

int CtrlMain_Method_IndMain_Stat_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_SIO);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_STAT, S);
  // The buffer still holds the received event's payload; the status request goes out with 16 zero
  // bytes.
  memset(t->stEvent.ucDat, 0, EVENT_PAYLOAD);
  rc |= send_to(t, EV_STAT_REQ, TID_IND, WIN_SLOT_IND, SUB_STAT);
  return rc ? 1 : 0;
}

int CtrlMain_Method_Opening_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_STAT);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_OPENING, S);
  rc |= OpeningRogo_Term_Send(t);
  // The GPS task is started even when the terminate request could not be sent.
  int g = t->ports.gps_wakeup ? t->ports.gps_wakeup(t->ports.ctx) : 1;
  if (g != 0) CtrlMain_Log(t, POS_GPS, 0, ID_FOLLOW, nullptr);
  return (rc | g) ? 1 : 0;
}

int CtrlMain_Method_Timer_Cancel_Reject(ctrl_tbl* t) { return CtrlMain_Timer_Cancel(t, CTRL_TMR_OPENING); }

int CtrlMain_Method_Timer_Reject(ctrl_tbl* t) {
  // Clears whichever bits are set and then keeps only the hold bit for the 10-second grace time.
  int rc = CtrlMain_Timer_Cancel(t, t->ucTimerFlags);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_HOLD, CTRL_HOLD_S);
  return rc ? 1 : 0;
}

int CtrlMain_Method_Reject(ctrl_tbl*) { return 0; }

int CtrlMain_Method_Timer_Opening_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_OPENING);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_OPENING, S);
  rc |= OpeningRogo_Term_Send(t);
  return rc ? 1 : 0;
}

int CtrlMain_Method_Timer_Ending_Ans_Opening_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_OPENING);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_OPENING, S);
  rc |= OpeningRogo_Term_Send(t);
  rc |= EndingRogo_Ans_Send(t);
  return rc ? 1 : 0;
}

int CtrlMain_Method_Timer_IndMain_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_IND);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_IND, S);
  rc |= IndMain_Term_Send(t);
  return rc ? 1 : 0;
}

int CtrlMain_Method_IndMain_Term_Send(ctrl_tbl* t) { return CtrlMain_Method_Timer_IndMain_Term_Send(t); }

int CtrlMain_Method_Timer_SioMain_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_SIO);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_SIO, S);
  rc |= SioMain_Term_Send(t);
  return rc ? 1 : 0;
}

int CtrlMain_Method_SioMain_Term_Send(ctrl_tbl* t) {
  int rc = 0;
  // Only in state 2 is the serial bit still set from SioMain_Wakeup. Toggling it off first keeps
  // the following Timer_Set from clearing it instead of arming it.
  if (t->bState == CST_START_SIO) rc |= CtrlMain_Timer_Cancel(t, CTRL_TMR_SIO);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_SIO, S);
  rc |= SioMain_Term_Send(t);
  return rc ? 1 : 0;
}

int CtrlMain_Method_T3CT2S_IndMain_TermSend(ctrl_tbl* t) {
  // Clears the serial bit that was armed for its stop answer, then supervises the display
  // manager's stop answer.
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_SIO);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_IND, S);
  rc |= IndMain_Term_Send(t);
  return rc ? 1 : 0;
}

// End of the failure hold.  The wait for the terminate answer that follows
// is supervised like every other step (30 s): when the task does not answer,
// the timeout of state 5 goes on to the display manager and that of state 6
// ends the loop, so a hung task cannot keep the unit from shutting down.
// Without a serial link the display manager is stopped at once (the cell's
// guard CG_NO_SIO then leads to state 6).
int CtrlMain_Method_SioInd_Term_Send(ctrl_tbl* t) {
  // Clears all bits, among them the hold bit that was armed when the hold began.
  int rc = CtrlMain_Timer_Cancel(t, t->ucTimerFlags);
  if (!t->bSioCreated) {
    rc |= CtrlMain_Timer_Set(t, CTRL_TMR_IND, S);
    rc |= IndMain_Term_Send(t);
  } else {
    rc |= CtrlMain_Timer_Set(t, CTRL_TMR_SIO, S);
    rc |= SioMain_Term_Send(t);
  }
  return rc ? 1 : 0;
}

int CtrlMain_Method_Timeout_Term_Send(ctrl_tbl* t) {
  char msg[12];
  // For example, state 3 gives "st3"; the state also becomes the log's second position.
  snprintf(msg, sizeof msg, "st%d", t->bState);
  CtrlMain_Log(t, POS_TIMEOUT, uint8_t(t->bState), ID_TIMEOUT, msg);
  // All bits are cleared first, so each case below re-arms exactly the one bit it waits on.
  int rc = CtrlMain_Timer_Cancel(t, t->ucTimerFlags);
  switch (t->bState) {
    case CST_WAIT_OPENING:
      rc |= CtrlMain_Timer_Set(t, CTRL_TMR_OPENING, S);
      rc |= OpeningRogo_Term_Send(t);
      break;
    case CST_START_IND:
    case CST_STOP_SIO:
      rc |= CtrlMain_Timer_Set(t, CTRL_TMR_IND, S);
      rc |= IndMain_Term_Send(t);
      break;
    case CST_START_SIO:
      rc |= CtrlMain_Timer_Set(t, CTRL_TMR_SIO, S);
      rc |= SioMain_Term_Send(t);
      break;
    // A timeout while running leads to the failure hold (state 4), which gets its 10-second grace
    // timer.
    case CST_RUNNING:
      rc |= CtrlMain_Timer_Set(t, CTRL_TMR_HOLD, CTRL_HOLD_S);
      break;
    // Other states only log and leave the timer disarmed.
    default:
      break;
  }
  return rc ? 1 : 0;
}

int CtrlMain_Method_Ending_Ans_Send(ctrl_tbl* t) {
  int rc = 0;
  // Read before EndingRogo_Ans_Send, which overwrites stEvent's event id with EV_TERM_ANS.
  const uint8_t eid = t->stEvent.ucEid;
  // The answer goes out only when the ending logo's request was seen, even if the matrix rejected
  // it at the time.
  if (t->ucEndingReq == CTRL_ENDING_SEEN) rc |= EndingRogo_Ans_Send(t);
  if (eid == EV_TERM_ANS) {
    rc |= CtrlMain_Timer_Cancel(t, CTRL_TMR_IND);
  } else if (eid == EV_TIMEOUT) {
    // Reached when the display manager never answered its terminate request. The result is forced
    // to 1 even if the answer above was sent.
    CtrlMain_Log(t, POS_TIMEOUT, uint8_t(t->bState), ID_TIMEOUT, "st6");
    rc = 1;
  }
  return rc ? 1 : 0;
}

// Both dialog hooks do nothing and report success.
int CtrlMain_ErrDialog_On(ctrl_tbl*) { return 0; }
int CtrlMain_ErrDialog_Off(ctrl_tbl*) { return 0; }
