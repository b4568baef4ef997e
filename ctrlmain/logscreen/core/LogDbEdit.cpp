/*
 * Edits the prefix database as a list of joined records. LogDb_Load reads the tables and joins
 * each prefix with its zones, entity, locator, country and city. LogDb_FormNew and
 * LogDb_FormOverwrite open an eight-field form, either empty or filled from the entry under the
 * cursor. LogDb_FormApply checks the form, resolves country, city, zones, entity and locator to
 * table indexes, and writes the record into the list as dirty. LogDb_Save writes the list, reads
 * it back and keeps the cursor; the map-selection list takes copies of entries by prefix, and its
 * rows can be marked.
 */
#include "ctrlmain/logscreen/core/LogDbEdit.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/Packed.h"

// Labels in DbField order, which kDefs follows as well.
const char* const kDbFieldName[DF_COUNT] = {"PREFIX", "CQ ZONE", "ITU ZONE", "ENTITY",
                                            "LATITUDE N", "LONGITUDE E", "CITY", "COUNTRY"};

namespace {

constexpr uint32_t kText = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(4) | ATTR_NOUPDOWN;
constexpr uint32_t kCall = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(4) | ATTR_NOUPDOWN;
constexpr uint32_t kDigits = ATTR_DIGIT | ATTR_NOUPDOWN;

struct Def {
  uint8_t max;
  uint32_t attr;
};
// Field widths: prefix 6, each zone 2 digits, entity 33, latitude and longitude 5 digits, city 20
// and country 30.
constexpr Def kDefs[DF_COUNT] = {{6, kCall}, {2, kDigits}, {2, kDigits}, {33, kText},
                                 {5, kDigits}, {5, kDigits}, {20, kText}, {30, kText}};

char* text(input_screen_info& f, int i) { return f.arrow[0].field[i].pcEditString; }
// Copies at most n source bytes and at most the field's width, and always terminates. For example,
// a 34-character entity name shows as its first 33 characters.
void put(input_screen_info& f, int i, const char* s, size_t n) {
  size_t m = strnlen(s, n);
  if (m > kDefs[i].max) m = kDefs[i].max;
  memcpy(text(f, i), s, m);
  text(f, i)[m] = 0;
}
void put_num(input_screen_info& f, int i, long v) {
  char b[16];
  snprintf(b, sizeof b, "%ld", v);
  put(f, i, b, sizeof b);
}
// Value of a digits field; -1 when empty.
long value(input_screen_info& f, int i) {
  const char* s = text(f, i);
  return s[0] ? strtol(s, nullptr, 10) : -1;
}
// Text of a field without the spaces around it.
std::string trimmed(input_screen_info& f, int i) {
  std::string s = text(f, i);
  // A field of only spaces gives an empty string. For example, " JA1 " gives "JA1".
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// A table name equal to the typed one (case ignored); a typed name as long
// as the joined entry keeps (cut) also matches the names it begins.
bool same_name(const char* field, size_t n, const std::string& s, size_t cut = 0) {
  // An exact-length match is needed unless cut is set. If cut is set and the typed name is at
  // least cut long, a longer table name that begins with it also matches. For example, with cut 3,
  // typed "abc" matches "ABCDEF".
  const size_t len = strnlen(field, n);
  if (len != s.size() && !(cut && s.size() >= cut && len > s.size())) return false;
  return strncasecmp(field, s.c_str(), s.size()) == 0;
}

void open_form(LogDbEdit* e) {
  e->form = input_screen_info{};
  e->form.arrow[0].ucFieldNum = DF_COUNT;
  for (int i = 0; i < DF_COUNT; ++i) {
    e->form.arrow[0].field[i].ucMaxChars = kDefs[i].max;
    e->form.arrow[0].field[i].ulFieldAttr = kDefs[i].attr;
  }
}

// Index of the zone entry with this number (the entries the list uses),
// a free index when no entry has it, -1 when the table is full.
template <class Get, class Idx>
int zone_index(const std::vector<zb410q_prefix_db_rec>& l, int number, Get get, Idx idx) {
  // Returns the table index of the first entry whose BCD zone equals the number. Otherwise it
  // returns one past the highest index in use, which is 0 for an empty list, or -1 once that
  // reaches ZONE_MAX.
  int top = -1;
  for (const auto& r : l) {
    if (Ref_Bcd_To_Int(get(r)) == number) return idx(r);
    if (idx(r) > top) top = idx(r);
  }
  return top + 1 < ZONE_MAX ? top + 1 : -1;
}

// Returns false so that a check can write "return refuse(...)" and leave its reason in msg.
bool refuse(LogDbEdit* e, const char* why) {
  snprintf(e->msg, sizeof e->msg, "%s", why);
  return false;
}

}  // namespace

int LogDb_Load(LogDbEdit* e, const char* dir) {
  // The state is reset first, so a failed read leaves loaded false and the list empty.
  e->loaded = false;
  e->list.clear();
  e->form_mode = DB_FORM_NONE;
  e->dirty = false;
  e->msg[0] = 0;
  if (RefPrefixDb_Load(dir, &e->tables) != 0) {
    refuse(e, "NO PREFIX DATABASE");
    return 1;
  }
  // The table's own count is clamped to PREFIX_MAX before it sizes the list.
  const int n = e->tables.prefix->usPrefix_Num > PREFIX_MAX ? PREFIX_MAX : e->tables.prefix->usPrefix_Num;
  e->list.resize(size_t(n));
  for (int i = 0; i < n; ++i) RefPrefix_Join(e->tables, i, &e->list[size_t(i)]);
  // A cursor past the new end moves to the last row, or to 0 when the list is empty.
  if (e->cursor >= e->list.size()) e->cursor = e->list.empty() ? 0 : uint32_t(e->list.size() - 1);
  e->loaded = true;
  return 0;
}

void LogDb_FormNew(LogDbEdit* e) {
  open_form(e);
  e->form_mode = DB_FORM_NEW;
  e->msg[0] = 0;
}

bool LogDb_FormOverwrite(LogDbEdit* e) {
  // An empty list or a cursor past its end gives nothing to fill the form from.
  if (e->cursor >= e->list.size()) return refuse(e, "NO ENTRY TO EDIT");
  open_form(e);
  const zb410q_prefix_db_rec& r = e->list[e->cursor];
  put(e->form, DF_PREFIX, r.stPrefix.ucPrefixString, sizeof r.stPrefix.ucPrefixString);
  put_num(e->form, DF_CQZ, Ref_Bcd_To_Int(r.stCQZ.ucCQZ_No));
  put_num(e->form, DF_ITUZ, Ref_Bcd_To_Int(r.stITUZ.ucITUZ_No));
  put(e->form, DF_ENTITY, r.stEntity.cEntity_Name, sizeof r.stEntity.cEntity_Name);
  put_num(e->form, DF_LAT, r.stEntity.siEntity_NorthLatitude);
  put_num(e->form, DF_LON, r.stEntity.siEntity_EastLongitude);
  put(e->form, DF_CITY, r.ucCity_name, sizeof r.ucCity_name);
  put(e->form, DF_COUNTRY, r.ucCountry_name, sizeof r.ucCountry_name);
  e->form_mode = DB_FORM_OVERWRITE;
  e->msg[0] = 0;
  return true;
}

void LogDb_FormCancel(LogDbEdit* e) {
  e->form_mode = DB_FORM_NONE;
  e->msg[0] = 0;
}

bool LogDb_FormApply(LogDbEdit* e) {
  if (e->form_mode == DB_FORM_NONE) return false;
  const bool fresh = e->form_mode == DB_FORM_NEW;
  if (!fresh && e->cursor >= e->list.size()) return refuse(e, "NO ENTRY TO EDIT");
  if (fresh && e->list.size() >= size_t(PREFIX_MAX)) return refuse(e, "DATABASE FULL");
  std::vector<zb410q_prefix_db_rec>& l = e->list;
  zb410q_prefix_db_rec r{};
  // A new entry takes the next index and is appended at the end of the list.
  if (!fresh) r = l[e->cursor];
  else r.iPrefixIdx = int32_t(l.size());

  std::string pfx = trimmed(e->form, DF_PREFIX);
  for (char& c : pfx)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (pfx.empty() || pfx.find(' ') != std::string::npos) return refuse(e, "PREFIX MISSING");
  const long cq = value(e->form, DF_CQZ), itu = value(e->form, DF_ITUZ);
  if (cq < 1 || cq > 99) return refuse(e, "CQ ZONE 1..99");
  if (itu < 1 || itu > 99) return refuse(e, "ITU ZONE 1..99");
  // An empty position field gives -1 and passes this check. Such a field later leaves the stored
  // position as it is.
  const long lat = value(e->form, DF_LAT), lon = value(e->form, DF_LON);
  if (lat > 65535 || lon > 65535) return refuse(e, "POSITION 0..65535");
  const std::string entity = trimmed(e->form, DF_ENTITY);
  if (entity.empty()) return refuse(e, "ENTITY MISSING");

  // Country and city by name.
  const std::string country = trimmed(e->form, DF_COUNTRY), city = trimmed(e->form, DF_CITY);
  uint16_t ci = COUNTRY_NONE, ki = 0;
  auto shown = [](const char* f, size_t n) {
    std::string v(f, strnlen(f, n));
    const size_t a = v.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : v.substr(a, v.find_last_not_of(' ') - a + 1);
  };
  // When both names are unchanged, the stored offsets are kept. This avoids looking up names the
  // form only shows cut.
  if (!fresh && country == shown(r.ucCountry_name, sizeof r.ucCountry_name) &&
      city == shown(r.ucCity_name, sizeof r.ucCity_name)) {
    // Unchanged: the entry keeps its own country and city, whatever their
    // whole names (the form shows them cut).
    ci = r.stPrefix.usCountry_NoOffset;
    ki = r.stPrefix.usCity_NoOffset;
  } else if (!country.empty()) {
    const country_tbl* ct = e->tables.country.get();
    // The table's count is clamped to 0..COUNTRY_MAX. A missing country table gives 0 and so
    // "UNKNOWN COUNTRY".
    const int cn = ct ? (ct->bNum < 0 ? 0 : ct->bNum > COUNTRY_MAX ? COUNTRY_MAX : ct->bNum) : 0;
    int found = -1;
    for (int i = 0; i < cn && found < 0; ++i)
      if (same_name(ct->stData[i].ucCountry_name, 36, country, sizeof r.ucCountry_name - 1)) found = i;
    if (found < 0) return refuse(e, "UNKNOWN COUNTRY");
    ci = uint16_t(found);
    if (!city.empty()) {
      const country_vs_city_tbl* kt = e->tables.city.get();
      int kfound = -1;
      if (kt) {
        const country_vs_city_data& blk = kt->stData[found];
        const int kn = blk.ucCityNum > CITY_MAX ? CITY_MAX : blk.ucCityNum;
        for (int k = 0; k < kn && kfound < 0; ++k)
          if (same_name(blk.stCity[k].ucCity_name, 36, city, sizeof r.ucCity_name - 1)) kfound = k;
      }
      if (kfound < 0) return refuse(e, "UNKNOWN CITY");
      ki = uint16_t(kfound);
    }
  } else if (!city.empty()) {
    return refuse(e, "CITY NEEDS A COUNTRY");
  }

  // Zones: the entry of that number, or a new one.
  const int cqi = zone_index(l, int(cq), [](const zb410q_prefix_db_rec& x) { return x.stCQZ.ucCQZ_No; },
                             [](const zb410q_prefix_db_rec& x) { return int(x.iCQZIdx); });
  const int itui = zone_index(l, int(itu), [](const zb410q_prefix_db_rec& x) { return x.stITUZ.ucITUZ_No; },
                              [](const zb410q_prefix_db_rec& x) { return int(x.iITUZIdx); });
  // An existing zone index takes that zone record from the list. A new index gets an empty record
  // holding only the number in BCD.
  if (cqi < 0 || itui < 0) return refuse(e, "ZONE TABLE FULL");
  bool cq_known = false, itu_known = false;
  for (const auto& x : l) {
    if (x.iCQZIdx == cqi && !cq_known) { r.stCQZ = x.stCQZ; cq_known = true; }
    if (x.iITUZIdx == itui && !itu_known) { r.stITUZ = x.stITUZ; itu_known = true; }
  }
  if (!cq_known) { r.stCQZ = cqz_no_data{}; Ref_Int_To_Bcd(int(cq), r.stCQZ.ucCQZ_No); }
  if (!itu_known) { r.stITUZ = ituz_no_data{}; Ref_Int_To_Bcd(int(itu), r.stITUZ.ucITUZ_No); }
  r.iCQZIdx = cqi;
  r.iITUZIdx = itui;

  // Entity: another entity of that name, else this one renamed (a new one
  // for a new entry).
  int ei = -1, etop = -1;
  for (const auto& x : l) {
    if (ei < 0 && same_name(x.stEntity.cEntity_Name, sizeof x.stEntity.cEntity_Name, entity)) ei = x.iEntityIdx;
    if (x.iEntityIdx > etop) etop = x.iEntityIdx;
  }
  if (ei < 0) {
    if (fresh) {
      if (etop + 1 >= ENTITY_MAX) return refuse(e, "ENTITY TABLE FULL");
      ei = etop + 1;
      r.stEntity = entity_data{};
    } else {
      ei = r.iEntityIdx;
    }
  } else {
    for (const auto& x : l)
      if (x.iEntityIdx == ei) {
        r.stEntity = x.stEntity;
        break;
      }
  }
  // True when an existing entry now points at a different entity.
  const bool reassigned = !fresh && ei != r.iEntityIdx;
  r.iEntityIdx = ei;
  memset(r.stEntity.cEntity_Name, 0, sizeof r.stEntity.cEntity_Name);
  memcpy(r.stEntity.cEntity_Name, entity.data(), std::min(entity.size(), sizeof r.stEntity.cEntity_Name - 1));
  // Moved to another entity: that entity keeps its own position.
  if (lat >= 0 && !reassigned) r.stEntity.siEntity_NorthLatitude = uint16_t(lat);
  if (lon >= 0 && !reassigned) r.stEntity.siEntity_EastLongitude = uint16_t(lon);

  // Locator: a new entry takes that of a prefix of the same entity, else a
  // fresh empty one (never another entry's, which its write would clear).
  if (fresh) {
    int gi = -1, gtop = -1;
    for (const auto& x : l) {
      if (gi < 0 && x.iEntityIdx == ei) {
        gi = x.iGLIdx;
        r.stGL = x.stGL;
      }
      if (x.iGLIdx > gtop) gtop = x.iGLIdx;
    }
    if (gi < 0) {
      if (gtop + 1 >= GL_MAX) return refuse(e, "LOCATOR TABLE FULL");
      gi = gtop + 1;
      r.stGL = gl_no_data{};
    }
    r.iGLIdx = gi;
  }

  // Each text is zeroed, then copied to at most its width minus one, so it stays terminated.
  memset(r.stPrefix.ucPrefixString, 0, sizeof r.stPrefix.ucPrefixString);
  memcpy(r.stPrefix.ucPrefixString, pfx.data(), std::min(pfx.size(), sizeof r.stPrefix.ucPrefixString - 1));
  r.stPrefix.usEntity_NoOffset = uint16_t(r.iEntityIdx);
  r.stPrefix.usCQZ_NoOffset = uint16_t(r.iCQZIdx);
  r.stPrefix.usITUZ_NoOffset = uint16_t(r.iITUZIdx);
  r.stPrefix.usGL_NoOffset = uint16_t(r.iGLIdx);
  r.stPrefix.usCountry_NoOffset = ci;
  r.stPrefix.usCity_NoOffset = ki;
  memset(r.ucCountry_name, 0, sizeof r.ucCountry_name);
  memset(r.ucCity_name, 0, sizeof r.ucCity_name);
  memcpy(r.ucCountry_name, country.data(), std::min(country.size(), sizeof r.ucCountry_name - 1));
  memcpy(r.ucCity_name, city.data(), std::min(city.size(), sizeof r.ucCity_name - 1));

  // Every prefix of the entity carries the same entity record (the table
  // keeps one per index).
  for (auto& x : l)
    if (x.iEntityIdx == r.iEntityIdx) x.stEntity = r.stEntity;
  if (fresh) {
    l.push_back(r);
    // The cursor moves to the appended entry.
    e->cursor = uint32_t(l.size() - 1);
  } else {
    l[e->cursor] = r;
  }
  e->form_mode = DB_FORM_NONE;
  e->dirty = true;
  snprintf(e->msg, sizeof e->msg, "RECORD SAVES THE DATABASE");
  return true;
}

int LogDb_Save(LogDbEdit* e, const char* dir) {
  if (!e->loaded) return 1;
  // If the write fails, the list and the dirty flag are left as they were.
  if (Ind_AreaB_LogBook_DataBaseEdit_Save(dir, e->list.data(), int(e->list.size())) != 0) {
    snprintf(e->msg, sizeof e->msg, "NOT SAVED: DATABASE UNCHANGED");
    return 1;
  }
  const uint32_t keep = e->cursor;
  const int rc = LogDb_Load(e, dir);
  // Reading back rebuilds the list. The cursor goes back to its row while that row still exists,
  // else to 0.
  e->cursor = keep < e->list.size() ? keep : 0;
  snprintf(e->msg, sizeof e->msg, rc == 0 ? "DATABASE SAVED" : "SAVED, NOT READ BACK");
  return rc;
}

void LogDb_CursorDown(LogDbEdit* e) {
  if (e->cursor + 1 < e->list.size()) ++e->cursor;
}
void LogDb_CursorUp(LogDbEdit* e) {
  if (e->cursor > 0) --e->cursor;
}

// Returns 0 when added, 1 when already listed, 2 when the prefix is empty or not in the database,
// and 3 when memory runs out. Only the first four characters form the key.
int LogMapSel_Add(LogMapSel* m, const char* prefix, const std::vector<zb410q_prefix_db_rec>& db) {
  char key[5] = {};
  for (int i = 0; i < 4 && prefix && prefix[i]; ++i) key[i] = prefix[i];
  if (!key[0]) return 2;
  for (const auto& x : m->e)
    if (strncasecmp(x.ucPrefix, key, 4) == 0) return 1;
  for (const auto& r : db) {
    char p[5] = {};
    memcpy(p, r.stPrefix.ucPrefixString, 4);
    // Both buffers end by the fifth byte, so the prefixes must be equal, ignoring case. For
    // example, "JA1" matches "ja1" but not "JA12".
    if (strncasecmp(p, key, 5) != 0) continue;
    zb410q_mapsel_rec s{};
    memcpy(s.ucPrefix, p, 4);
    sidecar::copy_field(s.ucEntity, sizeof s.ucEntity,
                        std::string(r.stEntity.cEntity_Name, strnlen(r.stEntity.cEntity_Name, 34)).c_str());
    s.iCQZ = Ref_Bcd_To_Int(r.stCQZ.ucCQZ_No);
    s.iITUZ = Ref_Bcd_To_Int(r.stITUZ.ucITUZ_No);
    memcpy(s.ucGL, r.stGL.cGL_No, 4);
    sidecar::copy_field(s.ucCountry, sizeof s.ucCountry, r.ucCountry_name);
    sidecar::copy_field(s.ucCity, sizeof s.ucCity, r.ucCity_name);
    s.ucMark = MAPSEL_UNMARKED;
    s.siEntity_GridPos_X = r.stEntity.siEntity_GridPos_X;
    s.siEntity_GridPos_Y = r.stEntity.siEntity_GridPos_Y;
    // Grown by ten entries at a time; the first addition to an empty list is
    // kept like every other.
    try {
      // Capacity grows ten entries at a time rather than by the vector's own rule.
      if (m->e.size() == m->e.capacity()) m->e.reserve(m->e.size() + 10);
      m->e.push_back(s);
    } catch (const std::bad_alloc&) {
      return 3;  // not enlarged: not added
    }
    return 0;
  }
  return 2;
}

bool LogMapSel_Mark(LogMapSel* m) {
  if (m->cursor >= m->e.size()) return false;
  uint8_t& k = m->e[m->cursor].ucMark;
  // Each press flips the mark on the row under the cursor.
  k = k == MAPSEL_MARKED ? MAPSEL_UNMARKED : MAPSEL_MARKED;
  return true;
}
