// The common skeleton of the five area threads (A status strip, B upper
// panel, C main panel, BC upper and main together, D function-key bar): own
// X connection, window under the full screen, flood control, redraw on
// request from IndMain into an off-screen pixmap copied in one XCopyArea.
// What a panel (B, C, BC) shows comes from the screen module of the mode
// word (ScreenModule.h); a screen without drawing of its own gets its
// background and title.
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Log.h"
#include "common/TaskRuntime.h"
#include "ctrlmain/display/IndAreaD.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/display/core/RadioDecode.h"
#include "ctrlmain/display/StatusStrip.h"

namespace {

struct AreaDesc {
  int area;
  const char* name;
  int x, y, w, h;             // window, relative to the full screen
  int src_w, src_h, dst_x, dst_y;  // copy from the pixmap
  long input;
  bool backing;
  FloodCtl flood;
  bool flood_all;             // A: every event is subject to flood control
};

const AreaDesc kAreas[AREA_COUNT] = {
    {AREA_FULL, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, false, {}, false},
    {AREA_A, "IndAreaA", 0, 0, 800, 96, 793, 92, 3, 0, ExposureMask, true, {100, 0}, true},
    {AREA_B, "IndAreaB", 0, 96, 800, 96, 793, 92, 3, 0, ExposureMask | KeyPressMask, false, {100, 0}, false},
    {AREA_C, "IndAreaC", 0, 192, 800, 256, 793, 256, 3, 0, ExposureMask | KeyPressMask, false, {120, 99}, false},
    {AREA_BC, "IndAreaBC", 0, 96, 800, 352, 793, 350, 3, 0, ExposureMask | KeyPressMask, true, {100, 99}, false},
    {AREA_D, "IndAreaD", 0, 448, 800, 32, 800, 32, 0, 0, ExposureMask, true, {0, 0, false}, false},
};

// Background colours of the areas (named X colours).
const char* const kBackground[AREA_COUNT] = {"black", "midnight blue", "dark slate gray", "navy",
                                             "gray12", "gray25"};

struct Area {
  const AreaDesc* d;
  Display* dpy = nullptr;
  Window win = 0;
  Pixmap pix = 0;
  GC gc = nullptr;
  unsigned long bg = 0, fg = 0, accent = 0, trace = 0;
  XFontStruct* font = nullptr;
  IndPicture pic;  // this thread's copy of the tables
  IndAreaD_Res dres;  // Area D: label fonts and arrow images
  void* state[SCREEN_MODULES_MAX]{};  // each screen module's state on this thread
  StatusAreaCtl* status = nullptr;  // A: the status strip (ctrlmain/status)
  // The screen module whose picture the pixmap holds (-1: none or unknown).
  int pix_owner = -1;
  intptr_t result = 0;
};

void send_ind(Area& a, uint8_t eid) {
  uint8_t seq = 0, zero[16] = {};
  if (ApiClient_Event_Send(a.dpy, g_ind.ind_win.load(), eid, &seq, TID_IND, Ind_Area_Tid(a.d->area), zero))
    Log_Sw(Ind_Area_Tid(a.d->area), 0x70, 0x01, eid, LOG_ID_XLIB, "send");
}

void draw_text(Area& a, int x, int y, const char* s) {
  XDrawString(a.dpy, a.pix, a.gc, x, y, s, int(strlen(s)));
}

ScreenAreaCtx ctx(const Area& a) {
  return ScreenAreaCtx{a.d->area, a.dpy, a.win, a.pix, a.gc, a.d->w, a.d->h, a.bg, a.fg, a.accent, a.trace};
}

// The other screens' state on this thread hears that the area shows m now.
void leave_others(Area& a, const ScreenModule* m) {
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const ScreenModule* o = ScreenRegistry_At(i);
    if (o != m && o->leave && a.state[i]) o->leave(a.state[i], ctx(a));
  }
}

