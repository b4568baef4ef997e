// TimerHandler: the timer service of the main program's tasks.
//
// A task sends EV_TIMER_SET_REQ / EV_TIMER_CANCEL_REQ (payload timer_data) to
// the window in process-directory slot 5 and receives EV_TIMEOUT (0x04, from
// 0x13, payload = its timer data) at expiry.  The display manager (0x50) stops
// the service with EV_TERM_REQ, and so does the controller (0x11) when it ends
// without an orderly stop of the display manager; no answer is sent.  The
// service also ends by itself when the controller's process is gone.
//
// One thread, one loop (common/TaskRuntime.h): poll on the X connection with
// the earliest timer's deadline as the own timeout, and a periodic look at the
// controller.  No signal handler, so the table and the X connection are only
// ever used from the loop.  The matrix is in TimerTask.cpp.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/System_File.h"
#include "timerhandler/TimerTask.h"

namespace {

t_handlerctrltbl st_T_HandlerCtrlTbl;  // the service's control table

int T_Handler_Init(t_handlerctrltbl* c) {
  if (!getcwd(c->cCwd, sizeof c->cCwd)) {
    c->cCwd[0] = 0;
    T_Handler_Log(c, T_POS_START, 0, 0x21, nullptr, errno);
    return 1;
  }
  system_tbl sys{};
  if (System_Info_Get(c->cCwd, &sys) != 0) {
    T_Handler_Log(c, T_POS_START, 1, T_ID_SYSTBL, nullptr);
    return 1;
  }
  if (WinTbl_Attach(key_t(sys.key), &c->stShmtbl, &c->pstSharedMemory) != 0) {
    T_Handler_Log(c, T_POS_START, 2, T_ID_SHM, nullptr, c->stShmtbl.erno);
    return 1;
  }
  return 0;
}

void T_Handler_End(t_handlerctrltbl* c) {
  if (c->pstSharedMemory && SharedMemIo(SHM_OP_DETACH, &c->stShmtbl) != 0)
    T_Handler_Log(c, T_POS_END, 0, T_ID_SHM, nullptr, c->stShmtbl.erno);
  c->pstSharedMemory = nullptr;
}

void T_Handler_MainLoop(t_handlerctrltbl* c) {
  Task_Init(&c->rt, TID_TIMER, c->dpy, c->win, c->pstSharedMemory);
  Task_Tick(&c->rt, T_HANDLER_PEER_CHECK_MS);
  while (c->bState != TST_ENDED) {
    zb410q_event ev;
    switch (Task_Next(&c->rt, &ev)) {
      case TASK_EVENT:
      case TASK_TIMEOUT:
        T_Handler_Dispatch(c, ev);
        break;
      case TASK_TICK:
        T_Handler_Peer_Check(c);
        break;
      case TASK_ERROR:
        T_Handler_Log(c, T_POS_LOOP, 3, T_ID_SHM, nullptr, errno);
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main() {
  t_handlerctrltbl* c = &st_T_HandlerCtrlTbl;
  if (T_Handler_Init(c) != 0) {
    fputs(Error_Log_StartupText("TimerHandler", &c->stT_Handler_Log).c_str(), stdout);
    fflush(stdout);
    T_Handler_End(c);
    return -1;
  }
  XError_Handler_Vect();
  c->dpy = XOpenDisplay(nullptr);
  if (!c->dpy) {
    T_Handler_Log(c, T_POS_START, 4, T_ID_XLIB, nullptr);
    fputs(Error_Log_StartupText("TimerHandler", &c->stT_Handler_Log).c_str(), stdout);
    T_Handler_End(c);
    return -1;
  }
  c->win = ApiClient_Window_Create(c->dpy);
  WinTbl_Register(c->pstSharedMemory, WIN_SLOT_TIMER, c->win);

  T_Handler_MainLoop(c);

  XDestroyWindow(c->dpy, c->win);
  XCloseDisplay(c->dpy);
  T_Handler_End(c);
  return c->bRes;
}
