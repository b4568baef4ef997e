// Pure parsers of the six card files (no files, no globals).
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/refdb/RefTables.h"

namespace {

constexpr int MAX_INTS = 6;

// One line split into fields.  Text fields are copied into `text` with the
// double quotes removed.
struct Line {
  int n[MAX_INTS];
  char text[256];
};

// Cuts the next line out of [p, end): returns false at the end.  The line
// excludes its LF and a CR before it.
bool next_line(const char*& p, const char* end, const char*& ls, size_t& ll) {
  if (p >= end) return false;
  const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
  const char* le = nl ? nl : end;
  ls = p;
  ll = size_t(le - p);
  if (ll > 0 && ls[ll - 1] == '\r') --ll;
  p = nl ? nl + 1 : end;
  return true;
}

// A decimal integer filling [s, s+len) (leading blanks and a sign allowed).
bool parse_int(const char* s, size_t len, int* out) {
  size_t i = 0;
  while (i < len && (s[i] == ' ')) ++i;
  bool neg = false;
  if (i < len && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i == len) return false;
  long long v = 0;
  for (; i < len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > INT_MAX) return false;
  }
  *out = int(neg ? -v : v);
  return true;
}

void take_text(Line* L, const char* s, size_t len) {
  if (len >= sizeof L->text) len = sizeof L->text - 1;
  memcpy(L->text, s, len);
  L->text[len] = 0;
  // A NUL inside the field ends the text, as it would in a C string.
  delete_DoubleQuotationMark(L->text);
}

// "TEXT\tn\tn..." with `ints` numbers; extra fields are ignored.
bool split_text_first(const char* s, size_t len, int ints, Line* L) {
  const char* end = s + len;
  const char* tab = static_cast<const char*>(memchr(s, '\t', len));
  if (!tab || tab == s) return false;
  take_text(L, s, size_t(tab - s));
  const char* f = tab + 1;
  for (int k = 0; k < ints; ++k) {
    if (f > end) return false;
    const char* t = static_cast<const char*>(memchr(f, '\t', size_t(end - f)));
    const char* fe = t ? t : end;
    if (!parse_int(f, size_t(fe - f), &L->n[k])) return false;
    f = fe + 1;
  }
  return true;
}

// "n\tn...\tTEXT" with `ints` numbers; the text is the rest of the line.
bool split_text_last(const char* s, size_t len, int ints, Line* L) {
  const char* end = s + len;
  const char* f = s;
  for (int k = 0; k < ints; ++k) {
    const char* t = static_cast<const char*>(memchr(f, '\t', size_t(end - f)));
    if (!t) return false;
    if (!parse_int(f, size_t(t - f), &L->n[k])) return false;
    f = t + 1;
  }
  take_text(L, f, size_t(end - f));
  return true;
}

// Text into a fixed field: cut to n - 1 characters, zero-filled.
void put_text(char* dst, size_t n, const char* src) {
  memset(dst, 0, n);
  size_t len = strnlen(src, n - 1);
  memcpy(dst, src, len);
}

void put_ident(void* tbl, const char* ident) {
  char* t = static_cast<char*>(tbl);
  memset(t, 0, 8);
  memcpy(t, ident, strnlen(ident, 8));
}

uint8_t clamp_u8(int v, int hi) { return uint8_t(v < 0 ? 0 : (v > hi ? hi : v)); }

// Runs fn(line, index) over every non-empty line.  Returns DBMSG_NO_DATA when
// there is none, the first code fn returns, or DBMSG_NONE.
// On a code from fn, *line is the 1-based number of that line in the file.
template <class F>
int each_line(const char* text, size_t len, int* line, F fn) {
  const char* p = text;
  const char* end = text + len;
  const char* ls;
  size_t ll;
  int i = 0, number = 0;
  while (next_line(p, end, ls, ll)) {
    ++number;
    if (ll == 0) continue;  // blank lines (a trailing CR LF) carry nothing
    int rc = fn(ls, ll, i);
    if (rc != DBMSG_NONE) {
      *line = number;
      return rc;
    }
    ++i;
  }
  return i == 0 ? DBMSG_NO_DATA : DBMSG_NONE;
}

