// The timer service as a task: its control table, its matrix (one serving
// state) and the actions around the timer table of TimerCore.h.
//
// Events (Task_Map rows in TimerTask.cpp):
//   0 set request      EV_TIMER_SET_REQ from any task
//   1 cancel request   EV_TIMER_CANCEL_REQ from any task
//   2 stop request     EV_TERM_REQ from the display manager or the controller
//   3 due              the own deadline (earliest timer) has come
//   4 controller gone  the controller's process ended, or never registered
//                      within T_HANDLER_CTRL_WAIT_MS (the service has no one
//                      left to serve)
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/StateTable.h"
#include "common/TaskRuntime.h"
#include "timerhandler/TimerCore.h"

enum : int16_t { TST_SERVING = 0, T_HANDLER_STATES = 1, TST_ENDED = 99 };
enum : int16_t {
  TEV_SET_REQ = 0,
  TEV_CANCEL_REQ = 1,
  TEV_TERM_REQ = 2,
  TEV_DUE = 3,
  TEV_CTRL_GONE = 4,
  T_HANDLER_EVENTS = 5,
};
enum : uint8_t {
  TA_REJECT,         // T_Handler_Reject
  TA_SET,            // T_Handler_Set
  TA_CANCEL,         // T_Handler_Cancel
  TA_STOP,           // T_Handler_Stop
  TA_INTERVAL_ACT,   // T_Handler_Interval_Act
  TA_CTRL_GONE,      // T_Handler_Ctrl_Gone
  T_HANDLER_ACTS,
};

// Error-log positions: ucPos0 and ucPos1 of the service's records.
enum : uint8_t { T_POS0 = 0x17, T_POS_START = 1, T_POS_LOOP = 3, T_POS_END = 7, T_POS_TICK = 0x26 };
enum : uint8_t {
  T_ID_RECV = 0x38, T_ID_UNKNOWN = 0x48, T_ID_SEND = 0x45, T_ID_SYSTBL = 0x41, T_ID_SHM = 0x13,
  T_ID_ALLOC = 0x12, T_ID_XLIB = 0x35, T_ID_NO_PEER = 0x4D,
};

constexpr long T_HANDLER_PEER_CHECK_MS = 500;   // how often the controller's process is looked at
constexpr long T_HANDLER_CTRL_WAIT_MS = 60000;  // longest wait for a controller to register

struct t_handlerctrltbl {
  Display* dpy = nullptr;
  Window win = 0;
  int bRes = 0;
  zb410q_event stEvent{};
  sharedmemorywintbl* pstSharedMemory = nullptr;
  shmtbl stShmtbl{};
  char cCwd[257] = {0};
  zb410q_log stT_Handler_Log{};
  int16_t bState = TST_SERVING;
  task_rt rt;
  TimerTable table;
  std::vector<timer_timeout> due;
  bool bCtrlSeen = false;        // the controller has registered
  int64_t lCtrlWaitUntil = 0;    // monotonic ms; 0 = not started
};

extern const st_cell T_Handler_Matrix[T_HANDLER_STATES][T_HANDLER_EVENTS];
extern const st_table<t_handlerctrltbl> T_Handler_Table;

// Logs a failure of the service (task 0x13, ucPos0 0x17) and marks the exit code.
void T_Handler_Log(t_handlerctrltbl* c, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err = 0);
// Maps the received event and runs its cell; unknown events are logged.
void T_Handler_Dispatch(t_handlerctrltbl* c, const zb410q_event& ev);
// The periodic look at the controller (TEV_CTRL_GONE when it is gone).
void T_Handler_Peer_Check(t_handlerctrltbl* c);

int T_Handler_Reject(t_handlerctrltbl* c);
int T_Handler_Set(t_handlerctrltbl* c);
int T_Handler_Cancel(t_handlerctrltbl* c);
int T_Handler_Stop(t_handlerctrltbl* c);
int T_Handler_Interval_Act(t_handlerctrltbl* c);
int T_Handler_Ctrl_Gone(t_handlerctrltbl* c);
