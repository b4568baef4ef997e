#include "timerhandler/TimerTask.h"

#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Clock.h"

namespace {

constexpr uint64_t DUE = uint64_t(1) << TEV_DUE;  // the action (re)arms the own deadline

constexpr st_action<t_handlerctrltbl> kActions[T_HANDLER_ACTS] = {
    {"T_Handler_Reject", T_Handler_Reject, 0},
    {"T_Handler_Set", T_Handler_Set, DUE},
    {"T_Handler_Cancel", T_Handler_Cancel, DUE},
    {"T_Handler_Stop", T_Handler_Stop, 0},
    {"T_Handler_Interval_Act", T_Handler_Interval_Act, DUE},
    {"T_Handler_Ctrl_Gone", T_Handler_Ctrl_Gone, 0},
};
constexpr st_guard<t_handlerctrltbl> kGuards[] = {{"none", nullptr}};
constexpr int16_t kFinals[] = {TST_ENDED};

constexpr task_evmap kEvMap[] = {
    {EVMAP_ANY, EV_TIMER_SET_REQ, TEV_SET_REQ},
    {EVMAP_ANY, EV_TIMER_CANCEL_REQ, TEV_CANCEL_REQ},
    {TID_IND, EV_TERM_REQ, TEV_TERM_REQ},
    {TID_CTRL, EV_TERM_REQ, TEV_TERM_REQ},
    {TID_TIMER, EV_TIMEOUT, TEV_DUE},
};

// The own deadline follows the earliest timer, rounded up to the millisecond
// so that a wake-up never comes before the timer is due.
void rearm(t_handlerctrltbl* c) {
  const int64_t next = c->table.NextDeadline();
  Task_Arm_At(&c->rt, next == TIMER_NEVER ? -1 : (next + 999) / 1000);
}

}  // namespace

//                         0 set request      1 cancel request    2 stop request
//                         3 due              4 controller gone
const st_cell T_Handler_Matrix[T_HANDLER_STATES][T_HANDLER_EVENTS] = {
    /* 0 serving */ {{TA_SET, ST_KEEP}, {TA_CANCEL, ST_KEEP}, {TA_STOP, TST_ENDED},
                     {TA_INTERVAL_ACT, ST_KEEP}, {TA_CTRL_GONE, TST_ENDED}},
};

const st_table<t_handlerctrltbl> T_Handler_Table("T_Handler_Matrix", T_Handler_Matrix, kActions, kGuards,
                                                 kFinals, DUE);
static const st_registrar reg_timer(T_Handler_Table);

void T_Handler_Log(t_handlerctrltbl* c, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err) {
  memset(&c->stT_Handler_Log, 0, sizeof c->stT_Handler_Log);
  if (msg) memcpy(c->stT_Handler_Log.stErrDetail.ucMsg, msg, strnlen(msg, 11));
  else c->stT_Handler_Log.stErrDetail.erno = err;
  if (c->cCwd[0]) Error_Log_Write(c->cCwd, TID_TIMER, T_POS0, pos1, pos2, ident, &c->stT_Handler_Log);
  else Error_Log_Set(TID_TIMER, T_POS0, pos1, pos2, ident, &c->stT_Handler_Log);
  c->bRes = -1;
}

void T_Handler_Dispatch(t_handlerctrltbl* c, const zb410q_event& ev) {
  c->stEvent = ev;
  const int n = Task_Map(kEvMap, ev.ucSid, ev.ucEid);
  if (n < 0) {
    char msg[12];
    snprintf(msg, sizeof msg, "%02x%02x%02x%02x", ev.ucEid, ev.ucSeq, ev.ucDid, ev.ucSid);
    const int keep = c->bRes;  // a peer's stray event is noted, not a failure of the service
    T_Handler_Log(c, T_POS_LOOP, 2, T_ID_UNKNOWN, msg);
    c->bRes = keep;
    return;
  }
  T_Handler_Table.Step(c, &c->bState, n);
}

void T_Handler_Peer_Check(t_handlerctrltbl* c) {
  const int peer = Task_Peer_State(c->pstSharedMemory, WIN_SLOT_CTRL);
  if (peer == PEER_ALIVE) {
    c->bCtrlSeen = true;
    return;
  }
  if (c->lCtrlWaitUntil == 0) c->lCtrlWaitUntil = Mono_Ms() + T_HANDLER_CTRL_WAIT_MS;
  if (peer == PEER_GONE || c->bCtrlSeen || Mono_Ms() >= c->lCtrlWaitUntil)
    T_Handler_Table.Step(c, &c->bState, TEV_CTRL_GONE);
}

int T_Handler_Reject(t_handlerctrltbl*) { return 0; }

int T_Handler_Set(t_handlerctrltbl* c) {
  int rc = 0;
  if (c->table.Set(c->stEvent, Mono_Us()) != 0) {
    T_Handler_Log(c, T_POS_LOOP, 1, T_ID_ALLOC, nullptr);
    rc = 1;
  }
  rearm(c);
  return rc;
}

int T_Handler_Cancel(t_handlerctrltbl* c) {
  c->table.Cancel(c->stEvent);
  rearm(c);
  return 0;
}

int T_Handler_Stop(t_handlerctrltbl* c) {
  Task_Arm(&c->rt, 0);
  return 0;
}

// Sends every timeout that is due; a failed send is logged and the entry is
// handled as if sent.
int T_Handler_Interval_Act(t_handlerctrltbl* c) {
  int rc = 0;
  c->due.clear();
  c->table.Expire(Mono_Us(), &c->due);
  for (const timer_timeout& t : c->due) {
    if (ApiClient_Event_SendEv(c->dpy, Window(t.window), t.ev) != 0) {
      T_Handler_Log(c, T_POS_TICK, 0, T_ID_SEND, nullptr);
      rc = 1;
    }
  }
  rearm(c);
  return rc;
}

// The windows the service serves belong to the controller's process: with
// it gone there is nothing left to serve.
int T_Handler_Ctrl_Gone(t_handlerctrltbl* c) {
  char msg[4];
  snprintf(msg, sizeof msg, "%02x", TID_CTRL);
  T_Handler_Log(c, T_POS_LOOP, 4, T_ID_NO_PEER, msg);
  Task_Arm(&c->rt, 0);
  return 1;
}
