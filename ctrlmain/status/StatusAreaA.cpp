/*
 * Runs Area A, the status strip, around a StatusAreaCtl. StatusAreaA_Init creates it with its
 * drawing resources and a pop-up child window, and StatusAreaA_Register asks the timer task for a
 * one-second tick. Each StatusAreaA_Tick refreshes time and settings, steps the GPS icon and timer
 * function, repaints the clock region, forwards ticks to other areas and steps the pop-up.
 * StatusAreaA_Redraw repaints from a new picture only what changed. Other threads reach it through
 * atomics and a mutex: GPS sentence counts, a settings generation, and the last saved timer bytes
 * that StatusArea_Settings_Merge copies out.
 */
#include "ctrlmain/status/StatusAreaA.h"

#include "ctrlmain/display/StatusStrip.h"
#include "ctrlmain/gps/Gps.h"

#include <time.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "common/TimerProto.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/status/StatusArea.h"
#include "ctrlmain/status/StatusCapture.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

// Set after a capture succeeds; exposed through kStatusStrip.
std::atomic<bool> g_status_capture_done{false};
// When set, now_utc uses this function instead of the real-time clock.
std::atomic<int64_t (*)()> g_status_clock{nullptr};

namespace {

// Log positions of Area A (second byte of the position).
enum : uint8_t { POS_TIMER = 0x20, POS_SEND = 0x21, POS_SAVE = 0x22, POS_CAPTURE = 0x23, POS_INIT = 0x24 };
// Identify the tick in Timer_Payload; TICK_US is one second.
constexpr uint8_t TIMER_ID_TICK = 0x00, TIMER_ATTR_TICK = 0x80;
constexpr int32_t TICK_US = 1000000;
// The pop-up ends at the strip's right edge: 585 + 215 = 800 = STATUS_W.
constexpr int POPUP_X = 585, POPUP_Y = 21, POPUP_W = 215, POPUP_H = 75;
constexpr uint8_t POPUP_FROM_IMPORT = 1, POPUP_FROM_CAPTURE = 2;

// The fields of the picture the strip is drawn from: mode word and key-bar
// flag, each receiver's settings (not its scope trace), the clock and
// rotator data, and the decoded status.
constexpr size_t RX_HEAD = offsetof(scope_data_tbl, stSpAnaScanDat);
// Must equal the sum of strip_key's put sizes, with sizeof(uint32_t) matching bScreenMode, or the
// key buffer overruns.
constexpr size_t STRIP_KEY_SIZE = sizeof(uint32_t) + 1 + 2 * RX_HEAD + sizeof(Datatbl_Irrelebant_Band) +
                                  sizeof(zb410q_rotator_data) + sizeof(IndDecoded);
// Concatenates the fields the strip draws from, so that a single memcmp detects any change.
void strip_key(const IndPicture& p, uint8_t out[STRIP_KEY_SIZE]) {
  uint8_t* o = out;
  auto put = [&o](const void* src, size_t n) {
    memcpy(o, src, n);
    o += n;
  };
  put(&p.bScreenMode, sizeof p.bScreenMode);
  put(&p.ucFuncDispFlag, 1);
  for (const scope_data_tbl& r : p.dat.stDatTbl_DistancBand) put(&r, RX_HEAD);
  put(&p.dat.stDatTbl_IrrelevantBand, sizeof p.dat.stDatTbl_IrrelevantBand);
  put(&p.dat.stDatTbl_Rotator, sizeof p.dat.stDatTbl_Rotator);
  put(&p.dec, sizeof p.dec);
}

// g_gps_sentences counts sentences handed in by StatusArea_Gps_Sentence. The generation starts at
// 1 while a new control's copy is 0, so the first refresh loads settings.
std::atomic<uint32_t> g_gps_sentences{0};
std::atomic<bool> g_gps_position{false};
std::atomic<uint32_t> g_settings_gen{1};
// The timer state last saved by Area A, for the display manager's copy.
std::mutex g_timer_mu;
// Set by save_timer; cleared by Merge once copied, or by Settings_Changed when the file is to be
// reread.
bool g_timer_dirty = false;
uint8_t g_timer_raw[TIMER_ACTION_SIZE];

// Seconds only; an installed g_status_clock overrides the system clock.
int64_t now_utc() {
  if (auto f = g_status_clock.load()) return f();
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec);
}

}  // namespace