int parse_prefix(const char* text, size_t len, prefix_tbl* t, int* line) {
  put_ident(t, "PFIX");
  int count = 0;
  int rc = each_line(text, len, line, [&](const char* s, size_t l, int i) {
    if (i >= PREFIX_MAX) return int(DBMSG_EXCEEDS);
    Line L;
    if (!split_text_first(s, l, 6, &L)) return int(DBMSG_ERROR2);
    prefix_data& d = t->stData[i];
    put_text(d.ucPrefixString, sizeof d.ucPrefixString, L.text);
    d.usEntity_NoOffset = uint16_t(L.n[0]);
    d.usCQZ_NoOffset = uint16_t(L.n[1]);
    d.usITUZ_NoOffset = uint16_t(L.n[2]);
    d.usGL_NoOffset = uint16_t(L.n[3]);
    d.usCountry_NoOffset = uint16_t(L.n[4]);
    d.usCity_NoOffset = uint16_t(L.n[5]);
    count = i + 1;
    return int(DBMSG_NONE);
  });
  t->usPrefix_Num = uint16_t(count);
  return rc;
}

// "TEXT lat lon x y" lines into entries of `cap`; store(i, line) fills one.
template <class Store>
int parse_positions(const char* text, size_t len, int cap, int* count_out, int* line, Store store) {
  int count = 0;
  int rc = each_line(text, len, line, [&](const char* s, size_t l, int i) {
    if (i >= cap) return int(DBMSG_EXCEEDS);
    Line L;
    if (!split_text_first(s, l, 4, &L)) return int(DBMSG_ERROR2);
    store(i, L);
    count = i + 1;
    return int(DBMSG_NONE);
  });
  *count_out = count;
  return rc;
}

int parse_country(const char* text, size_t len, country_tbl* t, uint8_t* ez_image, int* line) {
  put_ident(t, "COUNTRY");
  memset(ez_image, 0, kRefTables[REF_EARTH_ZONE_VS_COUNTRY].file_size);
  File_header_Create(ez_image);
  auto* ez = reinterpret_cast<earth_zone_vs_country_tbl*>(ez_image + HEADER_SIZE);
  memcpy(ez->cTident, "EARTHCON", 8);  // all 8 bytes, no terminator
  int count = 0;
  int rc = each_line(text, len, line, [&](const char* s, size_t l, int i) {
    if (i >= COUNTRY_MAX) return int(DBMSG_EXCEEDS);
    Line L;
    if (!split_text_last(s, l, 2, &L)) return int(DBMSG_ERROR2);
    int zone = L.n[0];
    if (zone < 0 || zone >= EARTH_ZONE_MAX) return int(DBMSG_ZONE);
    earth_zone_vs_country_data& z = ez->stData[zone];
    if (z.ucCountry_Num >= EARTH_ZONE_COUNTRY_MAX) return int(DBMSG_COUNTRY_EXCEEDS);
    country_data& c = t->stData[i];
    c.ucEarth_Zone_No = uint8_t(zone);
    c.ucCounty = uint8_t(L.n[1]);
    put_text(c.ucCountry_name, sizeof c.ucCountry_name, L.text);
    z.ucCountry_No[z.ucCountry_Num++] = uint8_t(i);
    count = i + 1;
    return int(DBMSG_NONE);
  });
  t->bNum = int16_t(count);
  return rc;
}

// Block files: a head line per country, then `per` detail lines.
template <class F, class C>
int parse_blocks(const char* text, size_t len, int* line, int head_ints, int per, F detail, C count_of) {
  int block = -1, in_block = per;
  return each_line(text, len, line, [&](const char* s, size_t l, int) {
    Line L;
    if (in_block == per) {
      if (!split_text_last(s, l, head_ints, &L)) return int(DBMSG_ERROR2);
      if (++block >= COUNTRY_MAX) return int(DBMSG_EXCEEDS);
      // The count is used as a loop bound by every reader: keep it inside the block.
      *count_of(block) = clamp_u8(L.n[0], per);
      in_block = 0;
      return int(DBMSG_NONE);
    }
    int rc = detail(s, l, block, in_block, &L);
    ++in_block;
    return rc;
  });
}

