#include "ctrlmain/controller/CtrlMain_Core.h"

#include <cstdio>
#include <cstring>

#include "common/SharedMemio.h"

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

int send_to(ctrl_tbl* t, uint8_t eid, uint8_t did, int slot, uint8_t sub) {
  // Outgoing events are built in the table's event buffer, as the receivers
  // of terminate requests and answers ignore the payload it carries.
  t->stEvent.ucEid = eid;
  t->stEvent.ucSeq = 0;
  t->stEvent.ucDid = did;
  t->stEvent.ucSid = TID_CTRL;
  int rc = t->ports.send ? t->ports.send(t->ports.ctx, eid, did, slot, t->stEvent.ucDat) : 1;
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

constexpr int S = CTRL_SUPERVISE_S;

}  // namespace

// ---- the matrix -----------------------------------------------------------

#define REJ(s) {CtrlMain_Method_Reject, s}
// One row per state; columns are the event numbers:
//   0 opening up       1 opening failed   2 opening stopped
//   3 display up       4 display failed   5 display stopped   6 status answer
//   7 serial up        8 serial failed    9 serial stopped
//  10 shutdown req    11 ending failed   12 timeout
const ctrl_cell Ctrl_Matrix[CTRL_STATES][CTRL_EVENTS] = {
    /* 0 waiting for the opening logo */
    {{CtrlMain_Method_IndMain_Wakeup, 1}, {CtrlMain_Method_Timer_Opening_Term_Send, 7}, REJ(0),
     REJ(0), REJ(0), REJ(0), REJ(0),
     REJ(0), REJ(0), REJ(0),
     {CtrlMain_Method_Timer_Ending_Ans_Opening_Term_Send, 7}, REJ(0),
     {CtrlMain_Method_Timeout_Term_Send, 7}},
    /* 1 starting the display manager */
    {REJ(1), {CtrlMain_Method_Timer_IndMain_Term_Send, 6}, REJ(1),
     {CtrlMain_Method_SioMain_Wakeup, 2}, {CtrlMain_Method_Timer_Reject, 4}, REJ(1), REJ(1),
     REJ(1), REJ(1), REJ(1),
     {CtrlMain_Method_IndMain_Term_Send, 6}, REJ(1),
     {CtrlMain_Method_Timeout_Term_Send, 6}},
    /* 2 starting the serial link */
    {REJ(2), {CtrlMain_Method_Timer_SioMain_Term_Send, 5}, REJ(2),
     REJ(2), {CtrlMain_Method_Timer_Reject, 4}, REJ(2), REJ(2),
     {CtrlMain_Method_IndMain_Stat_Send, 3}, {CtrlMain_Method_Timer_Reject, 4}, REJ(2),
     {CtrlMain_Method_SioMain_Term_Send, 5}, REJ(2),
     {CtrlMain_Method_Timeout_Term_Send, 5}},
    /* 3 running */
    {REJ(3), {CtrlMain_Method_Timer_Reject, 4}, {CtrlMain_Method_Timer_Cancel_Reject, 3},
     REJ(3), {CtrlMain_Method_Timer_Reject, 4}, REJ(3), {CtrlMain_Method_Opening_Term_Send, 3},
     REJ(3), {CtrlMain_Method_Timer_Reject, 4}, REJ(3),
     {CtrlMain_Method_SioMain_Term_Send, 5}, REJ(3),
     {CtrlMain_Method_Timeout_Term_Send, 4}},
    /* 4 failure hold */
    {REJ(4), REJ(4), REJ(4),
     REJ(4), REJ(4), REJ(4), REJ(4),
     REJ(4), REJ(4), REJ(4),
     {CtrlMain_Method_SioMain_Term_Send, 5}, REJ(4),
     {CtrlMain_Method_SioInd_Term_Send, 5}},
    /* 5 stopping the serial link */
    {REJ(5), REJ(5), REJ(5),
     REJ(5), REJ(5), REJ(5), REJ(5),
     REJ(5), REJ(5), {CtrlMain_Method_T3CT2S_IndMain_TermSend, 6},
     REJ(5), REJ(5),
     {CtrlMain_Method_Timeout_Term_Send, 6}},
    /* 6 stopping the display manager */
    {REJ(6), REJ(6), REJ(6),
     REJ(6), REJ(6), {CtrlMain_Method_Ending_Ans_Send, 99}, REJ(6),
     REJ(6), REJ(6), REJ(6),
     REJ(6), REJ(6),
     {CtrlMain_Method_Ending_Ans_Send, 99}},
    /* 7 stopping the opening logo after a start-up failure */
    {REJ(7), REJ(7), {CtrlMain_Method_Timer_Cancel_Reject, 99},
     REJ(7), REJ(7), REJ(7), REJ(7),
     REJ(7), REJ(7), REJ(7),
     REJ(7), REJ(7),
     {CtrlMain_Method_Reject, 99}},
};
#undef REJ

