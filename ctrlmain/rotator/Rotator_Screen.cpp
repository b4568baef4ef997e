// Rotator on the great-circle map (sub-screen 1 in Area BC): the map centred
// on the station with the direction needle (red when over-turned), the
// preset needle in PRESET mode, the bearing line to a target point with its
// short- and long-path bearing and distance, the direction, speed and mode
// figures, the station position and the memories.  Without a station
// position the disc says "NO POSITION".  The split sub-screen keeps the
// plain panels.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/rotator/Rotator_Map.h"
#include "ctrlmain/rotator/core/RotatorGeo.h"
#include "ctrlmain/rotator/core/RotatorState.h"
#include "platform/PlatformConf.h"

// The world map's point setting provides the target; until it does (or on
// a unit without it) Platform.conf's rotator.target = LAT,LON serves.
__attribute__((weak)) bool WorldMap_TargetPoint(double*, double*) { return false; }

namespace {

const uint8_t kCmds[] = {0x40, 0x41, 0x42, 0x43, 0x44};
constexpr int kOx = 46, kOy = 18;        // map square in the area
constexpr int kCx = 202, kCy = 174;      // disc centre
constexpr int kNeedle = 156;

struct RotState {
  RotMap map;
  XFontStruct* big = nullptr;    // direction and speed figures
  XFontStruct* mid = nullptr;    // mode, position, paths
  XFontStruct* small = nullptr;  // memories
  RotColours col{};
  int colour_type = -1;  // of the allocated colours
  bool conf_target = false;
  double conf_lat = 0, conf_lon = 0;
};

uint8_t areas(uint32_t mode) { return Screen_Sub(mode) == 1 ? SCREEN_AREAS_WIDE : SCREEN_AREAS_SPLIT; }

void colours(RotState* s, Display* dpy, int type) {
  const bool orange = type >= 3;  // colour set C of the darker modes
  s->col.land = IndMyColorGet(dpy, orange ? "DarkOliveGreen3" : "ForestGreen");
  s->col.axis = IndMyColorGet(dpy, "gray60");
  s->col.needle = IndMyColorGet(dpy, "orange");
  s->col.preset = IndMyColorGet(dpy, "cyan3");
  s->col.disc = IndMyColorGet(dpy, orange ? "gray15" : "MidnightBlue");
  s->col.bearing = IndMyColorGet(dpy, "white");
  s->col.text = IndMyColorGet(dpy, "LightSteelBlue1");
  s->col.warn = IndMyColorGet(dpy, "red2");
  s->colour_type = type;
}

RotState* state(void** st, const ScreenAreaCtx& c) {
  if (*st) return static_cast<RotState*>(*st);
  RotState* s = new RotState;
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
  *st = s;
  return s;
}

void needle(const ScreenAreaCtx& c, unsigned long colour, int deg) {
  const double a = (90 - deg) * ROT_PI / 180;
  XSetForeground(c.dpy, c.gc, colour);
  XSetLineAttributes(c.dpy, c.gc, 3, LineSolid, CapRound, JoinRound);
  XDrawLine(c.dpy, c.pix, c.gc, kCx, kCy, kCx + int(std::cos(a) * kNeedle + 0.5),
            kCy - int(std::sin(a) * kNeedle + 0.5));
  XSetLineAttributes(c.dpy, c.gc, 0, LineSolid, CapButt, JoinMiter);
}

// Text with its baseline at y; right-aligned on x when right is set.
void text(const ScreenAreaCtx& c, XFontStruct* f, unsigned long colour, int x, int y, const char* t,
          bool right = false) {
  XSetForeground(c.dpy, c.gc, colour);
  const int n = int(strlen(t));
  if (!f) {
    CmnResDrawLabel(c.dpy, c.pix, c.gc, x, y - 10, t);
    return;
  }
  XSetFont(c.dpy, c.gc, f->fid);
  if (right) x -= XTextWidth(f, t, n);
  XDrawString(c.dpy, c.pix, c.gc, x, y, t, n);
}

// Bearing line, target mark and the two paths' figures.
void target(const ScreenAreaCtx& c, const RotState* s, double slat, double slon, double tlat, double tlon) {
  const RotMatrix m = Rot_SetupMatrix(slat, slon);
  RotPoint p;
  RotPath path;
  if (!Rot_CalcMapCoordinates(m, tlat, tlon, &p) || !Rot_Path(slat, slon, tlat, tlon, &path)) return;
  if (p.x != 0 || p.y != 0) {
    const double a = std::atan2(double(p.y), double(p.x));
    XSetForeground(c.dpy, c.gc, s->col.bearing);
    XDrawLine(c.dpy, c.pix, c.gc, kCx, kCy, kCx + int(std::cos(a) * kNeedle), kCy + int(std::sin(a) * kNeedle));
    XDrawArc(c.dpy, c.pix, c.gc, kCx + p.x - 4, kCy + p.y - 4, 8, 8, 0, 360 * 64);
  }
  char t[64];
  snprintf(t, sizeof t, "TARGET %.2f %c %.2f %c", std::fabs(tlat), tlat < 0 ? 'S' : 'N', std::fabs(tlon), tlon < 0 ? 'W' : 'E');
  text(c, s->mid, s->col.text, 426, 262, t);
  snprintf(t, sizeof t, "SP %03d\xb0  %.0f km", int(std::lround(path.bearing_deg)) % 360, path.distance_km);
  text(c, s->mid, s->col.bearing, 426, 286, t);
  snprintf(t, sizeof t, "LP %03d\xb0  %.0f km", int(std::lround(path.long_bearing_deg)) % 360,
           path.long_distance_km);
  text(c, s->mid, s->col.text, 426, 310, t);
}

void figures(const ScreenAreaCtx& c, const RotState* s, const zb410q_rotator_data& r) {
  char t[48];
  const int digit = s->big ? XTextWidth(s->big, "999", 3) / 3 : 20;
  if (IndGA_Rotator_IsCurrentValidRange(r)) {
    snprintf(t, sizeof t, "%d", ((IndGA_Rotator_GetCurrentDirection(r) % 360) + 360) % 360);
    text(c, s->big, IndGA_Rotator_IsCurrentOverTurn(r) ? s->col.warn : s->col.needle, 480 + 4 * digit, 85, t, true);
  }
  if (r.ucSpeed <= 100) {
    snprintf(t, sizeof t, "%d", r.ucSpeed);
    text(c, s->big, s->col.text, 650 + 4 * digit - 40, 85, t, true);
    text(c, s->mid, s->col.text, 705, 85, "%");
  }
  static const char* const kModes[] = {"", "MANUAL", "PRESET", "MEMORY"};
  if (r.ucRotatorMode >= 1 && r.ucRotatorMode <= 3) text(c, s->mid, s->col.text, 430, 150, kModes[r.ucRotatorMode]);
  const gps_info g = GPS_Info_Get();
  if (g.ucLatitude[0]) {
    snprintf(t, sizeof t, "%s %s", g.ucDispLatitude_Dir, g.ucDispLatitude);
    text(c, s->mid, s->col.text, 430, 190, t);
  }
  if (g.ucLongitude[0]) {
    snprintf(t, sizeof t, "%s %s", g.ucDispLongitude_Dir, g.ucDispLongitude);
    text(c, s->mid, s->col.text, 430, 214, t);
  }
  for (int n = 0; n < 9; ++n) {
    if (!IndGA_Rotator_IsMemoryAvailable(r, n) || !IndGA_Rotator_IsMemoryValidRange(r, n)) continue;
    char tag[7] = {};
    memcpy(tag, r.stMem[n].ucMemName, 6);
    snprintf(t, sizeof t, "%d", ((IndGA_Rotator_GetMemoryDirection(r, n) % 360) + 360) % 360);
    const unsigned long col = n == r.ucMem_Ch_no && r.ucRotatorMode == 3 ? s->col.needle : s->col.text;
    text(c, s->small, col, 690, 126 + 22 * n, t, true);
    text(c, s->small, col, 698, 126 + 22 * n, tag);
  }
}

ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t) {
  if (c.area != AREA_BC || Screen_Sub(p.bScreenMode) != 1) return SCREEN_DRAW_PLAIN;
  RotState* s = state(st, c);
  const int type = p.dec.ucColorMode;
  if (s->colour_type != type) colours(s, c.dpy, type);
  Screen_PaintTitle(c, "ROTATOR");
  const zb410q_rotator_data& r = p.dat.stDatTbl_Rotator;
  const gps_info g = GPS_Info_Get();
  const double lat = Rot_ParseGpsDegree(g.ucLatitude), lon = Rot_ParseGpsDegree(g.ucLongitude);
  const bool have = lat != ROT_NO_DEGREE && lon != ROT_NO_DEGREE && std::fabs(lat) < 90 && std::fabs(lon) <= 180;
  if (have) {
    Rot_BuildMap(c.dpy, c.pix, kOx, kOy, c.gc, &s->map, s->col, lat, lon, type);
    XCopyArea(c.dpy, s->map.pix, c.pix, c.gc, 0, 0, ROT_MAP_SIZE, ROT_MAP_SIZE, kOx, kOy);
  } else {
    Rot_DrawAxis(c.dpy, c.pix, c.gc, s->col, kOx, kOy);
    text(c, s->mid, s->col.warn, kCx - 55, kCy + 40, "NO POSITION");
  }
  if (IndGA_Rotator_IsModePreset(r) && IndGA_Rotator_IsPresetValidRange(r))
    needle(c, s->col.preset, IndGA_Rotator_GetPresetDirection(r));
  if (IndGA_Rotator_IsCurrentValidRange(r))
    needle(c, IndGA_Rotator_IsCurrentOverTurn(r) ? s->col.warn : s->col.needle,
           IndGA_Rotator_GetCurrentDirection(r));
  double tlat, tlon;
  const bool tgt = WorldMap_TargetPoint(&tlat, &tlon) || (s->conf_target && (tlat = s->conf_lat, tlon = s->conf_lon, true));
  if (have && tgt && r.ucRotatorMode == 1) target(c, s, lat, lon, tlat, tlon);
  figures(c, s, r);
  return SCREEN_DRAW_COPY;
}

void area_term(void** st, Display* dpy) {
  RotState* s = static_cast<RotState*>(*st);
  if (!s) return;
  Rot_FreeMap(dpy, &s->map);
  for (XFontStruct* f : {s->big, s->mid, s->small})
    if (f) XFreeFont(dpy, f);
  delete s;
  *st = nullptr;
}

}  // namespace

extern const ScreenModule kScreen_Rotator;
const ScreenModule kScreen_Rotator = {
    .name = "rotator",
    .title = "ROTATOR",
    .screen_no = SCR_ROTATOR,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
    .draw = draw,
    .area_term = area_term,
};
