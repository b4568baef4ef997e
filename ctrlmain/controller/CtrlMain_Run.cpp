// CtrlMain's controller as a program: start-up, the main loop over the X
// connection and the supervision timer, and the ordered shutdown.
//
// The loop is the task runtime's (common/TaskRuntime.h): one poll over the X
// connection with the supervision timer as a monotonic deadline, whose expiry
// arrives as the controller's own timeout event (0x04, 0x11 -> 0x11) like
// every other event; no signal handler ever touches Xlib.  A periodic tick
// checks that the timer service is still there: its loss is logged once.
//
// Whatever way the program ends, the timer service is told to stop unless
// the display manager already did so in its orderly stop.
#include "ctrlmain/controller/CtrlMain_Run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/RingBuff.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "common/TaskRuntime.h"
#include "common/TimerProto.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/controller/CtrlMain_Core.h"
#include "platform/TimeScale.h"

namespace {

// Error-log positions (ucPos1) of this file, and the identifiers used.
enum : uint8_t { POS_INIT = 0x01, POS_LOOP = 0x02, POS_END = 0x03, POS_SYNC = 0x04, POS_PEER = 0x06 };
enum : uint8_t { SUB_TIMER_GONE = 0, SUB_TIMER_STOP = 1 };
enum : uint8_t {
  ID_SYS = 0x12, ID_LIB = 0x21, ID_ALLOC = 0x22, ID_XLIB = 0x35, ID_SYSTBL = 0x41, ID_SEND = 0x45,
  ID_FOLLOW = 0x49, ID_PEER_GONE = 0x4D,
};

constexpr long PEER_CHECK_MS = 500;  // how often the timer service's process is looked at

struct ctrl_prog {
  ctrl_tbl core;
  Display* dpy = nullptr;
  Window win = 0;
  XEvent xev;
  shmtbl shm;
  sharedmemorywintbl* dir = nullptr;
  pthread_t ind_th{}, sio_th{}, gps_th{};
  bool ind_th_ok = false, sio_th_ok = false;
  task_rt rt;                 // the loop: X connection, supervision deadline, peer tick
  bool timer_gone = false;    // the timer service's loss was logged
  int16_t opening_gone_at = -1;  // the state in which the opening logo's loss was handled
  sdebug_tbl trace;
  // Geometry of the (never mapped) event window.
  int x = 0, y = 0, width = 800, height = 480, border = 0;
};

ctrl_prog g;  // one controller per process

int port_send(void* ctx, uint8_t eid, uint8_t did, int slot, const uint8_t* dat16) {
  auto* p = static_cast<ctrl_prog*>(ctx);
  // The display manager may not have its window yet (it is still starting):
  // the request is noted where IndMain finds it once the window is there.
  if (did == TID_IND && eid == EV_TERM_REQ) IndMain_Stop_Request();
  return Task_Send(&p->rt, slot, eid, did, dat16);
}

int port_timer(void* ctx, long ms) {
  Task_Arm(&static_cast<ctrl_prog*>(ctx)->rt, ms);
  return 0;
}

int port_thread(void* ctx, int which) {
  auto* p = static_cast<ctrl_prog*>(ctx);
  if (which == CTRL_THREAD_IND) {
    if (pthread_create(&p->ind_th, nullptr, IndMain, nullptr) != 0) return 1;
    pthread_setname_np(p->ind_th, "IndMain");  // for traces and benchmarks
    p->ind_th_ok = true;
  } else {
    if (pthread_create(&p->sio_th, nullptr, Sio_Main, nullptr) != 0) return 1;
    pthread_setname_np(p->sio_th, "Sio_Main");
    p->sio_th_ok = true;
  }
  return 0;
}

int port_gps(void* ctx) {
  auto* p = static_cast<ctrl_prog*>(ctx);
  return GPS_WakeUp(p->core.cCwd, &p->gps_th);
}

void startup_fail(const zb410q_log* rec) {
  fputs(Error_Log_StartupText("CtrlMain", rec).c_str(), stdout);
  fflush(stdout);
  exit(-1);
}

int CtrlMain_Init(ctrl_prog* p) {
  char cwd[256];
  if (!getcwd(cwd, sizeof cwd)) {
    zb410q_log rec{};
    rec.stErrDetail.erno = errno;
    Error_Log_Set(TID_CTRL, 0, POS_INIT, 0, ID_LIB, &rec);
    p->core.stCtrlMain_Log = rec;
    return 1;
  }
  ctrl_ports ports{p, port_send, port_timer, port_thread, port_gps};
  Task_Init(&p->rt, TID_CTRL, nullptr, 0, nullptr);
  SDebug_Init_Dir(&p->trace, cwd, "CtrlMain");
  CtrlMain_Core_Init(&p->core, cwd, TimeScale_Load(cwd), ports, &p->trace);
  system_tbl sys{};
  if (System_Info_Get(cwd, &sys) != 0) {
    CtrlMain_Log(&p->core, POS_INIT, 1, ID_SYSTBL, nullptr);
    return 1;
  }
  if (WinTbl_Attach(key_t(sys.key), &p->shm, &p->dir) != 0) {
    CtrlMain_Log(&p->core, POS_INIT, 2, ID_SYS, nullptr, p->shm.erno);
    return 1;
  }
  p->rt.dir = p->dir;
  return 0;
}

int CtrlMain_End(ctrl_prog* p) {
  int rc = 0;
  if (p->dir) {
    if (SharedMemIo(SHM_OP_DETACH, &p->shm) != 0) {
      CtrlMain_Log(&p->core, POS_END, 0, ID_SYS, nullptr, p->shm.erno);
      rc = 1;
    }
    p->dir = nullptr;
    p->rt.dir = nullptr;
  }
  Task_Arm(&p->rt, 0);
  return rc;
}

// Joins a task thread.  The wait is bounded: a thread that never ends is
// logged and left behind, as process exit ends it.
int join_bounded(ctrl_prog* p, pthread_t th, uint8_t sub) {
  struct timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += TimeScale_Ms(p->core.dTimeScale, CTRL_SUPERVISE_S) / 1000 + 1;
  int e = pthread_timedjoin_np(th, nullptr, &until);
  if (e != 0) {
    CtrlMain_Log(&p->core, POS_SYNC, sub, ID_FOLLOW, nullptr, e);
    CtrlMain_Trace(&p->core, sub == 0 ? "join Sio_Main failed" : "join IndMain failed");
    return 1;
  }
  return 0;
}

int CtrlMain_Shutdown_Sync(ctrl_prog* p) {
  int rc = 0;
  if (p->sio_th_ok) rc |= join_bounded(p, p->sio_th, 0);
  if (p->ind_th_ok) rc |= join_bounded(p, p->ind_th, 1);
  return rc;
}

// The peers outside the process, looked at on every tick.
//  - The timer service serves every task of the unit: its loss is logged
//    once (ticks and supervision of the tasks stop with it).
//  - An opening logo whose process ended while the controller waits for it
//    (its idle report, or its answer to the terminate request) counts as
//    failed or stopped at once, instead of after the supervision time.
// Only until the display manager is told to stop: its stop ends the timer
// service in the ordinary way.
void check_timer_service(ctrl_prog* p) {
  if (p->core.bState > CST_FAIL_HOLD) return;
  if (!p->timer_gone && Task_Peer_State(p->dir, WIN_SLOT_TIMER) == PEER_GONE) {
    p->timer_gone = true;
    CtrlMain_Log(&p->core, POS_PEER, SUB_TIMER_GONE, ID_PEER_GONE, "13");
    CtrlMain_Trace(&p->core, "TimerHandler gone");
  }
}

void check_peers(ctrl_prog* p) {
  check_timer_service(p);
  const int16_t st = p->core.bState;
  const bool waits_for_opening = st == CST_WAIT_OPENING || st == CST_STOP_OPENING ||
                                 (st == CST_RUNNING && (p->core.ucTimerFlags & CTRL_TMR_OPENING));
  if (p->opening_gone_at != st && waits_for_opening && Task_Peer_State(p->dir, WIN_SLOT_OPENING) == PEER_GONE) {
    p->opening_gone_at = st;
    CtrlMain_Trace(&p->core, "OpeningRogo gone");
    const uint8_t eid = st == CST_WAIT_OPENING ? EV_ERROR_IND : EV_TERM_ANS;
    CtrlMain_Dispatch(&p->core, Event_Make(eid, 0, TID_CTRL, TID_OPENING));
  }
}

// Every way out of the program passes here once the display is open: unless
// the display manager stopped the timer service in its orderly stop, the
// controller does (a start-up failure, a hung or failed display manager).
void stop_timer_service(ctrl_prog* p) {
  if (p->core.bIndStopped || !p->dpy || Task_Peer_State(p->dir, WIN_SLOT_TIMER) != PEER_ALIVE) return;
  if (Task_Send(&p->rt, WIN_SLOT_TIMER, EV_TERM_REQ, TID_TIMER) != 0)
    CtrlMain_Log(&p->core, POS_END, SUB_TIMER_STOP, ID_SEND, nullptr);
  else
    CtrlMain_Trace(&p->core, "TimerHandler told to stop");
}

void CtrlMain_MainLoop(ctrl_prog* p) {
  Task_Tick(&p->rt, PEER_CHECK_MS);
  while (p->core.bState <= 98) {
    zb410q_event ev;
    switch (Task_Next(&p->rt, &ev)) {
      case TASK_TIMEOUT:
        CtrlMain_Trace(&p->core, "supervision timer expired");
        [[fallthrough]];
      case TASK_EVENT:
        check_timer_service(p);  // a loss since the last tick, before the event moves the state
        CtrlMain_Dispatch(&p->core, ev);
        break;
      case TASK_TICK:
        check_peers(p);
        break;
      case TASK_ERROR:
        CtrlMain_Log(&p->core, POS_LOOP, 1, ID_SYS, nullptr, errno);
        break;
      default:
        break;
    }
  }
  Task_Tick(&p->rt, 0);
}

}  // namespace

