/*
 * Parses NMEA 0183 GGA, GLL and RMC sentences from five talkers, and reads positions and the RMC
 * date-time from their fields. Nmea_Parse checks shape, characters and checksum before splitting,
 * so the field readers only see lines that passed. Nmea_Position and Nmea_RmcTime choose field
 * indices by sentence type and return FIX_NONE when the receiver reports no fix, or FIX_ERROR for
 * missing or bad fields. Nmea_Degrees converts the "ddmm.mmmm" forms to signed degrees, and
 * GpsLogic also uses it to compare stored texts. GpsdJson uses the checksum builder too.
 */
#include "ctrlmain/gps/core/Nmea.h"

#include <cmath>
#include <cstring>

namespace {

// Only upper-case hex is accepted, so "*6a" is a bad checksum.
bool is_hex_upper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// Assumes is_hex_upper has already passed.
int hex_val(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
bool all_digits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

uint8_t GPS_Nmea0183_CheckSumCreate(const char* line, size_t n) {
  uint8_t sum = 0;
  // The leading '$' is skipped, so the sum is the XOR of the bytes up to '*', CR, LF or n.
  size_t i = (n > 0 && line[0] == '$') ? 1 : 0;
  for (; i < n && line[i] != '*' && line[i] != '\r' && line[i] != '\n'; ++i) sum ^= uint8_t(line[i]);
  return sum;
}

NmeaResult Nmea_Parse(const char* line, size_t n, NmeaSentence* out) {
  *out = NmeaSentence{};
  // The line proper: up to CR/LF.
  size_t len = 0;
  while (len < n && line[len] != '\r' && line[len] != '\n') ++len;
  // An empty line, or a lone CR/LF, is ignored rather than malformed.
  if (len == 0) return NMEA_IGNORED;
  // Length is checked before content, so an overlong line is malformed even without '$'.
  if (len > NMEA_MAX_LINE) return NMEA_MALFORMED;
  // At least 7 bytes are required, so the reads of talker, type and t[5] (line[6]) stay inside the
  // line.
  if (line[0] != '$' || len < 7) return NMEA_IGNORED;
  for (size_t i = 0; i < len; ++i)
    if (uint8_t(line[i]) < 0x20 || uint8_t(line[i]) > 0x7E) return NMEA_MALFORMED;
  // Which sentence: "$ttSSS".
  const char* t = line + 1;
  static const char* const kTalkers[] = {"GP", "GN", "GL", "GA", "GB"};
  bool talker_ok = false;
  for (const char* k : kTalkers) talker_ok |= t[0] == k[0] && t[1] == k[1];
  if (!talker_ok) return NMEA_IGNORED;
  NmeaType type = NMEA_NONE;
  if (memcmp(t + 2, "GGA", 3) == 0) type = NMEA_GGA;
  else if (memcmp(t + 2, "GLL", 3) == 0) type = NMEA_GLL;
  else if (memcmp(t + 2, "RMC", 3) == 0) type = NMEA_RMC;
  // The seventh byte must be ',' or '*', so "$GPRMCX" is ignored, as is "$GPGSV".
  if (type == NMEA_NONE || (t[5] != ',' && t[5] != '*')) return NMEA_IGNORED;
  // Checksum: "*hh" right at the end, upper-case hex.
  const char* star = static_cast<const char*>(memchr(line, '*', len));
  if (!star) return NMEA_NO_CHECKSUM;
  const size_t data_end = size_t(star - line);
  // Exactly two hex digits must end the line, so any byte after them fails.
  if (len - data_end != 3 || !is_hex_upper(star[1]) || !is_hex_upper(star[2])) return NMEA_BAD_CHECKSUM;
  const uint8_t want = uint8_t(hex_val(star[1]) << 4 | hex_val(star[2]));
  if (GPS_Nmea0183_CheckSumCreate(line, data_end) != want) return NMEA_BAD_CHECKSUM;
  // Fields: split at ',' up to the '*', each copied only when it fits.
  int nf = 0;
  size_t start = 0;
  // Using <= closes the last field at the '*'. Field 0 is the "$GPRMC" address, e.g.
  // "$GPRMC,1,A*hh" gives 3 fields: "$GPRMC", "1" and "A".
  for (size_t i = 0; i <= data_end; ++i) {
    if (i < data_end && line[i] != ',') continue;
    if (nf >= NMEA_MAX_FIELDS) return NMEA_MALFORMED;
    const size_t flen = i - start;
    // Too many fields, or a field that is too long, fails the whole line instead of truncating it.
    if (flen >= size_t(NMEA_FIELD_BYTES)) return NMEA_MALFORMED;
    memcpy(out->f.ucGpsData[nf], line + start, flen);
    out->f.ucGpsData[nf][flen] = 0;
    ++nf;
    start = i + 1;
  }
  out->f.ucGpsDataNum = uint8_t(nf);
  out->type = type;
  out->talker[0] = t[0];
  out->talker[1] = t[1];
  return NMEA_OK;
}

bool Nmea_Degrees(const char* text, char dir, bool longitude, double* out) {
  const size_t n = strnlen(text, NMEA_FIELD_BYTES);
  const size_t deg_digits = longitude ? 3 : 2;
  // Degrees, two digits of minutes, optional fraction.
  if (n < deg_digits + 2 || !all_digits(text, deg_digits + 2)) return false;
  const char* frac = text + deg_digits + 2;
  size_t fn = n - deg_digits - 2;
  double minutes = (text[deg_digits] - '0') * 10 + (text[deg_digits + 1] - '0');
  if (fn > 0) {
    // The fraction must start with '.' and may hold up to 11 digits. A bare "." adds nothing.
    if (frac[0] != '.' || fn > 12 || !all_digits(frac + 1, fn - 1)) return false;
    double scale = 0.1;
    for (size_t i = 1; i < fn; ++i, scale /= 10) minutes += (frac[i] - '0') * scale;
  }
  int deg = 0;
  for (size_t i = 0; i < deg_digits; ++i) deg = deg * 10 + (text[i] - '0');
  if (minutes >= 60.0) return false;
  const double v = deg + minutes / 60.0;
  // Limits are inclusive, so "9000.0000" is a valid latitude.
  if (v > (longitude ? 180.0 : 90.0)) return false;
  const char pos = longitude ? 'E' : 'N', neg = longitude ? 'W' : 'S';
  // The letter must match the axis, so 'E' on a latitude is refused.
  if (dir != pos && dir != neg) return false;
  *out = dir == neg ? -v : v;
  return true;
}

NmeaFix Nmea_Position(const NmeaSentence& s, NmeaPosition* p) {
  int valid, lat, utc;
  switch (s.type) {
    // The indices count the address as field 0. For RMC, status is 2, latitude is 3 to 6 and time
    // is 1. For GGA, quality is 6 and latitude is 2 to 5. For GLL, status is 6, latitude is 1 to 4
    // and time is 5.
    case NMEA_RMC: valid = 2, lat = 3, utc = 1; break;
    case NMEA_GGA: valid = 6, lat = 2, utc = 1; break;
    case NMEA_GLL: valid = 6, lat = 1, utc = 5; break;
    default: return FIX_ERROR;
  }
  const char* v = s.Field(valid);
  // An empty status is an error, not a report of no fix.
  if (!*v) return FIX_ERROR;
  // Only "V", or GGA quality "0", means no fix; any other value, such as GGA quality "2", counts
  // as a fix.
  if ((s.type == NMEA_RMC && strcmp(v, "V") == 0) || (s.type == NMEA_GGA && strcmp(v, "0") == 0) ||
      (s.type == NMEA_GLL && strcmp(v, "V") == 0))
    return FIX_NONE;
  const char *la = s.Field(lat), *lad = s.Field(lat + 1), *lo = s.Field(lat + 2), *lod = s.Field(lat + 3),
             *u = s.Field(utc);
  if (!*la || !*lad || !*lo || !*lod || !*u) return FIX_ERROR;
  // Each direction must be a single character, and each text must fit its buffer before strcpy.
  if (strlen(la) >= sizeof p->lat || strlen(lo) >= sizeof p->lon || strlen(u) >= sizeof p->utc || lad[1] ||
      lod[1])
    return FIX_ERROR;
  double lat_deg, lon_deg;
  if (!Nmea_Degrees(la, lad[0], false, &lat_deg) || !Nmea_Degrees(lo, lod[0], true, &lon_deg)) return FIX_ERROR;
  // The time needs at least six digits; any fraction after them is kept in p->utc.
  if (strlen(u) < 6 || !all_digits(u, 6)) return FIX_ERROR;
  *p = NmeaPosition{};
  strcpy(p->lat, la);
  p->lat_dir[0] = lad[0];
  strcpy(p->lon, lo);
  p->lon_dir[0] = lod[0];
  strcpy(p->utc, u);
  p->lat_deg = lat_deg;
  p->lon_deg = lon_deg;
  return FIX_OK;
}

NmeaFix Nmea_RmcTime(const NmeaSentence& s, time_t* utc) {
  if (s.type != NMEA_RMC) return FIX_ERROR;
  const char* v = s.Field(2);
  if (!*v) return FIX_ERROR;
  if (strcmp(v, "V") == 0) return FIX_NONE;
  const char* t = s.Field(1);
  const char* d = s.Field(9);
  // The date must be exactly six digits ddmmyy, while the time needs at least six.
  if (strlen(t) < 6 || !all_digits(t, 6) || strlen(d) != 6 || !all_digits(d, 6)) return FIX_ERROR;
  struct tm tm {};
  tm.tm_hour = (t[0] - '0') * 10 + (t[1] - '0');
  tm.tm_min = (t[2] - '0') * 10 + (t[3] - '0');
  tm.tm_sec = (t[4] - '0') * 10 + (t[5] - '0');
  tm.tm_mday = (d[0] - '0') * 10 + (d[1] - '0');
  tm.tm_mon = (d[2] - '0') * 10 + (d[3] - '0') - 1;
  // yy is taken as 20yy, e.g. 26 gives tm_year 126.
  tm.tm_year = 100 + (d[4] - '0') * 10 + (d[5] - '0');
  // Seconds up to 60 are allowed, for a leap second.
  if (tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_mon < 0 ||
      tm.tm_mon > 11)
    return FIX_ERROR;
  const int day = tm.tm_mday, sec = tm.tm_sec;
  const time_t v2 = timegm(&tm);
  // timegm normalises 31 February into March: such a date is refused.
  struct tm back {};
  gmtime_r(&v2, &back);
  // When sec is 60 the day may legitimately roll over, e.g. 23:59:60 normalises into the next day,
  // so the day check is skipped.
  if (back.tm_mday != day && sec != 60) return FIX_ERROR;
  *utc = v2;
  return FIX_OK;
}
