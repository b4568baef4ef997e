/*
 * Geometry for the rotator map: it parses GPS degree text, projects latitude and longitude onto a
 * station-centred map whose radius grows with great-circle angle, finds short- and long-path
 * bearing and distance, and turns coastline records into drawable shapes. Rot_SetupMatrix builds
 * the station rotation once, and Rot_CalcMapCoordinates applies it to each point. Rot_BuildShapes
 * feeds the records from Rot_ReadRecords through that projection and uses Walk to track winding
 * and jumps across the far side, so outlines near the antipode close along the rim. Map points are
 * pixel offsets from the map centre, clamped to 16 bits.
 */
#include "ctrlmain/rotator/core/RotatorGeo.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kDeg = ROT_PI / 180.0;
constexpr double kStep = 0.017453292519943295;  // one degree
constexpr double kMeanR = 6371.0088;             // km, for the long path and the fallback

// Clamps to the int16 range. NaN fails the first test and gives -32768, so a huge value cannot
// wrap to the opposite sign.
int16_t trunc16(double v) {
  if (!(v > -32768.0)) return -32768;
  if (v > 32767.0) return 32767;
  return int16_t(v);
}
}  // namespace

// The text has whole degrees, two minute digits, a point, decimals and an optional hemisphere. For
// example, "3545.50,S" gives 35 + 45.5/60 = -35.758. Text without a point gives ROT_NO_DEGREE.
double Rot_ParseGpsDegree(const char* text) {
  const size_t n = strnlen(text, 72);
  const char* dot = static_cast<const char*>(memchr(text, '.', n));
  if (!dot) return ROT_NO_DEGREE;
  const size_t di = size_t(dot - text);
  if (di < 2) return ROT_NO_DEGREE;  // two minute digits before the point
  // Whole degrees: everything up to two characters before the point.
  double deg = 0;
  for (size_t i = 0; i + 2 < di; ++i) {
    if (text[i] < '0' || text[i] > '9') return ROT_NO_DEGREE;
    deg = deg * 10 + (text[i] - '0');
  }
  // Minutes: two digits, the point, decimals; then optionally ",X".
  double min = 0;
  for (size_t i = di - 2; i < di; ++i) {
    if (text[i] < '0' || text[i] > '9') return ROT_NO_DEGREE;
    min = min * 10 + (text[i] - '0');
  }
  size_t i = di + 1;
  double scale = 0.1;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) min += (text[i] - '0') * scale;
  double v = deg + min / 60.0;
  // Anything after the decimals other than a comma followed by one more character rejects the
  // text. Only S or W negates; any other letter leaves the value positive.
  if (i < n) {
    if (text[i] != ',' || i + 1 >= n) return ROT_NO_DEGREE;
    const char h = text[i + 1];
    if (h == 'S' || h == 's' || h == 'W' || h == 'w') v = -v;
  }
  return v;
}

// Stores cos and sin of the latitude and of the negated longitude. Rot_CalcMapCoordinates negates
// sinB back before rotating.
RotMatrix Rot_SetupMatrix(double lat_deg, double lon_deg) {
  const double a = lat_deg * kDeg, b = lon_deg * kDeg;
  return RotMatrix{std::cos(a), std::sin(a), std::cos(-b), std::sin(-b)};
}

// Wraps to [-pi, pi], and non-finite input gives 0. For example, 3pi/2 becomes -pi/2.
double Rot_CalcAngle(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 2 * ROT_PI);
  if (a > ROT_PI) a -= 2 * ROT_PI;
  if (a < -ROT_PI) a += 2 * ROT_PI;
  return a;
}

bool Rot_CalcMapCoordinates(const RotMatrix& m, double lat_deg, double lon_deg, RotPoint* out) {
  // Exact poles are rejected, and Rot_BuildShapes skips such points.
  if (lat_deg >= 90.0 || lat_deg <= -90.0 || !std::isfinite(lat_deg) || !std::isfinite(lon_deg)) return false;
  const double phi = lat_deg * kDeg, lam = lon_deg * kDeg;
  const double X = std::cos(phi) * std::cos(lam), Y = std::cos(phi) * std::sin(lam), Z = std::sin(phi);
  // Rotate about the polar axis by -B (cosB, sinB hold cos(-B), sin(-B)), then about the east axis by A.
  const double cb = m.cosB, sb = -m.sinB;
  const double l = X * cb + Y * sb;
  const double y = -X * sb + Y * cb;
  const double x = l * m.cosA + Z * m.sinA;
  const double z = Z * m.cosA - l * m.sinA;
  const double b = std::atan2(y, x);
  // Great-circle angle from the station; the direction on the map is (y, z),
  // whose length is sin v: normalising by it keeps the centre and the
  // antipode finite.
  double c = x;
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  // After the rotation the station lies on the x axis, so x is the cosine of the great-circle
  // angle. The clamp keeps rounding from making acos return NaN.
  const double v = std::acos(c);
  const double r = v * ROT_EARTH_R_KM * ROT_SCALE;
  const double len = std::hypot(y, z);
  double ux = 1, uy = 0;
  // At the station and at the antipode, (y, z) has zero length. The station maps to (0, 0), and
  // the antipode is put on the positive x side at full radius.
  if (len > 1e-12) ux = y / len, uy = z / len;
  else if (v < ROT_PI / 2) ux = 0;  // the station itself
  out->x = trunc16(r * ux);
  // Negated because screen y grows downward.
  out->y = trunc16(-r * uy);
  // The flag marks points whose angle in the rotated frame passes ROT_ANTIPODE_B. Rot_BuildShapes
  // treats large steps there as jumps across the far side.
  out->near_antipode = std::fabs(b) > ROT_ANTIPODE_B;
  return true;
}