struct StatusAreaCtl {
  Window win = 0;
  Pixmap pix = 0;
  int dst_dx = 0;
  StatusRes res;
  StatusClockView view;
  std::string datadir;
  std::string workdir;
  uint32_t settings_gen = 0;
  uint32_t gps_seen = 0;
  uint32_t gps_clock_sets = 0;  // GPS clock settings seen
  // pop-up
  Window pop_win = 0;
  Pixmap pop_pix = 0;
  XFontStruct* pop_font = nullptr;
  uint8_t pop_state = 0, pop_from = 0;
  uint16_t pop_count = 0;
  char pop_lines[3][32] = {};
  int pop_n = 0;
  int scheme = 0;
  // What the pixmap shows: the picture's fields the strip draws from and the
  // clock view, so that a redraw with nothing changed paints nothing.
  bool painted = false;
  uint8_t shown_pic[STRIP_KEY_SIZE] = {};
  StatusClockView shown_view;
};

namespace {

// Window of a peer in the shared window table; 0 without a task or shared memory.
unsigned long peer(int slot) {
  IndTask* t = g_ind_task;
  return t && t->shm ? WinTbl_Window(t->shm, slot) : 0;
}

// Without a data directory, or when reading fails, the view keeps its current zones and timer.
void load_settings(StatusAreaCtl* c) {
  user_system_tbl u{};
  if (c->datadir.empty() || User_System_Info_Get(c->datadir.c_str(), &u) != 0) return;
  Clock_Zone_Get(u.Sel_Setting_Info, 0, &c->view.local);
  Clock_Zone_Get(u.Sel_Setting_Info, 1, &c->view.second);
  Timer_Action_Decode(u.Timer_Action_Info, &c->view.timer);
}

// Encodes inside the file update so the file and the shared copy hold the same bytes. The copy is
// published under the mutex only after the update succeeds.
void save_timer(StatusAreaCtl* c) {
  if (c->datadir.empty()) {
    Log_Sw(TID_AREA_A, 0x70, POS_SAVE, 0, LOG_ID_FOLLOW, "timer get");
    return;
  }
  uint8_t raw[sizeof g_timer_raw];
  static_assert(sizeof raw == sizeof(user_system_tbl::Timer_Action_Info));
  if (User_System_Info_Update(c->datadir.c_str(), [&](user_system_tbl& u) {
        Timer_Action_Encode(c->view.timer, u.Timer_Action_Info);
        memcpy(raw, u.Timer_Action_Info, sizeof raw);
        return true;
      }) != 0) {
    Log_Sw(TID_AREA_A, 0x70, POS_SAVE, 1, LOG_ID_FOLLOW, "timer put");
    return;
  }
  std::lock_guard<std::mutex> g(g_timer_mu);
  memcpy(g_timer_raw, raw, sizeof g_timer_raw);
  g_timer_dirty = true;
}

// Window 0 counts as a failed send and is logged as event>destination.
void send(Display* dpy, unsigned long win, uint8_t eid, uint8_t did, const uint8_t* dat, uint8_t pos) {
  uint8_t seq = 0, zero[EVENT_PAYLOAD] = {};
  if (!win || ApiClient_Event_Send(dpy, win, eid, &seq, did, TID_AREA_A, dat ? dat : zero)) {
    char m[12];
    snprintf(m, sizeof m, "%02x>%02x", eid, did);
    Log_Sw(TID_AREA_A, 0x70, pos, eid, LOG_ID_XLIB, m);
  }
}

// The 2-byte body goes into the send ring and the event payload refers to it; the Sio task gets it
// as EV_SEND_REQ.
void send_frame(Display* dpy, const uint8_t body[2]) {
  uint8_t payload[EVENT_PAYLOAD] = {};
  if (!pstSendRing || Set_Send_Data_To_Event(2, body, payload, pstSendRing) != 0) {
    Log_Sw(TID_AREA_A, 0x70, POS_SEND, body[1], LOG_ID_FOLLOW, "timer frame");
    return;
  }
  send(dpy, peer(WIN_SLOT_SIO), EV_SEND_REQ, TID_SIO, payload, POS_SEND);
}

// Targets come from the screen mode plus any extra bits; each target area that has a window gets
// EV_TIMEOUT.
void forward_tick(Display* dpy, uint32_t mode, unsigned extra = 0) {
  const unsigned to = Status_Tick_Targets(mode) | extra;
  const struct { unsigned bit; int area; uint8_t tid; } kTo[] = {
      {TICK_TO_B, AREA_B, TID_AREA_B}, {TICK_TO_C, AREA_C, TID_AREA_C}, {TICK_TO_BC, AREA_BC, TID_AREA_BC}};
  for (const auto& t : kTo)
    if ((to & t.bit) && g_ind.win[t.area].load()) send(dpy, g_ind.win[t.area].load(), EV_TIMEOUT, t.tid, nullptr, POS_TIMER);
}

// Only 793 columns and 92 rows are copied; e.g. the clock at x=590, w=210 is cut to 203 columns.
void copy_region(StatusAreaCtl* c, Display* dpy, int x, int w) {
  const int vis = STATUS_W - 7;  // the pixmap's columns shown (793)
  if (x >= vis) return;
  if (x + w > vis) w = vis - x;
  XCopyArea(dpy, c->pix, c->win, c->res.gc, x, 0, unsigned(w), 92, x + c->dst_dx, 0);
}

// ---- pop-up ----
void popup_draw(StatusAreaCtl* c, Display* dpy) {
  const unsigned long bg = c->res.color[c->scheme][SC_PANEL], gold = c->res.color[c->scheme][SC_ACCENT];
  GC gc = c->res.gc;
  XSetForeground(dpy, gc, bg);
  XFillRectangle(dpy, c->pop_pix, gc, 0, 0, POPUP_W, POPUP_H);
  XSetForeground(dpy, gc, gold);
  XDrawRectangle(dpy, c->pop_pix, gc, 0, 0, POPUP_W - 1, POPUP_H - 1);
  if (c->pop_font) XSetFont(dpy, gc, c->pop_font->fid);
  for (int i = 0; i < c->pop_n; ++i)
    XDrawString(dpy, c->pop_pix, gc, 10, 20 + 18 * i, c->pop_lines[i], int(strlen(c->pop_lines[i])));
}

// Takes an import result only while the pop-up is idle and the import status is 2, then sets that
// status to 3 to mark it taken.
void popup_take_import(StatusAreaCtl* c) {
  if (c->pop_state != 0 || ucAreaA_AutoUpdateSts.load() != 2) return;
  const uint8_t kinds[3] = {ucUpdateKindSts[0].load(), ucUpdateKindSts[1].load(), ucUpdateKindSts[2].load()};
  const char* lines[3];
  c->pop_n = Popup_Import_Lines(kinds, lines);
  for (int i = 0; i < c->pop_n; ++i) snprintf(c->pop_lines[i], sizeof c->pop_lines[i], "%s", lines[i]);
  c->pop_state = 2;
  c->pop_count = POPUP_TICKS;
  c->pop_from = POPUP_FROM_IMPORT;
  ucAreaA_AutoUpdateSts = 3;
}

// SHOW draws and maps the pop-up, then falls through to copy its contents as KEEP does. HIDE
// returns an import's status to 0 so the next import can be shown.
void popup_ctl(StatusAreaCtl* c, Display* dpy, bool tick) {
  popup_take_import(c);
  if (!c->pop_win) return;
  switch (Popup_Step(&c->pop_state, &c->pop_count, tick)) {
    case POPUP_SHOW:
      popup_draw(c, dpy);
      XMapRaised(dpy, c->pop_win);
      [[fallthrough]];
    case POPUP_KEEP:
      XCopyArea(dpy, c->pop_pix, c->pop_win, c->res.gc, 0, 0, POPUP_W, POPUP_H, 0, 0);
      break;
    case POPUP_HIDE:
      XUnmapWindow(dpy, c->pop_win);
      if (c->pop_from == POPUP_FROM_IMPORT) ucAreaA_AutoUpdateSts = 0;
      c->pop_from = 0;
      break;
    case POPUP_NONE: break;
  }
}

// Settings are reread only when the generation has moved; the time is updated on every call.
void refresh_inputs(StatusAreaCtl* c) {
  const uint32_t gen = g_settings_gen.load();
  if (gen != c->settings_gen) {
    c->settings_gen = gen;
    load_settings(c);
  }
  c->view.now = now_utc();
}

}  // namespace

