// Full-screen thread: the 800 x 480 parent of the area windows.  Shows the
// start-up logo until the display manager turns the display on, and again on
// a display-off request.
#include <X11/Xutil.h>
#include <X11/xpm.h>

#include "common/ClientEvent.h"
#include "common/Log.h"
#include "common/TaskRuntime.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"

#include "ctrlmain/display/res/FullScreenRogo.xpm"

namespace {

uint8_t logo_areas(uint32_t) { return 0; }  // the logo covers the screen: no area draws

}  // namespace

// The start-up logo as a screen module: no area, no title.
extern const ScreenModule kScreen_Logo;
const ScreenModule kScreen_Logo = {
    .name = "logo",
    .title = "",
    .screen_no = SCR_LOGO,
    .refuses_frames = true,
    .areas = logo_areas,
};

namespace {

struct Full {
  Display* dpy = nullptr;
  Window win = 0;
  Pixmap pix = 0;   // off-screen picture of the screen
  Pixmap logo = 0;  // 800 x 480 logo picture
  GC gc = nullptr;
};

void send_ind(Full& f, uint8_t eid, const uint8_t* dat = nullptr) {
  uint8_t seq = 0;
  uint8_t zero[16] = {};
  if (ApiClient_Event_Send(f.dpy, g_ind.ind_win.load(), eid, &seq, TID_IND, TID_FULLSCREEN, dat ? dat : zero))
    Log_Sw(TID_FULLSCREEN, 0x60, 0x01, eid, LOG_ID_XLIB, "send");
}

// Unmaps the areas, raises the window and shows the logo.
void disp_off(Full& f) {
  XUnmapSubwindows(f.dpy, f.win);
  XMapRaised(f.dpy, f.win);
  XCopyArea(f.dpy, f.logo, f.win, f.gc, 0, 0, 800, 480, 0, 0);
  XFlush(f.dpy);
}

bool make_logo(Full& f) {
  const int scr = DefaultScreen(f.dpy);
  f.logo = XCreatePixmap(f.dpy, f.win, 800, 480, unsigned(DefaultDepth(f.dpy, scr)));
  XSetForeground(f.dpy, f.gc, BlackPixel(f.dpy, scr));
  XFillRectangle(f.dpy, f.logo, f.gc, 0, 0, 800, 480);
  Pixmap img = 0, mask = 0;
  XpmAttributes attr{};
  if (XpmCreatePixmapFromData(f.dpy, f.win, const_cast<char**>(FullScreenRogo_xpm), &img, &mask, &attr) != XpmSuccess)
    return false;
  const int x = (800 - int(attr.width)) / 2, y = (480 - int(attr.height)) / 2;
  XCopyArea(f.dpy, img, f.logo, f.gc, 0, 0, attr.width, attr.height, x, y);
  XFreePixmap(f.dpy, img);
  if (mask) XFreePixmap(f.dpy, mask);
  XpmFreeAttributes(&attr);
  return true;
}

// X events other than bus events: an Expose repaints what is shown, the
// logo while the areas are down.
void full_xevent(void* ctx, XEvent* xev) {
  Full& f = *static_cast<Full*>(ctx);
  if (xev->type == Expose && xev->xexpose.window == f.win && xev->xexpose.count == 0 &&
      Screen_No(g_ind.screen_mode.load()) == SCR_LOGO)
    XCopyArea(f.dpy, f.logo, f.win, f.gc, 0, 0, 800, 480, 0, 0);
}

}  // namespace

void* IndFullScreen(void*) {
  Full f;
  f.dpy = XOpenDisplay(nullptr);
  if (!f.dpy) {
    Log_Sw(TID_FULLSCREEN, 0x60, 0x00, 0x00, LOG_ID_XLIB, "open");
    g_ind.ended[AREA_FULL].store(true);  // IndMain answers for it when it stops
    return reinterpret_cast<void*>(1);
  }
  const int scr = DefaultScreen(f.dpy);
  XSetWindowAttributes a{};
  a.backing_store = Always;
  a.override_redirect = True;
  a.background_pixel = BlackPixel(f.dpy, scr);
  f.win = XCreateWindow(f.dpy, RootWindow(f.dpy, scr), 0, g_ind.origin_y.load(), 800, 480, 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWBackingStore | CWOverrideRedirect | CWBackPixel, &a);
  XStoreName(f.dpy, f.win, "IndFullScreen");
  XSelectInput(f.dpy, f.win, ExposureMask);
  f.gc = XCreateGC(f.dpy, f.win, 0, nullptr);
  XSetGraphicsExposures(f.dpy, f.gc, False);  // copies come from pixmaps
  f.pix = XCreatePixmap(f.dpy, f.win, 800, 480, unsigned(DefaultDepth(f.dpy, scr)));
  XSetForeground(f.dpy, f.gc, BlackPixel(f.dpy, scr));
  XFillRectangle(f.dpy, f.pix, f.gc, 0, 0, 800, 480);
  intptr_t result = 0;
  if (!make_logo(f)) {
    Log_Sw(TID_FULLSCREEN, 0x60, 0x00, 0x01, LOG_ID_XLIB, "logo");
    result = 1;
  }
  if (auto hook = g_ind.open_hook.load()) hook(AREA_FULL);
  g_ind.win[AREA_FULL].store(f.win);
  disp_off(f);
  XSync(f.dpy, False);
  // A stop requested while the window was being made (IndMain could not send it).
  bool run = !g_ind.stop_req[AREA_FULL].load();
  if (run) send_ind(f, EV_IDOL_IND);

  task_rt rt;
  Task_Init(&rt, TID_FULLSCREEN, f.dpy, f.win, nullptr);
  rt.ctx = &f;
  rt.on_xevent = full_xevent;
  while (run) {
    zb410q_event ev;
    if (Task_Next(&rt, &ev) != TASK_EVENT || ev.ucSid != TID_IND) continue;
    switch (ev.ucEid) {
      case EV_TERM_REQ: run = false; break;
      case 0x30:  // display on
        XCopyArea(f.dpy, f.pix, f.win, f.gc, 0, 0, 800, 480, 0, 0);
        XMapWindow(f.dpy, f.win);
        XFlush(f.dpy);
        send_ind(f, 0x31);
        break;
      case 0x32:  // display off
        disp_off(f);
        send_ind(f, 0x33, ev.ucDat);
        break;
      default: break;  // 0x10 and others: nothing to do
    }
  }
  send_ind(f, EV_TERM_ANS);
  g_ind.ended[AREA_FULL].store(true);
  g_ind.win[AREA_FULL].store(0);
  XFreePixmap(f.dpy, f.pix);
  XFreePixmap(f.dpy, f.logo);
  XFreeGC(f.dpy, f.gc);
  XUnmapWindow(f.dpy, f.win);
  XDestroyWindow(f.dpy, f.win);
  XCloseDisplay(f.dpy);
  return reinterpret_cast<void*>(result);
}
