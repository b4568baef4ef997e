#include "ctrlmain/worldmap/WorldMapArea.h"

#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Event.h"
#include "common/Log.h"
#include "common/System_File.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/worldmap/core/LabelLayout.h"
#include "ctrlmain/worldmap/core/SunShade.h"
#include "ctrlmain/worldmap/core/SunUtil.h"
#include "ctrlmain/worldmap/core/WorldSel.h"
#include "ctrlmain/worldmap/core/WorldTime.h"
#include "ctrlmain/worldmap/core/XwdRead.h"

namespace {

enum : uint8_t { POS_MAP = 0x40, POS_XWD = 0x41, POS_SET = 0x42 };
constexpr uint8_t kTidAreaC = 0x90;

const char* const kMapFile[2] = {"ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd", "ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd"};
constexpr int kBright[2] = {400, 200};
constexpr int kReduce[2] = {150, 30};

struct WmArea {
  bool loaded = false;
  int depth = 24;
  SunImage src[2];
  SunImage work, canvas;
  XImage* img = nullptr;              // the canvas in the server's pixel format
  std::vector<char> img_data;
  int last_type = -1;
  int last_sunlight = -1;
  int64_t last_shade = INT64_MIN / 2;
  int sun_date = -1;                  // y*10000+m*100+d of the tables
  int16_t day[kSunMapH] = {}, twi[kSunMapH] = {};
  int noon = 0;
  WmSelection sel;
  bool sel_ok = false;
  uint8_t sunlight = 1;
  WorldMap_Sel_Setting_Disp_Info geo{};
  uint8_t geo_flags[kWmCities] = {};
  bool geo_valid = false;
  XFontStruct* font = nullptr;
  XFontStruct* big = nullptr;
  unsigned long orange = 0, yellow = 0, white = 0, grey = 0;
  int cursor = 0;                     // selection list
};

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
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why = "cannot open";
  if (in.is_open() &&
      Xwd_Parse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), kSunMapW, kSunMapH, s->depth, &s->src[k],
                &why) == 0)
    return;
  Log_Sw(kTidAreaC, POS_XWD, uint8_t(k), 0, LOG_ID_RANGE, (std::string(kMapFile[k]) + ": " + why).c_str());
  s->src[k] = SunLight_MakeCampus(kSunMapW, kSunMapH, s->depth, k ? "#302808" : "#081830");
}

std::atomic<const WmSelection*> g_test_sel{nullptr};
std::atomic<int64_t> g_test_now{0};

void load_settings(WmArea* s) {
  if (const WmSelection* ts = g_test_sel.load()) {
    if (s->sel_ok) return;   // edits of the test's list stay
    s->sel = *ts;
    s->sel_ok = true;
    s->geo_valid = false;
    return;
  }
  IndTask* t = g_ind_task;
  user_system_tbl u{};
  if (!t || User_System_Info_Get(t->settings.sys.cCurrent, &u) != 0) {
    if (!s->sel_ok) Log_Sw(kTidAreaC, POS_SET, 0, 0, LOG_ID_FOLLOW, "settings");
    return;
  }
  WmSelection sel;
  WmSel_Decode(u.Sel_Setting_Info, &sel);
  bool changed = !s->sel_ok || memcmp(&sel.flags, &s->sel.flags, sizeof sel.flags) != 0 || sel.num != s->sel.num;
  for (int i = 0; i < kSelMax && !changed; ++i)
    changed = strcmp(sel.city[i].name, s->sel.city[i].name) != 0 || sel.city[i].x != s->sel.city[i].x ||
              sel.city[i].y != s->sel.city[i].y;
  s->sel = sel;
  s->sel_ok = true;
  s->sunlight = u.WorldMap_TimeMode.ucSunLightMode;
  if (changed) s->geo_valid = false;
}

WmArea* state(void** st, const ScreenAreaCtx& c) {
  if (*st) return static_cast<WmArea*>(*st);
  auto* s = new WmArea;
  *st = s;
  s->depth = DefaultDepth(c.dpy, DefaultScreen(c.dpy)) == 16 ? 16 : 24;
  IndTask* t = g_ind_task;
  const char* dir = t && t->cwd[0] ? t->cwd : ".";
  for (int k = 0; k < 2; ++k) load_map(s, k, dir);
  s->canvas = SunLight_MakeCampus(kSunMapW, kSunMapH, s->depth, "#000000");
  s->font = XLoadQueryFont(c.dpy, "-*-helvetica-bold-r-normal--12-*-*-*-*-*-*-*");
  if (!s->font) s->font = XLoadQueryFont(c.dpy, "fixed");
  s->big = XLoadQueryFont(c.dpy, "-*-helvetica-bold-r-normal--17-*-*-*-*-*-*-*");
  if (!s->big) s->big = XLoadQueryFont(c.dpy, "fixed");
  s->orange = named(c.dpy, "orange", c.fg);
  s->yellow = named(c.dpy, "yellow", c.fg);
  s->white = named(c.dpy, "white", c.fg);
  s->grey = named(c.dpy, "gray60", c.fg);
  return s;
}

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
        unsigned w = unsigned(p[1]) << 8 | p[2];
        r = ((w >> 11) & 31) * 255 / 31;
        g = ((w >> 6) & 31) * 255 / 31;
        b = (w & 31) * 255 / 31;
      } else {
        r = p[0];
        g = p[1];
        b = p[2];
      }
      XPutPixel(s->img, x, y, (r * rm / 255) << rs | (g * gm / 255) << gs | (b * bm / 255) << bs);
    }
  }
  return true;
}

