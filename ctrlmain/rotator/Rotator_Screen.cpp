// Rotator screen.  Sub-screen 1 (Area BC): the great-circle map centred on
// the station with the direction needle (red when over-turned), the preset
// needle in PRESET mode, the base-direction mark, the bearing line to a
// target point with its short- and long-path bearing and distance, the
// direction, speed and mode figures, the station position, the local and
// second zone clocks and the memories with their tags.  Without a station
// position the disc says "NO POSITION".  Sub-screen 0 splits the same
// content: the memories in Area B, a direction dial with the figures and
// clocks in Area C.
//
// Memory tags: in MEMORY mode the selected memory's tag is edited through
// the text-entry component (Return keeps it, Escape restores it; moving to
// another memory keeps the edit too).  A kept tag is written to
// User_System_File at once (atomically) and taken into the display
// manager's copy of the settings at the next status frame and at its end.
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/Log.h"
#include "common/System_File.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/input/CharacterInput.h"
#include "ctrlmain/rotator/Rotator_Map.h"
#include "ctrlmain/rotator/core/RotatorGeo.h"
#include "ctrlmain/rotator/core/RotatorPanel.h"
#include "ctrlmain/rotator/core/RotatorState.h"
#include "ctrlmain/status/StatusAreaA.h"
#include "ctrlmain/status/core/StatusLogic.h"
#include "platform/PlatformConf.h"

// The world map's point setting provides the target; until it does (or on
// a unit without it) Platform.conf's rotator.target = LAT,LON serves.
__attribute__((weak)) bool WorldMap_TargetPoint(double*, double*) { return false; }

extern const ScreenModule kScreen_Rotator;