bool Rot_Path(double lat1, double lon1, double lat2, double lon2, RotPath* out) {
  if (!(std::fabs(lat1) <= 90 && std::fabs(lat2) <= 90 && std::fabs(lon1) <= 360 && std::fabs(lon2) <= 360))
    return false;
  const double p1 = lat1 * kDeg, p2 = lat2 * kDeg;
  const double L = Rot_CalcAngle((lon2 - lon1) * kDeg);
  // Sphere first: the fallback and the long path's length.
  const double h = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(L / 2), 2);
  // Haversine central angle on a sphere. It stays as the result when the ellipsoidal iteration
  // does not converge.
  const double sig_s = 2 * std::atan2(std::sqrt(h), std::sqrt(h < 1 ? 1 - h : 0));
  // Identical points have no bearing, so the caller draws no target.
  if (sig_s < 1e-12) return false;  // the same point: no bearing
  double az = std::atan2(std::sin(L) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(L));
  double dist = sig_s * kMeanR;
  // Vincenty's inverse on WGS84.
  const double a = 6378.137, f = 1 / 298.257223563, bb = a * (1 - f);
  const double U1 = std::atan((1 - f) * std::tan(p1)), U2 = std::atan((1 - f) * std::tan(p2));
  const double sU1 = std::sin(U1), cU1 = std::cos(U1), sU2 = std::sin(U2), cU2 = std::cos(U2);
  double lam = L, prev;
  double sS = 0, cS = 0, sig = 0, ca2 = 0, c2m = 0;
  bool ok = false;
  // Only a converged iteration replaces the spherical figures. A zero sine of sigma, or lambda
  // passing pi, keeps the haversine distance and azimuth.
  for (int it = 0; it < 200; ++it) {
    const double sl = std::sin(lam), cl = std::cos(lam);
    sS = std::hypot(cU2 * sl, cU1 * sU2 - sU1 * cU2 * cl);
    if (sS == 0) break;
    cS = sU1 * sU2 + cU1 * cU2 * cl;
    sig = std::atan2(sS, cS);
    const double sa = cU1 * cU2 * sl / sS;
    ca2 = 1 - sa * sa;
    c2m = ca2 != 0 ? cS - 2 * sU1 * sU2 / ca2 : 0;
    const double C = f / 16 * ca2 * (4 + f * (4 - 3 * ca2));
    prev = lam;
    lam = L + (1 - C) * f * sa * (sig + C * sS * (c2m + C * cS * (-1 + 2 * c2m * c2m)));
    if (std::fabs(lam) > ROT_PI) break;  // diverging: nearly antipodal
    if (std::fabs(lam - prev) < 1e-12) {
      ok = true;
      break;
    }
  }
  if (ok) {
    const double u2 = ca2 * (a * a - bb * bb) / (bb * bb);
    const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
    const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
    const double dS = B * sS * (c2m + B / 4 * (cS * (-1 + 2 * c2m * c2m) - B / 6 * c2m * (-3 + 4 * sS * sS) * (-3 + 4 * c2m * c2m)));
    dist = bb * A * (sig - dS);
    az = std::atan2(cU2 * std::sin(lam), cU1 * sU2 - sU1 * cU2 * std::cos(lam));
  }
  double deg = az / kDeg;
  if (deg < 0) deg += 360;
  if (deg >= 360) deg -= 360;
  out->bearing_deg = deg;
  out->distance_km = dist;
  // The long path points the opposite way; for example, 350 degrees gives 170.
  out->long_bearing_deg = deg >= 180 ? deg - 180 : deg + 180;
  // Circumference on the mean radius minus the short distance. For example, 1000 km gives about
  // 40030 - 1000 = 39030 km.
  out->long_distance_km = 2 * ROT_PI * kMeanR - dist;
  return true;
}

