// The day/night map images made at build time: they load through the XWD
// reader, and known coastlines sit where the map geometry puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/XwdRead.h"

namespace {

bool Load(const char* name, SunImage* im) {
  std::ifstream in(std::string(WORLDMAP_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  if (!in) return false;
  std::string why;
  const std::string& d = s.str();
  return Xwd_Parse(reinterpret_cast<const uint8_t*>(d.data()), d.size(), 792, 256, 24, im, &why) == 0;
}

// Sea in the Blue Marble is a dark blue; land is green, brown or ice white.
bool Sea(const SunImage& im, int x, int y) {
  const uint8_t* p = &im.px[(size_t(y) * 792 + size_t(x)) * 3];
  return p[2] * 4 > p[0] * 5 + 8 && p[2] > p[1];
}

// Latitude of the first land row met going north (step -1) or south (+1)
// from lat0 along a meridian.
double FirstLand(const SunImage& im, double lon, double lat0, int step) {
  int x = Long_To_Column(lon);
  for (int y = Lat_To_Row(lat0); y >= 0 && y < 256; y += step)
    if (!Sea(im, x, y)) return LatConversion(y);
  return NAN;
}

}  // namespace

TEST(WorldMapImages, CoastlinesRegistered) {
  SunImage im, yellow;
  if (!Load("ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd", &im) || !Load("ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd", &yellow))
    GTEST_SKIP() << "map images not made (xplanet-images missing)";
  // no pure black pixels: those would not reach the screen
  for (size_t i = 0; i < im.px.size(); i += 3) {
    ASSERT_FALSE(im.px[i] == 0 && im.px[i + 1] == 0 && im.px[i + 2] == 0) << i / 3;
    ASSERT_FALSE(yellow.px[i] == 0 && yellow.px[i + 1] == 0 && yellow.px[i + 2] == 0) << i / 3;
  }
  // Tip of Africa: going north along 20 E from the Southern Ocean, land at
  // Cape Agulhas (34.83 S).
  EXPECT_NEAR(FirstLand(im, 20.0, -45.0, -1), -34.8, 1.0);
  // Cape Horn (55.98 S, 67.27 W): the islands south of Tierra del Fuego.
  EXPECT_NEAR(FirstLand(im, -67.5, -60.0, -1), -55.8, 1.0);
  // Greenwich meridian: from mid-Channel (Le Havre lies at 49.5 N) north
  // onto the Sussex coast (50.8 N).
  EXPECT_NEAR(FirstLand(im, 0.0, 50.1, -1), 50.8, 0.8);
  // Western edge of Africa along 15 N: the coast of Senegal at 17.2 W.
  int y = Lat_To_Row(15.0);
  int x = Long_To_Column(-30.0);
  while (x < 792 && Sea(im, x, y)) ++x;
  EXPECT_NEAR(LongConversion(x), -17.2, 1.0);
  // across the date line: Pacific sea on both sides, New Zealand land
  EXPECT_TRUE(Sea(im, 764, Lat_To_Row(0.0)));
  EXPECT_TRUE(Sea(im, 791, Lat_To_Row(0.0)));
  EXPECT_FALSE(Sea(im, Long_To_Column(175.5), Lat_To_Row(-39.3)));
}
