// The rotator map's geometry: the station's position text, the azimuthal
// equidistant projection centred on the station (map pixels), the bearing and
// distance to a target (short and long path), and the coastline file.  Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr double ROT_PI = 3.141592653589793;
constexpr double ROT_EARTH_R_KM = 6366.197723675813;  // 40 000 km around
constexpr double ROT_SCALE = 0.007825;                // map pixels per km: antipode on radius 156.5
constexpr double ROT_ANTIPODE_B = 3.0543261909900763;  // 175 degrees
constexpr double ROT_JUMP = 0.3490658503988659;        // 20 degrees
constexpr double ROT_NO_DEGREE = -720.0;
constexpr int ROT_MAP_SIZE = 313;
constexpr double ROT_MAP_RADIUS = 156.5;
constexpr int ROT_MAP_CENTRE = 156;

// "3539.8412,N" or "13944.5567" (degrees, two digits of minutes, a point,
// decimals, optionally ",N/S/E/W") to signed degrees; ROT_NO_DEGREE without
// a point or with anything unreadable.
double Rot_ParseGpsDegree(const char* text);

struct RotMatrix {
  double cosA, sinA, cosB, sinB;  // station latitude A, longitude B
};
RotMatrix Rot_SetupMatrix(double lat_deg, double lon_deg);

struct RotPoint {
  int16_t x, y;      // offsets from the map centre in pixels (east right, north up)
  bool near_antipode;  // on the far side within 5 degrees of the antipode's great circle
};
// False for a point at a pole (not converted).  The station itself gives
// (0, 0); its antipode lands on the rim.
bool Rot_CalcMapCoordinates(const RotMatrix& m, double lat_deg, double lon_deg, RotPoint* out);
// Angle brought into [-pi, pi].
double Rot_CalcAngle(double a);

struct RotPath {
  double bearing_deg;       // initial bearing, clockwise from north, [0, 360)
  double distance_km;       // along the shorter geodesic
  double long_bearing_deg;  // the other way round
  double long_distance_km;
};
// Geodesic on the WGS84 ellipsoid (Vincenty), falling back to the sphere
// where the iteration does not settle (nearly antipodal points).  False for
// coordinates out of range or the same point (no bearing).
bool Rot_Path(double lat1, double lon1, double lat2, double lon2, RotPath* out);

// ---- coastline ----
struct RotRecord {
  int16_t code, lat_min, lon_min;
};
// 6-byte little-endian records; a trailing partial record is ignored.
std::vector<RotRecord> Rot_ReadRecords(const uint8_t* data, size_t n);

struct RotXY {
  int16_t x, y;  // map pixmap coordinates (centre 156, 156)
};
struct RotShape {
  bool line;  // open polyline; else a filled area
  std::vector<RotXY> pts;
};
// The objects of the coastline projected for a station, areas that
// surround the antipode closed along the rim.
std::vector<RotShape> Rot_BuildShapes(const std::vector<RotRecord>& recs, double lat_deg, double lon_deg);

// A point of the rim at angle a (radians, counter-clockwise from east).
RotXY Rot_RimPoint(double a);