// Each 6-byte record holds three signed little-endian 16-bit values, and any trailing partial
// record is dropped.
std::vector<RotRecord> Rot_ReadRecords(const uint8_t* d, size_t n) {
  std::vector<RotRecord> r;
  r.reserve(n / 6);
  for (size_t i = 0; i + 6 <= n; i += 6) {
    auto s16 = [&](size_t o) { return int16_t(uint16_t(d[i + o] | d[i + o + 1] << 8)); };
    r.push_back(RotRecord{s16(0), s16(2), s16(4)});
  }
  return r;
}

// Angle a is measured counterclockwise from east, so the screen y is the centre minus the sine
// term.
RotXY Rot_RimPoint(double a) {
  return RotXY{int16_t(std::cos(a) * ROT_MAP_RADIUS + ROT_MAP_CENTRE), int16_t(ROT_MAP_CENTRE - std::sin(a) * ROT_MAP_RADIUS)};
}

namespace {

struct Walk {
  RotShape cur;
  double first_t = 0, prev_t = 0, wind = 0;
  bool jump = false;
  size_t jump_at = 0;
  double jump_wind = 0, jump_t = 0;
  std::vector<RotShape>* out;

  // A closed shape with more than one point gets its first point repeated. If its accumulated
  // winding exceeds pi, it encloses the antipode, so a full 361-point rim loop from the first
  // point's angle is added.
  void flush() {
    if (cur.pts.empty()) return;
    if (!cur.line && cur.pts.size() > 1) {
      cur.pts.push_back(cur.pts.front());
      if (wind > ROT_PI) {  // surrounds the antipode: close along the whole rim
        const RotXY f = cur.pts.front();
        const double a0 = std::atan2(-(f.y - ROT_MAP_CENTRE), double(f.x - ROT_MAP_CENTRE));
        for (int k = 0; k <= 360; ++k) cur.pts.push_back(Rot_RimPoint(a0 + k * kStep));
        cur.pts.push_back(f);
      }
    }
    out->push_back(std::move(cur));
    cur = RotShape{};
  }
  // Rim points from angle a towards angle b, one degree apart.
  void rim(size_t at, double a, double b) {
    std::vector<RotXY> add;
    const double span = Rot_CalcAngle(b - a);
    // Follows the shorter way round. For example, a = 0 and b = -0.1 rad gives five steps, so six
    // points from 0 to -5 degrees.
    const int steps = int(std::fabs(span) / kStep);
    for (int k = 0; k <= steps; ++k) add.push_back(Rot_RimPoint(a + (span < 0 ? -k : k) * kStep));
    // The points taken while jumping across the far side give way to the rim.
    if (at < cur.pts.size()) cur.pts.resize(at);
    cur.pts.insert(cur.pts.end(), add.begin(), add.end());
  }
};

}  // namespace

std::vector<RotShape> Rot_BuildShapes(const std::vector<RotRecord>& recs, double lat_deg, double lon_deg) {
  std::vector<RotShape> shapes;
  Walk w;
  w.out = &shapes;
  const RotMatrix m = Rot_SetupMatrix(lat_deg, lon_deg);
  for (const RotRecord& r : recs) {
    // A code above 1000 starts a new shape. Codes 2001 to 2999 are open lines, and the other codes
    // are closed outlines.
    if (r.code > 1000) {
      w.flush();
      w.cur.line = r.code >= 2001 && r.code < 3000;
      w.wind = 0;
      w.jump = false;
    }
    RotPoint p;
    if (!Rot_CalcMapCoordinates(m, r.lat_min / 60.0, r.lon_min / 60.0, &p)) continue;  // a pole
    const RotXY xy{int16_t(p.x + ROT_MAP_CENTRE), int16_t(p.y + ROT_MAP_CENTRE)};
    // This is the point's angle around the map centre, in the same sense as Rot_RimPoint.
    const double t = std::atan2(-double(p.y), double(p.x));
    if (w.cur.pts.empty()) {
      w.cur.pts.push_back(xy);
      w.first_t = w.prev_t = t;
      continue;
    }
    const RotXY& last = w.cur.pts.back();
    if (last.x == xy.x && last.y == xy.y) continue;  // the same pixel again
    double s = Rot_CalcAngle(t - w.prev_t);
    // Away from the antipode, each step adds its signed angle to the winding.
    if (!p.near_antipode) {
      w.wind += s;
    } else if (std::fabs(s) >= ROT_JUMP && !w.jump) {
      w.jump = true;
      w.jump_at = w.cur.pts.size();
      w.jump_wind = w.wind;
      w.jump_t = w.prev_t;
    } else if (w.jump && std::fabs(s) < ROT_JUMP) {
      w.wind = w.jump_wind;
      s = Rot_CalcAngle(t - w.jump_t);
      w.rim(w.jump_at, w.jump_t, t);
      w.wind += s;
      w.jump = false;
    } else {
      w.wind += s;
    }
    w.cur.pts.push_back(xy);
    w.prev_t = t;
  }
  // Emits the last shape, because only a new code above 1000 flushes inside the loop.
  w.flush();
  return shapes;
}
