// Cost of the day/night shading: one pass over the 792x256 map (24- and
// 16-bit layouts), the two sun tables of a date, and the label layout; and
// of the city pick pages: reading the six reference tables they are made
// from (once on entering the zone list) and one list narrowed by a search.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "ctrlmain/refdb/RefDbInit.h"
#include "ctrlmain/refdb/RefTables.h"
#include "ctrlmain/worldmap/core/LabelLayout.h"
#include "ctrlmain/worldmap/core/WorldPick.h"
#include "ctrlmain/worldmap/core/SunShade.h"
#include "ctrlmain/worldmap/core/SunUtil.h"

namespace {

// Synthetic map, 3 bytes per pixel at either depth; bytes follow i*13+1 truncated to 8 bits, so
// byte 0 is 1, byte 1 is 14 and byte 20 is 261 mod 256 = 5.
SunImage Map(int depth) {
  SunImage im;
  im.w = kSunMapW;
  im.h = kSunMapH;
  im.depth = depth;
  im.px.resize(size_t(kSunMapW) * kSunMapH * 3);
  for (size_t i = 0; i < im.px.size(); ++i) im.px[i] = uint8_t(i * 13 + 1);
  return im;
}

void BM_Shade(benchmark::State& st) {
  const int depth = int(st.range(0));
  SunImage src = Map(depth), work, canvas = SunLight_MakeCampus(kSunMapW, kSunMapH, depth, "#000000");
  int16_t day[kSunMapH], twi[kSunMapH];
  // The same date is tabled twice, last argument 0 into day and 1 into twi, one entry per map row;
  // the first call's return is added to the sun column below.
  const int noon = CreateSunTable(2026, 3, 20, day, 0);
  CreateSunTable(2026, 3, 20, twi, 1);
  // Only the shading is timed; the source image and tables are built once beforehand.
  for (auto _ : st) {
    SunLight_ChangeBright(src, &work, day, twi, SunLight_SunColumn(15, 30, kSunMapW) + noon, 400, 150);
    benchmark::DoNotOptimize(work.px.data());
  }
}
// Runs once per pixel layout, with 24 and 16 as the depth.
BENCHMARK(BM_Shade)->Arg(24)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_ShadeAndCopy(benchmark::State& st) {
  SunImage src = Map(24), work, canvas = SunLight_MakeCampus(kSunMapW, kSunMapH, 24, "#000000");
  int16_t day[kSunMapH], twi[kSunMapH];
  const int noon = CreateSunTable(2026, 6, 21, day, 0);
  CreateSunTable(2026, 6, 21, twi, 1);
  for (auto _ : st) {
    // The sun column is given directly as 371 plus the table's value instead of coming from
    // SunLight_SunColumn.
    SunLight_ChangeBright(src, &work, day, twi, 371 + noon, 400, 150);
    // The copy onto the canvas is what this adds over BM_Shade at 24 bits.
    SunLight_CopyImage(work, &canvas, 0, 0);
    benchmark::DoNotOptimize(canvas.px.data());
  }
}
BENCHMARK(BM_ShadeAndCopy)->Unit(benchmark::kMicrosecond);

void BM_SunTables(benchmark::State& st) {
  int16_t day[kSunMapH], twi[kSunMapH];
  for (auto _ : st) {
    benchmark::DoNotOptimize(CreateSunTable(2026, 6, 21, day, 0));
    benchmark::DoNotOptimize(CreateSunTable(2026, 6, 21, twi, 1));
  }
}
BENCHMARK(BM_SunTables)->Unit(benchmark::kMicrosecond);

void BM_Labels(benchmark::State& st) {
  WmLabelCity c[kWmCities];
  // Cities 50 px apart across, rows cycling through five heights 13 px apart, each 60 by 12: city
  // 6 sits at (400, 73).
  for (int i = 0; i < kWmCities; ++i) c[i] = {int16_t(100 + 50 * i), int16_t(60 + 13 * (i % 5)), 60, 12};
  for (auto _ : st) {
    // g is zeroed and every flag reset to 0x81 on each pass, so every iteration lays out the same
    // input, not the last result.
    WorldMap_Sel_Setting_Disp_Info g{};
    uint8_t f[kWmCities];
    for (auto& x : f) x = 0x81;
    Ind_WorldClock_CityName_Adjust_Calc(&g, f, kWmCities, c, 13, 793, 256);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_Labels)->Unit(benchmark::kMicrosecond);

// A working directory with the tables of data/, made once and removed at
// the end.
std::string g_dir;
// nftw callback; FTW_DEPTH visits entries before their directory so remove can empty it first, and
// FTW_PHYS removes links without following them.
int remove_entry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }
void remove_dir() {
  if (!g_dir.empty()) nftw(g_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}
// Made once per process; the removal is registered right after mkdtemp, before the fill, so the
// directory is removed at exit even when the fill fails.
const char* TableDir() {
  if (g_dir.empty()) {
    char t[] = "/tmp/bench_worldmap.XXXXXX";
    if (!mkdtemp(t)) return nullptr;
    g_dir = t;
    atexit(remove_dir);
    DbUpdateRun run;
    std::string err;
    if (RefDb_Init_Workdir(SIDECAR_DATA_DIR, t, &run, &err) != 0) return nullptr;
  }
  return g_dir.c_str();
}

// && stops at the first table that fails to read, leaving the later members as they were.
bool Load(const char* d, WmRefData* r) {
  return Earth_Zone_Info_Get(d, &r->zones) == 0 && Earth_Zone_Vs_Country_Info_Get(d, &r->zone_countries) == 0 &&
         Country_Info_Get(d, &r->countries) == 0 && Country_Vs_County_Info_Get(d, &r->counties) == 0 &&
         Country_Vs_City_Info_Get(d, &r->cities) == 0 && Gmt_Offset_Info_Get(d, &r->offsets) == 0;
}

void BM_PickTablesRead(benchmark::State& st) {
  const char* d = TableDir();
  auto r = std::make_unique<WmRefData>();
  if (!d) return st.SkipWithError("no tables");
  for (auto _ : st) {
    // Every iteration rereads all six tables into the same structure, as entering the zone list
    // does.
    if (!Load(d, r.get())) return st.SkipWithError("read");
    benchmark::DoNotOptimize(r->cities.stData[0].ucCityNum);
  }
}
BENCHMARK(BM_PickTablesRead)->Unit(benchmark::kMicrosecond);

void BM_PickListSearch(benchmark::State& st) {
  const char* d = TableDir();
  auto r = std::make_unique<WmRefData>();
  if (!d || !Load(d, r.get())) return st.SkipWithError("no tables");
  std::vector<WmPickItem> v;
  for (auto _ : st) {   // every country's counties, then all cities of the last, narrowed
    for (int c = 0; c < r->countries.bNum; ++c) WmPick_Counties(*r, c, "a", &v);
    // bNum - 1 is the last country, so at least one country must have been loaded.
    WmPick_Cities(*r, r->countries.bNum - 1, kPickAllCities, "an", &v);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_PickListSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