int parse_county(const char* text, size_t len, country_vs_county_tbl* t, int* line) {
  put_ident(t, "COUNTY");
  return parse_blocks(text, len, line, 6, COUNTY_MAX,
                      [t](const char* s, size_t l, int b, int k, Line* L) {
                        if (!split_text_last(s, l, 6, L)) return int(DBMSG_ERROR2);
                        county_data& c = t->stData[b].stCounty[k];
                        for (int v = 0; v < 6; ++v) c.ucValue[v] = uint8_t(L->n[v]);
                        put_text(c.ucCounty_name, sizeof c.ucCounty_name, L->text);
                        return int(DBMSG_NONE);
                      },
                      [t](int b) { return &t->stData[b].ucCountyNum; });
}

int parse_city(const char* text, size_t len, country_vs_city_tbl* t, int* line) {
  put_ident(t, "CITY");
  return parse_blocks(text, len, line, 4, CITY_MAX,
                      [t](const char* s, size_t l, int b, int k, Line* L) {
                        if (!split_text_last(s, l, 4, L)) return int(DBMSG_ERROR2);
                        country_vs_city_detail_data& c = t->stData[b].stCity[k];
                        c.bMapPosX = int16_t(L->n[0]);
                        c.bMapPosY = int16_t(L->n[1]);
                        c.ucGMToffset = uint8_t(L->n[2]);
                        c.ucCityIdent = uint8_t(L->n[3]);
                        put_text(c.ucCity_name, sizeof c.ucCity_name, L->text);
                        return int(DBMSG_NONE);
                      },
                      [t](int b) { return &t->stData[b].ucCityNum; });
}

}  // namespace

void delete_DoubleQuotationMark(char* text) {
  if (!text) return;
  size_t len = strlen(text), w = 0;
  for (size_t r = 0; r < len; ++r)
    if (text[r] != '"') text[w++] = text[r];
  memset(text + w, 0, len - w);
}

int DbUpdate_Parse(int fileno, const char* text, size_t len, uint8_t* image, uint8_t* ez_image, int* line) {
  int no_line = 0;
  if (!line) line = &no_line;
  *line = 0;
  if (fileno < 0 || fileno >= DB_FILE_COUNT || !image || (!text && len)) return DBMSG_ERROR9;
  static const RefTableId target[DB_FILE_COUNT] = {REF_PREFIX, REF_ENTITY, REF_GL, REF_COUNTRY, REF_COUNTY, REF_CITY};
  // Clear the table part (and the rounding bytes) of the buffer.
  memset(image + HEADER_SIZE, 0, kRefTables[target[fileno]].file_size - HEADER_SIZE);
  void* tbl = image + HEADER_SIZE;
  switch (fileno) {
    case 0: return parse_prefix(text, len, static_cast<prefix_tbl*>(tbl), line);
    case 1: {
      auto* t = static_cast<entity_tbl*>(tbl);
      put_ident(t, "ENTITIY");
      int n = 0;
      int rc = parse_positions(text, len, ENTITY_MAX, &n, line, [t](int i, const Line& L) {
        entity_data& e = t->stData[i];
        put_text(e.cEntity_Name, sizeof e.cEntity_Name, L.text);
        e.siEntity_NorthLatitude = uint16_t(L.n[0]);
        e.siEntity_EastLongitude = uint16_t(L.n[1]);
        e.siEntity_GridPos_X = uint16_t(L.n[2]);
        e.siEntity_GridPos_Y = uint16_t(L.n[3]);
      });
      t->usEntity_Num = uint16_t(n);
      return rc;
    }
    case 2: {
      auto* t = static_cast<gl_no_tbl*>(tbl);
      put_ident(t, "GL_NO");
      int n = 0;
      int rc = parse_positions(text, len, GL_MAX, &n, line, [t](int i, const Line& L) {
        gl_no_data& e = t->stData[i];
        put_text(e.cGL_No, sizeof e.cGL_No, L.text);
        e.siGL_No_NorthLatitude = uint16_t(L.n[0]);
        e.siGL_No_EastLongitude = uint16_t(L.n[1]);
        e.siGL_No_GridPos_X = uint16_t(L.n[2]);
        e.siGL_No_GridPos_Y = uint16_t(L.n[3]);
      });
      t->usGL_No_Num = uint16_t(n);
      return rc;
    }
    case 3:
      if (!ez_image) return DBMSG_ERROR9;
      return parse_country(text, len, static_cast<country_tbl*>(tbl), ez_image, line);
    case 4: return parse_county(text, len, static_cast<country_vs_county_tbl*>(tbl), line);
    default: return parse_city(text, len, static_cast<country_vs_city_tbl*>(tbl), line);
  }
}
