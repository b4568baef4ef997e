/*
 * Runs the world-map screen's two areas. Area B shows the selection's world clocks, or the shared
 * count-down while the timer page is open. Area C shows either the sun-shaded map with city marks,
 * or a setup page chosen by sub-screen number. A WmArea, created on the first draw in the caller's
 * slot, holds all state. Each draw reloads the selection from the user settings; keys edit it and
 * save_selection writes it back, publishing the target point and a generation-stamped copy.
 * WorldMap_Area_Post queues each key with its page, so the draw applies it to the page it was sent
 * for.
 */
#include "ctrlmain/worldmap/WorldMapArea.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Event.h"
#include "common/Log.h"
#include "common/System_File.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/input/CharacterInput.h"
#include "ctrlmain/refdb/RefTables.h"
#include "ctrlmain/worldmap/core/LabelLayout.h"
#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/SunShade.h"
#include "ctrlmain/worldmap/core/SunUtil.h"
#include "ctrlmain/worldmap/core/WorldPick.h"
#include "ctrlmain/worldmap/core/WorldSel.h"
#include "ctrlmain/worldmap/core/WorldSetup.h"
#include "ctrlmain/worldmap/core/WorldTime.h"
#include "ctrlmain/worldmap/core/XwdRead.h"
#include "platform/PlatformConf.h"
#include "platform/SysClock.h"

namespace {

// Position codes for this area's Log_Sw lines, passed after the task id.
enum : uint8_t { POS_MAP = 0x40, POS_XWD = 0x41, POS_SET = 0x42, POS_REF = 0x43, POS_CLOCK = 0x44 };
constexpr uint8_t kTidAreaC = 0x90;

// Index 0 is the map for colour types below 3 and index 1 is the map for types 3 and up, matching
// how shade picks k. kBright and kReduce are the matching arguments for SunLight_ChangeBright.
const char* const kMapFile[2] = {"ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd", "ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd"};
constexpr int kBright[2] = {400, 200};
constexpr int kReduce[2] = {150, 30};

// One instance per area slot, made by state and deleted by WorldMap_Area_Free. Area B uses only
// its fonts, colours and selection; everything else serves Area C.
struct WmArea {
  bool loaded = false;
  int depth = 24;
  SunImage src[2];
  SunImage work, canvas;
  XImage* img = nullptr;              // the canvas in the server's pixel format
  std::vector<char> img_data;
  int last_type = -1;
  int last_sunlight = -1;
  // A start value far in the past. Halving it leaves room to compute now - last_shade without
  // int64 overflow.
  int64_t last_shade = INT64_MIN / 2;
  int sun_date = -1;                  // y*10000+m*100+d of the tables
  // Per-row day and twilight tables for the date in sun_date, filled by CreateSunTable. noon is
  // the column offset that call returns.
  int16_t day[kSunMapH] = {}, twi[kSunMapH] = {};
  int noon = 0;
  WmSelection sel;
  bool sel_ok = false;
  uint8_t sunlight = 1;
  WorldMap_Sel_Setting_Disp_Info geo{};
  // geo and geo_flags hold the label layout from the last Ind_WorldClock_CityName_Adjust_Calc.
  // Setting geo_valid to false makes the next map draw lay the labels out again; every change to
  // the selection or its flags does this.
  uint8_t geo_flags[kWmCities] = {};
  bool geo_valid = false;
  XFontStruct* font = nullptr;
  XFontStruct* big = nullptr;
  XFontStruct* mid = nullptr;         // list pages
  unsigned long orange = 0, yellow = 0, white = 0, grey = 0, field = 0, cyan = 0;
  int cursor = 0;                     // selection list
  int type = 0;                       // colour type of the last draw
  int own_x = -1, own_y = -1;         // L1's mark when it was last read or saved

  // City pick pages (2 zone, 3 country, 4 county, 5 city): each level's
  // list, cursor, typed search and the choice of the level above it was
  // made for.
  std::unique_ptr<WmRefData> ref;
  uint32_t ref_gen = ~0u;
  bool ref_ok = false;
  struct Level {
    std::vector<WmPickItem> items;
    int cursor = 0;
    // -2 means the list was never built for any parent. enter_pick compares this with the current
    // parent key and, when they differ, resets the cursor and search text. load_ref sets it back
    // to -2 after each reload.
    int parent = -2;
    input_screen_info search;
  } lv[4];
  // The choices made on the pick pages. county kPickAllCities lists every city of the country.
  int zone = -1, country = -1, county = kPickAllCities;
  // The sub-screen of the last Area C draw. When the page differs, enter runs for the new page,
  // with this as the page it came from.
  uint32_t prev_sub = 0;
  int edit = -1;                      // entry of the per-city page
  int city_btn = 0;                   // its highlighted role button
  std::string note;                   // a line about the last action
  int local_row = 0, mode_row = 0;
  input_screen_info ll;               // latitude/longitude page
  input_screen_info ll_entry;         // as it was filled on entry
  std::string ll_note;
};

// Returns the pixel of an X colour name in the default colormap, or fallback when the server
// cannot allocate it.
unsigned long named(Display* dpy, const char* name, unsigned long fallback) {
  XColor c, exact;
  if (XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), name, &c, &exact)) return c.pixel;
  return fallback;
}

// A map image from the working directory; a missing or damaged file gives
// a plain dark-blue map and an error-log line.
void load_map(WmArea* s, int k, const char* dir) {
  std::string path = std::string(dir) + "/" + kMapFile[k];
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file. A stream that never opened yields an empty string, and why keeps "cannot
  // open".
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why = "cannot open";
  // Succeeds only if the file opened and Xwd_Parse accepted it at the map's size and the area's
  // depth. Otherwise the reason is logged and a plain map of the same size replaces it, so shading
  // always has a source.
  if (in.is_open() &&
      Xwd_Parse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), kSunMapW, kSunMapH, s->depth, &s->src[k],
                &why) == 0)
    return;
  Log_Sw(kTidAreaC, POS_XWD, uint8_t(k), 0, LOG_ID_RANGE, (std::string(kMapFile[k]) + ": " + why).c_str());
  s->src[k] = SunLight_MakeCampus(kSunMapW, kSunMapH, s->depth, k ? "#302808" : "#081830");
}

// Test hooks: a non-null selection replaces the user settings, a non-zero time replaces time(),
// and a non-null directory replaces the task's working directory.
std::atomic<const WmSelection*> g_test_sel{nullptr};
std::atomic<int64_t> g_test_now{0};
std::atomic<const char*> g_test_dir{nullptr};

// The count-down timer: set on Area C's timer page, shown counting in Area B
// (which gets the 1-second tick on every world-map page).
std::mutex g_timer_mu;
// Shared by both areas' draws and by WorldMap_Timer_Reset. Every access holds g_timer_mu, and
// readers copy the timer out before drawing.
WmTimer g_timer;

// Uses the steady clock, so the count-down is unaffected when set_clock changes the wall clock.
int64_t mono_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The target point (L2) and own station (L1) of the selection last read or
// changed, for the rotator's map.
std::mutex g_point_mu;
// Stays false until the first publish, or until WorldMap_TargetPoint reads the settings itself.
bool g_point_known = false;
WmSelection g_point_sel;
// What Area C wrote into the user settings last, for IndMain's copy of them.
uint8_t g_saved_sel[kSelBytes];
uint8_t g_saved_sun = 1;
// Incremented on every successful save. WorldMap_Settings_Merge compares it with the caller's
// last-seen value, so each save is copied once.
uint32_t g_saved_gen = 0;

void publish_points(const WmSelection& s) {
  std::lock_guard<std::mutex> g(g_point_mu);
  g_point_sel = s;
  g_point_known = true;
}

// The world map's events from IndMain to Area C with the page each was sent
// for, in sending order.
struct Posted {
  uint8_t eid;
  uint32_t sub;
};
std::mutex g_post_mu;
std::deque<Posted> g_posted;

// Pops the oldest posted event only if it is the one being handled, and returns the page it was
// sent for. A mismatch drops the whole queue: with {CUR_DOWN, 1} in front while SELECT is handled,
// the queue empties and the caller falls back to the picture's page.
bool post_pop(uint8_t eid, uint32_t* sub) {
  std::lock_guard<std::mutex> g(g_post_mu);
  if (g_posted.empty()) return false;
  const Posted p = g_posted.front();
  g_posted.pop_front();
  if (p.eid != eid) {   // out of step (an event lost): start afresh
    g_posted.clear();
    return false;
  }
  *sub = p.sub;
  return true;
}

