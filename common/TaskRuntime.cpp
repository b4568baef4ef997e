/*
 * Runs the loop every task is written with, on the state kept in task_rt. Task_Init must come
 * first, because it resets every field: no timeout, no tick, no X handler. Task_Next serves work
 * in a fixed order: bus events already in Xlib's queue, then the one-shot deadline, then the
 * periodic tick. Only when none of these is due does it poll the X connection and the caller's
 * descriptors, up to the earlier of the two times. Sending goes through Bus_Send, which checks the
 * target window before the event layer is used.
 */
#include "common/TaskRuntime.h"

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Clock.h"

int Bus_Send(Display* dpy, Window to, uint8_t eid, uint8_t seq, uint8_t did, uint8_t sid,
             const uint8_t* dat16) {
  // Window word 0 or all ones names no registered window, so the event layer is never reached for
  // it.
  if (!dpy || !Bus_Window_Valid(to)) return 1;
  return ApiClient_Event_Send(dpy, to, eid, &seq, did, sid, dat16);
}

int Bus_Send_Slot(Display* dpy, const sharedmemorywintbl* dir, int slot, uint8_t eid, uint8_t seq,
                  uint8_t did, uint8_t sid, const uint8_t* dat16) {
  return Bus_Send(dpy, Window(WinTbl_Window(dir, slot)), eid, seq, did, sid, dat16);
}

int Task_Peer_State(const sharedmemorywintbl* dir, int slot) {
  if (!dir || !Bus_Window_Valid(WinTbl_Window(dir, slot))) return PEER_ABSENT;
  const int pid = WinTbl_Pid(dir, slot);
  if (pid <= 0) return PEER_ABSENT;
  // Signal 0 only tests that the process exists. EPERM means it exists under another user, so it
  // still counts as alive. Any other error counts as gone.
  if (kill(pid_t(pid), 0) == 0 || errno == EPERM) return PEER_ALIVE;
  return PEER_GONE;
}

// A zero or negative ms gives "now", so the deadline is already due.
int64_t Task_Deadline(long ms) { return Mono_Ms() + (ms > 0 ? ms : 0); }

void Task_Sleep_Until(int64_t deadline_ms) {
  struct timespec ts;
  ts.tv_sec = time_t(deadline_ms / 1000);
  // For example, 12345 ms becomes tv_sec 12 and tv_nsec 345000000. Because the time is absolute,
  // retrying after EINTR with the same timespec does not lengthen the sleep. clock_nanosleep
  // returns its error number directly rather than through errno.
  ts.tv_nsec = long(deadline_ms % 1000) * 1000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void Task_Sleep_Ms(long ms) { Task_Sleep_Until(Task_Deadline(ms)); }

int Task_Poll_Until(struct pollfd* fds, nfds_t n, int64_t deadline_ms) {
  for (;;) {
    int timeout = -1;
    if (deadline_ms >= 0) {
      const int64_t left = deadline_ms - Mono_Ms();
      // The time left is worked out again on each pass, so interruptions never stretch the wait.
      // It is clamped to poll's int range, and a passed deadline gives 0, which only checks
      // readiness.
      timeout = left <= 0 ? 0 : left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left);
    }
    const int r = poll(fds, n, timeout);
    if (r >= 0) return r;
    if (errno != EINTR) return -1;
  }
}

void Task_Init(task_rt* rt, uint8_t tid, Display* dpy, Window win, const sharedmemorywintbl* dir) {
  *rt = task_rt{};
  rt->tid = tid;
  rt->dpy = dpy;
  rt->win = win;
  rt->dir = dir;
}

void Task_Arm(task_rt* rt, long ms) { rt->deadline_ms = ms > 0 ? Task_Deadline(ms) : -1; }
void Task_Arm_At(task_rt* rt, int64_t deadline_ms) { rt->deadline_ms = deadline_ms >= 0 ? deadline_ms : -1; }