// Bumping the count is what lights the icon on the next tick.
void StatusArea_Gps_Sentence(bool position) {
  g_gps_position.store(position);
  g_gps_sentences.fetch_add(1);
}

// Drops any unmerged timer copy, since the settings are being reread, then bumps the generation so
// the next refresh reloads from the file.
void StatusArea_Settings_Changed() {
  {
    std::lock_guard<std::mutex> g(g_timer_mu);
    g_timer_dirty = false;
  }
  g_settings_gen.fetch_add(1);
}

// Hands over each saved timer state at most once, overwriting u's timer bytes only when one is
// pending.
void StatusArea_Settings_Merge(system_set_tbl* u) {
  std::lock_guard<std::mutex> g(g_timer_mu);
  if (g_timer_dirty) memcpy(u->Timer_Action_Info, g_timer_raw, sizeof g_timer_raw);
  g_timer_dirty = false;
}

// A failed resource setup is only logged; the control is still returned, and the painters skip
// drawing without a GC. gps_seen starts at the current count so sentences already received do not
// light the icon.
StatusAreaCtl* StatusAreaA_Init(Display* dpy, Window win, Pixmap pix, int dst_dx) {
  auto* c = new StatusAreaCtl;
  c->win = win;
  c->pix = pix;
  c->dst_dx = dst_dx;
  if (IndTask* t = g_ind_task) {
    c->datadir = t->settings.sys.cCurrent;
    c->workdir = t->cwd;
  }
  if (!StatusArea_Init(dpy, win, g_ind.fonts[FONT_HELV_B_14], g_ind.fonts[FONT_HELV_B_17], g_ind.fonts[FONT_HELV_B_20],
                       &c->res))
    Log_Sw(TID_AREA_A, 0x70, POS_INIT, 0, LOG_ID_XLIB, "status res");
  c->pop_font = c->res.label;
  c->pop_win = XCreateSimpleWindow(dpy, win, POPUP_X, POPUP_Y, POPUP_W, POPUP_H, 0, 0, 0);
  c->pop_pix = XCreatePixmap(dpy, win, POPUP_W, POPUP_H, unsigned(DefaultDepth(dpy, DefaultScreen(dpy))));
  c->gps_seen = g_gps_sentences.load() + GPS_Counters().sentences;
  return c;
}