// Draws the area's own part (status strip, key bar) or the background and
// title of a panel, into the pixmap.
void paint(Area& a) {
  const IndPicture& p = a.pic;
  a.pix_owner = -1;
  const int w = a.d->w, h = a.d->h;
  XSetForeground(a.dpy, a.gc, a.bg);
  XFillRectangle(a.dpy, a.pix, a.gc, 0, 0, unsigned(w), unsigned(h));
  XSetForeground(a.dpy, a.gc, a.fg);
  char buf[64];
  switch (a.d->area) {
    case AREA_A: {
      // Status strip: the two receivers' frequencies and the screen.
      for (int r = 0; r < 2; ++r) {
        const uint32_t hz = Bcd_ToHz(p.dat.stDatTbl_DistancBand[r].ucVfo);
        snprintf(buf, sizeof buf, "%s %2u.%03u.%03u", r ? "SUB " : "MAIN", hz / 1000000, hz / 1000 % 1000, hz % 1000);
        draw_text(a, 12 + 400 * r, 40, buf);
      }
      XSetForeground(a.dpy, a.gc, a.accent);
      CmnResDrawLabel(a.dpy, a.pix, a.gc, 12, 62, ScreenRegistry_Title(p.bScreenMode));
      break;
    }
    case AREA_D:
      // Function-key bar: the labels of the screen and page.
      IndAreaD_Paint(a.dpy, a.pix, a.gc, a.dres, p.bScreenMode, p.ucFuncDispFlag, p.dec.ucRefKeyShown);
      break;
    default:
      Screen_PaintTitle(ctx(a), ScreenRegistry_Title(p.bScreenMode));
      break;
  }
}

void copy_out(Area& a) {
  XCopyArea(a.dpy, a.pix, a.win, a.gc, 0, 0, unsigned(a.d->src_w), unsigned(a.d->src_h), a.d->dst_x, a.d->dst_y);
}

// Redraw request: draw what the current screen shows in this area.
void disp(Area& a, uint8_t eid) {
  if (auto hook = g_ind.draw_hook.load()) hook(a.d->area, eid);
  if (a.d->area == AREA_C && g_ind.c_hold.load()) {
    // IndMain holds Area C during a change of scope views: the draw is
    // replayed when the hold is released.
    g_ind.c_deferred.store(true);
    return;
  }
  IndShared_Snapshot(&a.pic);
  const uint32_t mode = a.pic.bScreenMode;
  if (!(ScreenRegistry_Areas(mode) & (1u << a.d->area))) return;
  if (a.status) {
    // The status strip draws and copies itself.
    XMapRaised(a.dpy, a.win);
    kStatusStrip.redraw(a.status, a.dpy, a.pic);
    XFlush(a.dpy);
    g_ind.draws[a.d->area].fetch_add(1);
    return;
  }
  const ScreenModule* m = ScreenRegistry_Find(mode);
  const bool panel = a.d->area == AREA_B || a.d->area == AREA_C || a.d->area == AREA_BC;
  if (panel && m && m->draw) {
    const int i = ScreenRegistry_Index(m);
    XMapRaised(a.dpy, a.win);
    ScreenAreaCtx c = ctx(a);
    c.pix_ours = a.pix_owner == i;
    const ScreenDraw r = m->draw(&a.state[i], c, a.pic, eid);
    a.pix_owner = r == SCREEN_DRAW_PLAIN ? -1 : i;
    if (r != SCREEN_DRAW_PLAIN) {
      if (r == SCREEN_DRAW_COPY) copy_out(a);
      if (m->shown) m->shown(a.state[i], a.dpy);
      XFlush(a.dpy);
      g_ind.draws[a.d->area].fetch_add(1);
      return;
    }
  }
  if (panel) leave_others(a, m);
  paint(a);
  // B, C and BC overlap: the one drawn last is on top.
  XMapRaised(a.dpy, a.win);
  copy_out(a);
  XFlush(a.dpy);
  g_ind.draws[a.d->area].fetch_add(1);
}

// An event of another task for the screen shown (null hook: ignored).
void module_event(Area& a, const zb410q_event& ev) {
  IndShared_Snapshot(&a.pic);
  const ScreenModule* m = ScreenRegistry_Find(a.pic.bScreenMode);
  if (!m || !m->event || !(ScreenRegistry_Areas(a.pic.bScreenMode) & (1u << a.d->area))) return;
  a.pix_owner = -1;  // the screen may draw into the pixmap
  m->event(&a.state[ScreenRegistry_Index(m)], ctx(a), a.pic, ev);
}

// An Expose the screen shown wants to draw afresh (not a pixmap copy).
bool expose_redraws(const Area& a) {
  const ScreenModule* m = ScreenRegistry_Find(a.pic.bScreenMode);
  return m && m->expose_redraws && m->expose_redraws(a.d->area, a.pic.bScreenMode);
}

