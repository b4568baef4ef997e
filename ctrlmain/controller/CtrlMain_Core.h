// The controller's state machine, free of X and threads: event mapping,
// the matrix Ctrl_Matrix (state x event number -> action, next state, in the
// form of common/StateTable.h), the actions and the supervision-timer flags.  What an action does to the world
// (send an event, start a thread, arm the one-shot timer) goes through
// ctrl_ports, so the program wires X, timerfd and pthreads in and the tests
// wire recorders in.
#pragma once
#include <cstdint>

#include "common/Event.h"
#include "common/Log.h"
#include "common/SDebug.h"
#include "common/StateTable.h"

// States (stored numbers).
enum : int16_t {
  CST_WAIT_OPENING = 0,   // waiting for the opening logo
  CST_START_IND = 1,      // starting the display manager
  CST_START_SIO = 2,      // starting the serial link
  CST_RUNNING = 3,
  CST_FAIL_HOLD = 4,      // failure hold (10-second grace timer)
  CST_STOP_SIO = 5,       // stopping the serial link
  CST_STOP_IND = 6,       // stopping the display manager
  CST_STOP_OPENING = 7,   // stopping the opening logo after a start-up failure
  CST_FINISHED = 99,      // the main loop ends
};
constexpr int CTRL_STATES = 8;
constexpr int CTRL_EVENTS = 13;

// Event numbers produced by CtrlMain_Ev_Set.
enum : int16_t {
  CEV_OPENING_UP = 0, CEV_OPENING_FAIL = 1, CEV_OPENING_STOPPED = 2,
  CEV_IND_UP = 3, CEV_IND_FAIL = 4, CEV_IND_STOPPED = 5, CEV_IND_STAT_ANS = 6,
  CEV_SIO_UP = 7, CEV_SIO_FAIL = 8, CEV_SIO_STOPPED = 9,
  CEV_ENDING_REQ = 10, CEV_ENDING_FAIL = 11, CEV_TIMEOUT = 12,
};

// Supervision bits and their durations (seconds).
enum : uint8_t {
  CTRL_TMR_OPENING = 0x01,  // opening logo up / stopped
  CTRL_TMR_IND = 0x02,      // display manager up / stopped
  CTRL_TMR_SIO = 0x04,      // serial link up / stopped
  CTRL_TMR_STAT = 0x08,     // display manager status answer
  CTRL_TMR_HOLD = 0x10,     // failure-hold grace time
};
constexpr int CTRL_SUPERVISE_S = 30;
constexpr int CTRL_HOLD_S = 10;

// The ending-request flag once the ending logo's terminate request was seen.
constexpr uint8_t CTRL_ENDING_SEEN = 0x20;

enum : int { CTRL_THREAD_IND = 0, CTRL_THREAD_SIO = 1 };

// Action numbers of the matrix cells (the names are the functions below).
enum : uint8_t {
  CA_REJECT,                              // CtrlMain_Method_Reject
  CA_INDMAIN_WAKEUP,                      // CtrlMain_Method_IndMain_Wakeup
  CA_SIOMAIN_WAKEUP,                      // CtrlMain_Method_SioMain_Wakeup
  CA_INDMAIN_STAT_SEND,                   // CtrlMain_Method_IndMain_Stat_Send
  CA_OPENING_TERM_SEND,                   // CtrlMain_Method_Opening_Term_Send
  CA_TIMER_CANCEL_REJECT,                 // CtrlMain_Method_Timer_Cancel_Reject
  CA_TIMER_REJECT,                        // CtrlMain_Method_Timer_Reject
  CA_TIMER_OPENING_TERM_SEND,             // CtrlMain_Method_Timer_Opening_Term_Send
  CA_TIMER_ENDING_ANS_OPENING_TERM_SEND,  // CtrlMain_Method_Timer_Ending_Ans_Opening_Term_Send
  CA_TIMER_INDMAIN_TERM_SEND,             // CtrlMain_Method_Timer_IndMain_Term_Send
  CA_INDMAIN_TERM_SEND,                   // CtrlMain_Method_IndMain_Term_Send
  CA_TIMER_SIOMAIN_TERM_SEND,             // CtrlMain_Method_Timer_SioMain_Term_Send
  CA_SIOMAIN_TERM_SEND,                   // CtrlMain_Method_SioMain_Term_Send
  CA_T3CT2S_INDMAIN_TERMSEND,             // CtrlMain_Method_T3CT2S_IndMain_TermSend
  CA_SIOIND_TERM_SEND,                    // CtrlMain_Method_SioInd_Term_Send
  CA_TIMEOUT_TERM_SEND,                   // CtrlMain_Method_Timeout_Term_Send
  CA_ENDING_ANS_SEND,                     // CtrlMain_Method_Ending_Ans_Send
  CTRL_ACTS,
};

