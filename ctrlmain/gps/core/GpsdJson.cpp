/*
 * Turns gpsd JSON lines into NMEA RMC sentences without a JSON parser. Each key is found by a byte
 * scan bounded by n, so the line needs no terminator. Gpsd_ParseTpv accepts only class TPV and
 * fills mode, position and time when each passes its range checks. Gpsd_TpvToRmc then formats an
 * RMC with checksum and CR/LF for the NMEA path. Keys match anywhere in the line, including nested
 * objects, and the first match wins.
 */
#include "ctrlmain/gps/core/GpsdJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/gps/core/Nmea.h"

namespace {

// The value of "key": in line[0..n): points at its first character, or null.
const char* find_value(const char* line, size_t n, const char* key, size_t* rest) {
  const size_t kl = strlen(key);
  // The bound leaves room for the two quotes around the key and at least one byte after them.
  for (size_t i = 0; i + kl + 3 <= n; ++i) {
    // The key must sit between quotes, so "lat" does not match "latError".
    if (line[i] != '"' || memcmp(line + i + 1, key, kl) != 0 || line[i + 1 + kl] != '"') continue;
    size_t j = i + kl + 2;
    while (j < n && (line[j] == ' ' || line[j] == '\t')) ++j;
    // A quoted key not followed by ':' is skipped and the scan goes on.
    if (j >= n || line[j] != ':') continue;
    ++j;
    while (j < n && (line[j] == ' ' || line[j] == '\t')) ++j;
    if (j >= n) return nullptr;
    *rest = n - j;
    return line + j;
  }
  return nullptr;
}

bool number(const char* line, size_t n, const char* key, double* out) {
  size_t rest;
  const char* v = find_value(line, n, key, &rest);
  if (!v) return false;
  char buf[40];
  size_t k = 0;
  while (k < rest && k + 1 < sizeof buf && (strchr("+-.eE", v[k]) || (v[k] >= '0' && v[k] <= '9'))) buf[k] = v[k], ++k;
  if (k == 0) return false;
  buf[k] = 0;
  char* end;
  const double d = strtod(buf, &end);
  // strtod must consume the whole copied run, so "1-2" is refused. A value such as "1e999" is
  // refused as not finite.
  if (*end || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

bool text(const char* line, size_t n, const char* key, char* out, size_t cap) {
  size_t rest;
  const char* v = find_value(line, n, key, &rest);
  if (!v || v[0] != '"') return false;
  size_t k = 1;
  while (k < rest && v[k] != '"') ++k;
  // A value needs a closing quote inside the line, and its length must be below cap to leave room
  // for the terminator.
  if (k >= rest || k - 1 >= cap) return false;
  memcpy(out, v + 1, k - 1);
  out[k - 1] = 0;
  return true;
}

}  // namespace

bool Gpsd_ParseTpv(const char* line, size_t n, GpsdTpv* out) {
  *out = GpsdTpv{};
  if (n > size_t(GPSD_MAX_LINE)) return false;
  char cls[16];
  if (!text(line, n, "class", cls, sizeof cls) || strcmp(cls, "TPV") != 0) return false;
  double m;
  // A mode outside 0 to 3 leaves 0; int() truncates, so 2.5 gives 2.
  if (number(line, n, "mode", &m) && m >= 0 && m <= 3) out->mode = int(m);
  double lat, lon;
  // Both keys are needed. Latitude must be strictly under 90 in magnitude, while longitude may be
  // exactly 180.
  if (number(line, n, "lat", &lat) && number(line, n, "lon", &lon) && std::fabs(lat) < 90 && std::fabs(lon) <= 180) {
    out->has_pos = true;
    out->lat = lat;
    out->lon = lon;
  }
  char t[40];
  if (text(line, n, "time", t, sizeof t)) {
    // "2026-03-14T12:35:17.000Z"
    int y, mo, d, h, mi;
    double s;
    char z = 0;
    // All seven conversions must succeed and the last character must be 'Z', so a time with an
    // offset or without a zone is refused.
    if (sscanf(t, "%4d-%2d-%2dT%2d:%2d:%lf%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 && z == 'Z' && y >= 2000 &&
        y <= 2099 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h <= 23 && h >= 0 && mi >= 0 && mi <= 59 &&
        s >= 0 && s < 61) {
      out->has_time = true;
      out->year = y, out->mon = mo, out->day = d, out->hour = h, out->min = mi, out->sec = s;
    }
  }
  return true;
}

size_t Gpsd_TpvToRmc(const GpsdTpv& t, char* out, size_t cap) {
  // cap below 128 is refused even when a shorter sentence would fit.
  if (!t.has_time || cap < 128) return 0;
  char body[120];
  const int isec = int(t.sec);
  // Hundredths are truncated: sec 17.456 gives isec 17 and csec 45.
  const int csec = int((t.sec - isec) * 100);
  int n;
  if (t.mode >= 2 && t.has_pos) {
    const double la = std::fabs(t.lat), lo = std::fabs(t.lon);
    int lad = int(la), lod = int(lo);
    double lam = (la - lad) * 60, lom = (lo - lod) * 60;
    // Minutes that would print as 60.0000 roll into the next degree, e.g. 0.9999999 degrees gives
    // 59.999994 minutes, so the minutes become 0 and the degrees go up by 1.
    if (lam >= 59.99995) lam = 0, ++lad;
    if (lom >= 59.99995) lom = 0, ++lod;
    // The fields are time, status A, latitude and N/S, longitude and E/W, empty speed and course,
    // date as ddmmyy, empty variation, and mode A.
    n = snprintf(body, sizeof body, "$GPRMC,%02d%02d%02d.%02d,A,%02d%07.4f,%c,%03d%07.4f,%c,,,%02d%02d%02d,,,A",
                 t.hour, t.min, isec, csec, lad, lam, t.lat < 0 ? 'S' : 'N', lod, lom, t.lon < 0 ? 'W' : 'E',
                 t.day, t.mon, t.year % 100);
  } else {
    // Status V with empty position fields; Nmea_Position and Nmea_RmcTime read V as no fix.
    n = snprintf(body, sizeof body, "$GPRMC,%02d%02d%02d.%02d,V,,,,,,,%02d%02d%02d,,,N", t.hour, t.min, isec, csec,
                 t.day, t.mon, t.year % 100);
  }
  if (n <= 0 || size_t(n) >= sizeof body) return 0;
  // The checksum covers the body, and its leading '$' is skipped. Upper-case %02X matches what
  // Nmea_Parse requires.
  const int w = snprintf(out, cap, "%s*%02X\r\n", body, GPS_Nmea0183_CheckSumCreate(body, size_t(n)));
  // A truncated sentence returns 0.
  return w > 0 && size_t(w) < cap ? size_t(w) : 0;
}
