// First byte: which parser (0..5 the card files, 6 a zone file, 7 the UTC
// offsets); the rest is the file's text.  Checks that every count a reader
// will use as a loop bound stays inside its table.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/refdb/RefDbInit.h"
#include "ctrlmain/refdb/RefTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static std::vector<uint8_t> image(REF_IMAGE_MAX);
  static uint8_t ez[RefFileSize(sizeof(earth_zone_vs_country_tbl))];
  int which = data[0] % 8;
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t len = size - 1;
  if (which == 6) {
    RefDb_Parse_Zone_File(text, len, data[0] & 8, image.data());
    return 0;
  }
  if (which == 7) {
    RefDb_Parse_Gmt_File(text, len, image.data());
    if (image[HEADER_SIZE + 8] > GMT_OFFSET_MAX) abort();
    return 0;
  }
  int rc = DbUpdate_Parse(which, text, len, image.data(), ez);
  if (rc != DBMSG_NONE) return 0;
  const uint8_t* t = image.data() + HEADER_SIZE;
  if (which == 4) {
    auto* c = reinterpret_cast<const country_vs_county_tbl*>(t);
    for (const auto& b : c->stData)
      if (b.ucCountyNum > COUNTY_MAX) abort();
  } else if (which == 5) {
    auto* c = reinterpret_cast<const country_vs_city_tbl*>(t);
    for (const auto& b : c->stData)
      if (b.ucCityNum > CITY_MAX) abort();
  } else if (which == 3) {
    auto* z = reinterpret_cast<const earth_zone_vs_country_tbl*>(ez + HEADER_SIZE);
    for (const auto& b : z->stData)
      if (b.ucCountry_Num > EARTH_ZONE_COUNTRY_MAX) abort();
  }
  return 0;
}