// ---- table, mapping, timer ------------------------------------------------

void CtrlMain_Core_Init(ctrl_tbl* t, const char* cwd, double time_scale, const ctrl_ports& ports,
                        sdebug_tbl* trace) {
  memset(t, 0, sizeof *t);
  memcpy(t->matrix, Ctrl_Matrix, sizeof t->matrix);
  t->dTimeScale = time_scale > 0 ? time_scale : 1.0;
  if (cwd) sidecar::copy_field(t->cCwd, sizeof t->cCwd, cwd);
  t->ports = ports;
  t->pTrace = trace;
}

void CtrlMain_Log(ctrl_tbl* t, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err) {
  memset(&t->stCtrlMain_Log, 0, sizeof t->stCtrlMain_Log);
  if (msg) memcpy(t->stCtrlMain_Log.stErrDetail.ucMsg, msg, strnlen(msg, sizeof t->stCtrlMain_Log.stErrDetail.ucMsg));
  else if (err) t->stCtrlMain_Log.stErrDetail.erno = err;
  if (t->cCwd[0]) Error_Log_Write(t->cCwd, TID_CTRL, 0, pos1, pos2, ident, &t->stCtrlMain_Log);
  else Error_Log_Set(TID_CTRL, 0, pos1, pos2, ident, &t->stCtrlMain_Log);
  t->lExitCode = -1;
}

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
  int16_t n = -1;
  switch (sid) {
    case TID_OPENING:
      n = eid == EV_IDOL_IND ? CEV_OPENING_UP : eid == EV_ERROR_IND ? CEV_OPENING_FAIL
        : eid == EV_TERM_ANS ? CEV_OPENING_STOPPED : -1;
      break;
    case TID_IND:
      n = eid == EV_IDOL_IND ? CEV_IND_UP : eid == EV_ERROR_IND ? CEV_IND_FAIL
        : eid == EV_TERM_ANS ? CEV_IND_STOPPED : eid == EV_STAT_ANS ? CEV_IND_STAT_ANS : -1;
      break;
    case TID_SIO:
    case TID_SIO_SEND:
    case TID_SIO_RECV:
      n = eid == EV_IDOL_IND ? CEV_SIO_UP : eid == EV_ERROR_IND ? CEV_SIO_FAIL
        : eid == EV_TERM_ANS ? CEV_SIO_STOPPED : -1;
      break;
    case TID_ENDING:
      if (eid == EV_TERM_REQ) {
        n = CEV_ENDING_REQ;
        t->ucEndingReq = CTRL_ENDING_SEEN;
      } else if (eid == EV_ERROR_IND) {
        n = CEV_ENDING_FAIL;
      }
      break;
    case TID_CTRL:
      n = eid == EV_TIMEOUT ? CEV_TIMEOUT : -1;
      break;
    default:
      break;
  }
  if (n < 0) {
    char msg[12];
    snprintf(msg, sizeof msg, "%02x%02x%02x%02x", eid, t->stEvent.ucSeq, t->stEvent.ucDid, sid);
    CtrlMain_Log(t, POS_EV_SET, 0, ID_UNKNOWN, msg);
    CtrlMain_Trace(t, "unknown event dropped", &t->stEvent, EVENT_SIZE);
    return 1;
  }
  t->bEvent = n;
  return 0;
}

void CtrlMain_St_Set(ctrl_tbl* t) {
  if (t->bState < 0 || t->bState >= CTRL_STATES || t->bEvent < 0 || t->bEvent >= CTRL_EVENTS) {
    CtrlMain_Log(t, POS_RANGE, 0, ID_RANGE, nullptr);
    t->bState = CST_FINISHED;
    return;
  }
  t->bState = t->matrix[t->bState][t->bEvent].next;
}

static int timer_arm(ctrl_tbl* t, long ms) {
  t->lTimerMs = ms;
  int rc = t->ports.timer ? t->ports.timer(t->ports.ctx, ms) : 1;
  if (rc != 0) CtrlMain_Log(t, POS_TIMER, ms ? 0 : 1, ID_FOLLOW, nullptr);
  return rc;
}

int CtrlMain_Timer_Set(ctrl_tbl* t, uint8_t bit, int seconds) {
  t->ucTimerFlags ^= bit;
  long ms = long(seconds * 1000.0 * t->dTimeScale + 0.5);
  if (ms < 1) ms = 1;
  return timer_arm(t, ms);
}

int CtrlMain_Timer_Cancel(ctrl_tbl* t, uint8_t bits) {
  t->ucTimerFlags ^= bits;
  return timer_arm(t, 0);
}

