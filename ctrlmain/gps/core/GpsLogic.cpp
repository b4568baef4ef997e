/*
 * Decides, for each line from the GPS port, what to count, whether to set the clock and whether to
 * take a position, keeping all state in the caller's GpsLogic. Gps_Feed parses with Nmea_Parse,
 * stamps lRecvMono (read by Gps_Icons), offers RMC times to Gps_ClockAllowed, then picks positions
 * by sentence priority using ucPosSentence and lPosMono. Gps_Moved compares the stored texts so
 * that st.moved is set only for a change the stored resolution can show. Gps_ClockAllowed only
 * reads lLastResetTime, so the caller must report each clock setting through Gps_ClockDone.
 */
#include "ctrlmain/gps/core/GpsLogic.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// -1 is never within the window; otherwise the result is true while fewer than GPS_POS_WINDOW_MS
// have passed, e.g. since 1000 gives true at 60999 and false at 61000.
bool within(int64_t since, int64_t now) { return since >= 0 && now - since < GPS_POS_WINDOW_MS; }

// Decimals of the minutes in "ddmm.mmmm,N" (0 without a point).
int decimals(const char* t) {
  // Counts only the digits right after the point and stops at the comma, so "3539.8412,N" gives 4.
  const char* dot = strchr(t, '.');
  if (!dot) return 0;
  int d = 0;
  for (const char* p = dot + 1; *p >= '0' && *p <= '9'; ++p) ++d;
  return d;
}

bool read_text(const char* t, bool longitude, double* deg) {
  const char* comma = strchr(t, ',');
  // Exactly one character must follow the comma. An empty text, "3539.8412," or "3539.8412,NE" is
  // refused.
  if (!comma || comma[1] == 0 || comma[2] != 0) return false;
  char num[NMEA_FIELD_BYTES];
  const size_t n = size_t(comma - t);
  // The number part must fit in num together with its terminator.
  if (n >= sizeof num) return false;
  memcpy(num, t, n);
  num[n] = 0;
  return Nmea_Degrees(num, comma[1], longitude, deg);
}

template <size_t N>
void set_text(char (&dst)[N], const char* a, const char* b = nullptr) {
  if (b) snprintf(dst, N, "%s,%s", a, b);
  else snprintf(dst, N, "%s", a);
}

}  // namespace

bool Gps_ClockAllowed(time_t last, time_t now) {
  if (last == 0) return true;
  struct tm l {}, c {};
  gmtime_r(&last, &l);
  gmtime_r(&now, &c);
  if (l.tm_year != c.tm_year || l.tm_yday != c.tm_yday) return true;
  // Only the same hour, or a last setting one hour ahead of now, is limited. The gap compares
  // minutes alone, e.g. last 12:55 and now 12:58 gives 3, which is refused.
  if (l.tm_hour == c.tm_hour || l.tm_hour == c.tm_hour + 1) {
    const int d = l.tm_min > c.tm_min ? l.tm_min - c.tm_min : c.tm_min - l.tm_min;
    return d >= GPS_CLOCK_MIN_GAP_MIN;
  }
  return true;
}

bool Gps_Moved(const char* stored, const char* now, bool longitude) {
  double a, b;
  if (!read_text(stored, longitude, &a)) return true;
  // An unreadable new text never counts as a move.
  if (!read_text(now, longitude, &b)) return false;
  // For 4 decimals the unit is 0.0001 minute and the threshold is 0.00015. Against "3539.8412,N",
  // "3539.8413,N" is not moved but "3539.8414,N" is.
  const double unit_min = std::pow(10.0, -decimals(stored));
  return std::fabs(a - b) * 60.0 > unit_min * 1.5;  // more than one unit (float margin)
}

GpsIcons Gps_Icons(const GpsLogic& g, int64_t mono_ms) {
  GpsIcons ic{};
  // The icon stays on up to and including GPS_ICON_HOLD_MS after the last good sentence; -1 never
  // shows it.
  ic.recv = g.lRecvMono >= 0 && mono_ms - g.lRecvMono <= GPS_ICON_HOLD_MS ? 1 : 0;
  ic.pos = g.ll.ucGPS_LongLatRecv_icon_Flag ? 1 : 0;
  return ic;
}