// Accepts null. The pop-up is freed before the shared resources, then the control is deleted.
void StatusAreaA_Term(StatusAreaCtl* c, Display* dpy) {
  if (!c) return;
  if (c->pop_pix) XFreePixmap(dpy, c->pop_pix);
  if (c->pop_win) XDestroyWindow(dpy, c->pop_win);
  StatusArea_Term(dpy, &c->res);
  delete c;
}

// Nothing is sent while the timer task has no window.
void StatusAreaA_Register(StatusAreaCtl* c, Display* dpy) {
  uint8_t dat[EVENT_PAYLOAD];
  Timer_Payload(dat, uint32_t(c->win), TICK_US, TID_AREA_A, TIMER_ID_TICK, TIMER_ATTR_TICK);
  const unsigned long tw = peer(WIN_SLOT_TIMER);
  if (tw) send(dpy, tw, EV_TIMER_SET_REQ, TID_TIMER, dat, POS_TIMER);
}

// Before the first paint, both comparisons count as changed. A full paint also repaints the clock.
// The whole strip is copied to the window even when nothing was repainted.
void StatusAreaA_Redraw(StatusAreaCtl* c, Display* dpy, const IndPicture& p) {
  refresh_inputs(c);
  const int s = Status_Scheme(p.dec.ucColorMode);
  if (s < 0) return;
  c->scheme = s;
  // The radio repeats its status several times a second; most repeats
  // change nothing the strip shows.  Only what changed is painted: all of
  // it, the clock alone (as the tick does), or nothing.
  uint8_t key[STRIP_KEY_SIZE];
  strip_key(p, key);
  const bool same_pic = c->painted && memcmp(key, c->shown_pic, sizeof key) == 0;
  const bool same_view = c->painted && memcmp(&c->view, &c->shown_view, sizeof c->view) == 0;
  if (!same_pic) {
    StatusArea_Paint(dpy, c->pix, c->res, p, c->view);
    memcpy(c->shown_pic, key, sizeof key);
  } else if (!same_view) {
    StatusArea_PaintClock(dpy, c->pix, c->res, p, c->view);
  }
  memcpy(&c->shown_view, &c->view, sizeof c->view);
  c->painted = true;
  copy_region(c, dpy, 0, STATUS_W);
  popup_ctl(c, dpy, false);
}