int CtrlMain_Program() {
  ctrl_prog* p = &g;
  printf("[CtrlMain]size=%d\n", int(sizeof(zb410q_log)));
  printf("[CtrlMain]size=%d\n", int(sizeof(timer_data)));
  printf("[CtrlMain]size=%d\n", int(EVENT_PAYLOAD));
  printf("[CtrlMain]SYSTEM_SET_TBL size=%d\n", int(sizeof(system_set_tbl)));
  printf("[CtrlMain]USER_SYSTEM_TBL size=%d\n", int(sizeof(user_system_tbl)));
  fflush(stdout);

  XInitThreads();
  if (CtrlMain_Init(p) != 0) {
    SDebug_Term(&p->trace);
    startup_fail(&p->core.stCtrlMain_Log);
  }
  if (RingBuff_malloc(&pstSendRing) != 0 || RingBuff_malloc(&pstRecvRing) != 0) {
    CtrlMain_Log(&p->core, POS_INIT, 4, ID_ALLOC, nullptr);
    if (pstSendRing) RingBuff_free(pstSendRing);
    pstSendRing = nullptr;
    CtrlMain_End(p);
    SDebug_Term(&p->trace);
    exit(-1);
  }
  // X errors are logged and the program goes on; a crash is reported to
  // standard error and the error log before the process ends.
  XError_Handler_Vect();
  Assert_Handler_Vect();
  CtrlMain_Trace(&p->core, "CtrlMain start");
  CtrlMain_Timer_Set(&p->core, CTRL_TMR_OPENING, CTRL_SUPERVISE_S);

  p->dpy = XOpenDisplay(nullptr);
  if (!p->dpy) {
    // Without an X server nothing can run; report it rather than crash.
    CtrlMain_Log(&p->core, POS_INIT, 5, ID_XLIB, nullptr);
    fputs(Error_Log_StartupText("CtrlMain", &p->core.stCtrlMain_Log).c_str(), stdout);
    RingBuff_free(pstRecvRing);
    RingBuff_free(pstSendRing);
    CtrlMain_End(p);
    SDebug_Term(&p->trace);
    exit(-1);
  }
  p->win = XCreateSimpleWindow(p->dpy, DefaultRootWindow(p->dpy), p->x, p->y, unsigned(p->width),
                               unsigned(p->height), unsigned(p->border), 0, 0);
  p->rt.dpy = p->dpy;
  p->rt.win = p->win;
  XSelectInput(p->dpy, p->win, ExposureMask);
  XFlush(p->dpy);
  WinTbl_Register(p->dir, WIN_SLOT_CTRL, p->win);
  XSetStandardProperties(p->dpy, p->win, "CtrlMain", "CtrlMain", None, nullptr, 0, nullptr);
  XSetWindowAttributes attr{};
  attr.backing_store = Always;
  XChangeWindowAttributes(p->dpy, p->win, CWBackingStore, &attr);
  attr.override_redirect = True;
  XChangeWindowAttributes(p->dpy, p->win, CWOverrideRedirect, &attr);
  XFlush(p->dpy);

  if (GPS_Table_Init(p->core.cCwd) != 0) CtrlMain_Log(&p->core, POS_INIT, 6, ID_FOLLOW, nullptr);
  SystemFile_Update_from_FrontCF();

  CtrlMain_MainLoop(p);
  CtrlMain_Trace(&p->core, "main loop ended");

  if (CtrlMain_Shutdown_Sync(p) != 0) p->core.lExitCode = -1;
  if (GPS_Shutdown_Sync(p->dpy, p->win, &p->core.stEvent, p->core.cCwd, p->gps_th) != 0)
    CtrlMain_Log(&p->core, POS_END, 1, ID_FOLLOW, nullptr);
  port_timer(p, 0);
  stop_timer_service(p);
  XFlush(p->dpy);
  XDestroyWindow(p->dpy, p->win);
  XCloseDisplay(p->dpy);
  p->dpy = nullptr;
  RingBuff_free(pstRecvRing);
  RingBuff_free(pstSendRing);
  pstRecvRing = pstSendRing = nullptr;
  CtrlMain_End(p);
  char cap[33];
  snprintf(cap, sizeof cap, "CtrlMain exit %d", int(p->core.lExitCode));
  CtrlMain_Trace(&p->core, cap);
  SDebug_Term(&p->trace);
  return p->core.lExitCode;
}