// A keyboard key: the screen shown takes it when it reads keys, and says
// which panels to draw again; other screens redraw as before.
void key_press(Area& a, const XKeyEvent& kev, uint8_t last_eid) {
  IndShared_Snapshot(&a.pic);
  const ScreenModule* m = ScreenRegistry_Find(a.pic.bScreenMode);
  if (!m || !m->key || !(ScreenRegistry_Areas(a.pic.bScreenMode) & (1u << a.d->area))) {
    disp(a, last_eid);
    return;
  }
  a.pix_owner = -1;  // the screen may draw into the pixmap
  const uint8_t again = m->key(&a.state[ScreenRegistry_Index(m)], ctx(a), kev, a.pic);
  for (int area : {AREA_B, AREA_C, AREA_BC}) {
    if (!(again & (1u << area))) continue;
    if (area == a.d->area) {
      disp(a, RD_ALL);
      continue;
    }
    const Window w = Window(g_ind.win[area].load());
    uint8_t seq = 0, zero[16] = {};
    if (w && ApiClient_Event_Send(a.dpy, w, RD_ALL, &seq, Ind_Area_Tid(area), TID_IND, zero))
      Log_Sw(Ind_Area_Tid(a.d->area), 0x70, 0x03, uint8_t(area), LOG_ID_XLIB, "key redraw");
  }
}

bool area_init(Area& a) {
  const int scr = DefaultScreen(a.dpy);
  a.bg = IndMyColorGet(a.dpy, kBackground[a.d->area]);
  a.fg = WhitePixel(a.dpy, scr);
  a.accent = IndMyColorGet(a.dpy, "gold");
  a.trace = IndMyColorGet(a.dpy, "SkyBlue3");
  a.pix = XCreatePixmap(a.dpy, a.win, unsigned(a.d->w), unsigned(a.d->h), unsigned(DefaultDepth(a.dpy, scr)));
  a.gc = XCreateGC(a.dpy, a.win, 0, nullptr);
  // Copies come from pixmaps, which are never obscured: no NoExpose event
  // (and no wake-up of this thread) for each copy to the window.
  XSetGraphicsExposures(a.dpy, a.gc, False);
  a.font = XQueryFont(a.dpy, g_ind.fonts[a.d->area == AREA_A ? FONT_HELV_B_25 : FONT_HELV_B_17]);
  if (a.font) XSetFont(a.dpy, a.gc, a.font->fid);
  XSetForeground(a.dpy, a.gc, a.bg);
  XFillRectangle(a.dpy, a.pix, a.gc, 0, 0, unsigned(a.d->w), unsigned(a.d->h));
  if (a.d->area == AREA_D && !IndAreaD_Init(a.dpy, a.pix, &a.dres)) return false;
  if (a.d->area == AREA_A) a.status = kStatusStrip.init(a.dpy, a.win, a.pix, a.d->dst_x);
  return a.pix != 0;
}

void area_term(Area& a) {
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const ScreenModule* m = ScreenRegistry_At(i);
    if (m->area_term && a.state[i]) m->area_term(&a.state[i], a.dpy);
  }
  kStatusStrip.term(a.status, a.dpy);
  a.status = nullptr;
  if (a.d->area == AREA_D) IndAreaD_Term(a.dpy, &a.dres);
  if (a.font) XFreeFontInfo(nullptr, a.font, 1);
  if (a.pix) XFreePixmap(a.dpy, a.pix);
  if (a.gc) XFreeGC(a.dpy, a.gc);
}

// Own X connection and window under parent; false when the display does not open.
bool area_open(Area& a, int area, Window parent) {
  a.d = &kAreas[area];
  a.dpy = XOpenDisplay(nullptr);
  if (!a.dpy) {
    Log_Sw(Ind_Area_Tid(area), 0x70, 0x00, 0x00, LOG_ID_XLIB, "open");
    return false;
  }
  XSetWindowAttributes wa{};
  wa.override_redirect = True;
  wa.backing_store = a.d->backing ? Always : NotUseful;
  wa.background_pixel = BlackPixel(a.dpy, DefaultScreen(a.dpy));
  a.win = XCreateWindow(a.dpy, parent, a.d->x, a.d->y, unsigned(a.d->w), unsigned(a.d->h), 0, CopyFromParent,
                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackingStore | CWBackPixel, &wa);
  XStoreName(a.dpy, a.win, a.d->name);
  if (!area_init(a)) a.result |= 1;
  XSelectInput(a.dpy, a.win, a.d->input);
  XSync(a.dpy, False);
  return true;
}

