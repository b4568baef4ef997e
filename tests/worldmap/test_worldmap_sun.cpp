// The sun maths of the day/night map: rise/set series, sun tables, the Sun's
// column, and the subsolar point against an independent ephemeris.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlmain/worldmap/core/SunUtil.h"

namespace {

int64_t utc(int y, int mo, int d, int h, int mi) {
  struct tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  return int64_t(timegm(&tm));
}
double days_j2000(int64_t t) { return (double(t) - 946728000.0) / 86400.0; }

}  // namespace

TEST(SunTables, RowLatitudes) {
  const double* lat = SunLat_Table();
  EXPECT_NEAR(lat[0], 85.00303, 1e-5);
  EXPECT_NEAR(lat[161], 0.0, 1e-9);
  EXPECT_NEAR(lat[255], -59.947796, 1e-6);
  EXPECT_NEAR(lat[160] - lat[161], 0.728663, 1e-5);
  EXPECT_NEAR(lat[0] - lat[1], 0.274229, 1e-5);
  for (int r = 1; r < kSunMapH; ++r) EXPECT_LT(lat[r], lat[r - 1]);
}

TEST(SunTables, JulianDayCount) {
  EXPECT_DOUBLE_EQ(calc_JK(2000, 1, 3), 1.125);   // 2000-01-02 15:00 UT
  EXPECT_DOUBLE_EQ(calc_JK(2024, 3, 1), 8825.125);
  EXPECT_DOUBLE_EQ(calc_JK(2100, 3, 1) - calc_JK(2100, 2, 28), 1.0);   // 2100 is no leap year
  EXPECT_EQ(get_suntime(0, 1, 1, 1, 0, 0, 0), -1);
  EXPECT_EQ(get_suntime(2024, 0, 1, 1, 0, 0, 0), -1);
}

// Half widths and polar rules through the year.
TEST(SunTables, BandsThroughTheYear) {
  int16_t day[kSunMapH], twi[kSunMapH];
  CreateSunTable(2024, 3, 20, day, 0);
  CreateSunTable(2024, 3, 20, twi, 1);
  EXPECT_NEAR(day[161], 198, 3);                 // twelve hours and a little
  EXPECT_GT(twi[161], day[161] + 10);            // twilight wider
  for (int r = 0; r < kSunMapH; ++r) EXPECT_GE(twi[r], day[r]) << r;

  CreateSunTable(2024, 6, 21, day, 0);
  EXPECT_EQ(day[0], 396);                        // polar day in the north
  EXPECT_GT(day[60], 198);
  EXPECT_LT(day[250], 198);
  CreateSunTable(2024, 12, 21, day, 0);
  EXPECT_EQ(day[0], 0);                          // polar night
  EXPECT_GT(day[250], 198);
}

// The iteration stops on convergence within its cap, for corrections of
// either sign, at every latitude of the map.
TEST(SunTables, IterationConvergesWithinCap) {
  const double* lat = SunLat_Table();
  for (int m = 1; m <= 12; ++m)
    for (int r = 0; r < kSunMapH; r += 5)
      for (int rise = 0; rise <= 1; ++rise) {
        int steps = 0;
        int32_t t = get_suntime(2031, m, 15, rise, 0, 0.0, lat[r], &steps);
        EXPECT_LE(steps, kSunMaxSteps);
        if (t != kSunTimeInvalid) {
          EXPECT_GE(t, 0);
          EXPECT_LT(t, 86400);
          EXPECT_LT(steps, kSunMaxSteps) << "no convergence m=" << m << " r=" << r;
        }
      }
}

TEST(SunTables, SunColumn) {
  EXPECT_EQ(SunLight_SunColumn(12, 0, 792), 371);
  EXPECT_EQ(SunLight_SunColumn(13, 0, 792), 338);
  EXPECT_EQ(SunLight_SunColumn(0, 0, 792), 767);
  EXPECT_EQ(SunLight_SunColumn(23, 10, 792), 3);
  // 23:20 to 23:59 wrap to the right edge instead of running negative:
  // the same meridian, one map width on.
  EXPECT_EQ(SunLight_SunColumn(23, 20, 792), 790);
  EXPECT_EQ(SunLight_SunColumn(23, 59, 792), 792 - 17);
  // the column keeps moving left as the day goes on
  int prev = 1000;
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; m += 10) {
      int c = SunLight_SunColumn(h, m, 792);
      EXPECT_GE(c, 0);
      EXPECT_LT(c, 792);
      if (!(h == 0 && m == 0)) {
        EXPECT_TRUE(c < prev || prev < 20) << h << ":" << m;
      }
      prev = c;
    }
}