bool post_pending() {
  std::lock_guard<std::mutex> g(g_post_mu);
  return !g_posted.empty();
}

// Tries the test directory first, then the task's cwd, then "." when there is no task or its cwd
// is empty.
const char* work_dir() {
  if (const char* d = g_test_dir.load()) return d;
  IndTask* t = g_ind_task;
  return t && t->cwd[0] ? t->cwd : ".";
}

void load_settings(WmArea* s) {
  // In test mode the test's selection is copied once. Later calls return at once, so edits made
  // through keys survive.
  if (const WmSelection* ts = g_test_sel.load()) {
    if (s->sel_ok) return;   // edits of the test's list stay
    s->sel = *ts;
    s->sel_ok = true;
    s->geo_valid = false;
    publish_points(s->sel);
    return;
  }
  IndTask* t = g_ind_task;
  user_system_tbl u{};
  if (!t || User_System_Info_Get(t->settings.sys.cCurrent, &u) != 0) {
    // The failure is logged only while no selection is held yet. A selection that is already held
    // is kept unchanged.
    if (!s->sel_ok) Log_Sw(kTidAreaC, POS_SET, 0, 0, LOG_ID_FOLLOW, "settings");
    return;
  }
  WmSelection sel;
  WmSel_Decode(u.Sel_Setting_Info, &sel);
  // Compares the decoded selection with the held one: flags, count, and each entry's name and
  // position up to kSelMax. Only a difference invalidates the label layout and republishes the
  // points. The day/night switch is taken over either way.
  bool changed = !s->sel_ok || memcmp(&sel.flags, &s->sel.flags, sizeof sel.flags) != 0 || sel.num != s->sel.num;
  for (int i = 0; i < kSelMax && !changed; ++i)
    changed = strcmp(sel.city[i].name, s->sel.city[i].name) != 0 || sel.city[i].x != s->sel.city[i].x ||
              sel.city[i].y != s->sel.city[i].y;
  s->sel = sel;
  s->sel_ok = true;
  s->sunlight = u.WorldMap_TimeMode.ucSunLightMode;
  // Keeping own_x/own_y in step with the settings stops save_selection from treating a freshly
  // loaded L1 as moved and resetting the GPS station.
  if (sel.num > 0) s->own_x = sel.city[0].x, s->own_y = sel.city[0].y;
  if (changed) {
    s->geo_valid = false;
    publish_points(s->sel);
  }
}

// Builds the state on the slot's first draw. Depth 16 is kept and any other depth is treated as
// 24. Both map files load only here, and the canvas starts black. Missing fonts fall back to
// "fixed", and unallocatable colours fall back to the context's fg or bg.
WmArea* state(void** st, const ScreenAreaCtx& c) {
  if (*st) return static_cast<WmArea*>(*st);
  auto* s = new WmArea;
  *st = s;
  s->depth = DefaultDepth(c.dpy, DefaultScreen(c.dpy)) == 16 ? 16 : 24;
  const char* dir = work_dir();
  for (int k = 0; k < 2; ++k) load_map(s, k, dir);
  s->canvas = SunLight_MakeCampus(kSunMapW, kSunMapH, s->depth, "#000000");
  s->font = XLoadQueryFont(c.dpy, "-*-helvetica-bold-r-normal--12-*-*-*-*-*-*-*");
  if (!s->font) s->font = XLoadQueryFont(c.dpy, "fixed");
  s->big = XLoadQueryFont(c.dpy, "-*-helvetica-bold-r-normal--17-*-*-*-*-*-*-*");
  if (!s->big) s->big = XLoadQueryFont(c.dpy, "fixed");
  s->mid = XLoadQueryFont(c.dpy, "-*-helvetica-bold-r-normal--14-*-*-*-*-*-*-*");
  if (!s->mid) s->mid = XLoadQueryFont(c.dpy, "fixed");
  s->orange = named(c.dpy, "orange", c.fg);
  s->yellow = named(c.dpy, "yellow", c.fg);
  s->white = named(c.dpy, "white", c.fg);
  s->grey = named(c.dpy, "gray60", c.fg);
  s->field = named(c.dpy, "gray25", c.bg);
  s->cyan = named(c.dpy, "light sky blue", c.fg);
  // Each pick level's search text is one arrow with one field: up to 20 characters of digits,
  // letters and sign group 4.
  for (auto& l : s->lv) {
    l.search.ucArrowNum = 1;
    l.search.arrow[0].ucFieldNum = 1;
    input_field& f = l.search.arrow[0].field[0];
    f.ucMaxChars = 20;
    f.ulFieldAttr = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(4);
  }
  return s;
}

// Counts the trailing zero bits of a mask, returning 0 for a zero mask: 0xFF00 gives 8.
int shift_of(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}

// The canvas into the server's format (any true-colour visual).
bool canvas_to_image(WmArea* s, Display* dpy) {
  Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
  if (!s->img) {
    s->img_data.assign(size_t(kSunMapW) * kSunMapH * 4, 0);
    s->img = XCreateImage(dpy, v, unsigned(DefaultDepth(dpy, DefaultScreen(dpy))), ZPixmap, 0, s->img_data.data(),
                          kSunMapW, kSunMapH, 32, 0);
    if (!s->img) return false;
  }
  // rs/gs/bs are the channel bit positions and rm/gm/bm the channel maxima: a red mask of 0xF800
  // gives rs 11 and rm 31.
  const int rs = shift_of(v->red_mask), gs = shift_of(v->green_mask), bs = shift_of(v->blue_mask);
  const unsigned long rm = v->red_mask >> rs, gm = v->green_mask >> gs, bm = v->blue_mask >> bs;
  const bool fast = s->img->bits_per_pixel == 32 && rm == 255 && gm == 255 && bm == 255 && s->depth == 24 &&
                    s->img->byte_order == LSBFirst;
  const uint8_t* p = s->canvas.px.data();
  for (int y = 0; y < kSunMapH; ++y) {
    if (fast) {
      uint8_t* o = reinterpret_cast<uint8_t*>(s->img->data) + size_t(y) * size_t(s->img->bytes_per_line);
      for (int x = 0; x < kSunMapW; ++x, p += 3) {
        uint32_t px = uint32_t(p[0]) << rs | uint32_t(p[1]) << gs | uint32_t(p[2]) << bs;
        memcpy(o + 4 * x, &px, 4);
      }
      continue;
    }
    for (int x = 0; x < kSunMapW; ++x, p += 3) {
      unsigned r, g, b;
      if (s->depth == 16) {
        // On a depth-16 canvas, bytes 1 and 2 hold a 16-bit word with 5-bit red at bit 11, green
        // at bit 6 and blue at bit 0. Each is widened to 0..255, so 31 becomes 255.
        unsigned w = unsigned(p[1]) << 8 | p[2];
        r = ((w >> 11) & 31) * 255 / 31;
        g = ((w >> 6) & 31) * 255 / 31;
        b = (w & 31) * 255 / 31;
      } else {
        r = p[0];
        g = p[1];
        b = p[2];
      }
      // An 8-bit channel of 255 becomes rm (31 on a 5-bit mask) before it is shifted into place.
      XPutPixel(s->img, x, y, (r * rm / 255) << rs | (g * gm / 255) << gs | (b * bm / 255) << bs);
    }
  }
  return true;
}