void area_close(Area& a) {
  area_term(a);
  XDestroyWindow(a.dpy, a.win);
  XCloseDisplay(a.dpy);
}

// An area thread's loop: its flood control and the last event record.
struct AreaLoop {
  Area* a;
  int area;
  FloodCtl flood;
  zb410q_event rec;
};

// X events other than bus events, in their order among the bus events:
// Expose repaints (or asks the screen to draw afresh), keys go to the screen.
void area_xevent(void* ctx, XEvent* xev) {
  AreaLoop& lp = *static_cast<AreaLoop*>(ctx);
  Area& a = *lp.a;
  if (xev->type == NoExpose || xev->type == GraphicsExpose) return;
  const bool subject = a.d->flood_all || xev->type != Expose;
  if (subject && !lp.flood.Accept(XEventsQueued(a.dpy, QueuedAlready))) {
    g_ind.dropped[lp.area].fetch_add(1);
    return;
  }
  lp.rec.ucSeq = 0;
  switch (xev->type) {
    case Expose:
      if (xev->xexpose.count != 0) break;
      g_ind.exposes[lp.area].fetch_add(1);
      if (g_ind.resume_cnt[lp.area].exchange(0) != 0) disp(a, 0x34);  // after a resume
      else if (expose_redraws(a)) disp(a, SCREEN_EV_EXPOSE);
      else copy_out(a);  // repaint from the pixmap
      break;
    case KeyPress:
      key_press(a, xev->xkey, lp.rec.ucEid);
      break;
    default: break;
  }
}

void* area_main(int area) {
  Area a;
  const uint8_t tid = Ind_Area_Tid(area);
  if (!area_open(a, area, Window(g_ind.win[AREA_FULL].load()))) {
    // No connection, so no answer of its own: IndMain answers for it when
    // it stops the area.
    g_ind.ended[area].store(true);
    return reinterpret_cast<void*>(1);
  }
  if (auto hook = g_ind.open_hook.load()) hook(area);
  g_ind.win[area].store(a.win);
  // IndMain may have been told to stop while this window was being made:
  // its request could not be sent here, so the flag says it.
  bool run = !g_ind.stop_req[area].load();
  if (run) {
    send_ind(a, EV_IDOL_IND);
    if (a.status) kStatusStrip.reg(a.status, a.dpy);  // the 1-second tick
  }

  AreaLoop lp{&a, area, a.d->flood, {}};
  task_rt rt;
  Task_Init(&rt, tid, a.dpy, a.win, nullptr);
  rt.ctx = &lp;
  rt.on_xevent = area_xevent;
  while (run) {
    zb410q_event& rec = lp.rec;
    if (Task_Next(&rt, &rec) != TASK_EVENT) continue;  // no timeout or tick is armed
    // The termination request is never dropped: a lost one would leave
    // IndMain waiting for this thread's answer for ever.
    const bool term = rec.ucSid == TID_IND && rec.ucEid == EV_TERM_REQ;
    const bool subject = !term && (a.d->flood_all || rec.ucSeq != 0xFF);
    if (subject && !lp.flood.Accept(XEventsQueued(a.dpy, QueuedAlready))) {
      g_ind.dropped[area].fetch_add(1);
      continue;
    }
    rec.ucSeq = 0;
    if (rec.ucSid == TID_IND && rec.ucEid == EV_TERM_REQ) {
      run = false;
    } else if (a.status && rec.ucEid == EV_TIMEOUT &&
               (rec.ucSid == TID_TIMER || rec.ucSid == TID_AREA_A || rec.ucSid == TID_GPS)) {
      // The 1-second tick; after the GPS task set the clock the timer is
      // registered again so that ticks align with the new second.
      if (rec.ucSid == TID_GPS) kStatusStrip.reg(a.status, a.dpy);
      IndShared_Snapshot(&a.pic);
      kStatusStrip.tick(a.status, a.dpy, a.pic);
    } else if (a.status && rec.ucSid == TID_IND && rec.ucEid == 0xE0) {
      kStatusStrip.capture(a.status, a.dpy);
    } else if (a.status && rec.ucSid == TID_AREA_C && rec.ucEid == 0x34) {
      disp(a, rec.ucEid);
    } else if (rec.ucSid == TID_IND) {
      disp(a, rec.ucEid);
    } else if (rec.ucEid == EV_TIMEOUT && (rec.ucSid == TID_AREA_A || rec.ucSid == TID_TIMER)) {
      disp(a, rec.ucEid);  // clock and scope refresh ticks
    } else if (area == AREA_C && rec.ucSid == TID_AF_SAMPLING) {
      // audio blocks feed the audio scope screen only while it is shown
      module_event(a, rec);
    } else if (area == AREA_C) {
      char t[12];
      snprintf(t, sizeof t, "%02x%02x%02x%02x", rec.ucEid, rec.ucSeq, rec.ucDid, rec.ucSid);
      Log_Sw(tid, 0x70, 0x02, 0x00, LOG_ID_RANGE, t);
    }
  }
  send_ind(a, EV_TERM_ANS);
  g_ind.ended[area].store(true);
  g_ind.win[area].store(0);
  area_close(a);
  return reinterpret_cast<void*>(a.result);
}

