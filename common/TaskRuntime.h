// The small runtime every task loop is written with.
//
// A task owns an X connection and an event window; peers send it 20-byte bus
// events as ClientMessages (common/Event.h, unchanged).  The loop is:
//
//   task_rt rt;
//   Task_Init(&rt, TID_CTRL, dpy, win, dir, cwd);
//   Task_Arm(&rt, 30000);                     // own one-shot timeout
//   for (;;) {
//     zb410q_event ev;
//     switch (Task_Next(&rt, &ev, fds, nfds)) {
//       case TASK_EVENT:                      // a bus event (ev filled)
//       case TASK_TIMEOUT: {                  // own timeout (ev = EV_TIMEOUT from self)
//         int n = Task_Map(kMap, ev.ucSid, ev.ucEid);   // named event number
//         if (n >= 0) Table.Step(&ctx, &state, n);      // common/StateTable.h
//         break;
//       }
//       case TASK_TICK: ...                   // periodic tick (Task_Tick)
//       case TASK_FD: ...                     // one of fds[] is ready (revents set)
//     }
//   }
//
// Waiting is one poll over the X connection and the caller's descriptors with
// a monotonic deadline; nothing sleeps on a fixed interval and no signal
// handler is involved.  Sending to a peer is Task_Send (process-directory
// slot) or Bus_Send (a window known otherwise, e.g. a thread's table).
//
// X calls happen only in the thread that owns the connection.
#pragma once
#include <X11/Xlib.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>

#include "common/Event.h"
#include "common/SharedMemio.h"

// ---- event mapping ---------------------------------------------------------

constexpr int16_t EVMAP_ANY = -1;     // matches any source task or event id
constexpr int16_t EVMAP_IGNORE = -2;  // event number of a known event that needs nothing (not logged)

// One row of a task's mapping: (source task, event id) -> event number.
struct task_evmap {
  int16_t sid;    // source task id or EVMAP_ANY
  int16_t eid;    // event id or EVMAP_ANY
  int16_t event;  // the task's named event number
};

// The first row matching (sid, eid); -1 when none does (an unknown event,
// to be logged).  A row may map a known event to EVMAP_IGNORE.  (Inline: the pure
// state machines use it without linking the X part of the runtime.)
constexpr int Task_Map(const task_evmap* map, size_t rows, uint8_t sid, uint8_t eid) {
  for (size_t i = 0; i < rows; ++i) {
    const task_evmap& r = map[i];
    if ((r.sid == EVMAP_ANY || r.sid == sid) && (r.eid == EVMAP_ANY || r.eid == eid)) return r.event;
  }
  return -1;
}
template <size_t N>
constexpr int Task_Map(const task_evmap (&map)[N], uint8_t sid, uint8_t eid) {
  return Task_Map(map, N, sid, eid);
}

// ---- sending ----------------------------------------------------------------

// Sends one bus event to a window and flushes.  0 sent; 1 when the window is
// not valid (0 or all ones) or the send failed (logged by the event layer).
int Bus_Send(Display* dpy, Window to, uint8_t eid, uint8_t seq, uint8_t did, uint8_t sid,
             const uint8_t* dat16 = nullptr);
// Same, to the peer registered in a process-directory slot.
int Bus_Send_Slot(Display* dpy, const sharedmemorywintbl* dir, int slot, uint8_t eid, uint8_t seq,
                  uint8_t did, uint8_t sid, const uint8_t* dat16 = nullptr);
// True for a window word that names a registered window.
inline bool Bus_Window_Valid(unsigned long w) { return w != 0 && w != 0xFFFFFFFFul; }

// ---- peers ------------------------------------------------------------------

enum : int {
  PEER_ABSENT = 0,  // the slot holds no registration
  PEER_ALIVE = 1,   // registered and its process exists
  PEER_GONE = 2,    // registered, but its process has ended
};
// The state of the peer in a process-directory slot.
int Task_Peer_State(const sharedmemorywintbl* dir, int slot);

// ---- time -------------------------------------------------------------------

// Monotonic deadline ms milliseconds from now.
int64_t Task_Deadline(long ms);
// Sleeps until the monotonic deadline (restarts after signals).
void Task_Sleep_Until(int64_t deadline_ms);
void Task_Sleep_Ms(long ms);
// poll() until one of fds is ready or the monotonic deadline passes
// (deadline < 0: no deadline).  Returns poll's count (0 at the deadline), or
// -1 with errno on a failure other than EINTR.
int Task_Poll_Until(struct pollfd* fds, nfds_t n, int64_t deadline_ms);

// ---- the task ---------------------------------------------------------------

struct task_rt {
  uint8_t tid = 0;                        // own task id (source of own timeouts)
  Display* dpy = nullptr;                 // the task's own connection
  Window win = 0;                         // the task's event window
  const sharedmemorywintbl* dir = nullptr;  // process directory (may be null)
  int64_t deadline_ms = -1;               // own one-shot timeout; -1 = none
  long tick_ms = 0;                       // period of TASK_TICK; 0 = none
  int64_t next_tick_ms = -1;
  // Called for X events that are not bus events (Expose and the like).
  void (*on_xevent)(void* ctx, XEvent* xev) = nullptr;
  void* ctx = nullptr;
};

// What Task_Next returned.
enum : int {
  TASK_EVENT = 0,    // a bus event was received
  TASK_TIMEOUT = 1,  // the own timeout expired; ev holds EV_TIMEOUT from tid to tid
  TASK_TICK = 2,     // the periodic tick is due
  TASK_FD = 3,       // at least one of the caller's descriptors has revents
  TASK_ERROR = 4,    // poll failed (errno kept); the caller logs and goes on
};

void Task_Init(task_rt* rt, uint8_t tid, Display* dpy, Window win, const sharedmemorywintbl* dir);
// Arms the own one-shot timeout ms milliseconds from now; 0 disarms.
void Task_Arm(task_rt* rt, long ms);
// Arms it at a monotonic time in milliseconds (Mono_Ms); -1 disarms.
void Task_Arm_At(task_rt* rt, int64_t deadline_ms);
// Starts (period_ms > 0) or stops the periodic tick.
void Task_Tick(task_rt* rt, long period_ms);
// The own timeout event: EV_TIMEOUT, seq 0, from tid to tid.
zb410q_event Task_Timeout_Event(const task_rt* rt);

// Waits for the next thing to do.  Bus events already queued come first.
// fds (optional) are polled with the X connection; their revents are set when
// TASK_FD is returned.  When the X connection breaks, Xlib's I/O error handler
// ends the process as always.
int Task_Next(task_rt* rt, zb410q_event* ev, struct pollfd* fds = nullptr, nfds_t nfds = 0);

// Sends to the peer in a directory slot, with the task as source.
int Task_Send(task_rt* rt, int slot, uint8_t eid, uint8_t did, const uint8_t* dat16 = nullptr,
              uint8_t seq = 0);
