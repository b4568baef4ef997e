// The rotator map's geometry: the position parser, the projection at the
// centre, the antipode and a known point, the coastline shapes, and bearing
// and distance against an independent geodesic library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/rotator/core/RotatorGeo.h"
#include "ctrlmain/rotator/core/RotatorState.h"

TEST(RotatorGeo, ParsesPositionTextsSafely) {
  struct {
    const char* t;
    double v;
  } cases[] = {
      {"3539.8412,N", 35 + 39.8412 / 60}, {"13944.5567,E", 139 + 44.5567 / 60}, {"4807.038,S", -(48 + 7.038 / 60)},
      {"00007.5678,W", -7.5678 / 60},     {"07.5,w", -7.5 / 60},                {"3539.8412", 35 + 39.8412 / 60},
      {"", ROT_NO_DEGREE},                {"3539", ROT_NO_DEGREE},              {".5", ROT_NO_DEGREE},
      {"5.5", ROT_NO_DEGREE},             {"35x9.1,N", ROT_NO_DEGREE},          {"3539.1,", ROT_NO_DEGREE},
      {"3539.1;N", ROT_NO_DEGREE},
  };
  for (const auto& c : cases) EXPECT_NEAR(Rot_ParseGpsDegree(c.t), c.v, 1e-9) << c.t;
}

TEST(RotatorGeo, ProjectionCentreAntipodeAndKnownPoint) {
  const RotMatrix m = Rot_SetupMatrix(0, 0);
  RotPoint p;
  ASSERT_TRUE(Rot_CalcMapCoordinates(m, 0, 0, &p));  // the station itself
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // 0 N 90 E: 10 000 km to the right, 78 pixels.
  ASSERT_TRUE(Rot_CalcMapCoordinates(m, 0, 90, &p));
  EXPECT_EQ(p.x, 78);
  EXPECT_EQ(p.y, 0);
  ASSERT_TRUE(Rot_CalcMapCoordinates(m, 45, 0, &p));  // north is up
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, -39);
  // The antipode: on the rim, finite.
  ASSERT_TRUE(Rot_CalcMapCoordinates(m, 0, 180, &p));
  EXPECT_NEAR(std::hypot(p.x, p.y), 156, 1.0);
  EXPECT_TRUE(p.near_antipode);
  // Poles are not converted; any station, any point stays finite.
  EXPECT_FALSE(Rot_CalcMapCoordinates(m, 90, 0, &p));
  EXPECT_FALSE(Rot_CalcMapCoordinates(m, -90, 10, &p));
  const RotMatrix tokyo = Rot_SetupMatrix(35.66, 139.74);
  ASSERT_TRUE(Rot_CalcMapCoordinates(tokyo, -35.66, 139.74 - 180, &p));
  EXPECT_NEAR(std::hypot(p.x, p.y), 156, 1.0);
  ASSERT_TRUE(Rot_CalcMapCoordinates(tokyo, 35.66, 139.74, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST(RotatorGeo, ShapesAroundTheAntipodeCloseAlongTheRim) {
  // Seen from next to the north pole, a ring of latitude 60 S surrounds the
  // antipode.
  std::vector<RotRecord> recs;
  for (int lon = -180; lon < 180; lon += 10) recs.push_back(RotRecord{int16_t(lon == -180 ? 1001 : 0), -60 * 60, int16_t(lon * 60)});
  // and a short line object near the station, never filled
  recs.push_back(RotRecord{2001, 50 * 60, 0});
  recs.push_back(RotRecord{0, 50 * 60, 5 * 60});
  const auto shapes = Rot_BuildShapes(recs, 89.5, 0);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_FALSE(shapes[0].line);
  // closed, with the rim appended (361 points and the first again)
  EXPECT_GT(shapes[0].pts.size(), 36u + 361u);
  EXPECT_TRUE(shapes[1].line);
  EXPECT_EQ(shapes[1].pts.size(), 2u);
  // A point repeated at the same pixel is dropped; one differing in x only is kept.
  std::vector<RotRecord> dup = {{1001, 0, 0}, {0, 0, 0}, {0, 0, 600}, {0, 600, 600}};
  const auto d = Rot_BuildShapes(dup, 0, 0);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].pts.size(), 4u);  // three points and the first again to close
  EXPECT_EQ(d[0].pts[1].y, d[0].pts[0].y);
  EXPECT_EQ(d[0].pts[2].x, d[0].pts[1].x);
}