// Ticks every second.
void StatusAreaA_Tick(StatusAreaCtl* c, Display* dpy, const IndPicture& p) {
  refresh_inputs(c);
  // GPS icon: a new sentence (from the GPS task, or handed in by
  // StatusArea_Gps_Sentence) switches it on, five quiet ticks off.
  const GpsCounters gc = GPS_Counters();
  const uint32_t g = g_gps_sentences.load() + gc.sentences;
  if (g != c->gps_seen) {
    c->gps_seen = g;
    Gps_Icon_Sentence(&c->view.gps);
  }
  Gps_Icon_Tick(&c->view.gps);
  c->view.gps.longlat = (g_gps_position.load() || GPS_Icon_Flags().pos) ? 1 : 0;
  // The GPS set the clock: the tick is registered again on the new time.
  if (const uint32_t cs = GPS_Clock_Sets(); cs != c->gps_clock_sets) {
    c->gps_clock_sets = cs;
    StatusAreaA_Register(c, dpy);
  }
  // Timer function, in the alarm's zone.
  const TimerAction& ta = c->view.timer;
  // ucTime_Zone 1 uses the second zone, 2 uses UTC without DST, and any other value uses the local
  // zone.
  const ClockZone& z = ta.ucTime_Zone == 1 ? c->view.second : c->view.local;
  ZoneTime zt;
  const bool utc = ta.ucTime_Zone == 2;
  Zone_Time(c->view.now, utc ? 0 : z.offset_s, !utc && z.dst_on, &zt);
  const TimerResult r = Timer_Tick(&c->view.timer, &c->view.run, c->view.now, zt);
  if (r.fire != TIMER_FIRE_NONE) send_frame(dpy, r.frame);
  if (r.save) save_timer(c);
  const int s = Status_Scheme(p.dec.ucColorMode);
  if (s >= 0) {
    c->scheme = s;
    StatusArea_PaintClock(dpy, c->pix, c->res, p, c->view);
    copy_region(c, dpy, CLOCK_X, CLOCK_W);
    // Recording the view keeps the next Redraw from repainting the same clock.
    memcpy(&c->shown_view, &c->view, sizeof c->view);
  }
  // A firing timer adds its screen's timer targets to the usual tick targets.
  forward_tick(dpy, p.bScreenMode,
               r.fire != TIMER_FIRE_NONE ? Status_Timer_Targets(p.bScreenMode) : 0u);
  popup_ctl(c, dpy, true);
  XFlush(dpy);
}

// XSync first so drawing still pending reaches the server before the capture.
void StatusAreaA_Capture(StatusAreaCtl* c, Display* dpy) {
  PlatformConf conf;
  conf.Load(c->workdir.empty() ? "." : c->workdir.c_str());
  CardVolume card(conf);
  std::string path, err;
  XSync(dpy, False);
  const int rc = Status_Capture(dpy, card, now_utc(), &path, &err);
  if (rc == 0) {
    g_status_capture_done.store(true);  // the next request is accepted at once
  } else {
    // The reason, cut to the record's detail.
    Log_Sw(TID_AREA_A, 0x70, POS_CAPTURE, 0, LOG_ID_FOLLOW, err.substr(0, 11).c_str());
  }
  // On success the second line is the file name after the last '/'.
  snprintf(c->pop_lines[0], sizeof c->pop_lines[0], "%s", rc == 0 ? "IMAGE SAVED" : "CAPTURE FAILED");
  c->pop_n = 1;
  if (rc == 0) {
    const size_t sl = path.rfind('/');
    snprintf(c->pop_lines[1], sizeof c->pop_lines[1], "%s", path.c_str() + (sl == std::string::npos ? 0 : sl + 1));
    c->pop_n = 2;
  }
  // A capture message replaces whatever the pop-up showed.
  if (c->pop_from == POPUP_FROM_IMPORT) ucAreaA_AutoUpdateSts = 0;
  c->pop_state = 2;
  c->pop_count = POPUP_TICKS;
  c->pop_from = POPUP_FROM_CAPTURE;
  popup_ctl(c, dpy, false);
  XFlush(dpy);
}

// Lines are returned only in pop-up state 3; any other state yields 0.
int StatusAreaA_Popup(const StatusAreaCtl* c, const char* lines[3]) {
  if (!c || c->pop_state != 3) return 0;
  for (int i = 0; i < c->pop_n; ++i) lines[i] = c->pop_lines[i];
  return c->pop_n;
}

// Clearing datadir stops load_settings and save_timer from touching the file, and matching
// settings_gen means the next refresh does not reload.
void StatusAreaA_Settings(StatusAreaCtl* c, const ClockZone& l1, const ClockZone& l2, const TimerAction& t) {
  c->view.local = l1;
  c->view.second = l2;
  c->view.timer = t;
  c->settings_gen = g_settings_gen.load();  // not overwritten from the file
  c->datadir.clear();
}

// The strip operations in the order StatusStripOps declares them, plus the capture-done flag.
const StatusStripOps kStatusStrip = {
    StatusAreaA_Init,           StatusAreaA_Term, StatusAreaA_Register, StatusAreaA_Redraw,
    StatusAreaA_Tick,           StatusAreaA_Capture, StatusArea_Settings_Changed, StatusArea_Settings_Merge,
    &g_status_capture_done,
};
