// worldmapshot DIR YYYY-MM-DDTHH:MM COLOURTYPE OUT.ppm
// Shades the day/night map of DIR (a working directory with the map images)
// for a UTC time and colour type (0..4) with the unit's shading code and
// writes it as a PPM picture, for demos and the README.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "ctrlmain/worldmap/core/SunShade.h"
#include "ctrlmain/worldmap/core/SunUtil.h"
#include "ctrlmain/worldmap/core/XwdRead.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: worldmapshot DIR YYYY-MM-DDTHH:MM COLOURTYPE OUT.ppm\n");
    return 2;
  }
  struct tm tm = {};
  if (sscanf(argv[2], "%d-%d-%dT%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min) != 5) return 2;
  const int type = atoi(argv[3]);
  const int k = type >= 3 ? 1 : 0;
  const char* file = k ? "ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd" : "ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd";
  std::ifstream in(std::string(argv[1]) + "/" + file, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SunImage src, work;
  std::string why;
  if (Xwd_Parse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), kSunMapW, kSunMapH, 24, &src, &why) != 0) {
    fprintf(stderr, "worldmapshot: %s: %s\n", file, why.c_str());
    return 1;
  }
  int16_t day[kSunMapH], twi[kSunMapH];
  const int noon = CreateSunTable(tm.tm_year, tm.tm_mon, tm.tm_mday, day, 0);
  CreateSunTable(tm.tm_year, tm.tm_mon, tm.tm_mday, twi, 1);
  const int x0 = SunLight_SunColumn(tm.tm_hour, tm.tm_min, kSunMapW) + noon;
  SunLight_ChangeBright(src, &work, day, twi, x0, k ? 200 : 400, k ? 30 : 150);
  FILE* f = fopen(argv[4], "wb");
  if (!f) return 1;
  fprintf(f, "P6\n%d %d\n255\n", kSunMapW, kSunMapH);
  bool ok = fwrite(work.px.data(), 1, work.px.size(), f) == work.px.size();
  return fclose(f) == 0 && ok ? 0 : 1;
}