// Shades the map again when the rule asks for it; true when the canvas changed.
bool shade(WmArea* s, int type, int64_t now) {
  const int k = type >= 3 ? 1 : 0;
  // Shading happens again only when WorldMap_NeedShade asks for it at this time and colour type,
  // or when the day/night switch changed since the last shade.
  if (!WorldMap_NeedShade(now, s->last_shade, type, s->last_type) && s->last_sunlight == s->sunlight) return false;
  struct tm tm;
  // A time WorldTime_Break cannot split leaves the canvas as it was.
  if (!WorldTime_Break(now, &tm)) return false;
  const int date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  if (date != s->sun_date) {   // the tables change with the date only
    s->noon = CreateSunTable(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, s->day, 0);
    CreateSunTable(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, s->twi, 1);
    s->sun_date = date;
  }
  if (s->sunlight) {
    // The lit part is placed by the sun's column for the hour and minute, moved by the noon offset
    // taken from the day table.
    const int x0 = SunLight_SunColumn(tm.tm_hour, tm.tm_min, kSunMapW) + s->noon;
    SunLight_ChangeBright(s->src[k], &s->work, s->day, s->twi, x0, kBright[k], kReduce[k]);
  } else {
    // day and night display off: the whole map in daylight
    static int16_t full[kSunMapH];
    for (auto& v : full) v = 396;
    SunLight_ChangeBright(s->src[k], &s->work, full, full, 0, kBright[k], kReduce[k]);
  }
  // The canvas is replaced only after a complete shade, and the last_* fields record what it was
  // shaded for.
  SunLight_CopyImage(s->work, &s->canvas, 0, 0);
  s->last_shade = now;
  s->last_type = type;
  s->last_sunlight = s->sunlight;
  return true;
}

// Lays out labels only when geo_valid is false, then draws each city marked shown. A placed city
// gets a filled 5×5 mark, its balloon line and its name; a city flagged kWmFlagNoPlace gets a 4×4
// outline only.
void marks(WmArea* s, const ScreenAreaCtx& c) {
  if (!s->sel_ok) return;
  const int n = s->sel.num;
  if (!s->geo_valid) {
    WmLabelCity cities[kWmCities] = {};
    for (int i = 0; i < n; ++i) {
      const WmCity& cc = s->sel.city[i];
      cities[i].x = cc.x;
      cities[i].y = cc.y;
      const int len = int(strlen(cc.name));
      // Without a font, the width is 6 pixels per character and the height is 11.
      cities[i].w = int16_t(s->font ? XTextWidth(s->font, cc.name, len) : 6 * len);
      cities[i].h = int16_t((s->font ? s->font->max_bounds.ascent : 10) + 1);
      s->geo_flags[i] = s->sel.flags[i];
    }
    Ind_WorldClock_CityName_Adjust_Calc(&s->geo, s->geo_flags, n, cities, s->font ? s->font->max_bounds.ascent : 0,
                                        c.w, c.h);
    s->geo_valid = true;
  }
  if (s->font) XSetFont(c.dpy, c.gc, s->font->fid);
  for (int i = 0; i < n; ++i) {
    const uint8_t f = s->geo_flags[i];
    if (!(f & kWmFlagShown)) continue;
    const auto& d = s->geo.stDisp_info[i];
    // L1 (kSelOwn) is orange in both mark and name. Every other city has a yellow mark, and its
    // name is yellow with kSelColour and white otherwise.
    const unsigned long mark = (f & kSelOwn) ? s->orange : s->yellow;
    const unsigned long name = (f & kSelOwn) ? s->orange : (f & kSelColour) ? s->yellow : s->white;
    XSetForeground(c.dpy, c.gc, mark);
    if (f & kWmFlagNoPlace) {
      XDrawRectangle(c.dpy, c.pix, c.gc, d.bMarkPos[0], d.bMarkPos[1], 4, 4);
      continue;
    }
    XFillRectangle(c.dpy, c.pix, c.gc, d.bMarkPos[0], d.bMarkPos[1], 5, 5);
    // ucNum segments join ucNum + 1 successive points of bBallonLineXY.
    for (int k = 0; k < d.ucNum; ++k)
      XDrawLine(c.dpy, c.pix, c.gc, d.bBallonLineXY[k][0], d.bBallonLineXY[k][1], d.bBallonLineXY[k + 1][0],
                d.bBallonLineXY[k + 1][1]);
    XSetForeground(c.dpy, c.gc, name);
    XDrawString(c.dpy, c.pix, c.gc, d.bCityNamePos[0], d.bCityNamePos[1], s->sel.city[i].name,
                int(strlen(s->sel.city[i].name)));
  }
}

void text(const ScreenAreaCtx& c, XFontStruct* f, unsigned long col, int x, int y, const char* t) {
  if (f) XSetFont(c.dpy, c.gc, f->fid);
  XSetForeground(c.dpy, c.gc, col);
  XDrawString(c.dpy, c.pix, c.gc, x, y, t, int(strlen(t)));
}

// Works on a copy because Ind_Zonetime_Calc updates dst_flag. The time stays "--:--" unless
// Ind_Zone_Localtime_Edit returns 0. " AM" or " PM" is appended only when the returned mode
// carries one of them, and date is filled only when a buffer is given.
std::string clock_text(const WmCity& c0, int64_t now, char* date, size_t dn) {
  WmCity cc = c0;
  char tm[24] = "--:--";
  const int64_t zt = Ind_Zonetime_Calc(now, cc.offset, &cc.dst_flag, cc.dst_on);
  uint8_t mode = cc.time_mode;
  if (Ind_Zone_Localtime_Edit(&mode, zt, tm, sizeof tm) == 0 && (mode & (kTimeAM | kTimePM)))
    strncat(tm, (mode & kTimeAM) ? " AM" : " PM", sizeof tm - strlen(tm) - 1);
  if (date) Ind_Zone_LocalDate_Edit(zt, date, dn);
  return tm;
}