void sum_drawable(Display* dpy, Drawable d, int w, int h, uint64_t* sum) {
  XImage* img = XGetImage(dpy, d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!img) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      for (int k = 0; k < 4; ++k) {
        *sum ^= (px >> (8 * k)) & 0xFF;
        *sum *= 0x100000001b3ull;
      }
    }
  XDestroyImage(img);
}

}  // namespace

void Screen_PaintTitle(const ScreenAreaCtx& c, const char* title) {
  XSetForeground(c.dpy, c.gc, c.bg);
  XFillRectangle(c.dpy, c.pix, c.gc, 0, 0, unsigned(c.w), unsigned(c.h));
  XSetForeground(c.dpy, c.gc, c.accent);
  XDrawRectangle(c.dpy, c.pix, c.gc, 0, 0, unsigned(c.w - 8), unsigned(c.h - 3));
  XSetForeground(c.dpy, c.gc, c.fg);
  CmnResDrawLabel(c.dpy, c.pix, c.gc, 12, 8, title);
}

struct IndAreaProbe {
  Area a;
};

IndAreaProbe* IndArea_Probe_Open(int area, unsigned long parent) {
  if (area <= AREA_FULL || area >= AREA_COUNT) return nullptr;
  IndAreaProbe* p = new IndAreaProbe();
  if (!area_open(p->a, area, Window(parent))) {
    delete p;
    return nullptr;
  }
  return p;
}

void IndArea_Probe_Disp(IndAreaProbe* p, uint8_t eid) { disp(p->a, eid); }

uint64_t IndArea_Probe_Sum(IndAreaProbe* p) {
  Area& a = p->a;
  uint64_t sum = 0xcbf29ce484222325ull;
  sum_drawable(a.dpy, a.pix, a.d->w, a.d->h, &sum);
  // Windows of a screen's own inside the area (the dual scope's status
  // windows), when shown: their pixmaps.
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const ScreenModule* m = ScreenRegistry_At(i);
    Pixmap extra[4];
    const int n = m->shown_pixmaps && a.state[i] ? m->shown_pixmaps(a.state[i], extra) : 0;
    for (int k = 0; k < n && k < 4; ++k) {
      Window root;
      int x, y;
      unsigned w, h, bw, depth;
      if (XGetGeometry(a.dpy, extra[k], &root, &x, &y, &w, &h, &bw, &depth))
        sum_drawable(a.dpy, extra[k], int(w), int(h), &sum);
    }
  }
  return sum;
}

void IndArea_Probe_Close(IndAreaProbe* p) {
  if (!p) return;
  area_close(p->a);
  delete p;
}

void* Ind_AreaA(void*) { return area_main(AREA_A); }
void* Ind_AreaB(void*) { return area_main(AREA_B); }
void* Ind_AreaC(void*) { return area_main(AREA_C); }
void* Ind_AreaBC(void*) { return area_main(AREA_BC); }
void* IndAreaDMain(void*) { return area_main(AREA_D); }