// Shades the map again when the rule asks for it; true when the canvas changed.
bool shade(WmArea* s, int type, int64_t now) {
  const int k = type >= 3 ? 1 : 0;
  if (!WorldMap_NeedShade(now, s->last_shade, type, s->last_type) && s->last_sunlight == s->sunlight) return false;
  struct tm tm;
  if (!WorldTime_Break(now, &tm)) return false;
  const int date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  if (date != s->sun_date) {   // the tables change with the date only
    s->noon = CreateSunTable(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, s->day, 0);
    CreateSunTable(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, s->twi, 1);
    s->sun_date = date;
  }
  if (s->sunlight) {
    const int x0 = SunLight_SunColumn(tm.tm_hour, tm.tm_min, kSunMapW) + s->noon;
    SunLight_ChangeBright(s->src[k], &s->work, s->day, s->twi, x0, kBright[k], kReduce[k]);
  } else {
    // day and night display off: the whole map in daylight
    static int16_t full[kSunMapH];
    for (auto& v : full) v = 396;
    SunLight_ChangeBright(s->src[k], &s->work, full, full, 0, kBright[k], kReduce[k]);
  }
  SunLight_CopyImage(s->work, &s->canvas, 0, 0);
  s->last_shade = now;
  s->last_type = type;
  s->last_sunlight = s->sunlight;
  return true;
}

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
    const unsigned long mark = (f & kSelOwn) ? s->orange : s->yellow;
    const unsigned long name = (f & kSelOwn) ? s->orange : (f & kSelColour) ? s->yellow : s->white;
    XSetForeground(c.dpy, c.gc, mark);
    if (f & kWmFlagNoPlace) {
      XDrawRectangle(c.dpy, c.pix, c.gc, d.bMarkPos[0], d.bMarkPos[1], 4, 4);
      continue;
    }
    XFillRectangle(c.dpy, c.pix, c.gc, d.bMarkPos[0], d.bMarkPos[1], 5, 5);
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

// Area B: the world clocks W1..W6, three to a row, and the own station.
void clocks(WmArea* s, const ScreenAreaCtx& c, int64_t now, int type) {
  Screen_PaintTitle(c, "");
  const unsigned long accent = type >= 3 ? s->orange : s->white;
  if (!s->sel_ok) return;
  int idx[kSelClocks];
  const int n = WmSel_Clocks(s->sel, idx);
  if (n == 0) text(c, s->big, s->grey, 20, 50, "No world clocks selected");
  for (int k = 0; k < n; ++k) {
    WmCity cc = s->sel.city[idx[k]];
    const int x = 12 + (k % 3) * 260, y = 26 + (k / 3) * 42;
    char label[48], tm[16] = "--:--", date[32] = "";
    snprintf(label, sizeof label, "%s %.20s", WmSel_Role(idx[k]), cc.name);
    const int64_t zt = Ind_Zonetime_Calc(now, cc.offset, &cc.dst_flag, cc.dst_on);
    uint8_t mode = cc.time_mode;
    if (Ind_Zone_Localtime_Edit(&mode, zt, tm, sizeof tm) == 0 && (mode & (kTimeAM | kTimePM)))
      strncat(tm, (mode & kTimeAM) ? " AM" : " PM", sizeof tm - strlen(tm) - 1);
    Ind_Zone_LocalDate_Edit(zt, date, sizeof date);
    text(c, s->font, accent, x, y, label);
    text(c, s->big, type >= 3 ? s->yellow : s->white, x, y + 19, tm);
    text(c, s->font, s->grey, x + 120, y + 19, date);
    if (cc.dst_flag & kDstApplied) text(c, s->font, s->orange, x + 220, y, "DST");
  }
}

