#include "logo/LogoCommon.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/System_File.h"
#include "platform/TimeScale.h"

namespace {
enum : uint8_t { POS_START = 1, POS_LOOP = 5, POS_HANDLER = 7, POS_TSET = 8, POS_TCANCEL = 9 };
enum : uint8_t { ID_SYSTBL = 0x41, ID_SHM = 0x13, ID_TIMER = 0x17, ID_SEND = 0x45, ID_XLIB = 0x35 };
}  // namespace

void Logo_Log(logo_prog* p, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err) {
  memset(&p->log, 0, sizeof p->log);
  if (msg) memcpy(p->log.stErrDetail.ucMsg, msg, strnlen(msg, sizeof p->log.stErrDetail.ucMsg));
  else p->log.stErrDetail.erno = err;
  if (p->cCwd[0]) Error_Log_Write(p->cCwd, p->tid, 0, pos1, pos2, ident, &p->log);
  else Error_Log_Set(p->tid, 0, pos1, pos2, ident, &p->log);
  p->exit_code = -1;
}

int Logo_Init(logo_prog* p) {
  if (!getcwd(p->cCwd, sizeof p->cCwd)) {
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
  p->time_scale = TimeScale_Load(p->cCwd);
  p->tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (p->tfd < 0) {
    Logo_Log(p, POS_START, 3, ID_TIMER, nullptr, errno);
    return 1;
  }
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
  WinTbl_Register(p->dir, p->slot, p->win);
  XGCValues gcv{};
  gcv.graphics_exposures = True;
  p->gc = XCreateGC(d, p->win, GCGraphicsExposures, &gcv);
  XSetStandardProperties(d, p->win, p->title, p->title, None, nullptr, 0, nullptr);
  XSetWindowAttributes attr{};
  attr.backing_store = Always;
  XChangeWindowAttributes(d, p->win, CWBackingStore, &attr);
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
    p->pix = 0;
    return 1;
  }
  XCopyArea(d, p->pix, p->win, p->gc, 0, 0, unsigned(p->width), unsigned(p->height), 0, 0);
  XFlush(d);
  return 0;
}

Window Logo_Ctrl_Window(const logo_prog* p) {
  unsigned long w = WinTbl_Window(p->dir, WIN_SLOT_CTRL);
  return (w == 0 || w == 0xFFFFFFFFul) ? 0 : Window(w);
}

int Logo_Send(logo_prog* p, Window to, uint8_t eid, uint8_t did) {
  const uint8_t seq = 0;
  uint8_t dat[EVENT_PAYLOAD] = {0};
  if (ApiClient_Event_Send(p->M_Disp, to, eid, &seq, did, p->tid, dat) != 0) {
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
  struct itimerspec its{};
  long ms = TimeScale_Ms(p->time_scale, seconds);
  its.it_value.tv_sec = ms / 1000;
  its.it_value.tv_nsec = (ms % 1000) * 1000000L;
  if (timerfd_settime(p->tfd, 0, &its, nullptr) != 0) {
    Logo_Log(p, POS_TSET, 0, ID_TIMER, nullptr, errno);
    return 1;
  }
  return 0;
}

int Logo_Timer_Cancel(logo_prog* p) {
  struct itimerspec its{};
  if (p->tfd >= 0 && timerfd_settime(p->tfd, 0, &its, nullptr) != 0) {
    Logo_Log(p, POS_TCANCEL, 0, ID_TIMER, nullptr, errno);
    return 1;
  }
  return 0;
}

void Logo_Next_Event(logo_prog* p, zb410q_event* ev) {
  Display* d = p->M_Disp;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent xev;
      XNextEvent(d, &xev);
      if (xev.type == Expose && xev.xexpose.window == p->win && p->pix) {
        // Repaint only the exposed rectangle from the pixmap.
        XCopyArea(d, p->pix, p->win, p->gc, xev.xexpose.x, xev.xexpose.y, unsigned(xev.xexpose.width),
                  unsigned(xev.xexpose.height), xev.xexpose.x, xev.xexpose.y);
        XFlush(d);
        continue;
      }
      if (xev.type != ClientMessage) continue;
      if (ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(ev)) == 0) return;
      Logo_Log(p, POS_LOOP, 2, 0x38, nullptr);
    }
    struct pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {p->tfd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t n = 0;
      if (read(p->tfd, &n, sizeof n) == ssize_t(sizeof n) && n) {
        const uint8_t seq = 0;
        if (ApiClient_Event_Send(d, p->win, EV_TIMEOUT, &seq, p->tid, p->tid, nullptr) != 0)
          Logo_Log(p, POS_HANDLER, 0, ID_SEND, nullptr);
      }
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) XPending(d);  // ends via the X I/O error handler
  }
}

void Logo_Free_Picture(logo_prog* p) {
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
  p->dir = nullptr;
  if (p->tfd >= 0) close(p->tfd);
  p->tfd = -1;
  return rc;
}
