// TimerHandler: the timer service of the main program's tasks.
//
// A task sends EV_TIMER_SET_REQ / EV_TIMER_CANCEL_REQ (payload timer_data) to
// the window in process-directory slot 5 and receives EV_TIMEOUT (0x04, from
// 0x13, payload = its timer data) at expiry.  The display manager (0x50) stops
// the service with EV_TERM_REQ; no answer is sent.
//
// One thread, one loop: poll on the X connection and a CLOCK_MONOTONIC
// timerfd armed at the earliest deadline of the table.  No signal handler,
// so the table and the X connection are only ever used from the loop.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "timerhandler/TimerCore.h"

namespace {

enum : uint8_t { POS0 = 0x17, POS_START = 1, POS_LOOP = 3, POS_END = 7, POS_TICK = 0x26 };
enum : uint8_t {
  ID_RECV = 0x38, ID_UNKNOWN = 0x48, ID_SEND = 0x45, ID_SYSTBL = 0x41, ID_SHM = 0x13, ID_ALLOC = 0x12,
};

struct t_handlerctrltbl {
  Display* dpy = nullptr;
  Window win = 0;
  int bRes = 0;
  XEvent stXevent;
  zb410q_event stEvent;
  sharedmemorywintbl* pstSharedMemory = nullptr;
  shmtbl stShmtbl{};
  char cCwd[257] = {0};
  zb410q_log stT_Handler_Log{};
  int tfd = -1;
  TimerTable table;
  std::vector<timer_timeout> due;
};

t_handlerctrltbl g;

void log_it(t_handlerctrltbl* c, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err = 0) {
  memset(&c->stT_Handler_Log, 0, sizeof c->stT_Handler_Log);
  if (msg) memcpy(c->stT_Handler_Log.stErrDetail.ucMsg, msg, strnlen(msg, 11));
  else c->stT_Handler_Log.stErrDetail.erno = err;
  if (c->cCwd[0]) Error_Log_Write(c->cCwd, TID_TIMER, POS0, pos1, pos2, ident, &c->stT_Handler_Log);
  else Error_Log_Set(TID_TIMER, POS0, pos1, pos2, ident, &c->stT_Handler_Log);
  c->bRes = -1;
}

void T_Handler_Ev_Printf(const char* caption, const zb410q_event& ev) {
  printf("[TimerHandler]%s(Eid:0x%02x Seq:0x%02x Did:0x%02x Sid:0x%02x)\n", caption, ev.ucEid, ev.ucSeq,
         ev.ucDid, ev.ucSid);
}

int T_Handler_Init(t_handlerctrltbl* c) {
  if (!getcwd(c->cCwd, sizeof c->cCwd)) {
    c->cCwd[0] = 0;
    log_it(c, POS_START, 0, 0x21, nullptr, errno);
    return 1;
  }
  system_tbl sys{};
  if (System_Info_Get(c->cCwd, &sys) != 0) {
    log_it(c, POS_START, 1, ID_SYSTBL, nullptr);
    return 1;
  }
  if (WinTbl_Attach(key_t(sys.key), &c->stShmtbl, &c->pstSharedMemory) != 0) {
    log_it(c, POS_START, 2, ID_SHM, nullptr, c->stShmtbl.erno);
    return 1;
  }
  c->tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (c->tfd < 0) {
    log_it(c, POS_START, 3, ID_SHM, nullptr, errno);
    return 1;
  }
  return 0;
}

void T_Handler_End(t_handlerctrltbl* c) {
  if (c->pstSharedMemory && SharedMemIo(SHM_OP_DETACH, &c->stShmtbl) != 0)
    log_it(c, POS_END, 0, ID_SHM, nullptr, c->stShmtbl.erno);
  c->pstSharedMemory = nullptr;
  if (c->tfd >= 0) close(c->tfd);
  c->tfd = -1;
}

// Arms the timerfd at an absolute monotonic deadline (TIMER_NEVER disarms).
void arm(t_handlerctrltbl* c, int64_t deadline_us) {
  struct itimerspec its{};
  if (deadline_us != TIMER_NEVER) {
    if (deadline_us < 1) deadline_us = 1;
    its.it_value.tv_sec = deadline_us / 1000000;
    its.it_value.tv_nsec = (deadline_us % 1000000) * 1000;
  }
  if (timerfd_settime(c->tfd, TFD_TIMER_ABSTIME, &its, nullptr) != 0)
    log_it(c, POS_TICK, 1, ID_SHM, nullptr, errno);
}

void send_due(t_handlerctrltbl* c) {
  c->due.clear();
  c->table.Expire(Mono_Us(), &c->due);
  for (const timer_timeout& t : c->due) {
    // A failed send is logged; the entry has been handled as if sent.
    if (ApiClient_Event_SendEv(c->dpy, Window(t.window), t.ev) != 0) log_it(c, POS_TICK, 0, ID_SEND, nullptr);
  }
}

// Returns false when the service is to stop.
bool handle_event(t_handlerctrltbl* c) {
  XNextEvent(c->dpy, &c->stXevent);
  if (c->stXevent.type != ClientMessage) return true;
  if (ApiClient_Event_Recv(&c->stXevent, reinterpret_cast<uint8_t*>(&c->stEvent)) != 0) {
    log_it(c, POS_LOOP, 0, ID_RECV, nullptr);
    return true;
  }
  const zb410q_event& ev = c->stEvent;
  switch (ev.ucEid) {
    case EV_TIMER_SET_REQ:
      if (c->table.Set(ev, Mono_Us()) != 0) log_it(c, POS_LOOP, 1, ID_ALLOC, nullptr);
      return true;
    case EV_TIMER_CANCEL_REQ:
      c->table.Cancel(ev);
      return true;
    case EV_TERM_REQ:
      if (ev.ucSid == TID_IND) return false;
      break;
    default:
      break;
  }
  char msg[12];
  snprintf(msg, sizeof msg, "%02x%02x%02x%02x", ev.ucEid, ev.ucSeq, ev.ucDid, ev.ucSid);
  const int keep = c->bRes;  // a peer's stray event is noted, not a failure of the service
  log_it(c, POS_LOOP, 2, ID_UNKNOWN, msg);
  c->bRes = keep;
  return true;
}

void T_Handler_MainLoop(t_handlerctrltbl* c) {
  const int xfd = ConnectionNumber(c->dpy);
  for (;;) {
    while (XPending(c->dpy) > 0)
      if (!handle_event(c)) return;
    send_due(c);
    arm(c, c->table.NextDeadline());
    // Events may have arrived while sending; they are in Xlib's queue.
    if (XPending(c->dpy) > 0) continue;
    struct pollfd fds[2] = {{xfd, POLLIN, 0}, {c->tfd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) log_it(c, POS_LOOP, 3, ID_SHM, nullptr, errno);
    if (fds[1].revents & POLLIN) {
      uint64_t n;
      (void)!read(c->tfd, &n, sizeof n);
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) XPending(c->dpy);  // ends via the X I/O error handler
  }
}

}  // namespace

int main() {
  t_handlerctrltbl* c = &g;
  if (T_Handler_Init(c) != 0) {
    fputs(Error_Log_StartupText("TimerHandler", &c->stT_Handler_Log).c_str(), stdout);
    fflush(stdout);
    T_Handler_End(c);
    return -1;
  }
  XError_Handler_Vect();
  c->dpy = XOpenDisplay(nullptr);
  if (!c->dpy) {
    log_it(c, POS_START, 4, 0x35, nullptr);
    fputs(Error_Log_StartupText("TimerHandler", &c->stT_Handler_Log).c_str(), stdout);
    T_Handler_End(c);
    return -1;
  }
  c->win = ApiClient_Window_Create(c->dpy);
  WinTbl_Register(c->pstSharedMemory, WIN_SLOT_TIMER, c->win);
  (void)T_Handler_Ev_Printf;  // trace helper, kept for debugging sessions

  T_Handler_MainLoop(c);

  arm(c, TIMER_NEVER);
  XDestroyWindow(c->dpy, c->win);
  XCloseDisplay(c->dpy);
  T_Handler_End(c);
  return c->bRes;
}
