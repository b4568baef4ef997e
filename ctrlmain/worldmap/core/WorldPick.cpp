/*
 * Builds the filtered pick lists of zones, countries, counties and cities from the reference
 * tables, turns a chosen city into a WmCity record, and moves the cursor over a paged list. Each
 * list function clears its output vector and bounds the table counts by their array maxima. It
 * then hands each candidate to add, which copies the name field into a printable C string and
 * keeps the item only when the filter matches. Country indices are checked with country_ok before
 * any per-country row is read, so the city and county counters may assume a valid country.
 */
#include "ctrlmain/worldmap/core/WorldPick.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A name field of the tables: cut at its end or NUL, made printable.
void field(char* out, int n, const char* in, int len) {
  // Copies at most len bytes, and at most n-1, stopping at the first NUL, so with n of at least 1
  // the result is terminated; bytes outside 0x20..0x7E become '?'.
  int k = 0;
  for (; k < len && k + 1 < n && in[k]; ++k) {
    const unsigned char c = static_cast<unsigned char>(in[k]);
    out[k] = (c < 0x20 || c > 0x7E) ? '?' : char(c);
  }
  out[k] = '\0';
}

// Tries every start position with room for the whole filter, comparing without case: filter "ky"
// matches "Tokyo" at i=2.
bool contains(const char* name, const char* filter) {
  if (!filter || !*filter) return true;
  const size_t fl = strlen(filter), nl = strlen(name);
  for (size_t i = 0; i + fl <= nl; ++i) {
    size_t k = 0;
    while (k < fl && tolower(static_cast<unsigned char>(name[i + k])) == tolower(static_cast<unsigned char>(filter[k])))
      ++k;
    if (k == fl) return true;
  }
  return false;
}

// The filter is tested against the cleaned name, so a control byte in the table both shows and
// matches as '?'.
void add(std::vector<WmPickItem>* out, int index, const char* name, int len, const char* filter) {
  WmPickItem it;
  it.index = index;
  field(it.name, sizeof it.name, name, len);
  if (contains(it.name, filter)) out->push_back(it);
}

// bNum is clamped at both ends, so a negative count gives no countries.
int country_count(const WmRefData& r) { return std::clamp<int>(r.countries.bNum, 0, COUNTRY_MAX); }
bool country_ok(const WmRefData& r, int c) { return c >= 0 && c < country_count(r); }
// These read stData[c] directly, so the caller must already have passed c through country_ok.
int city_count(const WmRefData& r, int c) { return std::min<int>(r.cities.stData[c].ucCityNum, CITY_MAX); }
int county_count(const WmRefData& r, int c) { return std::min<int>(r.counties.stData[c].ucCountyNum, COUNTY_MAX); }

}  // namespace

void WmPick_Zones(const WmRefData& r, const char* filter, std::vector<WmPickItem>* out) {
  out->clear();
  const int n = std::min<int>(r.zones.ucEarth_Zone_Num, EARTH_ZONE_MAX);
  for (int z = 0; z < n; ++z) add(out, z, r.zones.ucEarth_Zone_Name[z], 24, filter);
}

void WmPick_Countries(const WmRefData& r, int zone, const char* filter, std::vector<WmPickItem>* out) {
  out->clear();
  // A zone index out of range gives an empty list.
  if (zone < 0 || zone >= EARTH_ZONE_MAX) return;
  const auto& z = r.zone_countries.stData[zone];
  const int n = std::min<int>(z.ucCountry_Num, EARTH_ZONE_COUNTRY_MAX);
  for (int i = 0; i < n; ++i) {
    // Country numbers come from the zone's own table; a number out of range is skipped rather than
    // ending the list.
    const int c = z.ucCountry_No[i];
    if (country_ok(r, c)) add(out, c, r.countries.stData[c].ucCountry_name, 36, filter);
  }
}

void WmPick_Counties(const WmRefData& r, int country, const char* filter, std::vector<WmPickItem>* out) {
  out->clear();
  // country_ok is tested first so city_count never indexes with a bad country; a country without
  // cities gets no rows at all, not even "All cities".
  if (!country_ok(r, country) || city_count(r, country) == 0) return;
  add(out, kPickAllCities, "All cities", 10, filter);
  const int nc = county_count(r, country), ncity = city_count(r, country);
  for (int k = 0; k < nc; ++k) {
    bool any = false;
    // A county is listed only when at least one city names it in ucCityIdent; the inner loop stops
    // at the first such city.
    for (int i = 0; i < ncity && !any; ++i) any = r.cities.stData[country].stCity[i].ucCityIdent == k;
    if (any) add(out, k, r.counties.stData[country].stCounty[k].ucCounty_name, 24, filter);
  }
}

