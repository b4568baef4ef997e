#include "ctrlmain/worldmap/core/SunUtil.h"

#include <cmath>
#include <mutex>

namespace {

double dsin(double deg) { return std::sin(deg * kSunRad); }
double dcos(double deg) { return std::cos(deg * kSunRad); }
double dtan(double deg) { return std::tan(deg * kSunRad); }

double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

struct Term {
  double c, ph, rate;
};
constexpr Term kTerms[] = {
    {0.0200, 355.05, 719.981}, {0.0048, 234.95, 19.341}, {0.0020, 247.1, 329.64}, {0.0018, 297.8, 4452.67},
    {0.0018, 251.3, 0.2},      {0.0015, 343.2, 450.37},  {0.0013, 81.4, 225.18},  {0.0008, 132.5, 659.29},
    {0.0007, 153.3, 90.38},    {0.0007, 206.8, 30.35},   {0.0006, 29.8, 337.18},  {0.0005, 207.4, 1.5},
    {0.0005, 291.2, 22.81},    {0.0004, 234.9, 315.56},  {0.0004, 157.3, 299.3},  {0.0004, 21.1, 720.02},
    {0.0003, 352.5, 1079.97},  {0.0003, 329.7, 44.43},
};

double g_lat[kSunMapH];
std::once_flag g_lat_once;

}  // namespace

const double* SunLat_Table() {
  std::call_once(g_lat_once, [] {
    for (int r = 0; r < kSunMapH; ++r) {
      double rad = 2.5 * (std::atan(std::exp((kSunEquatorRow - r) / 98.2875)) - M_PI / 4);
      g_lat[r] = std::round(rad * 180.0 / M_PI * 1e6) / 1e6;
    }
  });
  return g_lat;
}

double calc_JK(int year, int month, int day) {
  int y = year - 2000, m = month;
  if (month < 3) {
    y -= 1;
    m += 12;
  }
  // Gregorian leap rule in full: the plain y / 4 counted 2100 as a leap
  // year and put every date from March 2100 on one day late.
  double k = 365.0 * y + 30.0 * m + day - 33.875 + std::floor(3.0 * (m + 1) / 5.0) + std::floor(y / 4.0) -
             std::floor(y / 100.0) + std::floor(y / 400.0);
  // Kept whole: the fraction is the nine hours between UTC+9 and UT and the
  // half day to J2000.0; cutting it off evaluated the Sun three hours early
  // (up to 2.5 pixels of day length near the pole at the equinoxes).
  return k;
}

double calc_ramda(double t) {
  double l = 280.4603 + 360.00769 * t + (1.9146 - 0.00005 * t) * dsin(357.538 + 359.991 * t);
  for (const Term& p : kTerms) l += p.c * dsin(p.ph + p.rate * t);
  return wrap360(l);
}

double calc_r(double t) {
  double q = (0.007256 - 0.0000002 * t) * dsin(267.54 + 359.991 * t) + 0.000091 * dsin(265.1 + 719.98 * t) +
             0.00003 * dsin(90.0) + 0.000013 * dsin(27.8 + 4452.67 * t) + 0.000007 * dsin(254 + 450.4 * t) +
             0.000007 * dsin(156 + 329.6 * t);
  return std::pow(10.0, q);
}

double calc_e(double t) { return 23.439291 - 0.000130042 * t; }

double calc_alpha(double ramda, double e) {
  double a = std::atan(dcos(e) * dtan(ramda)) / kSunRad;
  double lo = ramda < 180 ? 0.0 : 180.0;
  while (a < lo) a += 180.0;
  while (a >= lo + 180.0) a -= 180.0;
  return a;
}

double calc_delta(double ramda, double e) { return std::asin(dsin(e) * dsin(ramda)) / kSunRad; }

double calc_theta(double t, double d, double lon) {
  return wrap360(325.4606 + 360.007700536 * t + 0.00000003879 * t * t + 360.0 * d + lon);
}

double calc_k(double r, int twilight) {
  double parallax = 0.0024428 / r;
  return twilight == 1 ? parallax - 7.36111 : parallax - 0.266994 / r - 0.585556;
}

double calc_tk(double k, double delta, double lat, int rise) {
  double c = (dsin(k) - dsin(delta) * dsin(lat)) / (dcos(delta) * dcos(lat));
  if (!(c >= -1.0 && c <= 1.0)) return NAN;
  double h = std::acos(c) / kSunRad;
  return rise ? -h : h;
}

