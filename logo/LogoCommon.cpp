/*
 * Holds the steps both logo programs share, and each one logs its own failure through Logo_Log,
 * which sets exit_code to -1. Logo_Init must run before Logo_Window: it attaches the process
 * directory and initialises the task runtime, whose display, window and Expose callback
 * Logo_Window then fills in. Logo_Run feeds bus events, the own timeout and the periodic
 * controller check through the event map into the state table until bState reaches LST_ENDED.
 * Logo_Free_Picture and Logo_Detach tear down afterwards, and each can be called again.
 */
#include "logo/LogoCommon.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/System_File.h"
#include "platform/TimeScale.h"

namespace {
enum : uint8_t { POS_START = 1, POS_LOOP = 5 };
enum : uint8_t { ID_SYSTBL = 0x41, ID_SHM = 0x13, ID_SEND = 0x45, ID_XLIB = 0x35 };

// Expose on the picture window: repaint only the exposed rectangle.
void repaint(void* ctx, XEvent* xev) {
  auto* p = static_cast<logo_prog*>(ctx);
  // pix stays 0 until XpmCreatePixmapFromData succeeds and again after Logo_Free_Picture, so an
  // early or late Expose paints nothing.
  if (xev->type != Expose || xev->xexpose.window != p->win || !p->pix) return;
  XCopyArea(p->M_Disp, p->pix, p->win, p->gc, xev->xexpose.x, xev->xexpose.y, unsigned(xev->xexpose.width),
            unsigned(xev->xexpose.height), xev->xexpose.x, xev->xexpose.y);
  XFlush(p->M_Disp);
}
}  // namespace

void Logo_Log(logo_prog* p, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err) {
  // The record is cleared on every call, so a message or errno from an earlier failure never leaks
  // into this one; with msg given, err is ignored.
  memset(&p->log, 0, sizeof p->log);
  if (msg) memcpy(p->log.stErrDetail.ucMsg, msg, strnlen(msg, sizeof p->log.stErrDetail.ucMsg));
  else p->log.stErrDetail.erno = err;
  // cCwd is emptied when getcwd fails, so that failure takes the Error_Log_Set path instead of
  // writing into a directory that is not known.
  if (p->cCwd[0]) Error_Log_Write(p->cCwd, p->tid, 0, pos1, pos2, ident, &p->log);
  else Error_Log_Set(p->tid, 0, pos1, pos2, ident, &p->log);
  p->exit_code = -1;
}

int Logo_Init(logo_prog* p) {
  if (!getcwd(p->cCwd, sizeof p->cCwd)) {
    // getcwd leaves the buffer undefined on failure; clearing the first byte steers Logo_Log away
    // from Error_Log_Write.
    p->cCwd[0] = 0;
    Logo_Log(p, POS_START, 0, 0x21, nullptr, errno);
    return 1;
  }
  system_tbl sys{};
  if (System_Info_Get(p->cCwd, &sys) != 0) {
    Logo_Log(p, POS_START, 1, ID_SYSTBL, nullptr);
    return 1;
  }
  if (WinTbl_Attach(key_t(sys.key), &p->shm, &p->dir) != 0) {
    Logo_Log(p, POS_START, 2, ID_SHM, nullptr, p->shm.erno);
    return 1;
  }
  // Loaded before any Logo_Timer_Set, which scales every timer with it.
  p->time_scale = TimeScale_Load(p->cCwd);
  Task_Init(&p->rt, p->tid, nullptr, 0, p->dir);
  return 0;
}

int Logo_Window(logo_prog* p, char** xpm) {
  XError_Handler_Vect();
  p->M_Disp = XOpenDisplay(nullptr);
  if (!p->M_Disp) {
    Logo_Log(p, POS_START, 4, ID_XLIB, nullptr);
    return 1;
  }
  Display* d = p->M_Disp;
  p->win = XCreateSimpleWindow(d, DefaultRootWindow(d), p->x, p->y, unsigned(p->width), unsigned(p->height), 0, 0, 0);
  // The runtime watches this window and calls repaint with p as ctx on its X events.
  p->rt.dpy = d;
  p->rt.win = p->win;
  p->rt.on_xevent = repaint;
  p->rt.ctx = p;
  // Registered in the program's own slot; Logo_Ctrl_Window finds the controller the same way
  // through WIN_SLOT_CTRL.
  WinTbl_Register(p->dir, p->slot, p->win);
  XGCValues gcv{};
  gcv.graphics_exposures = True;
  p->gc = XCreateGC(d, p->win, GCGraphicsExposures, &gcv);
  XSetStandardProperties(d, p->win, p->title, p->title, None, nullptr, 0, nullptr);
  XSetWindowAttributes attr{};
  attr.backing_store = Always;
  XChangeWindowAttributes(d, p->win, CWBackingStore, &attr);
  // override_redirect keeps a window manager from moving or decorating the full-screen picture.
  attr.override_redirect = True;
  XChangeWindowAttributes(d, p->win, CWOverrideRedirect, &attr);
  XSelectInput(d, p->win, ExposureMask);
  XMapRaised(d, p->win);
  // The picture goes to an off-screen pixmap once; the window is painted
  // from it now and on every Expose.
  p->xpm_attr.valuemask = 0;
  int rc = XpmCreatePixmapFromData(d, p->win, xpm, &p->pix, nullptr, &p->xpm_attr);
  if (rc != XpmSuccess) {
    Logo_Log(p, POS_START, 5, ID_XLIB, nullptr, rc);
    // Keeps repaint and Logo_Free_Picture from using a pixmap that was never created.
    p->pix = 0;
    return 1;
  }
  XCopyArea(d, p->pix, p->win, p->gc, 0, 0, unsigned(p->width), unsigned(p->height), 0, 0);
  XFlush(d);
  return 0;
}