struct timespec Gps_ClockValue(time_t fix_utc, int64_t read_mono_ns, int64_t now_mono_ns) {
  int64_t delay = now_mono_ns - read_mono_ns;
  // A negative delay counts as zero, so the value is never before the fix time. A delay of
  // 1250000000 ns adds 1 s and 250000000 ns.
  if (delay < 0) delay = 0;
  struct timespec ts {};
  ts.tv_sec = fix_utc + time_t(delay / 1000000000);
  ts.tv_nsec = long(delay % 1000000000);
  return ts;
}

GpsStep Gps_Feed(GpsLogic* g, const char* line, size_t n, int64_t mono_ms, time_t now_utc) {
  GpsStep st;
  // Every line is counted here, before parsing, whatever the outcome.
  ++g->n.lines;
  NmeaSentence s;
  st.parse = Nmea_Parse(line, n, &s);
  switch (st.parse) {
    case NMEA_OK: break;
    case NMEA_IGNORED: ++g->n.ignored; return st;
    case NMEA_NO_CHECKSUM: ++g->n.no_checksum; return st;
    case NMEA_BAD_CHECKSUM: ++g->n.bad_checksum; return st;
    case NMEA_MALFORMED: ++g->n.malformed; return st;
  }
  ++g->n.sentences;
  st.type = s.type;
  // Any checksummed GGA, GLL or RMC line counts as reception, with or without a fix.
  g->lRecvMono = mono_ms;

  // Clock from RMC.
  if (s.type == NMEA_RMC && g->set_clock && Gps_ClockAllowed(g->lLastResetTime, now_utc)) {
    time_t fix;
    if (Nmea_RmcTime(s, &fix) == FIX_OK) {
      if (g->clock_held) ++g->n.held_off;
      else st.clock = true, st.clock_utc = fix;
    }
  }

  // Position.
  if (g->ll.ucGPS_LongLatRecvFlag != 0) return st;
  // A GGA inside the window of an RMC position, or a GLL inside that of an RMC or GGA one, is
  // dropped uncounted; an RMC is never dropped here.
  if (s.type == NMEA_GGA && g->ucPosSentence == NMEA_RMC && within(g->lPosMono, mono_ms)) return st;
  if (s.type == NMEA_GLL && (g->ucPosSentence == NMEA_RMC || g->ucPosSentence == NMEA_GGA) &&
      within(g->lPosMono, mono_ms))
    return st;
  NmeaPosition p;
  switch (Nmea_Position(s, &p)) {
    case FIX_OK: break;
    case FIX_NONE: ++g->n.no_fix; return st;
    case FIX_ERROR: ++g->n.bad_fields; return st;
  }
  char lat[NMEA_FIELD_BYTES], lon[NMEA_FIELD_BYTES];
  snprintf(lat, sizeof lat, "%s,%s", p.lat, p.lat_dir);
  snprintf(lon, sizeof lon, "%s,%s", p.lon, p.lon_dir);
  // When neither coordinate moves beyond the 1.5-unit margin, the stored texts stay unchanged and
  // st.moved stays false.
  if (Gps_Moved(g->info.ucLatitude, lat, false) || Gps_Moved(g->info.ucLongitude, lon, true)) {
    set_text(g->info.ucLatitude, p.lat, p.lat_dir);
    set_text(g->info.ucDispLatitude, p.lat);
    set_text(g->info.ucDispLatitude_Dir, p.lat_dir);
    set_text(g->info.ucLongitude, p.lon, p.lon_dir);
    set_text(g->info.ucDispLongitude, p.lon);
    set_text(g->info.ucDispLongitude_Dir, p.lon_dir);
    st.moved = true;
  }
  // The UTC text, sentence, time and flags update for every accepted position, moved or not.
  set_text(g->info.ucUTC, p.utc);
  g->ucPosSentence = s.type;
  g->lPosMono = mono_ms;
  g->ll.ucGPS_LongLatRecv_icon_Flag = 1;
  g->ll.ucWorldMapLongLatStat = 1;
  ++g->n.positions;
  st.position = true;
  return st;
}