int32_t get_suntime(int year, int month, int day, int rise, int twilight, double lon, double lat, int* steps) {
  if (steps) *steps = 0;
  if (year == 0 || month == 0 || day == 0) return -1;
  double k = calc_JK(year, month, day);
  // First guess 6:00 (rise) or 17:00 (set) local mean time at the
  // observer's longitude, in the day count of UTC+9; a guess of 6:00/17:00
  // UTC+9 whatever the longitude let the steps run to the event of the day
  // before or after.
  double d = (rise ? 0.25 : 0.7083333333333334) + (135.0 - lon) / 360.0;
  // Newton-like steps; the old loop stopped on the first negative
  // correction and had no cap.  Stop when the correction is small in either
  // direction, after at most kSunMaxSteps.
  for (int i = 0; i < kSunMaxSteps; ++i) {
    double t = (k + d) / 365.25;
    double ramda = calc_ramda(t);
    double r = calc_r(t);
    double e = calc_e(t);
    double alpha = calc_alpha(ramda, e);
    double delta = calc_delta(ramda, e);
    double theta = calc_theta(t, d, lon);
    double alt = calc_k(r, twilight);
    double tk = calc_tk(alt, delta, lat, rise);
    if (steps) *steps = i + 1;
    if (std::isnan(tk)) return kSunTimeInvalid;
    double diff = tk - (theta - alpha);
    // bring the hour-angle difference into (-180, 180] so the step is the short way round
    diff = std::fmod(diff, 360.0);
    if (diff > 180) diff -= 360;
    if (diff <= -180) diff += 360;
    double c = diff / 360.0;
    d += c;
    if (std::fabs(c) <= 0.00005) break;
  }
  d -= std::floor(d);
  return int32_t(d * 24 * 60 * 60);
}

int CreateSunTable(int year, int month, int day, int16_t* table, int twilight) {
  const double* lat = SunLat_Table();
  int noon = 0;
  auto row = [&](int r, int neighbour, bool* polar, int16_t* fill) {
    if (*polar) {
      table[r] = *fill;
      return;
    }
    int32_t f = get_suntime(year, month, day, 1, twilight, 0.0, lat[r]);
    int32_t g = get_suntime(year, month, day, 0, twilight, 0.0, lat[r]);
    if (f == kSunTimeInvalid || g == kSunTimeInvalid) {
      int16_t prev = neighbour >= 0 ? table[neighbour] : 0;
      // Equator row without a neighbour: decide by the Sun's side.
      *fill = (neighbour >= 0 && prev < 199) ? 0 : 396;
      *polar = true;
      table[r] = *fill;
      return;
    }
    if (g < f) g += 86400;
    int32_t s = g - f;
    if (s > 86400) s -= 86400;
    table[r] = int16_t(double(s) / 86400.0 * kSunMapW * 0.5 + 0.5);
    if (r == kSunEquatorRow) {
      int32_t f9 = f - 32400, g9 = g - 32400;
      while (f9 < 0) {
        f9 += 86400;
        g9 += 86400;
      }
      noon = int((double((g9 + f9) / 2) - 43200.0) / 3600.0 * 33.0 + 0.5);
    }
  };
  bool polar = false;
  int16_t fill = 0;
  for (int r = kSunEquatorRow; r >= 0; --r) row(r, r == kSunEquatorRow ? -1 : r + 1, &polar, &fill);
  polar = false;
  for (int r = kSunEquatorRow + 1; r < kSunMapH; ++r) row(r, r - 1, &polar, &fill);
  return noon;
}

int SunLight_SunColumn(int hour, int minute, int w) {
  int l = 371 - (hour - 12) * (w / 24) - (minute / 10) * (w / 144);
  // From 23:20 on the formula runs off the left edge: the same meridian
  // lies one map width further right.
  l %= w;
  if (l < 0) l += w;
  return l;
}

SunPoint Sun_Subsolar(double days) {
  // calc_JK + d, before its truncation, is the day count since J2000.0 in
  // UT, so t is that count in Julian years.
  double t = days / 365.25;
  double ramda = calc_ramda(t), e = calc_e(t);
  SunPoint p{};
  p.ra_deg = calc_alpha(ramda, e);
  p.decl_deg = calc_delta(ramda, e);
  // Greenwich sidereal time: calc_theta with d the fraction of the UTC+9 day.
  double frac = days + 0.5 + 0.375;   // 0h UT = 9h UTC+9
  frac -= std::floor(frac);
  p.gmst_deg = calc_theta(t, frac, 0.0);
  double lon = p.ra_deg - p.gmst_deg;
  lon = std::fmod(lon, 360.0);
  if (lon > 180) lon -= 360;
  if (lon <= -180) lon += 360;
  p.lon_deg = lon;
  return p;
}