Window Logo_Ctrl_Window(const logo_prog* p) {
  unsigned long w = WinTbl_Window(p->dir, WIN_SLOT_CTRL);
  // Any value the bus rejects becomes 0, which every caller treats as no controller.
  return Bus_Window_Valid(w) ? Window(w) : 0;
}

int Logo_Send(logo_prog* p, Window to, uint8_t eid, uint8_t did) {
  uint8_t dat[EVENT_PAYLOAD] = {0};
  if (Bus_Send(p->M_Disp, to, eid, 0, did, p->tid, dat) != 0) {
    Logo_Log(p, POS_LOOP, 1, ID_SEND, nullptr);
    return 1;
  }
  // Wait until the server has handled the request: a client that exits
  // right after sending (the opening logo after its answer) would otherwise
  // lose what the server had not yet read.
  XSync(p->M_Disp, False);
  return 0;
}

int Logo_Timer_Set(logo_prog* p, int seconds) {
  // Arming with 0 disarms, which is how Logo_Timer_Cancel and Logo_Detach stop the safety timer.
  Task_Arm(&p->rt, TimeScale_Ms(p->time_scale, seconds));
  return 0;
}

int Logo_Timer_Cancel(logo_prog* p) {
  Task_Arm(&p->rt, 0);
  return 0;
}

void Logo_Run(logo_prog* p, const st_table<logo_prog>& table, const task_evmap* map, size_t rows) {
  // Starts the 500 ms ticks that check the controller's process; the tick is switched off again
  // after the loop.
  Task_Tick(&p->rt, LOGO_PEER_CHECK_MS);
  while (p->bState != LST_ENDED) {
    zb410q_event ev;
    int n = -1;
    switch (Task_Next(&p->rt, &ev)) {
      case TASK_EVENT:
      case TASK_TIMEOUT:
        n = Task_Map(map, rows, ev.ucSid, ev.ucEid);
        if (n < 0) {
          char msg[12];
          // Four bytes as eight hex digits plus the terminator fill the 12 bytes, e.g. eid 0x20,
          // seq 0, did 0x11, sid 0x11 give "20001111".
          snprintf(msg, sizeof msg, "%02x%02x%02x%02x", ev.ucEid, ev.ucSeq, ev.ucDid, ev.ucSid);
          const int keep = p->exit_code;  // an unexpected event is only noted
          Logo_Log(p, POS_LOOP, 1, p->unexpected_ident, msg);
          p->exit_code = keep;
        }
        break;
      case TASK_TICK:
        // Only PEER_GONE is an event; any other state leaves n at -1, so the table is not stepped.
        if (Task_Peer_State(p->dir, WIN_SLOT_CTRL) == PEER_GONE) n = LEV_CTRL_GONE;
        break;
      default:
        break;
    }
    // The action's cell moves bState; every cell of both matrices leads to LST_ENDED, so the first
    // mapped event ends the loop.
    if (n >= 0) table.Step(p, &p->bState, n);
  }
  Task_Tick(&p->rt, 0);
}

void Logo_Free_Picture(logo_prog* p) {
  // The pixmap and GC belong to the display, so without one there is nothing to free.
  if (!p->M_Disp) return;
  if (p->pix) XFreePixmap(p->M_Disp, p->pix);
  p->pix = 0;
  XpmFreeAttributes(&p->xpm_attr);
  if (p->gc) XFreeGC(p->M_Disp, p->gc);
  p->gc = nullptr;
}

int Logo_Detach(logo_prog* p) {
  int rc = 0;
  if (p->dir && SharedMemIo(SHM_OP_DETACH, &p->shm) != 0) {
    Logo_Log(p, 6, 0, ID_SHM, nullptr, p->shm.erno);
    rc = 1;
  }
  // Cleared even when the detach fails, so a second call neither detaches again nor leaves the
  // runtime pointing at the directory.
  p->dir = nullptr;
  p->rt.dir = nullptr;
  Task_Arm(&p->rt, 0);
  return rc;
}