namespace {

const uint8_t kCmds[] = {0x40, 0x41, 0x42, 0x43, 0x44};
constexpr int kOx = 46, kOy = 18;        // map square in the area
constexpr int kCx = 202, kCy = 174;      // disc centre
constexpr int kNeedle = 156;
// Split page: the dial of Area C.
constexpr int kDialX = 140, kDialY = 128, kDialR = 112;
constexpr uint8_t kFormTagsB = 0x60, kFormTagsBC = 0x61;
constexpr uint8_t kRotMemoryMode = 3;
// Log positions (second byte) of the rotator screen.
enum : uint8_t { POS_TAG_SAVE = 0x90, POS_TAG_LOAD = 0x91, POS_DIR_SAVE = 0x92 };

// ---- the memory tags, shared by the area threads and IndMain ----
// One editor for the screen: the split page edits in Area B, the map page in
// Area BC, and an edit in progress follows the page.
struct TagStore {
  std::mutex mu;
  RotTags tags;
  bool loaded = false;
  uint32_t gen = 0;  // changes with every kept edit
  RotTagEdit edit;
};
TagStore g_tags;

// What the drawing needs of the editor.
struct EditView {
  int mem = -1;
  char text[ROT_TAG_LEN + 1] = {};
  int cursor = 0;
};

RotTags tags_get() {
  std::lock_guard<std::mutex> g(g_tags.mu);
  return g_tags.tags;
}

EditView edit_view() {
  std::lock_guard<std::mutex> g(g_tags.mu);
  EditView v;
  v.mem = g_tags.edit.mem;
  snprintf(v.text, sizeof v.text, "%s", Rot_Edit_Text(g_tags.edit));
  v.cursor = Rot_Edit_Cursor(g_tags.edit);
  return v;
}

std::string data_dir() {
  if (IndTask* t = g_ind_task; t && t->settings.sys.cCurrent[0]) return t->settings.sys.cCurrent;
  char cwd[512];
  return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

// First use on any thread: the tags from User_System_File.
void tags_load(const std::string& dir) {
  {
    std::lock_guard<std::mutex> g(g_tags.mu);
    if (g_tags.loaded) return;
  }
  user_system_tbl u{};
  RotTags t;
  if (User_System_Info_Get(dir.c_str(), &u) == 0) Rot_Tags_Decode(u.stRotatorMemory, &t);
  std::lock_guard<std::mutex> g(g_tags.mu);
  if (g_tags.loaded) return;
  g_tags.tags = t;
  g_tags.loaded = true;
}

// With the lock held: the edited text into the tags; true (and a copy of
// the tags) when it changed one.
bool keep_locked(RotTags* out) {
  if (!Rot_Edit_Store(g_tags.edit, &g_tags.tags)) return false;
  ++g_tags.gen;
  *out = g_tags.tags;
  return true;
}

// Kept tags into the settings file (atomically, the rest of it unchanged).
void tags_save(const std::string& dir, const RotTags& t) {
  if (User_System_Info_Update(dir.c_str(), [&](user_system_tbl& u) {
        Rot_Tags_Encode(t, u.stRotatorMemory);
        return true;
      }) != 0)
    Log_Sw(TID_AREA_BC, 0x90, POS_TAG_SAVE, 1, LOG_ID_FOLLOW, "rot tag put");
}

// The memory selection last stored (MEMORY mode), shared by the pages.
std::mutex g_sel_mu;
int g_sel_stored = -1;

// In MEMORY mode a changed memory selection stores the nine memory
// directions the radio reports into the settings (the tags stay).
void selection_store(const std::string& dir, const zb410q_rotator_data& r) {
  if (r.ucRotatorMode != kRotMemoryMode) return;
  {
    std::lock_guard<std::mutex> g(g_sel_mu);
    if (g_sel_stored == r.ucMem_Ch_no) return;
    g_sel_stored = r.ucMem_Ch_no;
  }
  uint8_t dirs[ROT_MEMS];
  for (int n = 0; n < ROT_MEMS; ++n) dirs[n] = r.stMem[n].ucMemDirection;
  if (User_System_Info_Update(dir.c_str(), [&](user_system_tbl& u) {
        return Rot_Directions_Encode(dirs, u.stRotatorMemory);
      }) != 0)
    Log_Sw(TID_AREA_BC, 0x90, POS_DIR_SAVE, 0, LOG_ID_FOLLOW, "rot dir put");
}

// The editor on memory `want` (-1: none); an edit in progress on another
// memory is kept first.
void edit_follow(const std::string& dir, int want) {
  RotTags t;
  bool changed = false;
  {
    std::lock_guard<std::mutex> g(g_tags.mu);
    if (g_tags.edit.mem == want) return;
    changed = g_tags.edit.mem >= 0 && keep_locked(&t);
    Rot_Edit_Open(&g_tags.edit, g_tags.tags, want);
  }
  if (changed) tags_save(dir, t);
}

RotEditResult edit_key(const std::string& dir, const InputKey& k) {
  RotTags t;
  bool changed = false;
  RotEditResult res;
  {
    std::lock_guard<std::mutex> g(g_tags.mu);
    res = Rot_Edit_Key(&g_tags.edit, k);
    if (res == ROT_EDIT_COMMIT) changed = keep_locked(&t);
    if (res == ROT_EDIT_COMMIT || res == ROT_EDIT_CANCEL) Rot_Edit_Open(&g_tags.edit, g_tags.tags, g_tags.edit.mem);
  }
  if (changed) tags_save(dir, t);
  return res;
}

// IndMain's side: the tags into its settings copy and the rotator table.
struct IndTags {
  uint32_t gen = 0;
};
void tags_to_ind(IndTask* t) {
  tags_load(t->settings.sys.cCurrent[0] ? t->settings.sys.cCurrent : ".");
  const int slot = ScreenRegistry_Index(&kScreen_Rotator);
  if (slot < 0) return;
  if (!t->screen_state[slot]) t->screen_state[slot] = new IndTags{0xFFFFFFFFu};
  IndTags* st = static_cast<IndTags*>(t->screen_state[slot]);
  RotTags tags;
  uint32_t gen;
  {
    std::lock_guard<std::mutex> g(g_tags.mu);
    tags = g_tags.tags;
    gen = g_tags.gen;
  }
  if (gen == st->gen) return;
  st->gen = gen;
  // The area threads wrote the tags (and the directions) themselves: the
  // display manager's copy takes them, never to write them back.
  Rot_Tags_Encode(tags, t->settings.user_sys.stRotatorMemory);
  Settings_Adopt(&t->settings, &user_system_tbl::stRotatorMemory);
  for (int n = 0; n < ROT_MEMS; ++n) {
    memset(t->work.dat.stDatTbl_Rotator.stMem[n].ucMemName, 0, ROT_TAG_LEN);
    memcpy(t->work.dat.stDatTbl_Rotator.stMem[n].ucMemName, tags.tag[n], strnlen(tags.tag[n], ROT_TAG_LEN));
  }
}

int64_t now_utc() {
  if (auto f = g_status_clock.load()) return f();
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

// ---- the area side ----
struct RotColoursAll {
  RotColours map;  // colour-file elements and the needles
  unsigned long bg, figure, overturn, text, zone, highlight, edit_fore, edit_back, edit_cursor, mark;
};

struct RotState {
  RotMap map;
  XFontStruct* big = nullptr;    // direction and speed figures
  XFontStruct* mid = nullptr;    // mode, position, clocks
  XFontStruct* small = nullptr;  // memories, target
  RotColoursAll col{};
  int colour_type = -1;  // of the allocated colours
  bool conf_target = false;
  double conf_lat = 0, conf_lon = 0;
  std::string dir;
  ClockZone local, second;
  bool zones_read = false;  // the settings file the zones came from
  struct timespec zones_mtime {};
  ino_t zones_ino = 0;
};

uint8_t areas(uint32_t mode) { return Screen_Sub(mode) == 1 ? SCREEN_AREAS_WIDE : SCREEN_AREAS_SPLIT; }

void colours(RotState* s, Display* dpy, int type) {
  const int mode = type < 0 || type > 4 ? 4 : type;
  // The map's five elements from the colour file (group 5): land, axes,
  // direction needle, preset needle, disc.
  auto file = [&](int e, const char* fallback) {
    const unsigned long px = CmnResGetColor(5, e, mode);
    return px ? px : IndMyColorGet(dpy, fallback);
  };
  s->col.map.land = file(0, "ForestGreen");
  s->col.map.axis = file(1, "gray60");
  s->col.map.needle = file(2, "orange");
  s->col.map.preset = file(3, "cyan3");
  s->col.map.disc = file(4, "MidnightBlue");
  const RotSetColours& set = Rot_SetColours(Rot_ColourSetOf(type));
  s->col.map.bearing = IndMyColorGet(dpy, set.bearing);
  s->col.map.warn = IndMyColorGet(dpy, set.overturn);
  s->col.map.text = IndMyColorGet(dpy, set.text);
  s->col.bg = s->col.map.bg = IndMyColorGet(dpy, set.background);
  s->col.figure = IndMyColorGet(dpy, set.figure);
  s->col.overturn = s->col.map.warn;
  s->col.text = s->col.map.text;
  s->col.zone = IndMyColorGet(dpy, set.zone);
  s->col.highlight = IndMyColorGet(dpy, set.highlight);
  s->col.edit_fore = IndMyColorGet(dpy, set.edit_fore);
  s->col.edit_back = IndMyColorGet(dpy, set.edit_back);
  s->col.edit_cursor = IndMyColorGet(dpy, set.edit_cursor);
  s->col.mark = IndMyColorGet(dpy, set.mark);
  s->colour_type = type;
}

// The zones from the user settings, read again only when the file changed.
void load_zones(RotState* s) {
  struct stat sb;
  const std::string path = s->dir + "/" + USER_SYSTEM_FILE;
  if (stat(path.c_str(), &sb) != 0) return;
  if (s->zones_read && sb.st_mtim.tv_sec == s->zones_mtime.tv_sec && sb.st_mtim.tv_nsec == s->zones_mtime.tv_nsec &&
      sb.st_ino == s->zones_ino)
    return;
  user_system_tbl u{};
  if (User_System_Info_Get(s->dir.c_str(), &u) != 0) return;
  s->zones_read = true;
  s->zones_mtime = sb.st_mtim;
  s->zones_ino = sb.st_ino;
  Clock_Zone_Get(u.Sel_Setting_Info, 0, &s->local);
  Clock_Zone_Get(u.Sel_Setting_Info, 1, &s->second);
}

RotState* state(void** st, const ScreenAreaCtx& c) {
  if (*st) return static_cast<RotState*>(*st);
  RotState* s = new RotState;
  s->dir = data_dir();
  char cwd[512];
  if (getcwd(cwd, sizeof cwd)) {
    Rot_LoadCoast(&s->map, cwd);
    PlatformConf pc;
    if (pc.Load(cwd)) {
      const std::string t = pc.Get("rotator.target");
      s->conf_target = !t.empty() && sscanf(t.c_str(), "%lf,%lf", &s->conf_lat, &s->conf_lon) == 2 &&
                       std::fabs(s->conf_lat) < 90 && std::fabs(s->conf_lon) <= 180;
    }
  }
  auto font = [&](int px) {
    char name[96];
    snprintf(name, sizeof name, "-*-helvetica-bold-r-normal--%d-*-*-*-*-*-iso8859-1", px);
    XFontStruct* f = XLoadQueryFont(c.dpy, name);
    return f ? f : XLoadQueryFont(c.dpy, "fixed");
  };
  s->big = font(34);
  s->mid = font(17);
  s->small = font(14);
  tags_load(s->dir);
  load_zones(s);
  *st = s;
  return s;
}

int wrap360(int d) { return ((d % 360) + 360) % 360; }

void needle(const ScreenAreaCtx& c, unsigned long colour, int cx, int cy, int len, int deg) {
  const double a = (90 - deg) * ROT_PI / 180;
  XSetForeground(c.dpy, c.gc, colour);
  XSetLineAttributes(c.dpy, c.gc, 3, LineSolid, CapRound, JoinRound);
  XDrawLine(c.dpy, c.pix, c.gc, cx, cy, cx + int(std::cos(a) * len + 0.5), cy - int(std::sin(a) * len + 0.5));
  XSetLineAttributes(c.dpy, c.gc, 0, LineSolid, CapButt, JoinMiter);
}

// Text with its baseline at y; right-aligned on x when right is set.
// Returns the width drawn.
int text(const ScreenAreaCtx& c, XFontStruct* f, unsigned long colour, int x, int y, const char* t,
         bool right = false) {
  XSetForeground(c.dpy, c.gc, colour);
  const int n = int(strlen(t));
  if (!f) return 14 * CmnResDrawLabel(c.dpy, c.pix, c.gc, x, y - 10, t);
  XSetFont(c.dpy, c.gc, f->fid);
  const int w = XTextWidth(f, t, n);
  if (right) x -= w;
  XDrawString(c.dpy, c.pix, c.gc, x, y, t, n);
  return w;
}

// The base-direction mark: a triangle pointing at the disc from the side
// where the rotator's zero point lies.
void base_mark(const ScreenAreaCtx& c, const RotState* s, uint8_t base, int dx = 0, int dy = 0) {
  int x, y;
  if (!Rot_BaseMarkPos(base, &x, &y)) return;
  x += dx, y += dy;
  const short w = ROT_MARK_W, h = ROT_MARK_H;
  XPoint p[3];
  switch (base) {
    case 1: p[0] = {short(x), short(y)}, p[1] = {short(x + w), short(y)}, p[2] = {short(x + w / 2), short(y + h)}; break;
    case 2: p[0] = {short(x + w), short(y)}, p[1] = {short(x + w), short(y + h)}, p[2] = {short(x), short(y + h / 2)}; break;
    case 3: p[0] = {short(x), short(y + h)}, p[1] = {short(x + w), short(y + h)}, p[2] = {short(x + w / 2), short(y)}; break;
    default: p[0] = {short(x), short(y)}, p[1] = {short(x), short(y + h)}, p[2] = {short(x + w), short(y + h / 2)}; break;
  }
  XSetForeground(c.dpy, c.gc, s->col.mark);
  XFillPolygon(c.dpy, c.pix, c.gc, p, 3, Convex, CoordModeOrigin);
}

// Bearing line, target mark and the two paths' figures.
void target(const ScreenAreaCtx& c, const RotState* s, double slat, double slon, double tlat, double tlon) {
  const RotMatrix m = Rot_SetupMatrix(slat, slon);
  RotPoint p;
  RotPath path;
  if (!Rot_CalcMapCoordinates(m, tlat, tlon, &p) || !Rot_Path(slat, slon, tlat, tlon, &path)) return;
  if (p.x != 0 || p.y != 0) {
    const double a = std::atan2(double(p.y), double(p.x));
    XSetForeground(c.dpy, c.gc, s->col.map.bearing);
    XDrawLine(c.dpy, c.pix, c.gc, kCx, kCy, kCx + int(std::cos(a) * kNeedle), kCy + int(std::sin(a) * kNeedle));
    XDrawArc(c.dpy, c.pix, c.gc, kCx + p.x - 4, kCy + p.y - 4, 8, 8, 0, 360 * 64);
  }
  char t[64];
  snprintf(t, sizeof t, "TARGET %.2f %c %.2f %c", std::fabs(tlat), tlat < 0 ? 'S' : 'N', std::fabs(tlon),
           tlon < 0 ? 'W' : 'E');
  text(c, s->small, s->col.text, 426, 112, t);
  snprintf(t, sizeof t, "SP %03d\xb0  %.0f km", int(std::lround(path.bearing_deg)) % 360, path.distance_km);
  text(c, s->small, s->col.map.bearing, 426, 131, t);
  snprintf(t, sizeof t, "LP %03d\xb0  %.0f km", int(std::lround(path.long_bearing_deg)) % 360,
           path.long_distance_km);
  text(c, s->small, s->col.text, 426, 150, t);
}

// Direction (orange, red2 over-turned) and speed in large figures, right
// aligned on x_dir / x_speed plus four digit widths; the "%" at x_pct, or
// after the figures where they reach further.
void figures(const ScreenAreaCtx& c, const RotState* s, const zb410q_rotator_data& r, int x_dir, int x_speed,
             int x_pct, int y) {
  char t[16];
  const int digit = s->big ? XTextWidth(s->big, "999", 3) / 3 : 20;
  if (IndGA_Rotator_IsCurrentValidRange(r)) {
    snprintf(t, sizeof t, "%d", wrap360(IndGA_Rotator_GetCurrentDirection(r)));
    text(c, s->big, IndGA_Rotator_IsCurrentOverTurn(r) ? s->col.overturn : s->col.figure, x_dir + 4 * digit, y, t,
         true);
  }
  if (r.ucSpeed <= 100) {
    snprintf(t, sizeof t, "%d", r.ucSpeed);
    const int right = x_speed + 4 * digit;
    text(c, s->big, s->col.text, right, y, t, true);
    text(c, s->mid, s->col.text, x_pct > right + 3 ? x_pct : right + 3, y, "%");
  }
}

void mode_line(const ScreenAreaCtx& c, const RotState* s, const zb410q_rotator_data& r, int x, int y) {
  static const char* const kModes[] = {"", "MANUAL", "PRESET", "MEMORY"};
  if (r.ucRotatorMode >= 1 && r.ucRotatorMode <= 3) text(c, s->mid, s->col.text, x, y, kModes[r.ucRotatorMode]);
}

// Longitude over latitude, each only with its position text.
void position(const ScreenAreaCtx& c, const RotState* s, int x, int y_lon, int y_lat) {
  const gps_info g = GPS_Info_Get();
  if (g.ucLongitude[0]) {
    text(c, s->mid, s->col.text, x, y_lon, g.ucDispLongitude_Dir);
    text(c, s->mid, s->col.text, x + 14, y_lon, g.ucDispLongitude);
  }
  if (g.ucLatitude[0]) {
    text(c, s->mid, s->col.text, x, y_lat, g.ucDispLatitude_Dir);
    text(c, s->mid, s->col.text, x + 22, y_lat, g.ucDispLatitude);
  }
}

// The local and second zone clocks: name, time, AM/PM.
void clocks(const ScreenAreaCtx& c, const RotState* s, int x_name, int x_time, int x_ampm, int y1, int y2) {
  const int64_t now = now_utc();
  const ClockZone* zones[2] = {&s->local, &s->second};
  const int ys[2] = {y1, y2};
  for (int i = 0; i < 2; ++i) {
    const RotClockLine l = Rot_ClockLine(now, *zones[i]);
    if (!l.shown) continue;
    // The name is clipped to the space before the time.
    char name[37];
    snprintf(name, sizeof name, "%s", l.name);
    XFontStruct* f = s->mid;
    for (size_t n = strlen(name); f && n > 0 && XTextWidth(f, name, int(n)) > x_time - x_name - 6; --n) name[n - 1] = '\0';
    text(c, s->mid, s->col.zone, x_name, ys[i], name);
    text(c, s->mid, s->col.text, x_time, ys[i], l.time);
    if (l.ampm[0]) text(c, s->mid, s->col.text, x_ampm, ys[i], l.ampm);
  }
}

// One memory line: highlight in MEMORY mode, direction, tag (or the editor).
void memory_line(const ScreenAreaCtx& c, const RotState* s, const zb410q_rotator_data& r, const RotTags& tags,
                 const EditView& ev, int n, int x_hl, int w_hl, int x_dir, int x_tag, int y) {
  const bool memory_mode = r.ucRotatorMode == kRotMemoryMode;
  const bool selected = memory_mode && n == r.ucMem_Ch_no;
  if (selected) {
    XSetForeground(c.dpy, c.gc, s->col.highlight);
    XFillRectangle(c.dpy, c.pix, c.gc, x_hl, y - 16, unsigned(w_hl), 21);
  }
  char t[16];
  snprintf(t, sizeof t, "M%d", n + 1);
  text(c, s->small, s->col.zone, x_hl + 4, y, t);
  if (!IndGA_Rotator_IsMemoryAvailable(r, n) || !IndGA_Rotator_IsMemoryValidRange(r, n)) return;
  snprintf(t, sizeof t, "%d", wrap360(IndGA_Rotator_GetMemoryDirection(r, n)));
  text(c, s->small, s->col.text, x_dir + 28, y, t, true);
  if (selected && ev.mem == n) {
    // The tag being edited: its field with the cursor.
    const char* e = ev.text;
    const int fw = s->small ? XTextWidth(s->small, "WWWWWW", 6) + 6 : 90;
    XSetForeground(c.dpy, c.gc, s->col.edit_back);
    XFillRectangle(c.dpy, c.pix, c.gc, x_tag - 2, y - 15, unsigned(fw), 19);
    text(c, s->small, s->col.edit_fore, x_tag, y, e);
    const int cx = x_tag + (s->small ? XTextWidth(s->small, e, ev.cursor) : 0);
    XSetForeground(c.dpy, c.gc, s->col.edit_cursor);
    XSetLineAttributes(c.dpy, c.gc, 2, LineSolid, CapButt, JoinMiter);
    XDrawLine(c.dpy, c.pix, c.gc, cx, y - 14, cx, y + 3);
    XSetLineAttributes(c.dpy, c.gc, 0, LineSolid, CapButt, JoinMiter);
    return;
  }
  text(c, s->small, s->col.text, x_tag, y, tags.tag[n]);
}

// The editor follows the radio's memory selection in MEMORY mode: an edit
// in progress is kept when the selection moves on.
void follow_selection(const RotState* s, const zb410q_rotator_data& r) {
  edit_follow(s->dir, r.ucRotatorMode == kRotMemoryMode ? r.ucMem_Ch_no : -1);
  selection_store(s->dir, r);
}

void fill(const ScreenAreaCtx& c, unsigned long colour) {
  XSetForeground(c.dpy, c.gc, colour);
  XFillRectangle(c.dpy, c.pix, c.gc, 0, 0, unsigned(c.w), unsigned(c.h));
}

bool station(double* lat, double* lon) {
  const gps_info g = GPS_Info_Get();
  *lat = Rot_ParseGpsDegree(g.ucLatitude);
  *lon = Rot_ParseGpsDegree(g.ucLongitude);
  return *lat != ROT_NO_DEGREE && *lon != ROT_NO_DEGREE && std::fabs(*lat) < 90 && std::fabs(*lon) <= 180;
}

void draw_wide(const ScreenAreaCtx& c, RotState* s, const zb410q_rotator_data& r, int type) {
  fill(c, s->col.bg);
  double lat, lon;
  const bool have = station(&lat, &lon);
  if (have) {
    Rot_BuildMap(c.dpy, c.pix, kOx, kOy, c.gc, &s->map, s->col.map, lat, lon, type);
    XCopyArea(c.dpy, s->map.pix, c.pix, c.gc, 0, 0, ROT_MAP_SIZE, ROT_MAP_SIZE, kOx, kOy);
  } else {
    Rot_DrawAxis(c.dpy, c.pix, c.gc, s->col.map, kOx, kOy);
    text(c, s->mid, s->col.overturn, kCx - 55, kCy + 40, "NO POSITION");
  }
  if (IndGA_Rotator_IsModePreset(r) && IndGA_Rotator_IsPresetValidRange(r))
    needle(c, s->col.map.preset, kCx, kCy, kNeedle, IndGA_Rotator_GetPresetDirection(r));
  if (IndGA_Rotator_IsCurrentValidRange(r))
    needle(c, IndGA_Rotator_IsCurrentOverTurn(r) ? s->col.overturn : s->col.map.needle, kCx, kCy, kNeedle,
           IndGA_Rotator_GetCurrentDirection(r));
  base_mark(c, s, r.ucBaseDirection);
  double tlat, tlon;
  const bool tgt =
      WorldMap_TargetPoint(&tlat, &tlon) || (s->conf_target && (tlat = s->conf_lat, tlon = s->conf_lon, true));
  if (have && tgt && r.ucRotatorMode == 1) target(c, s, lat, lon, tlat, tlon);
  text(c, s->mid, s->col.zone, 426, 40, "DIRECTION");
  text(c, s->mid, s->col.zone, 620, 40, "SPEED");
  figures(c, s, r, 480, 650, 705, 85);
  mode_line(c, s, r, 510, 176);
  position(c, s, 485, 222, 259);
  clocks(c, s, 426, 510, 580, 281, 317);
  const RotTags tags = tags_get();
  const EditView ev = edit_view();
  for (int n = 0; n < ROT_MEMS; ++n) memory_line(c, s, r, tags, ev, n, 633, 150, 662, 694, 156 + 22 * n);
}

// Split page, Area C: a direction dial (no map) with the figures and clocks.
void draw_split_c(const ScreenAreaCtx& c, RotState* s, const zb410q_rotator_data& r) {
  fill(c, s->col.bg);
  XSetForeground(c.dpy, c.gc, s->col.map.disc);
  XFillArc(c.dpy, c.pix, c.gc, kDialX - kDialR, kDialY - kDialR, 2 * kDialR, 2 * kDialR, 0, 360 * 64);
  XSetForeground(c.dpy, c.gc, s->col.map.axis);
  XDrawArc(c.dpy, c.pix, c.gc, kDialX - kDialR, kDialY - kDialR, 2 * kDialR, 2 * kDialR, 0, 360 * 64);
  for (int d = 0; d < 360; d += 10) {
    const double a = (90 - d) * ROT_PI / 180;
    const int r0 = d % 30 ? kDialR - 6 : kDialR - 12;
    XDrawLine(c.dpy, c.pix, c.gc, kDialX + int(std::cos(a) * r0), kDialY - int(std::sin(a) * r0),
              kDialX + int(std::cos(a) * kDialR), kDialY - int(std::sin(a) * kDialR));
  }
  static const char* const kPoints[4] = {"N", "E", "S", "W"};
  for (int i = 0; i < 4; ++i) {
    const double a = (90 - 90 * i) * ROT_PI / 180;
    text(c, s->small, s->col.zone, kDialX + int(std::cos(a) * (kDialR - 26)) - 5,
         kDialY - int(std::sin(a) * (kDialR - 26)) + 6, kPoints[i]);
  }
  if (IndGA_Rotator_IsModePreset(r) && IndGA_Rotator_IsPresetValidRange(r))
    needle(c, s->col.map.preset, kDialX, kDialY, kDialR - 4, IndGA_Rotator_GetPresetDirection(r));
  if (IndGA_Rotator_IsCurrentValidRange(r))
    needle(c, IndGA_Rotator_IsCurrentOverTurn(r) ? s->col.overturn : s->col.map.needle, kDialX, kDialY, kDialR - 4,
           IndGA_Rotator_GetCurrentDirection(r));
  // The base mark at the dial's side: the wide page's positions moved onto
  // the dial (its disc centre (202, 174) onto (kDialX, kDialY), scaled).
  int mx, my;
  if (Rot_BaseMarkPos(r.ucBaseDirection, &mx, &my)) {
    const double k = double(kDialR + 12) / 170.0;
    const int x = kDialX + int((mx + ROT_MARK_W / 2 - kCx) * k) - ROT_MARK_W / 2;
    const int y = kDialY + int((my + ROT_MARK_H / 2 - kCy) * k) - ROT_MARK_H / 2;
    base_mark(c, s, r.ucBaseDirection, x - mx, y - my);
  }
  text(c, s->mid, s->col.zone, 300, 30, "DIRECTION");
  text(c, s->mid, s->col.zone, 520, 30, "SPEED");
  figures(c, s, r, 300, 520, 575, 72);
  mode_line(c, s, r, 640, 72);
  position(c, s, 300, 118, 146);
  clocks(c, s, 300, 400, 480, 196, 230);
}

// Split page, Area B: the nine memories in three columns.
void draw_split_b(const ScreenAreaCtx& c, RotState* s, const zb410q_rotator_data& r) {
  fill(c, s->col.bg);
  const RotTags tags = tags_get();
  const EditView ev = edit_view();
  for (int n = 0; n < ROT_MEMS; ++n) {
    const int col = n / 3, row = n % 3;
    const int x = 20 + 260 * col, y = 26 + 28 * row;
    memory_line(c, s, r, tags, ev, n, x, 230, x + 40, x + 110, y);
  }
}

// Every redraw draws the whole panel (the map itself is cached): the
// 1-second tick advances the clocks with the rest.
ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t) {
  const bool wide = Screen_Sub(p.bScreenMode) == 1;
  if (wide ? c.area != AREA_BC : c.area != AREA_B && c.area != AREA_C) return SCREEN_DRAW_PLAIN;
  RotState* s = state(st, c);
  const int type = p.dec.ucColorMode;
  if (s->colour_type != type) colours(s, c.dpy, type);
  load_zones(s);  // the clocks' zones, when the settings file changed
  const zb410q_rotator_data& r = p.dat.stDatTbl_Rotator;
  if (wide || c.area == AREA_B) follow_selection(s, r);
  if (wide) draw_wide(c, s, r, type);
  else if (c.area == AREA_C) draw_split_c(c, s, r);
  else draw_split_b(c, s, r);
  return SCREEN_DRAW_COPY;
}

// A key in the panel that shows the memories: the tag editor (MEMORY mode).
uint8_t key(void** st, const ScreenAreaCtx& c, const XKeyEvent& ev, const IndPicture& p) {
  const bool wide = Screen_Sub(p.bScreenMode) == 1;
  if (c.area != (wide ? AREA_BC : AREA_B)) return 0;
  const zb410q_rotator_data& r = p.dat.stDatTbl_Rotator;
  if (r.ucRotatorMode != kRotMemoryMode) return 0;
  RotState* s = state(st, c);
  follow_selection(s, r);
  XKeyEvent copy = ev;
  if (edit_key(s->dir, Input_Key_From(&copy)) == ROT_EDIT_NONE) return 0;
  return wide ? SCREEN_AREA_BC : SCREEN_AREA_B;
}

// The area shows another screen: an edit in progress is kept.
void leave(void* st, const ScreenAreaCtx&) {
  if (const RotState* s = static_cast<RotState*>(st)) edit_follow(s->dir, -1);
}

void area_term(void** st, Display* dpy) {
  RotState* s = static_cast<RotState*>(*st);
  if (!s) return;
  edit_follow(s->dir, -1);
  Rot_FreeMap(dpy, &s->map);
  for (XFontStruct* f : {s->big, s->mid, s->small})
    if (f) XFreeFont(dpy, f);
  delete s;
  *st = nullptr;
}

void status(IndTask* t, const uint8_t*) { tags_to_ind(t); }
void frame(IndTask* t, const uint8_t*, int) { tags_to_ind(t); }
// Suspend closes the tag editor; after a settings reset the tags come from
// the new settings (an edit in progress is dropped).
bool effect(IndTask* t, const Effect& e) {
  // Suspend: the tag editor closes (an edit in progress is kept).
  if (e.kind == EFF_SUSPEND_SCREENS && (e.arg & SUSP_ROTATOR_TAGS)) {
    edit_follow(t->settings.sys.cCurrent[0] ? t->settings.sys.cCurrent : ".", -1);
    tags_to_ind(t);
    return false;
  }
  if (e.kind != EFF_REINIT || !(e.arg & REINIT_ROTATOR)) return false;
  RotTags tags;
  Rot_Tags_Decode(t->settings.user_sys.stRotatorMemory, &tags);
  {
    std::lock_guard<std::mutex> g(g_tags.mu);
    g_tags.tags = tags;
    g_tags.loaded = true;
    Rot_Edit_Open(&g_tags.edit, g_tags.tags, -1);
    ++g_tags.gen;
  }
  {
    std::lock_guard<std::mutex> s(g_sel_mu);
    g_sel_stored = -1;  // the new settings take the directions at the next selection
  }
  // The new settings' tags are the file's from now on (an edit that was
  // kept while the settings were being replaced does not stay).
  tags_save(t->settings.sys.cCurrent[0] ? t->settings.sys.cCurrent : ".", tags);
  return false;
}
void ind_term(IndTask* t) {
  tags_to_ind(t);  // the settings written at the end carry the kept tags
  const int slot = ScreenRegistry_Index(&kScreen_Rotator);
  if (slot < 0) return;
  delete static_cast<IndTags*>(t->screen_state[slot]);
  t->screen_state[slot] = nullptr;
}

}  // namespace

// Tests: forget the tags read so far (a new working directory follows).
void Rotator_Tags_Reset() {
  std::lock_guard<std::mutex> g(g_tags.mu);
  g_tags.tags = RotTags{};
  g_tags.loaded = false;
  Rot_Edit_Open(&g_tags.edit, g_tags.tags, -1);
  ++g_tags.gen;
  std::lock_guard<std::mutex> s(g_sel_mu);
  g_sel_stored = -1;
}

const ScreenModule kScreen_Rotator = {
    .name = "rotator",
    .title = "ROTATOR",
    .screen_no = SCR_ROTATOR,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
    .draw = draw,
    .leave = leave,
    .area_term = area_term,
    .key = key,
    .status = status,
    .frame = frame,
    .effect = effect,
    .ind_term = ind_term,
};
