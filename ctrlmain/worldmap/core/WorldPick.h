// Choosing a city for the world map from the reference tables: the lists of
// the zone, country, county and city pages (a typed search narrows each),
// the city record a chosen city becomes, and the cursor on a paged list of
// three columns.  Pure: the tables are read by the caller.
#pragma once
#include <cstdint>
#include <vector>

#include "ctrlmain/refdb/RefTables.h"
#include "ctrlmain/worldmap/core/WorldSel.h"

// The tables the lists are made from (about 1.6 MB: allocate it).
struct WmRefData {
  earth_zone_tbl zones{};
  earth_zone_vs_country_tbl zone_countries{};
  country_tbl countries{};
  country_vs_county_tbl counties{};
  country_vs_city_tbl cities{};
  gmt_offset_tbl offsets{};
};

constexpr int kPickAllCities = -1;   // county row "all cities of the country"

struct WmPickItem {
  int index = 0;        // zone, country, county (or kPickAllCities) or city number
  char name[40] = {};
};

// The lists, in table order, of the entries whose name contains `filter`
// (any case; null or empty: all).  Counts and indices from the files are
// kept within the tables; names are cut to their fields and made printable.
void WmPick_Zones(const WmRefData& r, const char* filter, std::vector<WmPickItem>* out);
void WmPick_Countries(const WmRefData& r, int zone, const char* filter, std::vector<WmPickItem>* out);
// Starts with the row "All cities" (kPickAllCities) when the country has
// cities, then the counties that have any.
void WmPick_Counties(const WmRefData& r, int country, const char* filter, std::vector<WmPickItem>* out);
void WmPick_Cities(const WmRefData& r, int country, int county, const char* filter, std::vector<WmPickItem>* out);
// Name of a zone, country or county ("" when out of range).
const char* WmPick_ZoneName(const WmRefData& r, int zone, char* buf, int n);
const char* WmPick_CountryName(const WmRefData& r, int country, char* buf, int n);
const char* WmPick_CountyName(const WmRefData& r, int country, int county, char* buf, int n);

// The city record of a chosen city (name, its county or 0xFF, mark position,
// UTC offset from the offset table; daylight saving off until the operator
// turns it on).  False when the indices are out of range.
bool WmPick_City(const WmRefData& r, int zone, int country, int city, WmCity* out);
// Whether the city's UTC offset is one whose places keep summer time.
bool WmPick_CityKeepsSummerTime(const WmRefData& r, int country, int city);

// Paged list: kPickRows rows by kPickCols columns, filled column by column.
constexpr int kPickRows = 8, kPickCols = 3, kPickPage = kPickRows * kPickCols;
// Cursor keys on a list of n entries: down/up one entry (wrapping), right /
// left one column (a page edge moves to the next / previous page, clamped).
enum WmPickKey { PICK_DOWN, PICK_UP, PICK_RIGHT, PICK_LEFT };
int WmPick_Move(int cursor, int n, WmPickKey k);
