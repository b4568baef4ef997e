// The city pick lists and the role keys on reference tables of any bytes (the
// table files come from the card): no read outside the tables, names always
// terminated, a chosen city always on the map, the selection within bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ctrlmain/worldmap/core/WorldPick.h"
#include "ctrlmain/worldmap/core/WorldSel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto r = std::make_unique<WmRefData>();
  // the input spread over the tables (the rest of a table as the previous
  // run left it), the city and county blocks of country 0 last
  uint8_t* parts[] = {reinterpret_cast<uint8_t*>(&r->zones), reinterpret_cast<uint8_t*>(&r->zone_countries),
                      reinterpret_cast<uint8_t*>(&r->countries), reinterpret_cast<uint8_t*>(&r->offsets)};
  const size_t sizes[] = {sizeof r->zones, sizeof r->zone_countries, sizeof r->countries, sizeof r->offsets};
  size_t at = 0;
  for (int i = 0; i < 4 && at < size; ++i) {
    const size_t n = size - at < sizes[i] ? size - at : sizes[i];
    memcpy(parts[i], data + at, n);
    at += n;
  }
  if (at < size) {
    const size_t n = size - at < sizeof r->cities.stData[0] ? size - at : sizeof r->cities.stData[0];
    memcpy(&r->cities.stData[0], data + at, n);
    memcpy(&r->counties.stData[0], data + at, n < sizeof r->counties.stData[0] ? n : sizeof r->counties.stData[0]);
  }
  std::vector<WmPickItem> zones, countries, counties, cities;
  const char filter[] = {size ? char(data[size - 1] & 0x7F) : '\0', '\0'};
  WmPick_Zones(*r, filter, &zones);
  WmSelection sel;
  for (const auto& z : zones) {
    WmPick_Countries(*r, z.index, nullptr, &countries);
    for (const auto& c : countries) {
      if (strnlen(c.name, sizeof c.name) >= sizeof c.name) __builtin_trap();
      WmPick_Counties(*r, c.index, filter, &counties);
      for (const auto& k : counties) {
        WmPick_Cities(*r, c.index, k.index, nullptr, &cities);
        for (const auto& y : cities) {
          WmCity city;
          if (!WmPick_City(*r, z.index, c.index, y.index, &city)) __builtin_trap();
          if (city.x < 0 || city.x > 791 || city.y < 0 || city.y > 255) __builtin_trap();
          WmSel_Add(&sel, city);
        }
      }
    }
  }
  int at_ = 0;
  for (int i = 0; i < kSelMax; ++i) {
    WmSel_ToggleClock(&sel, i, &at_);
    WmSel_MakeOwn(&sel, i);
    WmSel_MakeTarget(&sel, kSelMax - 1 - i);
  }
  int idx[kSelClocks];
  if (sel.num > kSelMax || WmSel_Clocks(sel, idx) > kSelClocks) __builtin_trap();
  return 0;
}