// The subsolar point of the series against astronomy-engine from 2000 to
// 2100, and the daylight band row by row against the ephemeris's sunrise
// and sunset.
TEST(SunTables, AgreesWithEphemeris) {
  std::string modules = std::string(SIDECAR_SOURCE_DIR) + "/node_modules";
  if (access((modules + "/astronomy-engine").c_str(), F_OK) != 0 || system("node --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "node or astronomy-engine missing (./sidecar setup installs them)";
  std::vector<int64_t> times;
  for (int y = 2000; y <= 2100; y += 4)
    for (int m = 1; m <= 12; m += 1) times.push_back(utc(y, m, 1 + (y * 7 + m * 5) % 28, (y + m * 3) % 24, 7 * m % 60));
  std::string cmd = std::string("node ");
  cmd += SIDECAR_SOURCE_DIR;
  cmd += "/tests/worldmap/sun_reference.mjs ";
  cmd += modules;
  for (int64_t t : times) {
    cmd += ' ';
    cmd += std::to_string(t);
  }
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  double worst_dec = 0, worst_lon = 0;
  int worst_px = 0;
  const double* lat = SunLat_Table();
  for (int64_t t : times) {
    double dec, lon;
    ASSERT_EQ(fscanf(p, "%lf %lf", &dec, &lon), 2);
    SunPoint s = Sun_Subsolar(days_j2000(t));
    double dl = std::fabs(s.lon_deg - lon);
    if (dl > 180) dl = 360 - dl;
    worst_dec = std::max(worst_dec, std::fabs(s.decl_deg - dec) * 60);
    worst_lon = std::max(worst_lon, dl * 60);
  }
  pclose(p);
  // daylight half width row by row against the ephemeris's sunrise and
  // sunset at longitude 0, every fourth row, dates through the century
  std::vector<std::string> dates;
  for (int y = 2000; y <= 2100; y += 5)
    for (int m : {1, 3, 6, 9, 12}) dates.push_back(std::to_string(y) + (m < 10 ? "-0" : "-") + std::to_string(m) + "-15");
  cmd = std::string("node ");
  cmd += SIDECAR_SOURCE_DIR;
  cmd += "/tests/worldmap/terminator_reference.mjs ";
  cmd += modules;
  for (const auto& d : dates) {
    cmd += ' ';
    cmd += d;
  }
  cmd += " --";
  for (int r = 0; r < kSunMapH; r += 4) {
    char b[32];
    snprintf(b, sizeof b, " %.6f", lat[r]);
    cmd += b;
  }
  p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  for (const auto& d : dates) {
    int16_t day[kSunMapH];
    CreateSunTable(atoi(d.c_str()), atoi(d.c_str() + 5), 15, day, 0);
    for (int r = 0; r < kSunMapH; r += 4) {
      char word[32];
      ASSERT_EQ(fscanf(p, "%31s", word), 1);
      if (strcmp(word, "nan") == 0) continue;
      double half = atof(word);
      if (half < 4 || half > 392) continue;   // the Sun only grazes the horizon
      int e = int(std::fabs(half - day[r]) + 0.5);
      if (e > 1) printf("%s row %d: %.2f vs %d\n", d.c_str(), r, half, day[r]);
      worst_px = std::max(worst_px, e);
    }
  }
  pclose(p);
  printf("subsolar point: worst declination %.3f', worst longitude %.3f'; daylight half width worst %d px\n",
         worst_dec, worst_lon, worst_px);
  EXPECT_LT(worst_dec, 1.0);
  EXPECT_LT(worst_lon, 1.0);
  EXPECT_LE(worst_px, 1);
}

// Shading again: a new ten-minute slot, another colour type, a clock jump of
// more than 599 s either way; otherwise the last picture stands.
TEST(SunTables, RefreshRule) {
  const int64_t t = 1781956800;   // hh:00:00
  struct {
    int64_t now, last;
    int type, last_type;
    bool shade;
  } cases[] = {
      {t + 59, t, 2, 2, false},       {t + 599, t, 2, 2, false},   // hh:09:59, same slot
      {t + 600, t + 1, 2, 2, true},   {t + 300, t + 10, 2, 2, false},
      {t + 10, t + 10, 4, 2, true},   {t - 700, t, 2, 2, true},   {t + 1200, t + 601, 2, 2, true},
      {t + 900, t + 700, 2, 2, false},
  };
  for (auto c : cases)
    EXPECT_EQ(WorldMap_NeedShade(c.now, c.last, c.type, c.last_type), c.shade) << c.now - t << " " << c.last - t;
}