// Writes the selection into the user settings (read, change, write back, so
// that what others keep there stays).
void save_selection(WmArea* s) {
  if (g_test_sel.load()) return;
  IndTask* t = g_ind_task;
  user_system_tbl u{};
  if (!t || User_System_Info_Get(t->settings.sys.cCurrent, &u) != 0) {
    Log_Sw(kTidAreaC, POS_SET, 1, 0, LOG_ID_FOLLOW, "settings get");
    return;
  }
  WmSel_Encode(s->sel, u.Sel_Setting_Info);
  if (User_System_Info_Put(t->settings.sys.cCurrent, &u) != 0) Log_Sw(kTidAreaC, POS_SET, 2, 0, LOG_ID_FOLLOW, "settings put");
}

// A key of the selection list; true when the list changed.
bool list_key(WmArea* s, uint8_t eid) {
  const int n = s->sel.num;
  int& cur = s->cursor;
  switch (eid) {
    case WM_EV_CUR_DOWN:
      if (n) cur = (cur + 1) % n;
      return false;
    case WM_EV_CUR_UP:
      if (n) cur = (cur + n - 1) % n;
      return false;
    case WM_EV_MARK:
      return WmSel_Mark(&s->sel, cur) == 0;
    case WM_EV_DELETE:
      return WmSel_Delete(&s->sel, cur, &cur) == 0;
    case WM_EV_MOVE_UP:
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

// The list and setting sub-screens: title and the selection list.
void page(WmArea* s, const ScreenAreaCtx& c, uint32_t sub) {
  static const char* const kTitles[] = {
      "",   "Cities / Choice list", "Zones / Territories in World", "Countries / Territories in ",
      "Counties / Territories in ", "Cities / Territories in ", "Setup of the local time",
      "Setup of the indication mode", "Timer", "City setting", "Latitude / Longitude"};
  Screen_PaintTitle(c, "");
  char head[96];
  if (sub == 1 && s->sel_ok) snprintf(head, sizeof head, "Select:%d  %s", s->sel.num, kTitles[sub]);
  else snprintf(head, sizeof head, "%s", sub < std::size(kTitles) ? kTitles[sub] : "WORLD MAP");
  text(c, s->big, c.fg, 14, 22, head);
  if (sub != 1 || !s->sel_ok) return;
  for (int i = 0; i < s->sel.num; ++i) {
    const int x = 14 + (i / 6) * 390, y = 50 + (i % 6) * 34;
    char line[64];
    snprintf(line, sizeof line, "%-2s  %.30s", WmSel_Role(i), s->sel.city[i].name);
    if (i == s->cursor) {
      XSetForeground(c.dpy, c.gc, s->orange);
      XDrawRectangle(c.dpy, c.pix, c.gc, x - 6, y - 22, 370, 30);
    }
    text(c, s->big, (s->sel.flags[i] & kSelShown) ? s->white : s->grey, x, y, line);
  }
}

}  // namespace

ScreenDraw WorldMap_Area_Draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid) {
  WmArea* s = state(st, c);
  const uint32_t sub = Screen_Sub(p.bScreenMode);
  const int type = p.dec.ucColorMode;
  const int64_t fixed = g_test_now.load();
  const int64_t now = fixed ? fixed : int64_t(time(nullptr));
  load_settings(s);
  if (c.area == AREA_B) {
    clocks(s, c, now, type);
    return SCREEN_DRAW_COPY;
  }
  if (c.area != AREA_C) return SCREEN_DRAW_PLAIN;
  if (sub != 0) {
    if (eid == EV_TIMEOUT) return SCREEN_DRAW_SHOWN;
    if (s->cursor >= s->sel.num) s->cursor = s->sel.num ? s->sel.num - 1 : 0;
    if (sub == 1 && list_key(s, eid)) {
      s->geo_valid = false;
      save_selection(s);
    }
    page(s, c, sub);
    return SCREEN_DRAW_COPY;
  }
  const bool changed = shade(s, type, now);
  // A tick that does not change the shading leaves the picture as it is.
  if (eid == EV_TIMEOUT && !changed) return SCREEN_DRAW_SHOWN;
  if (!canvas_to_image(s, c.dpy)) return SCREEN_DRAW_PLAIN;
  XSetForeground(c.dpy, c.gc, c.bg);
  XFillRectangle(c.dpy, c.pix, c.gc, 0, 0, unsigned(c.w), unsigned(c.h));
  XPutImage(c.dpy, c.pix, c.gc, s->img, 0, 0, 0, 0, unsigned(kSunMapW), unsigned(kSunMapH));
  marks(s, c);
  return SCREEN_DRAW_COPY;
}

const WmSelection* WorldMap_Area_Selection(void* st, int* cursor) {
  auto* s = static_cast<WmArea*>(st);
  if (!s) return nullptr;
  if (cursor) *cursor = s->cursor;
  return &s->sel;
}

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
  delete s;
  *st = nullptr;
}
