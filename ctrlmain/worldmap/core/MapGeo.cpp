#include "ctrlmain/worldmap/core/MapGeo.h"

#include <cmath>
#include <cstdio>

#include "ctrlmain/worldmap/core/SunUtil.h"

namespace {

// One 30-degree segment: columns first..last, longitude base + sign *
// (x - anchor) * 30 / span (signs give east positive).
struct Seg {
  int first, last;
  double base;
  int anchor, span;
  int dir;   // +1: longitude grows with x (east of anchor); -1: with anchor - x
  bool west;
};
// Columns 765..792 continue the westernmost segment across the seam:
// 150 + (832 - x) * 30 / 67 meets 180 at column 765 and goes on into
// columns 0..39 (150 + (40 - x) * 30 / 67) without a step.
constexpr Seg kSegs[] = {
    {371, 434, 0, 371, 64, +1, false},  {435, 501, 30, 435, 67, +1, false}, {502, 566, 60, 502, 65, +1, false},
    {567, 630, 90, 567, 64, +1, false}, {631, 696, 120, 631, 66, +1, false}, {697, 763, 150, 697, 67, +1, false},
    {305, 370, 0, 371, 66, -1, true},   {238, 304, 30, 305, 67, -1, true},  {172, 237, 60, 238, 66, -1, true},
    {106, 171, 90, 172, 66, -1, true},  {40, 105, 120, 106, 66, -1, true},  {0, 39, 150, 40, 67, -1, true},
    {765, 792, 150, 832, 67, -1, true},
};

}  // namespace

double LatConversion(int y) {
  if (y < 0) y = 0;
  if (y >= kSunMapH) y = kSunMapH - 1;
  return SunLat_Table()[y];
}

double LongConversion(int x) {
  if (x < 0) x = 0;
  if (x > 792) x = 792;
  if (x == 764) return 180.0;
  for (const Seg& s : kSegs) {
    if (x < s.first || x > s.last) continue;
    double v = s.base + double(s.dir > 0 ? x - s.anchor : s.anchor - x) * 30.0 / s.span;
    return s.west ? -v : v;
  }
  return 0.0;
}

int Long_To_Column(double lon) {
  if (!(lon >= -180.0)) lon = -180.0;
  if (lon > 180.0) lon = 180.0;
  int best = 0;
  double bd = 1e9;
  for (int x = 0; x < kSunMapW; ++x) {
    double l = LongConversion(x);
    double d = std::fabs(l - lon);
    if (d > 180) d = 360 - d;
    if (d < bd) {
      bd = d;
      best = x;
    }
  }
  return best;
}

int Lat_To_Row(double lat) {
  const double* t = SunLat_Table();
  int best = 0;
  double bd = 1e9;
  for (int r = 0; r < kSunMapH; ++r) {
    double d = std::fabs(t[r] - lat);
    if (d < bd) {
      bd = d;
      best = r;
    }
  }
  return best;
}

void LatLong_Text(double deg, bool is_lat, char* dir, size_t dn, char* val, size_t vn) {
  snprintf(dir, dn, "%s", is_lat ? (deg < 0 ? "S" : "N") : (deg < 0 ? "W" : "E"));
  double a = std::fabs(deg);
  double whole = std::floor(a);
  snprintf(val, vn, "%.3f", whole * 100.0 + (a - whole) * 60.0);
}