void mmss(char* out, size_t n, int64_t ms) {
  // Rounds up to whole seconds, so the display reaches 00:00 only at zero: 1 ms shows 00:01 and
  // 60001 ms shows 01:01.
  const int64_t s = (ms + 999) / 1000;
  snprintf(out, n, "%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

// Area B: the world clocks W1..W6, three to a row; on the timer page the
// count-down instead.
void clocks(WmArea* s, const ScreenAreaCtx& c, int64_t now, int type, uint32_t sub) {
  Screen_PaintTitle(c, "");
  const unsigned long accent = type >= 3 ? s->orange : s->white;
  // Sub-screen 8 is the timer page, where Area B shows the count-down instead of the clocks. The
  // timer is copied under the lock so the lock is not held while drawing.
  if (sub == 8) {
    WmTimer t;
    {
      std::lock_guard<std::mutex> g(g_timer_mu);
      t = g_timer;
    }
    const int64_t ms = mono_ms();
    char left[16];
    mmss(left, sizeof left, WmTimer_Left(t, ms));
    text(c, s->big, accent, 20, 30, "TIMER");
    text(c, s->big, WmTimer_Done(t, ms) ? s->orange : s->yellow, 120, 30, left);
    text(c, s->mid, s->grey, 220, 30,
         WmTimer_Done(t, ms) ? "TIME UP - SELECT sets it back" : t.running ? "counting" : "stopped");
    return;
  }
  if (!s->sel_ok) return;
  int idx[kSelClocks];
  // Shows up to kSelClocks clock entries, three per row, 260 pixels apart and 42 pixels between
  // rows: the fifth clock (k = 4) sits at x 272, y 68.
  const int n = WmSel_Clocks(s->sel, idx);
  if (n == 0) text(c, s->big, s->grey, 20, 50, "No world clocks selected");
  for (int k = 0; k < n; ++k) {
    const WmCity& cc = s->sel.city[idx[k]];
    const int x = 12 + (k % 3) * 260, y = 26 + (k / 3) * 42;
    char label[48], date[32] = "";
    snprintf(label, sizeof label, "%s %.20s", WmSel_RoleOf(s->sel, idx[k]), cc.name);
    const std::string tm = clock_text(cc, now, date, sizeof date);
    text(c, s->font, accent, x, y, label);
    text(c, s->big, type >= 3 ? s->yellow : s->white, x, y + 19, tm.c_str());
    text(c, s->font, s->grey, x + 120, y + 19, date);
    if (cc.dst_on) text(c, s->font, s->orange, x + 220, y, "DST");
  }
}

// Writes the selection (and the day/night switch) into the user settings:
// read, change, write back, so that what others keep there stays.
void save_selection(WmArea* s) {
  // Publishes first, so readers of the target point see the edit even in test mode, where nothing
  // is written to the settings.
  publish_points(s->sel);
  // The own station (L1) is the station position of the rotator's map and
  // the GPS information: moved when L1 moved.
  if (s->sel.num > 0 && (s->sel.city[0].x != s->own_x || s->sel.city[0].y != s->own_y)) {
    s->own_x = s->sel.city[0].x;
    s->own_y = s->sel.city[0].y;
    double lat, lon;
    // The GPS station moves only outside test mode, and only when L1 has a readable point.
    if (!g_test_sel.load() && WmSel_Point(s->sel, 0, &lat, &lon)) GPS_Station_Set(lat, lon);
  }
  if (g_test_sel.load()) return;
  IndTask* t = g_ind_task;
  if (!t) {
    Log_Sw(kTidAreaC, POS_SET, 1, 0, LOG_ID_FOLLOW, "settings get");
    return;
  }
  uint8_t sel_raw[kSelBytes];
  // A read-modify-write through User_System_Info_Update. The encoded bytes are kept so the saved
  // copy is exactly what was written.
  if (User_System_Info_Update(t->settings.sys.cCurrent, [&](user_system_tbl& u) {
        WmSel_Encode(s->sel, u.Sel_Setting_Info);
        u.WorldMap_TimeMode.ucSunLightMode = s->sunlight;
        memcpy(sel_raw, u.Sel_Setting_Info, kSelBytes);
        return true;
      }) != 0) {
    Log_Sw(kTidAreaC, POS_SET, 2, 0, LOG_ID_FOLLOW, "settings put");
    return;
  }
  // The copy and its generation change together under g_point_mu, which WorldMap_Settings_Merge
  // also takes.
  std::lock_guard<std::mutex> g(g_point_mu);
  memcpy(g_saved_sel, sel_raw, kSelBytes);
  g_saved_sun = s->sunlight;
  ++g_saved_gen;
}

// Sets the clock through the clock layer (recorded on a desktop); the GPS
// keeps off the clock meanwhile.  0 or the errno.
int set_clock(int64_t t) {
  PlatformConf pc;
  SysClockConf cc;
  // A failed configuration load is logged, and the clock is still set with cc as it stands.
  if (!pc.Load(work_dir()) || !SysClock_Conf_Load(pc, &cc)) Log_Sw(kTidAreaC, POS_CLOCK, 0, 0, LOG_ID_RANGE, "clock.mode");
  set_GPS_RTCSetCtrlFlag(1);
  // Whole seconds only; the nanoseconds are 0.
  const struct timespec ts = {time_t(t), 0};
  const int err = SysClock_Set(cc, ts, "worldmap");
  set_GPS_RTCSetCtrlFlag(0);
  if (err) {
    char m[24];
    snprintf(m, sizeof m, "set clock %d", err);
    Log_Sw(kTidAreaC, POS_CLOCK, 1, 0, LOG_ID_SYSTEM, m);
  }
  return err;
}

// ---- city pick pages ----

bool load_ref(WmArea* s) {
  // The tables stay cached until Ref_Tables_Generation changes. After a failed load, every call
  // tries again.
  if (s->ref && s->ref_ok && s->ref_gen == Ref_Tables_Generation()) return true;
  if (!s->ref) s->ref = std::make_unique<WmRefData>();
  WmRefData& r = *s->ref;
  const char* dir = work_dir();
  s->ref_gen = Ref_Tables_Generation();
  // All six tables must load. If any fails, all are emptied together, so no list is built from a
  // partial set.
  s->ref_ok = Earth_Zone_Info_Get(dir, &r.zones) == 0 && Earth_Zone_Vs_Country_Info_Get(dir, &r.zone_countries) == 0 &&
              Country_Info_Get(dir, &r.countries) == 0 && Country_Vs_County_Info_Get(dir, &r.counties) == 0 &&
              Country_Vs_City_Info_Get(dir, &r.cities) == 0 && Gmt_Offset_Info_Get(dir, &r.offsets) == 0;
  if (!s->ref_ok) {
    Log_Sw(kTidAreaC, POS_REF, 0, 0, LOG_ID_FOLLOW, "reference tables");
    r = WmRefData{};
  }
  for (auto& l : s->lv) l.parent = -2;   // lists made again from the new tables
  return s->ref_ok;
}

const char* search_text(const WmArea::Level& l) { return l.search.arrow[0].field[0].pcEditString; }

// The list of level k (0 zone .. 3 city) for the choice above it.
void rebuild(WmArea* s, int k) {
  WmArea::Level& l = s->lv[k];
  const WmRefData& r = *s->ref;
  const char* f = search_text(l);
  switch (k) {
    case 0: WmPick_Zones(r, f, &l.items); l.parent = 0; break;
    case 1: WmPick_Countries(r, s->zone, f, &l.items); l.parent = s->zone; break;
    case 2: WmPick_Counties(r, s->country, f, &l.items); l.parent = s->country; break;
    default: WmPick_Cities(r, s->country, s->county, f, &l.items); l.parent = s->country * 1000 + s->county; break;
  }
  if (l.cursor >= int(l.items.size())) l.cursor = l.items.empty() ? 0 : int(l.items.size()) - 1;
}

// Returns -2 when the cursor is past the list, which is the case for an empty list.
int chosen(const WmArea* s, int k) {
  const WmArea::Level& l = s->lv[k];
  return l.cursor < int(l.items.size()) ? l.items[size_t(l.cursor)].index : -2;
}

// A pick page shown: its list for the choice made one level up.  Coming
// from the level above with another choice starts the list afresh.
void enter_pick(WmArea* s, uint32_t sub, uint32_t from) {
  if (!load_ref(s)) return;
  const int k = int(sub) - 2;
  // A choice is taken only when stepping down from the page directly above. For example, going
  // from countries (3) to counties (4) sets country from level 1's cursor. Going back up, or
  // arriving from any other page, keeps the earlier choices.
  if (from == sub - 1 && k > 0) {
    const int c = chosen(s, k - 1);
    if (k == 1) s->zone = c;
    if (k == 2) s->country = c;
    // No county chosen (-2) lists all cities of the country.
    if (k == 3) s->county = c == -2 ? kPickAllCities : c;
  }
  const int parent = k == 0 ? 0 : k == 1 ? s->zone : k == 2 ? s->country : s->country * 1000 + s->county;
  WmArea::Level& l = s->lv[k];
  // A new parent starts the list at the top with an empty search; the same parent keeps both
  // cursor and search.
  if (l.parent != parent) {
    l.cursor = 0;
    l.search.arrow[0].field[0].pcEditString[0] = '\0';
    CharacterInputReset(&l.search);
  }
  rebuild(s, k);
}

// The per-city page shown: from the selection list for the entry under the
// cursor, from the city list for the chosen city (put into the list first).
void enter_city(WmArea* s, uint32_t from) {
  s->note.clear();
  s->city_btn = 0;
  // Coming from any page but the city list, the page edits the list entry under the cursor, or
  // none when the cursor is past the list.
  if (from != 5) {
    s->edit = s->cursor < s->sel.num ? s->cursor : -1;
    return;
  }
  WmCity c;
  if (!s->ref_ok || !WmPick_City(*s->ref, s->zone, s->country, chosen(s, 3), &c)) {
    s->edit = -1;
    s->note = "No city chosen";
    return;
  }
  // A city already in the list is edited where it is, not added a second time.
  s->edit = WmSel_Find(s->sel, c);
  if (s->edit >= 0) {
    s->note = "Already in the list";
    return;
  }
  // A non-zero result from WmSel_Add leaves the list unchanged and shows the full-list note.
  if (WmSel_Add(&s->sel, c) != 0) {
    s->note = "The list is full (11 cities)";
    return;
  }
  // The new city is the last entry. The cursor moves to it, the labels are laid out again, and the
  // list is saved at once.
  s->edit = s->sel.num - 1;
  s->cursor = s->edit;
  s->geo_valid = false;
  s->note = WmPick_CityKeepsSummerTime(*s->ref, s->country, c.city) ? "Added (summer time is kept there: DST)"
                                                                      : "Added to the list";
  save_selection(s);
}

void enter(WmArea* s, uint32_t sub, uint32_t from) {
  if (sub >= 2 && sub <= 5) enter_pick(s, sub, from);
  if (sub == 9) enter_city(s, from);
  if (sub == 10) {
    double lat = 0, lon = 0;
    WmSel_Point(s->sel, 0, &lat, &lon);
    const int64_t fixed = g_test_now.load();
    WmLatLon_Init(&s->ll, lat, lon, fixed ? fixed : int64_t(time(nullptr)));
    // ll_entry keeps the fields as they were filled on entry, so page_key can tell whether the
    // date or time was typed.
    s->ll_entry = s->ll;
    s->ll_note.clear();
  }
}

// ---- keys ----

// A role change of entry i (events 148 W, 149 L1, 150 L2, 151 mark); the
// note says what happened.  True when the list changed.
bool role_key(WmArea* s, int& i, uint8_t eid) {
  // Indices outside the list do nothing.
  if (i < 0 || i >= s->sel.num) return false;
  int rc = 1;
  int at = i;
  switch (eid) {
    case WM_EV_SELECT: rc = WmSel_ToggleClock(&s->sel, i, &at); break;
    // On success the entry can move: MAKE_L1 puts it at index 0, MAKE_L2 at index 1, and a clock
    // toggle wherever WmSel_ToggleClock reports. i follows it so the cursor stays on the same
    // city.
    case WM_EV_MAKE_L1: rc = WmSel_MakeOwn(&s->sel, i); at = rc ? i : 0; break;
    case WM_EV_MAKE_L2: rc = WmSel_MakeTarget(&s->sel, i); at = rc ? i : 1; break;
    case WM_EV_MARK: rc = WmSel_Mark(&s->sel, i); break;
    default: return false;
  }
  if (rc != 0) {
    // On failure, entries 0 and 1 get the L1/L2 note. An entry with kSelClock, for any key but
    // SELECT, gets the clear-W note. Every other failure gets the six-clocks note.
    s->note = i < 2 ? "L1 and L2 keep their roles" : (s->sel.flags[i] & kSelClock) && eid != WM_EV_SELECT
                                                       ? "A world clock: clear W first"
                                                       : "Six world clocks already";
    return false;
  }
  i = at;
  // Success names the city's new role, or "a mark" when WmSel_RoleOf returns an empty role. MARK
  // only reports the change.
  s->note = eid == WM_EV_MARK ? "Mark changed" : std::string(s->sel.city[at].name) + " is " +
                                                     (*WmSel_RoleOf(s->sel, at) ? WmSel_RoleOf(s->sel, at) : "a mark");
  return true;
}

// A key of the selection list; true when the list changed.
bool list_key(WmArea* s, uint8_t eid) {
  // Cursor keys wrap around: with 3 entries, down from 2 goes to 0 and up from 0 goes to 2. An
  // empty list leaves the cursor alone.
  const int n = s->sel.num;
  int& cur = s->cursor;
  switch (eid) {
    case WM_EV_CUR_DOWN:
      if (n) cur = (cur + 1) % n;
      return false;
    case WM_EV_CUR_UP:
      if (n) cur = (cur + n - 1) % n;
      return false;
    case WM_EV_SELECT:
    case WM_EV_MAKE_L1:
    case WM_EV_MAKE_L2:
    case WM_EV_MARK:
      return role_key(s, cur, eid);
    case WM_EV_DELETE:
      // WmSel_Delete sets the cursor itself.
      return WmSel_Delete(&s->sel, cur, &cur) == 0;
    case WM_EV_MOVE_UP:
      // A refused move leaves the cursor where it is; a completed move carries the cursor along
      // with the entry.
      if (WmSel_Move(&s->sel, cur, -1) != 0) return false;
      --cur;
      return true;
    case WM_EV_MOVE_DOWN:
      if (WmSel_Move(&s->sel, cur, +1) != 0) return false;
      ++cur;
      return true;
    default:
      return false;
  }
}

// Maps the cursor and SELECT events to WmKey; any other event is not a page key.
bool wm_key(uint8_t eid, WmKey* k) {
  switch (eid) {
    case WM_EV_CUR_DOWN: *k = WMK_DOWN; return true;
    case WM_EV_CUR_UP: *k = WMK_UP; return true;
    case WM_EV_CUR_RIGHT: *k = WMK_RIGHT; return true;
    case WM_EV_CUR_LEFT: *k = WMK_LEFT; return true;
    case WM_EV_SELECT: *k = WMK_SELECT; return true;
    default: return false;
  }
}

constexpr int kCityButtons = 5;
const char* const kCityButton[kCityButtons] = {"W  CLOCK", "L1  OWN", "L2  TARGET", "MARK", "DST"};

// A key of a sub-screen other than the map.  True when the selection or the
// switches changed (saved, labels laid out again).
bool page_key(WmArea* s, uint32_t sub, uint8_t eid) {
  WmKey k;
  if (sub == 1) return list_key(s, eid);
  if (sub >= 2 && sub <= 5) {
    WmArea::Level& l = s->lv[sub - 2];
    // On pick pages only the cursor moves here; SELECT changes nothing in the list.
    if (wm_key(eid, &k) && k != WMK_SELECT)
      l.cursor = WmPick_Move(l.cursor, int(l.items.size()), WmPickKey(k));
    return false;
  }
  if (sub == 9) {
    // Role events act directly on the edited entry, without going through the buttons.
    if (eid == WM_EV_MAKE_L1 || eid == WM_EV_MAKE_L2 || eid == WM_EV_MARK) return role_key(s, s->edit, eid);
    if (!wm_key(eid, &k)) return false;
    if (k != WMK_SELECT) {
      // Right or down steps +1; left or up steps back by adding 4 modulo 5. From button 0, left
      // goes to 4 (DST).
      s->city_btn = (s->city_btn + (k == WMK_RIGHT || k == WMK_DOWN ? 1 : kCityButtons - 1)) % kCityButtons;
      return false;
    }
    if (s->edit < 0 || s->edit >= s->sel.num) return false;
    if (s->city_btn == 4) {
      WmCity& c = s->sel.city[s->edit];
      c.dst_on = c.dst_on ? 0 : 1;
      // Turning summer time off also clears kDstApplied in dst_flag.
      if (!c.dst_on) c.dst_flag &= uint8_t(~kDstApplied);
      s->note = c.dst_on ? "Summer time on" : "Summer time off";
      return true;
    }
    static const uint8_t kEv[] = {WM_EV_SELECT, WM_EV_MAKE_L1, WM_EV_MAKE_L2, WM_EV_MARK};
    // Buttons 0..3 send the matching role event. The list cursor then follows the entry to
    // wherever role_key moved it.
    const bool changed = role_key(s, s->edit, kEv[s->city_btn]);
    s->cursor = s->edit;
    return changed;
  }
  if (!wm_key(eid, &k)) return false;
  switch (sub) {
    case 6:
      if (s->sel.num == 0) return false;
      // SELECT acts as RIGHT on the local-time rows, and every row edits L1 (entry 0).
      return WmLocal_Key(&s->sel.city[0], &s->local_row, k == WMK_SELECT ? WMK_RIGHT : k);
    case 7: return WmMode_Key(&s->sunlight, &s->sel, &s->mode_row, k);
    case 8: {
      std::lock_guard<std::mutex> g(g_timer_mu);
      // Timer keys use monotonic time. The timer is not part of the selection, so nothing is
      // saved.
      WmTimer_Key(&g_timer, k, mono_ms());
      return false;
    }
    case 10: {
      if (k != WMK_SELECT) {
        WmLatLon_Step(&s->ll, k);
        return false;
      }
      double lat, lon;
      int64_t t;
      const char* why = "";
      // An unreadable entry changes neither position nor clock and shows the reason WmLatLon_Read
      // gave.
      if (!WmLatLon_Read(s->ll, &lat, &lon, &t, &why)) {
        s->ll_note = why;
        return false;
      }
      // An empty list first gets a "MY STATION" entry, so there is an entry 0 to move.
      if (s->sel.num == 0) {
        WmCity home;
        snprintf(home.name, sizeof home.name, "MY STATION");
        WmSel_Add(&s->sel, home);
      }
      // The mark's corner is placed 2 pixels up and left of the converted column and row, and kept
      // within 0..791 and 0..255.
      s->sel.city[0].x = int16_t(std::clamp(Long_To_Column(lon) - 2, 0, 791));
      s->sel.city[0].y = int16_t(std::clamp(Lat_To_Row(lat) - 2, 0, 255));
      // The clock only when the date or time was typed: the figures filled
      // in on entry are stale by now.
      if (!WmLatLon_TimeEdited(s->ll, s->ll_entry)) {
        s->ll_note = "Position set (the clock is left as it is)";
        return true;
      }
      // set_clock returns 0 or an errno. Either way the position stays set, and ll_entry is
      // refreshed so a later SELECT without new typing leaves the clock alone.
      const int err = set_clock(t);
      s->ll_note = err ? "Position set; the clock could not be set" : "Position and clock set";
      s->ll_entry = s->ll;
      return true;
    }
    default: return false;
  }
}

// ---- drawing of the pages ----

// Text and highlight colours of the colour scheme: white with yellow in the
// blue scheme, yellow with white in the yellow one.
unsigned long ink(const WmArea* s) { return s->type >= 3 ? s->yellow : s->white; }
unsigned long hi(const WmArea* s) { return s->type >= 3 ? s->white : s->yellow; }

// A count of 0 or more prefixes "Select:N  " to the title, and pages above 0 adds "page / pages"
// at the right. A grey rule runs under the title at y 30.
void head(WmArea* s, const ScreenAreaCtx& c, const char* title, int count, int page, int pages) {
  char h[120];
  if (count >= 0) snprintf(h, sizeof h, "%s%d  %s", "Select:", count, title);
  else snprintf(h, sizeof h, "%s", title);
  text(c, s->big, c.fg, 14, 22, h);
  if (pages > 0) {
    char pg[24];
    snprintf(pg, sizeof pg, "%d / %d", page, pages);
    text(c, s->mid, s->grey, c.w - 80, 22, pg);
  }
  XSetForeground(c.dpy, c.gc, s->grey);
  XDrawLine(c.dpy, c.pix, c.gc, 8, 30, c.w - 8, 30);
}

// A field box with its text (focused: outlined and with a cursor).
void box(WmArea* s, const ScreenAreaCtx& c, int x, int y, int w, const char* t, bool focus, int cursor = -1) {
  XSetForeground(c.dpy, c.gc, s->field);
  XFillRectangle(c.dpy, c.pix, c.gc, x, y - 16, unsigned(w), 22);
  XSetForeground(c.dpy, c.gc, focus ? s->orange : s->grey);
  XDrawRectangle(c.dpy, c.pix, c.gc, x, y - 16, unsigned(w), 22);
  text(c, s->mid, ink(s), x + 5, y, t);
  if (focus && cursor >= 0 && s->mid) {
    const int cx = x + 5 + XTextWidth(s->mid, t, cursor);
    XSetForeground(c.dpy, c.gc, s->orange);
    XDrawLine(c.dpy, c.pix, c.gc, cx, y - 13, cx, y + 3);
  }
}

void pick_page(WmArea* s, const ScreenAreaCtx& c, uint32_t sub) {
  const int k = int(sub) - 2;
  WmArea::Level& l = s->lv[k];
  char title[96], name[40];
  switch (k) {
    case 0: snprintf(title, sizeof title, "Zones / Territories in World"); break;
    case 1:
      // The name goes into a 40-byte buffer; without reference data the title ends empty.
      snprintf(title, sizeof title, "Countries / Territories in %s", s->ref ? WmPick_ZoneName(*s->ref, s->zone, name, 40) : "");
      break;
    case 2:
      snprintf(title, sizeof title, "Counties / Territories in %.30s",
               s->ref ? WmPick_CountryName(*s->ref, s->country, name, 40) : "");
      break;
    default:
      if (s->ref && s->county != kPickAllCities) WmPick_CountyName(*s->ref, s->country, s->county, name, 40);
      else if (s->ref) WmPick_CountryName(*s->ref, s->country, name, 40);
      else name[0] = '\0';
      snprintf(title, sizeof title, "Cities / Territories in %.30s", name);
  }
  const int n = int(l.items.size());
  // There is at least one page even with no items. The page shown is the one holding the cursor,
  // so moving the cursor past kPickPage items turns to the next page.
  const int pages = std::max(1, (n + kPickPage - 1) / kPickPage);
  const int page = l.cursor / kPickPage;
  head(s, c, title, n, page + 1, pages);
  text(c, s->mid, s->cyan, 14, 50, "Search / Zone, Country, County, City");
  box(s, c, 300, 50, 220, search_text(l), true, l.search.setup.ucCursorPos);
  text(c, s->font, s->grey, 532, 50, "type to narrow the list");
  if (!s->ref_ok) {
    text(c, s->big, s->orange, 14, 110, "The reference tables cannot be read");
    return;
  }
  if (n == 0) text(c, s->big, s->grey, 14, 110, *search_text(l) ? "Nothing matches the search" : "Nothing to choose here");
  const int colw = (c.w - 20) / kPickCols;
  for (int i = page * kPickPage; i < std::min(n, (page + 1) * kPickPage); ++i) {
    const int j = i - page * kPickPage;
    // Items fill kPickRows rows 22 pixels apart, then continue in the next column.
    const int x = 12 + (j / kPickRows) * colw, y = 78 + (j % kPickRows) * 22;
    char line[48];
    snprintf(line, sizeof line, "%.34s", l.items[size_t(i)].name);
    if (i == l.cursor) {
      XSetForeground(c.dpy, c.gc, s->field);
      XFillRectangle(c.dpy, c.pix, c.gc, x - 4, y - 16, unsigned(colw - 6), 21);
      XSetForeground(c.dpy, c.gc, s->orange);
      XDrawRectangle(c.dpy, c.pix, c.gc, x - 4, y - 16, unsigned(colw - 6), 21);
    }
    text(c, s->mid, i == l.cursor ? hi(s) : ink(s), x, y, line);
  }
}

void list_page(WmArea* s, const ScreenAreaCtx& c, int64_t now) {
  head(s, c, "Cities / Choice list", s->sel.num, 0, 0);
  for (int i = 0; i < s->sel.num; ++i) {
    // Six entries per column, 32 pixels apart; entries from index 6 go to the second column at x
    // 404.
    const int x = 14 + (i / 6) * 390, y = 56 + (i % 6) * 32;
    char line[64];
    const WmCity& cc = s->sel.city[i];
    snprintf(line, sizeof line, "%-2s  %.22s", WmSel_RoleOf(s->sel, i), cc.name);
    if (i == s->cursor) {
      XSetForeground(c.dpy, c.gc, s->orange);
      XDrawRectangle(c.dpy, c.pix, c.gc, x - 6, y - 21, 372, 29);
    }
    // Entries without kSelShown are drawn grey.
    text(c, s->big, (s->sel.flags[i] & kSelShown) ? ink(s) : s->grey, x, y, line);
    text(c, s->mid, hi(s), x + 290, y, clock_text(cc, now, nullptr, 0).c_str());
  }
  if (!s->note.empty()) text(c, s->mid, s->cyan, 14, 248, s->note.c_str());
}

void city_page(WmArea* s, const ScreenAreaCtx& c, int64_t now) {
  head(s, c, "City setting", -1, 0, 0);
  // An edit index outside the list shows the last note, or "No city chosen".
  if (s->edit < 0 || s->edit >= s->sel.num) {
    text(c, s->big, s->orange, 14, 80, s->note.empty() ? "No city chosen" : s->note.c_str());
    return;
  }
  const WmCity& cc = s->sel.city[s->edit];
  char line[120], date[32] = "";
  const char* role = WmSel_RoleOf(s->sel, s->edit);
  snprintf(line, sizeof line, "%s  %s", *role ? role : "--", cc.name);
  text(c, s->big, hi(s), 14, 58, line);
  if (s->ref) {
    char z[40], co[40], cy[40];
    // A county of 0xFF means the city has no county, and that part of the line is left out.
    snprintf(line, sizeof line, "%s / %.30s%s%.24s", WmPick_ZoneName(*s->ref, cc.zone, z, 40),
             WmPick_CountryName(*s->ref, cc.country, co, 40), cc.county == 0xFF ? "" : " / ",
             cc.county == 0xFF ? "" : WmPick_CountyName(*s->ref, cc.country, cc.county, cy, 40));
    text(c, s->mid, s->grey, 14, 82, line);
  }
  const std::string tm = clock_text(cc, now, date, sizeof date);
  // offset is in seconds: -18000 gives -300 minutes, shown as "UTC -05:00".
  const int off = cc.offset / 60;
  snprintf(line, sizeof line, "UTC %c%02d:%02d   summer time %s   local time %s  %s", off < 0 ? '-' : '+',
           std::abs(off) / 60, std::abs(off) % 60, cc.dst_on ? "ON" : "OFF", tm.c_str(), date);
  text(c, s->mid, ink(s), 14, 110, line);
  double lat, lon;
  WmSel_Point(s->sel, s->edit, &lat, &lon);
  // Degrees become rounded whole minutes: 35.6895 gives 2141, shown as 35 degrees 41 minutes.
  const int la = int(std::lround(std::fabs(lat) * 60)), lo = int(std::lround(std::fabs(lon) * 60));
  snprintf(line, sizeof line, "position %c %d\xB0%02d'  %c %d\xB0%02d'   on the map: %s", lat < 0 ? 'S' : 'N', la / 60,
           la % 60, lon < 0 ? 'W' : 'E', lo / 60, lo % 60, (s->sel.flags[s->edit] & kSelShown) ? "shown" : "hidden");
  text(c, s->mid, ink(s), 14, 134, line);
  const int bw = (c.w - 28) / kCityButtons;
  for (int b = 0; b < kCityButtons; ++b) {
    const int x = 14 + b * bw;
    const bool on = b == s->city_btn;
    XSetForeground(c.dpy, c.gc, on ? s->orange : s->field);
    XFillRectangle(c.dpy, c.pix, c.gc, x, 168, unsigned(bw - 10), 32);
    XSetForeground(c.dpy, c.gc, s->grey);
    XDrawRectangle(c.dpy, c.pix, c.gc, x, 168, unsigned(bw - 10), 32);
    // The highlighted button is filled orange with black text.
    text(c, s->big, on ? BlackPixel(c.dpy, DefaultScreen(c.dpy)) : ink(s), x + 12, 190, kCityButton[b]);
  }
  text(c, s->mid, s->cyan, 14, 232, s->note.empty() ? "Left / right choose, SELECT applies" : s->note.c_str());
}

void rows_page(WmArea* s, const ScreenAreaCtx& c, const char* title, const char* const* labels,
               const std::string* values, int n, int focus) {
  // Draws one label and one value box per row, 30 pixels apart from y 62. The focused row's label
  // is highlighted and its box outlined.
  head(s, c, title, -1, 0, 0);
  for (int r = 0; r < n; ++r) {
    const int y = 62 + r * 30;
    text(c, s->big, r == focus ? hi(s) : ink(s), 30, y, labels[r]);
    box(s, c, 300, y, 160, values[r].c_str(), r == focus);
  }
}

void local_page(WmArea* s, const ScreenAreaCtx& c, int64_t now) {
  static const char* const kLabels[kLocalRows] = {"UTC offset", "Summer time", "12-hour display", "Seconds"};
  // Without L1 (entry 0) there is nothing to set on this page.
  if (s->sel.num == 0) {
    head(s, c, "Setup of the local time", -1, 0, 0);
    text(c, s->big, s->grey, 14, 80, "No own station (L1): SELECT chooses a city");
    return;
  }
  const WmCity& cc = s->sel.city[0];
  std::string v[kLocalRows];
  char b[32];
  const int off = cc.offset / 60;
  snprintf(b, sizeof b, "%c%02d:%02d", off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60);
  v[0] = b;
  v[1] = cc.dst_on ? "ON" : "OFF";
  v[2] = (cc.time_mode & kTime12h) ? "ON" : "OFF";
  v[3] = (cc.time_mode & kTimeShowSec) ? "ON" : "OFF";
  rows_page(s, c, "Setup of the local time", kLabels, v, kLocalRows, s->local_row);
  char date[32] = "", line[120];
  const std::string tm = clock_text(cc, now, date, sizeof date);
  snprintf(line, sizeof line, "L1 %.24s   %s   %s", cc.name, tm.c_str(), date);
  text(c, s->mid, s->cyan, 30, 196, line);
  struct tm u{};
  WorldTime_Break(now, &u);
  snprintf(line, sizeof line, "UTC %02d:%02d:%02d   key 6: latitude / longitude and date", u.tm_hour, u.tm_min,
           u.tm_sec);
  text(c, s->mid, s->grey, 30, 222, line);
}

void mode_page(WmArea* s, const ScreenAreaCtx& c) {
  static const char* const kLabels[kModeRows] = {"Day and night", "12-hour clocks", "Seconds"};
  std::string v[kModeRows];
  for (int r = 0; r < kModeRows; ++r) v[r] = WmMode_Value(s->sunlight, s->sel, r) ? "ON" : "OFF";
  rows_page(s, c, "Setup of the indication mode", kLabels, v, kModeRows, s->mode_row);
  text(c, s->mid, s->grey, 30, 196, "SELECT switches the row; key 6 (SECADJ) sets the clock to the nearest minute");
}

void timer_page(WmArea* s, const ScreenAreaCtx& c) {
  WmTimer t;
  {
    std::lock_guard<std::mutex> g(g_timer_mu);
    t = g_timer;
  }
  head(s, c, "Timer", -1, 0, 0);
  char m[8], sec[8], left[16];
  snprintf(m, sizeof m, "%02d", t.minutes);
  snprintf(sec, sizeof sec, "%02d", t.seconds);
  text(c, s->big, ink(s), 30, 70, "Set");
  // The minute and second boxes show focus only while the timer is stopped.
  box(s, c, 120, 70, 50, m, t.field == 0 && !t.running);
  text(c, s->big, ink(s), 180, 70, "min");
  box(s, c, 240, 70, 50, sec, t.field == 1 && !t.running);
  text(c, s->big, ink(s), 300, 70, "s");
  const int64_t ms = mono_ms();
  mmss(left, sizeof left, WmTimer_Left(t, ms));
  text(c, s->big, ink(s), 30, 120, "Left");
  text(c, s->big, WmTimer_Done(t, ms) ? s->orange : hi(s), 120, 120, left);
  text(c, s->big, s->cyan, 220, 120, WmTimer_Done(t, ms) ? "TIME UP" : t.running ? "RUNNING" : "STOPPED");
  text(c, s->mid, s->grey, 30, 180, "Left / right: minutes or seconds   up / down: set   SELECT: start, stop");
  text(c, s->mid, s->grey, 30, 204, "The count-down shows in the clock panel above.");
}

void latlon_page(WmArea* s, const ScreenAreaCtx& c) {
  head(s, c, "Latitude / Longitude", -1, 0, 0);
  const input_arrow_info& row = s->ll.arrow[0];
  // All twelve fields sit in one arrow. kSpots gives each field a box position and width, plus the
  // text drawn after it, in field order: latitude, longitude, date and time, three fields each.
  const int focus = row.ucFocusFieldPos;
  struct Spot {
    int x, y, w;
    const char* after;
  };
  static const Spot kSpots[kLlFields] = {
      {170, 62, 30, ""},  {210, 62, 40, "deg"}, {300, 62, 40, "min"},
      {170, 94, 30, ""},  {210, 94, 50, "deg"}, {310, 94, 40, "min"},
      {170, 126, 60, "/"}, {250, 126, 40, "/"},  {310, 126, 40, ""},
      {170, 158, 40, ":"}, {230, 158, 40, ":"},  {290, 158, 40, ""},
  };
  text(c, s->big, ink(s), 20, 62, "Latitude");
  text(c, s->big, ink(s), 20, 94, "Longitude");
  text(c, s->big, ink(s), 20, 126, "Date UTC");
  text(c, s->big, ink(s), 20, 158, "Time UTC");
  for (int i = 0; i < kLlFields; ++i) {
    const Spot& p = kSpots[i];
    box(s, c, p.x, p.y, p.w, row.field[i].pcEditString, i == focus,
        i == focus && !(row.field[i].ulFieldAttr & ATTR_SELECT) ? s->ll.setup.ucCursorPos : -1);
    if (*p.after) text(c, s->mid, s->grey, p.x + p.w + 5, p.y, p.after);
  }
  char line[96];
  // When get_RecvPermittionOfGPSLongLat returns true, the line reads "not taken".
  snprintf(line, sizeof line, "GPS positions: %s (key 6)", get_RecvPermittionOfGPSLongLat() ? "not taken" : "taken");
  text(c, s->mid, s->cyan, 440, 62, line);
  text(c, s->mid, s->grey, 440, 94, "Left / right: field   up / down: value");
  text(c, s->mid, s->grey, 440, 116, "or type the figures");
  text(c, s->mid, s->grey, 440, 138, "SELECT sets position and clock");
  if (!s->ll_note.empty()) text(c, s->mid, s->orange, 20, 210, s->ll_note.c_str());
}

void page(WmArea* s, const ScreenAreaCtx& c, uint32_t sub, int64_t now) {
  Screen_PaintTitle(c, "");
  switch (sub) {
    case 1: list_page(s, c, now); break;
    case 2: case 3: case 4: case 5: pick_page(s, c, sub); break;
    case 6: local_page(s, c, now); break;
    case 7: mode_page(s, c); break;
    case 8: timer_page(s, c); break;
    case 9: city_page(s, c, now); break;
    case 10: latlon_page(s, c); break;
    // Sub-screen 0 and any unknown number get the title only.
    default: head(s, c, "WORLD MAP", -1, 0, 0);
  }
}

}  // namespace

ScreenDraw WorldMap_Area_Draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid) {
  WmArea* s = state(st, c);
  // The picture's sub-screen; Area C may use the page a queued key was sent for instead.
  const uint32_t sub = Screen_Sub(p.bScreenMode);
  const int type = p.dec.ucColorMode;
  const int64_t fixed = g_test_now.load();
  const int64_t now = fixed ? fixed : int64_t(time(nullptr));
  load_settings(s);
  if (c.area == AREA_B) {
    // Area B always redraws its clocks and asks for a copy.
    clocks(s, c, now, type, sub);
    return SCREEN_DRAW_COPY;
  }
  if (c.area != AREA_C) return SCREEN_DRAW_PLAIN;
  s->type = type;
  // The page: the one a key or page change was sent for (IndMain publishes
  // the next page before Area C has handled what went before); while such
  // events are still queued a redraw keeps the page shown; otherwise the
  // page of the picture.
  uint32_t page_sub = sub, rec_sub = 0;
  // Events from cursor down through page change are the ones WorldMap_Area_Post queued with their
  // page.
  const bool key = eid >= WM_EV_CUR_DOWN && eid <= WM_EV_PAGE;
  if (key && post_pop(eid, &rec_sub)) page_sub = rec_sub;
  else if (!key && post_pending()) page_sub = s->prev_sub;
  if (page_sub != s->prev_sub) {
    // enter runs once per page change and before the key is handled, so a key always meets a
    // prepared page.
    enter(s, page_sub, s->prev_sub);
    s->prev_sub = page_sub;
  }
  if (page_sub != 0) {
    // Timer ticks redraw only pages 1 and 5; on any other page the picture already shown stays.
    if (eid == EV_TIMEOUT && page_sub != 1 && page_sub != 5) return SCREEN_DRAW_SHOWN;
    // Reloaded settings may have shortened the list since the cursor was set, so the cursor is
    // clamped to the last entry, or 0.
    if (s->cursor >= s->sel.num) s->cursor = s->sel.num ? s->sel.num - 1 : 0;
    // A key that changed the selection or a switch invalidates the labels and is saved at once.
    if (key && page_key(s, page_sub, eid)) {
      s->geo_valid = false;
      save_selection(s);
    }
    page(s, c, page_sub, now);
    return SCREEN_DRAW_COPY;
  }
  // Sub-screen 0 is the map itself.
  const bool changed = shade(s, type, now);
  // A tick that does not change the shading leaves the picture as it is.
  if (eid == EV_TIMEOUT && !changed) return SCREEN_DRAW_SHOWN;
  // Fails only when the XImage cannot be created.
  if (!canvas_to_image(s, c.dpy)) return SCREEN_DRAW_PLAIN;
  XSetForeground(c.dpy, c.gc, c.bg);
  // The area is cleared before the map is put, so any part beyond kSunMapW × kSunMapH shows the
  // background.
  XFillRectangle(c.dpy, c.pix, c.gc, 0, 0, unsigned(c.w), unsigned(c.h));
  XPutImage(c.dpy, c.pix, c.gc, s->img, 0, 0, 0, 0, unsigned(kSunMapW), unsigned(kSunMapH));
  // The marks are drawn over the map image.
  marks(s, c);
  return SCREEN_DRAW_COPY;
}