// Guards of the matrix.
enum : uint8_t {
  CG_NONE = ST_GUARD_NONE,
  CG_NO_SIO,  // the serial link thread was never created
  CTRL_GUARDS,
};

struct ctrl_tbl;

// The outside world as the actions see it.  Each returns 0 on success.
struct ctrl_ports {
  void* ctx;
  // Send eid to the task whose window is in directory slot `slot`, with
  // ucSeq 0 and ucSid TID_CTRL; dat16 is the 16-byte payload.
  int (*send)(void* ctx, uint8_t eid, uint8_t did, int slot, const uint8_t* dat16);
  // Arm the one-shot supervision timer for ms milliseconds (0 disarms).
  int (*timer)(void* ctx, long ms);
  // Create the display manager or serial link thread (CTRL_THREAD_*).
  int (*thread_start)(void* ctx, int which);
  // Start the GPS task.
  int (*gps_wakeup)(void* ctx);
};

struct ctrl_tbl {
  int16_t bState;
  int16_t bEvent;
  int32_t lExitCode;
  uint8_t ucTimerFlags;
  uint8_t ucEndingReq;
  bool bIndCreated;
  bool bSioCreated;
  bool bIndStopped;           // the display manager answered its terminate request
  zb410q_event stEvent;       // the event being handled; also the build buffer
  double dTimeScale;          // 1 in production; see platform/TimeScale.h
  long lTimerMs;              // last armed duration (0 = disarmed), for the trace
  char cCwd[256];
  zb410q_log stCtrlMain_Log;
  sdebug_tbl* pTrace;         // state trace, may be null
  ctrl_ports ports;
};

// The matrix (never changed at run time) and its description.
extern const st_cell Ctrl_Matrix[CTRL_STATES][CTRL_EVENTS];
extern const st_table<ctrl_tbl> Ctrl_Table;

// Zeroes the table.
void CtrlMain_Core_Init(ctrl_tbl* t, const char* cwd, double time_scale, const ctrl_ports& ports,
                        sdebug_tbl* trace);
// Maps (ucSid, ucEid) of t->stEvent to t->bEvent; 1 (logged) when unknown.
int CtrlMain_Ev_Set(ctrl_tbl* t);
int CtrlMain_Timer_Set(ctrl_tbl* t, uint8_t bit, int seconds);
int CtrlMain_Timer_Cancel(ctrl_tbl* t, uint8_t bits);
// One pass of the main loop for a received bus event: map, act, move.
// Returns 1 when the event was dropped.
int CtrlMain_Dispatch(ctrl_tbl* t, const zb410q_event& ev);
// The event expected as the supervision timer's expiry (0x04, 0x11 -> 0x11).
zb410q_event CtrlMain_Timeout_Event();

// Logs a controller failure (task 0x11) and sets the exit code to -1.
void CtrlMain_Log(ctrl_tbl* t, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg,
                  int err = 0);

// Writes a caption line to the trace (no-op without one).
void CtrlMain_Trace(ctrl_tbl* t, const char* caption, const void* data = nullptr, int len = 0);

// Actions (named as in the matrix).
int CtrlMain_Method_IndMain_Wakeup(ctrl_tbl* t);
int CtrlMain_Method_SioMain_Wakeup(ctrl_tbl* t);
int CtrlMain_Method_IndMain_Stat_Send(ctrl_tbl* t);
int CtrlMain_Method_Opening_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_Timer_Cancel_Reject(ctrl_tbl* t);
int CtrlMain_Method_Timer_Reject(ctrl_tbl* t);
int CtrlMain_Method_Reject(ctrl_tbl* t);
int CtrlMain_Method_Timer_Opening_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_Timer_Ending_Ans_Opening_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_Timer_IndMain_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_IndMain_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_Timer_SioMain_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_SioMain_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_T3CT2S_IndMain_TermSend(ctrl_tbl* t);
int CtrlMain_Method_SioInd_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_Timeout_Term_Send(ctrl_tbl* t);
int CtrlMain_Method_Ending_Ans_Send(ctrl_tbl* t);

int CtrlMain_ErrDialog_On(ctrl_tbl* t);
int CtrlMain_ErrDialog_Off(ctrl_tbl* t);
