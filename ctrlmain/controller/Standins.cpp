// Minimal tasks for the entry points the controller starts by name, so the
// whole start and stop can run before (or without) the real subsystems.  They
// are weak: the real display manager, serial link, GPS task and card import
// are strong definitions and replace them at link time.
//
// Each stand-in thread opens its own X connection, creates its event window,
// registers it in its process-directory slot, reports idle to the controller
// and then answers the controller's requests:
//   display manager (slot 2): EV_STAT_REQ -> EV_STAT_ANS; EV_TERM_REQ -> stop
//     the timer service (EV_TERM_REQ from 0x50), EV_TERM_ANS, end.
//   serial link (slot 3): EV_TERM_REQ -> EV_TERM_ANS, end.
//
// Test hooks, read from Platform.conf of the working directory (a unit never
// has them): test.standin.ind_fail = 1 makes the display manager report
// EV_ERROR_IND instead of idle; test.standin.ind_hang = 1 makes it ignore the
// terminate request; test.standin.sio_fail = 1 the same failure for the link.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

#include "common/ClientEvent.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "common/TaskRuntime.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "platform/PlatformConf.h"

namespace {

struct standin {
  Display* dpy = nullptr;
  Window win = 0;
  shmtbl shm{};
  sharedmemorywintbl* dir = nullptr;
  PlatformConf conf;
};

bool standin_open(standin* s, int slot) {
  char cwd[256];
  if (!getcwd(cwd, sizeof cwd)) return false;
  s->conf.Load(cwd);
  system_tbl sys{};
  if (System_Info_Get(cwd, &sys) != 0) return false;
  if (WinTbl_Attach(key_t(sys.key), &s->shm, &s->dir) != 0) return false;
  s->dpy = XOpenDisplay(nullptr);
  if (!s->dpy) return false;
  s->win = ApiClient_Window_Create(s->dpy);
  if (s->win == None) return false;
  WinTbl_Register(s->dir, slot, s->win);
  return true;
}

void standin_close(standin* s) {
  if (s->dpy) {
    if (s->win) XDestroyWindow(s->dpy, s->win);
    XCloseDisplay(s->dpy);
  }
  if (s->dir) SharedMemIo(SHM_OP_DETACH, &s->shm);
}

void send_to(standin* s, int slot, uint8_t eid, uint8_t did, uint8_t sid) {
  Bus_Send_Slot(s->dpy, s->dir, slot, eid, 0, did, sid);
}

// Blocks until the next bus event.
bool next_bus_event(standin* s, zb410q_event* ev) {
  task_rt rt;
  Task_Init(&rt, 0, s->dpy, s->win, s->dir);
  while (Task_Next(&rt, ev) != TASK_EVENT) {
  }
  return true;
}

}  // namespace

__attribute__((weak)) void* IndMain(void*) {
  standin s;
  if (!standin_open(&s, WIN_SLOT_IND)) {
    standin_close(&s);
    return nullptr;
  }
  const bool fail = s.conf.GetInt("test.standin.ind_fail", 0) == 1;
  const bool hang = s.conf.GetInt("test.standin.ind_hang", 0) == 1;
  send_to(&s, WIN_SLOT_CTRL, fail ? EV_ERROR_IND : EV_IDOL_IND, TID_CTRL, TID_IND);
  zb410q_event ev;
  while (next_bus_event(&s, &ev)) {
    if (ev.ucEid == EV_STAT_REQ && ev.ucSid == TID_CTRL) {
      send_to(&s, WIN_SLOT_CTRL, EV_STAT_ANS, TID_CTRL, TID_IND);
    } else if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_CTRL && !hang) {
      // Not to a window whose process is gone (its id may be another
      // client's by now).
      if (Task_Peer_State(s.dir, WIN_SLOT_TIMER) == PEER_ALIVE) send_to(&s, WIN_SLOT_TIMER, EV_TERM_REQ, TID_TIMER, TID_IND);
      send_to(&s, WIN_SLOT_CTRL, EV_TERM_ANS, TID_CTRL, TID_IND);
      break;
    }
  }
  standin_close(&s);
  return nullptr;
}

// The stand-in has its window before it reports: nothing to note.
__attribute__((weak)) void IndMain_Stop_Request() {}

__attribute__((weak)) void* Sio_Main(void*) {
  standin s;
  if (!standin_open(&s, WIN_SLOT_SIO)) {
    standin_close(&s);
    return nullptr;
  }
  const bool fail = s.conf.GetInt("test.standin.sio_fail", 0) == 1;
  send_to(&s, WIN_SLOT_CTRL, fail ? EV_ERROR_IND : EV_IDOL_IND, TID_CTRL, TID_SIO);
  zb410q_event ev;
  while (next_bus_event(&s, &ev)) {
    if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_CTRL) {
      send_to(&s, WIN_SLOT_CTRL, EV_TERM_ANS, TID_CTRL, TID_SIO);
      break;
    }
  }
  standin_close(&s);
  return nullptr;
}

__attribute__((weak)) int GPS_Table_Init(const char*) { return 0; }

// No GPS task: the handle stays 0 and there is nothing to wait for at the end.
__attribute__((weak)) int GPS_WakeUp(const char*, pthread_t* th) {
  if (th) memset(th, 0, sizeof *th);
  return 0;
}

__attribute__((weak)) int GPS_Shutdown_Sync(Display*, Window, zb410q_event*, const char*, pthread_t) {
  return 0;
}

__attribute__((weak)) int SystemFile_Update_from_FrontCF() { return 0; }