uint8_t WorldMap_Area_Key(void** st, const ScreenAreaCtx& c, const XKeyEvent& ev, const IndPicture& p) {
  // Only Area C takes raw keys, and only once a draw has made its state. 0 means the key was not
  // handled.
  if (c.area != AREA_C || !*st) return 0;
  WmArea* s = static_cast<WmArea*>(*st);
  const uint32_t sub = Screen_Sub(p.bScreenMode);
  XKeyEvent copy = ev;
  const InputKey k = Input_Key_From(&copy);
  if (sub >= 2 && sub <= 5) {
    WmArea::Level& l = s->lv[sub - 2];
    // Up and down move the list cursor; every other key edits the search text.
    if (k.keysym == KS_DOWN || k.keysym == KS_UP) {
      l.cursor = WmPick_Move(l.cursor, int(l.items.size()), k.keysym == KS_DOWN ? PICK_DOWN : PICK_UP);
      return SCREEN_AREA_C;
    }
    const std::string before = search_text(l);
    KeyEventAnl(&l.search, k);
    // A changed search rebuilds the list from the top, unless the reference tables failed to load.
    if (before != search_text(l) && s->ref_ok) {
      l.cursor = 0;
      rebuild(s, int(sub) - 2);
    }
    return SCREEN_AREA_C;
  }
  if (sub == 10) {
    // Typed figures go to the focused latitude/longitude field, and the old note is cleared.
    KeyEventAnl(&s->ll, k);
    s->ll_note.clear();
    return SCREEN_AREA_C;
  }
  return 0;
}

