// CtrlMain's controller as a program: start-up, the main loop over the X
// connection and the supervision timer, and the ordered shutdown.
//
// The supervision timer is a one-shot CLOCK_MONOTONIC timerfd polled together
// with the X connection.  Its expiry is turned into the controller's own
// timeout event (0x04, 0x11 -> 0x11) sent to its window from the loop, so the
// event arrives through the main loop like every other one, and no signal
// handler ever touches Xlib.
#include "ctrlmain/controller/CtrlMain_Run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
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
#include "common/TimerProto.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/controller/CtrlMain_Core.h"
#include "platform/TimeScale.h"

namespace {

enum : uint8_t { POS_INIT = 0x01, POS_LOOP = 0x02, POS_END = 0x03, POS_SYNC = 0x04, POS_TFD = 0x05 };
enum : uint8_t { ID_SYS = 0x12, ID_LIB = 0x21, ID_ALLOC = 0x22, ID_RECV = 0x4F, ID_FOLLOW = 0x49 };

struct ctrl_prog {
  ctrl_tbl core;
  Display* dpy = nullptr;
  Window win = 0;
  XEvent xev;
  shmtbl shm;
  sharedmemorywintbl* dir = nullptr;
  pthread_t ind_th{}, sio_th{}, gps_th{};
  bool ind_th_ok = false, sio_th_ok = false;
  int tfd = -1;
  sdebug_tbl trace;
  // Geometry of the (never mapped) event window.
  int x = 0, y = 0, width = 800, height = 480, border = 0;
};

ctrl_prog g;  // one controller per process

bool window_valid(unsigned long w) { return w != 0 && w != 0xFFFFFFFFul; }

int port_send(void* ctx, uint8_t eid, uint8_t did, int slot, const uint8_t* dat16) {
  auto* p = static_cast<ctrl_prog*>(ctx);
  unsigned long w = WinTbl_Window(p->dir, slot);
  if (!window_valid(w)) return 1;
  const uint8_t seq = 0;
  return ApiClient_Event_Send(p->dpy, Window(w), eid, &seq, did, TID_CTRL, dat16);
}

int port_timer(void* ctx, long ms) {
  auto* p = static_cast<ctrl_prog*>(ctx);
  struct itimerspec its{};
  its.it_value.tv_sec = ms / 1000;
  its.it_value.tv_nsec = (ms % 1000) * 1000000L;
  if (timerfd_settime(p->tfd, 0, &its, nullptr) != 0) return 1;
  return 0;
}

int port_thread(void* ctx, int which) {
  auto* p = static_cast<ctrl_prog*>(ctx);
  if (which == CTRL_THREAD_IND) {
    if (pthread_create(&p->ind_th, nullptr, IndMain, nullptr) != 0) return 1;
    p->ind_th_ok = true;
  } else {
    if (pthread_create(&p->sio_th, nullptr, Sio_Main, nullptr) != 0) return 1;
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
  SDebug_Init_Dir(&p->trace, cwd, "CtrlMain");
  CtrlMain_Core_Init(&p->core, cwd, TimeScale_Load(cwd), ports, &p->trace);
  system_tbl sys{};
  if (System_Info_Get(cwd, &sys) != 0) {
    CtrlMain_Log(&p->core, POS_INIT, 1, 0x41, nullptr);
    return 1;
  }
  if (WinTbl_Attach(key_t(sys.key), &p->shm, &p->dir) != 0) {
    CtrlMain_Log(&p->core, POS_INIT, 2, ID_SYS, nullptr, p->shm.erno);
    return 1;
  }
  p->tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (p->tfd < 0) {
    CtrlMain_Log(&p->core, POS_INIT, 3, ID_SYS, nullptr, errno);
    return 1;
  }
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
  }
  if (p->tfd >= 0) close(p->tfd);
  p->tfd = -1;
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

void handle_x_event(ctrl_prog* p) {
  XNextEvent(p->dpy, &p->xev);
  if (p->xev.type != ClientMessage) return;
  zb410q_event ev;
  if (ApiClient_Event_Recv(&p->xev, reinterpret_cast<uint8_t*>(&ev)) != 0) {
    CtrlMain_Log(&p->core, POS_LOOP, 0, ID_RECV, nullptr);
    return;
  }
  CtrlMain_Dispatch(&p->core, ev);
}

void CtrlMain_MainLoop(ctrl_prog* p) {
  const int xfd = ConnectionNumber(p->dpy);
  while (p->core.bState <= 98) {
    while (p->core.bState <= 98 && XPending(p->dpy) > 0) handle_x_event(p);
    if (p->core.bState > 98) break;
    struct pollfd fds[2] = {{xfd, POLLIN, 0}, {p->tfd, POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      CtrlMain_Log(&p->core, POS_LOOP, 1, ID_SYS, nullptr, errno);
      continue;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t expirations = 0;
      if (read(p->tfd, &expirations, sizeof expirations) == ssize_t(sizeof expirations) && expirations) {
        // The expiry becomes the controller's own timeout event.
        CtrlMain_Trace(&p->core, "supervision timer expired");
        const uint8_t seq = 0;
        if (ApiClient_Event_Send(p->dpy, p->win, EV_TIMEOUT, &seq, TID_CTRL, TID_CTRL, nullptr) != 0)
          CtrlMain_Log(&p->core, POS_TFD, 0, 0x45, nullptr);
      }
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // The X server went away; XPending would end the process through
      // the I/O error handler, which is the only sane thing left.
      XPending(p->dpy);
    }
  }
}

}  // namespace

int CtrlMain_Program() {
  ctrl_prog* p = &g;
  printf("[CtrlMain]size=%d\n", int(sizeof(zb410q_log)));
  printf("[CtrlMain]size=%d\n", int(sizeof(timer_data)));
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
  // X errors are logged and the program goes on; a crash reports where the
  // display manager was (breadcrumbs) before the process ends.
  XError_Handler_Vect();
  Assert_Handler_Vect();
  CtrlMain_Trace(&p->core, "CtrlMain start");
  CtrlMain_Timer_Set(&p->core, CTRL_TMR_OPENING, CTRL_SUPERVISE_S);

  p->dpy = XOpenDisplay(nullptr);
  if (!p->dpy) {
    // Without an X server nothing can run; report it rather than crash.
    CtrlMain_Log(&p->core, POS_INIT, 5, 0x35, nullptr);
    fputs(Error_Log_StartupText("CtrlMain", &p->core.stCtrlMain_Log).c_str(), stdout);
    RingBuff_free(pstRecvRing);
    RingBuff_free(pstSendRing);
    CtrlMain_End(p);
    SDebug_Term(&p->trace);
    exit(-1);
  }
  p->win = XCreateSimpleWindow(p->dpy, DefaultRootWindow(p->dpy), p->x, p->y, unsigned(p->width),
                               unsigned(p->height), unsigned(p->border), 0, 0);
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