void Task_Tick(task_rt* rt, long period_ms) {
  rt->tick_ms = period_ms > 0 ? period_ms : 0;
  rt->next_tick_ms = rt->tick_ms ? Task_Deadline(rt->tick_ms) : -1;
}

zb410q_event Task_Timeout_Event(const task_rt* rt) { return Event_Make(EV_TIMEOUT, 0, rt->tid, rt->tid); }

namespace {

// The next bus event already in Xlib's queue (other X events go to the
// task's handler).  True when ev was filled.
bool queued_event(task_rt* rt, zb410q_event* ev) {
  // X events that are not ClientMessages go to on_xevent when one is set; otherwise they are
  // dropped.
  while (XPending(rt->dpy) > 0) {
    XEvent xev;
    XNextEvent(rt->dpy, &xev);
    if (xev.type == ClientMessage) {
      if (ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(ev)) == 0) return true;
      continue;  // not sent by a client: logged by the event layer
    }
    if (rt->on_xevent) rt->on_xevent(rt->ctx, &xev);
  }
  return false;
}

int64_t earliest(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  // -1 means "none". For example, earliest(-1, 500) is 500, and two -1 values give -1, which polls
  // with no limit.
  return a < b ? a : b;
}

}  // namespace

int Task_Next(task_rt* rt, zb410q_event* ev, struct pollfd* fds, nfds_t nfds) {
  constexpr nfds_t kMaxFds = 15;
  // Caps the caller's descriptors at 15, so together with the X connection they fit in all[16].
  // Entries beyond 15 are neither polled nor given revents.
  if (nfds > kMaxFds) nfds = kMaxFds;
  for (;;) {
    if (rt->dpy && queued_event(rt, ev)) return TASK_EVENT;
    const int64_t now = Mono_Ms();
    if (rt->deadline_ms >= 0 && now >= rt->deadline_ms) {
      // The deadline is cleared before returning, which makes the timeout one-shot.
      rt->deadline_ms = -1;
      *ev = Task_Timeout_Event(rt);
      return TASK_TIMEOUT;
    }
    if (rt->tick_ms > 0 && now >= rt->next_tick_ms) {
      // Stay on the tick's schedule; after a long stall start afresh.
      rt->next_tick_ms += rt->tick_ms;
      if (rt->next_tick_ms <= now) rt->next_tick_ms = now + rt->tick_ms;
      return TASK_TICK;
    }
    struct pollfd all[kMaxFds + 1];
    nfds_t n = 0;
    // The X connection sits in slot 0, which is why the caller's entries are copied back from
    // offset `first`.
    if (rt->dpy) all[n++] = {ConnectionNumber(rt->dpy), POLLIN, 0};
    for (nfds_t i = 0; i < nfds; ++i) {
      fds[i].revents = 0;
      all[n++] = fds[i];
    }
    const int r = Task_Poll_Until(all, n, earliest(rt->deadline_ms, rt->tick_ms > 0 ? rt->next_tick_ms : -1));
    if (r < 0) return TASK_ERROR;
    bool ready = false;
    const nfds_t first = rt->dpy ? 1 : 0;
    for (nfds_t i = 0; i < nfds; ++i) {
      fds[i].revents = all[first + i].revents;
      if (fds[i].revents) ready = true;
    }
    // Readiness of only the X connection loops back, so queued_event reads it through XPending.
    if (ready) return TASK_FD;
    // A broken X connection: XPending ends the process through the I/O
    // error handler, which is the only sane thing left.
    if (rt->dpy && (all[0].revents & (POLLHUP | POLLERR))) XPending(rt->dpy);
  }
}

int Task_Send(task_rt* rt, int slot, uint8_t eid, uint8_t did, const uint8_t* dat16, uint8_t seq) {
  // The task's own tid is the source of every event it sends.
  return Bus_Send_Slot(rt->dpy, rt->dir, slot, eid, seq, did, rt->tid, dat16);
}