void WmPick_Cities(const WmRefData& r, int country, int county, const char* filter, std::vector<WmPickItem>* out) {
  out->clear();
  if (!country_ok(r, country)) return;
  const int n = city_count(r, country);
  for (int i = 0; i < n; ++i) {
    const auto& c = r.cities.stData[country].stCity[i];
    // The item index is the city's position in the country's table, which WmPick_City takes back
    // as its city argument.
    if (county == kPickAllCities || c.ucCityIdent == county) add(out, i, c.ucCity_name, 36, filter);
  }
}

const char* WmPick_ZoneName(const WmRefData& r, int zone, char* buf, int n) {
  // buf is emptied first, so an index out of range returns "".
  buf[0] = '\0';
  if (zone >= 0 && zone < std::min<int>(r.zones.ucEarth_Zone_Num, EARTH_ZONE_MAX))
    field(buf, n, r.zones.ucEarth_Zone_Name[zone], 24);
  return buf;
}

const char* WmPick_CountryName(const WmRefData& r, int country, char* buf, int n) {
  buf[0] = '\0';
  if (country_ok(r, country)) field(buf, n, r.countries.stData[country].ucCountry_name, 36);
  return buf;
}

const char* WmPick_CountyName(const WmRefData& r, int country, int county, char* buf, int n) {
  buf[0] = '\0';
  // The "All cities" row needs no valid country.
  if (county == kPickAllCities) snprintf(buf, size_t(n), "All cities");
  else if (country_ok(r, country) && county >= 0 && county < county_count(r, country))
    field(buf, n, r.counties.stData[country].stCounty[county].ucCounty_name, 24);
  return buf;
}

bool WmPick_City(const WmRefData& r, int zone, int country, int city, WmCity* out) {
  if (!country_ok(r, country) || city < 0 || city >= city_count(r, country)) return false;
  const auto& c = r.cities.stData[country].stCity[city];
  WmCity w;
  // A negative zone is stored as 0.
  w.zone = uint8_t(zone < 0 ? 0 : zone);
  w.country = uint8_t(country);
  // A county number outside the county table is stored as 0xFF.
  w.county = c.ucCityIdent < county_count(r, country) ? c.ucCityIdent : 0xFF;   // its own county
  w.city = uint8_t(city);
  field(w.name, sizeof w.name, c.ucCity_name, 36);
  const int16_t px = c.bMapPosX, py = c.bMapPosY;   // packed fields: copied, never bound to a reference
  // Positions are clamped to the same bounds WmSel_Decode applies.
  w.x = std::clamp<int16_t>(px, 0, 791);
  w.y = std::clamp<int16_t>(py, 0, 255);
  const int no = std::min<int>(r.offsets.ucNum, GMT_OFFSET_MAX);
  // An offset index past the table count gives 0, and any value beyond 14 hours either way is also
  // replaced by 0.
  const int32_t off = c.ucGMToffset < no ? r.offsets.bOffset[c.ucGMToffset] : 0;
  w.offset = off >= -14 * 3600 && off <= 14 * 3600 ? off : 0;
  w.time_mode = 0;
  *out = w;
  return true;
}

bool WmPick_CityKeepsSummerTime(const WmRefData& r, int country, int city) {
  if (!country_ok(r, country) || city < 0 || city >= city_count(r, country)) return false;
  const int k = r.cities.stData[country].stCity[city].ucGMToffset;
  // The summer-time flag is read only when the city's offset index lies within the table count;
  // otherwise the answer is false.
  return k < std::min<int>(r.offsets.ucNum, GMT_OFFSET_MAX) && r.offsets.ucDSTflag[k] != 0;
}

int WmPick_Move(int cursor, int n, WmPickKey k) {
  // An empty list always puts the cursor at 0.
  if (n <= 0) return 0;
  cursor = std::clamp(cursor, 0, n - 1);
  switch (k) {
    // Up and down wrap: with n=5, down from 4 gives 0 and up from 0 gives 4.
    case PICK_DOWN: return (cursor + 1) % n;
    case PICK_UP: return (cursor + n - 1) % n;
    // Right and left jump one column of kPickRows entries and stop at the ends: with n=20, right
    // from 15 gives 19 and left from 5 gives 0.
    case PICK_RIGHT: return std::min(cursor + kPickRows, n - 1);
    case PICK_LEFT: return std::max(cursor - kPickRows, 0);
  }
  return cursor;
}