zb410q_event CtrlMain_Timeout_Event() { return Event_Make(EV_TIMEOUT, 0, TID_CTRL, TID_CTRL); }

int CtrlMain_Dispatch(ctrl_tbl* t, const zb410q_event& ev) {
  t->stEvent = ev;
  if (CtrlMain_Ev_Set(t) != 0) return 1;
  if (t->bState < 0 || t->bState >= CTRL_STATES) {
    CtrlMain_Log(t, POS_RANGE, 1, ID_RANGE, nullptr);
    t->bState = CST_FINISHED;
    return 1;
  }
  const zb410q_event saved = t->stEvent;
  const int16_t from = t->bState;
  ctrl_action act = t->matrix[t->bState][t->bEvent].act;
  if (act) act(t);  // the result is not used: failures are logged inside
  t->stEvent = saved;
  CtrlMain_St_Set(t);
  char cap[33];
  snprintf(cap, sizeof cap, "st %d ev %d -> %d tmr %02x", from, t->bEvent, t->bState, t->ucTimerFlags);
  CtrlMain_Trace(t, cap, &t->stEvent, EVENT_SIZE);
  return 0;
}

// ---- actions ----------------------------------------------------------------
// Each step that fails is logged and the action goes on; it then returns 1.

int CtrlMain_Method_IndMain_Wakeup(ctrl_tbl* t) {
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
  memset(t->stEvent.ucDat, 0, EVENT_PAYLOAD);
  rc |= send_to(t, EV_STAT_REQ, TID_IND, WIN_SLOT_IND, SUB_STAT);
  return rc ? 1 : 0;
}

int CtrlMain_Method_Opening_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_STAT);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_OPENING, S);
  rc |= OpeningRogo_Term_Send(t);
  int g = t->ports.gps_wakeup ? t->ports.gps_wakeup(t->ports.ctx) : 1;
  if (g != 0) CtrlMain_Log(t, POS_GPS, 0, ID_FOLLOW, nullptr);
  return (rc | g) ? 1 : 0;
}

int CtrlMain_Method_Timer_Cancel_Reject(ctrl_tbl* t) { return CtrlMain_Timer_Cancel(t, CTRL_TMR_OPENING); }

int CtrlMain_Method_Timer_Reject(ctrl_tbl* t) {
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
  if (t->bState == CST_START_SIO) rc |= CtrlMain_Timer_Cancel(t, CTRL_TMR_SIO);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_SIO, S);
  rc |= SioMain_Term_Send(t);
  return rc ? 1 : 0;
}

int CtrlMain_Method_T3CT2S_IndMain_TermSend(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, CTRL_TMR_SIO);
  rc |= CtrlMain_Timer_Set(t, CTRL_TMR_IND, S);
  rc |= IndMain_Term_Send(t);
  return rc ? 1 : 0;
}

// End of the failure hold.  The wait for the terminate answer that follows
// is supervised like every other step (30 s): when the task does not answer,
// the timeout of state 5 goes on to the display manager and that of state 6
// ends the loop, so a hung task cannot keep the unit from shutting down.
int CtrlMain_Method_SioInd_Term_Send(ctrl_tbl* t) {
  int rc = CtrlMain_Timer_Cancel(t, t->ucTimerFlags);
  if (!t->bSioCreated) {
    // No serial link to stop: from now on this cell leads straight to
    // stopping the display manager.
    t->matrix[CST_FAIL_HOLD][CEV_TIMEOUT].next = CST_STOP_IND;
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
  snprintf(msg, sizeof msg, "st%d", t->bState);
  CtrlMain_Log(t, POS_TIMEOUT, uint8_t(t->bState), ID_TIMEOUT, msg);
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
    case CST_RUNNING:
      rc |= CtrlMain_Timer_Set(t, CTRL_TMR_HOLD, CTRL_HOLD_S);
      break;
    default:
      break;
  }
  return rc ? 1 : 0;
}

int CtrlMain_Method_Ending_Ans_Send(ctrl_tbl* t) {
  int rc = 0;
  const uint8_t eid = t->stEvent.ucEid;
  if (t->ucEndingReq == CTRL_ENDING_SEEN) rc |= EndingRogo_Ans_Send(t);
  if (eid == EV_TERM_ANS) {
    rc |= CtrlMain_Timer_Cancel(t, CTRL_TMR_IND);
  } else if (eid == EV_TIMEOUT) {
    CtrlMain_Log(t, POS_TIMEOUT, uint8_t(t->bState), ID_TIMEOUT, "st6");
    rc = 1;
  }
  return rc ? 1 : 0;
}

int CtrlMain_ErrDialog_On(ctrl_tbl*) { return 0; }
int CtrlMain_ErrDialog_Off(ctrl_tbl*) { return 0; }
