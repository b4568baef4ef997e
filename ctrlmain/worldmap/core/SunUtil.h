// Sun computations for the day/night map: rise and set times, the per-row
// daylight and twilight half widths, the Sun's column, and the subsolar point.
// Pure maths, no X.
#pragma once
#include <cstdint>

constexpr int kSunMapW = 792;          // map width in pixels (24 hours)
constexpr int kSunMapH = 256;          // map rows
constexpr int kSunEquatorRow = 161;
constexpr int kSunGreenwichCol = 371;
constexpr int32_t kSunTimeInvalid = INT32_MIN;   // no rise or set that day
constexpr int kSunMaxSteps = 20;       // cap of the rise/set iteration

// Degrees <-> radians as the unit has always converted (3.14159 / 180).
constexpr double kSunRad = 0.017453277777777776;

// Latitude of every map row (Miller rows, degrees north, six decimals).
const double* SunLat_Table();

// Steps of the rise/set computation (angles in degrees, t in Julian years of
// 365.25 days since J2000 in the unit's JST-based day count).
double calc_JK(int year, int month, int day);   // days since J2000.0 (UT) at 0h UTC+9
double calc_ramda(double t);
double calc_r(double t);
double calc_e(double t);
double calc_alpha(double ramda, double e);
double calc_delta(double ramda, double e);
double calc_theta(double t, double d, double lon);
double calc_k(double r, int twilight);
double calc_tk(double k, double delta, double lat, int rise);   // NaN when none

// Sunrise (rise 1) or sunset (0) at (lon, lat) in seconds of the day (UTC+9
// day), kSunTimeInvalid when the Sun does not reach the altitude, -1 for a
// zero year, month or day.  `steps` (optional) receives the iterations used.
int32_t get_suntime(int year, int month, int day, int rise, int twilight, double lon, double lat,
                    int* steps = nullptr);

// Fills table[256] with the half widths of the daylight (twilight 0) or
// twilight band per row; returns the solar-noon column offset (from row 161).
int CreateSunTable(int year, int month, int day, int16_t* table, int twilight);

// Column of the Sun's meridian before the noon offset, for UTC hour and
// minute, on a map of width w; always in [0, w).
int SunLight_SunColumn(int hour, int minute, int w);

// The Sun by the same series at `days` since 2000-01-01 12:00 UT:
// declination and the subsolar longitude (east positive, -180..180).
struct SunPoint {
  double decl_deg;
  double lon_deg;
  double ra_deg;
  double gmst_deg;
};
SunPoint Sun_Subsolar(double days_since_j2000);

// Refresh rule of the shading: a new ten-minute slot of the clock, another
// colour type, or a clock more than 599 s away from the last shading (either
// way).  Missing the tick of second 0 only delays a shading to the next
// tick, never by ten minutes.
inline bool WorldMap_NeedShade(int64_t now, int64_t last, int type, int last_type) {
  if (type != last_type) return true;
  if (now - last > 599 || last - now > 599) return true;
  auto slot = [](int64_t t) { return t >= 0 ? t / 600 : (t - 599) / 600; };
  return slot(now) != slot(last);
}