// L2 is entry 1, so a point exists only when the selection has two or more entries. Before any
// draw has published one, the selection is read from the settings and kept as the published one.
bool WorldMap_TargetPoint(double* lat, double* lon) {
  std::lock_guard<std::mutex> g(g_point_mu);
  if (!g_point_known) {
    // not drawn yet: the selection as the settings file keeps it
    IndTask* t = g_ind_task;
    user_system_tbl u{};
    if (!t || User_System_Info_Get(t->settings.sys.cCurrent, &u) != 0) return false;
    WmSel_Decode(u.Sel_Setting_Info, &g_point_sel);
    g_point_known = true;
  }
  return g_point_sel.num >= 2 && WmSel_Point(g_point_sel, 1, lat, lon);
}

void WorldMap_Area_TestDir(const char* dir) { g_test_dir = dir; }

void WorldMap_Timer_Reset() {
  std::lock_guard<std::mutex> g(g_timer_mu);
  WmTimer_Reset(&g_timer);
}

void WorldMap_Area_Post(uint8_t eid, uint32_t sub) {
  std::lock_guard<std::mutex> g(g_post_mu);
  if (g_posted.size() >= 256) g_posted.clear();   // Area C gone: the page of the picture serves
  g_posted.push_back({eid, sub});
}

// seen is the caller's own generation counter. The function returns true only once per save,
// copying the saved selection and day/night switch into u.
bool WorldMap_Settings_Merge(user_system_tbl* u, uint32_t* seen) {
  std::lock_guard<std::mutex> g(g_point_mu);
  if (*seen == g_saved_gen) return false;
  *seen = g_saved_gen;
  static_assert(sizeof u->Sel_Setting_Info == kSelBytes);
  memcpy(u->Sel_Setting_Info, g_saved_sel, kSelBytes);
  u->WorldMap_TimeMode.ucSunLightMode = g_saved_sun;
  return true;
}

// Returns a pointer into the live state, valid until WorldMap_Area_Free, or null before the first
// draw.
const WmSelection* WorldMap_Area_Selection(void* st, int* cursor) {
  auto* s = static_cast<WmArea*>(st);
  if (!s) return nullptr;
  if (cursor) *cursor = s->cursor;
  return &s->sel;
}

// Only the pointer is stored, so sel must stay alive while in use. Passing null and 0 returns to
// the user settings and the real clock.
void WorldMap_Area_TestInput(const WmSelection* sel, int64_t now) {
  g_test_sel = sel;
  g_test_now = now;
}

void WorldMap_Area_Free(void** st, Display* dpy) {
  auto* s = static_cast<WmArea*>(*st);
  if (!s) return;
  if (s->img) {
    s->img->data = nullptr;   // the vector owns the pixels
    XDestroyImage(s->img);
  }
  if (s->font) XFreeFont(dpy, s->font);
  if (s->big) XFreeFont(dpy, s->big);
  if (s->mid) XFreeFont(dpy, s->mid);
  // The slot is cleared so a later draw builds fresh state.
  delete s;
  *st = nullptr;
}