TEST(RotatorState, DirectionsFromTheRecord) {
  zb410q_rotator_data r{};
  r.ucBaseDirection = 1;
  r.ucDirection = 225;  // 450 raw: over-turned, still valid
  EXPECT_TRUE(IndGA_Rotator_IsCurrentOverTurn(r));
  EXPECT_TRUE(IndGA_Rotator_IsCurrentValidRange(r));
  EXPECT_EQ(IndGA_Rotator_GetCurrentDirection(r) % 360, 90);
  r.ucBaseDirection = 3;
  r.ucDirection = 45;
  EXPECT_EQ(IndGA_Rotator_GetCurrentDirection(r), 270);
  r.stMem[0].ucMemDirection = 255;
  r.stMem[1].ucMemDirection = 225;
  EXPECT_FALSE(IndGA_Rotator_IsMemoryAvailable(r, 0));
  EXPECT_TRUE(IndGA_Rotator_IsMemoryValidRange(r, 1));
  EXPECT_FALSE(IndGA_Rotator_IsMemoryAvailable(r, 9));
}

TEST(RotatorGeo, BearingAndDistanceAgreeWithGeographicLib) {
  const std::string src = SIDECAR_SOURCE_DIR;
  if (system("node --version >/dev/null 2>&1") != 0 ||
      access((src + "/node_modules/geographiclib-geodesic/package.json").c_str(), R_OK) != 0)
    GTEST_SKIP() << "node or geographiclib-geodesic missing (./sidecar setup installs them)";
  const double pairs[][4] = {
      {35.66, 139.74, 51.51, -0.13},   {35.66, 139.74, 40.71, -74.01}, {51.51, -0.13, -33.87, 151.21},
      {0, 0, 0, 90},                   {0, 0, 45, 0},                  {-54.8, -68.3, 64.1, -21.9},
      {35.66, 139.74, -35.0, -41.0},   {40.0, -3.7, -39.0, 174.0},     {10.0, 20.0, -9.0, -161.0},
      {60.0, 10.0, -58.0, -171.0},     {1.0, 0.0, 0.0, 179.0},         {-33.9, 18.4, 21.3, -157.8},
      {89.0, 0.0, -88.0, 100.0},       {35.66, 139.74, 35.70, 139.80},
  };
  testutil::TempDir d("geod");
  std::ofstream in(d / "pairs");
  for (const auto& p : pairs) in << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << "\n";
  in.close();
  const std::string cmd = "node " + src + "/tests/rotator/geodesic_check.mjs " + src + "/node_modules < " +
                          (d / "pairs") + " > " + (d / "out");
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::istringstream out(testutil::ReadFile(d / "out"));
  int n = 0;
  double a, b, c, e, az, km;
  while (out >> a >> b >> c >> e >> az >> km) {
    RotPath p;
    ASSERT_TRUE(Rot_Path(a, b, c, e, &p));
    double diff = std::fabs(p.bearing_deg - az);
    if (diff > 180) diff = 360 - diff;
    EXPECT_LE(diff, 0.5) << a << " " << b << " " << c << " " << e << ": " << p.bearing_deg << " vs " << az;
    EXPECT_LE(std::fabs(p.distance_km - km), 0.005 * km) << a << " " << b << " " << c << " " << e << ": "
                                                           << p.distance_km << " vs " << km;
    EXPECT_NEAR(std::fmod(p.long_bearing_deg - p.bearing_deg + 360, 360), 180, 1e-9);
    EXPECT_GT(p.long_distance_km, p.distance_km);
    ++n;
  }
  EXPECT_EQ(n, int(sizeof pairs / sizeof pairs[0]));
  RotPath p;
  EXPECT_FALSE(Rot_Path(10, 10, 10, 10, &p));
  EXPECT_FALSE(Rot_Path(91, 0, 0, 0, &p));
}
