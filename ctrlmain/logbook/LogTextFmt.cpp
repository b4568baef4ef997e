// Key/value text format: per record 24 lines "Key:value" and an empty line,
// CR LF line ends, no header.
#include <cstring>

#include "ctrlmain/logbook/LogFormatImpl.h"

using namespace logfmt;

namespace {

// Selects how a key's value is written and parsed.
enum Kind { K_DATE, K_TIME, K_TEXT, K_NUM };

// One key of the format: where its value lives in the record.
struct Key {
  std::string_view name;
  std::string_view alias;  // second spelling accepted on load (or empty)
  Kind kind;
  // Byte offset into the record, used for both the write and the read.
  size_t off;         // offset of the field in the record
  size_t size;        // field size
  // Smaller than size for Mode, LogNumCount and Band, leaving a terminator; equal for Freq, which
  // may fill all 6 bytes.
  size_t max;         // characters kept on load
};

#define TXT(n, f, m) {n, {}, K_TEXT, offsetof(zb410q_rog_record, f), sizeof(zb410q_rog_record::f), m}
// Assumes a 4-byte field; max is unused for numbers.
#define NUM(n, f) {n, {}, K_NUM, offsetof(zb410q_rog_record, f), 4, 0}

// Written in this order; read in this order of leading characters.
const Key kKeys[] = {
    {"StartDate", {}, K_DATE, offsetof(zb410q_rog_record, StartDate), 4, 0},
    {"StartTime", {}, K_TIME, offsetof(zb410q_rog_record, StartTime), 3, 0},
    {"EndDate", {}, K_DATE, offsetof(zb410q_rog_record, EndDate), 4, 0},
    {"EndTime", {}, K_TIME, offsetof(zb410q_rog_record, EndTime), 3, 0},
    TXT("Freq", Freq, 6),
    {"Mode", "mode", K_TEXT, offsetof(zb410q_rog_record, Mode), 7, 6},
    TXT("SelfCallSign", SelfCallSign, 10),
    NUM("SelfRST", SelfRST),
    NUM("SelfCQZoneNo", SelfCQZoneNo),
    TXT("OtherCallSign", OtherCallSign, 10),
    NUM("OtherRST", OtherRST),
    NUM("OtherCQZoneNo", OtherCQZoneNo),
    TXT("OtherCountry", OtherCountry, 30),
    TXT("OtherCity", OtherCity, 20),
    TXT("QRA", QRA, 20),
    {"LogNumCount", "RogNumCount", K_TEXT, offsetof(zb410q_rog_record, LogNumCount), 11, 10},
    TXT("REM", REM, 12),
    TXT("Entity", Entity, 30),
    TXT("Band", Band, 5),
    TXT("Prefix", Prefix, 4),
    NUM("SelfITUZ", SelfITUZ),
    TXT("SelfGL", SelfGL, 4),
    NUM("OtherITUZ", OtherITUZ),
    TXT("OtherGL", OtherGL, 4),
};
// Index 23; reading this key commits the record being filled.
constexpr size_t kLastKey = sizeof kKeys / sizeof kKeys[0] - 1;  // OtherGL ends a record

bool starts(std::string_view s, std::string_view p) {
  // An empty prefix never matches, so the empty alias of most keys matches nothing.
  return !p.empty() && s.size() >= p.size() && memcmp(s.data(), p.data(), p.size()) == 0;
}

// Native byte order, copied with memcpy because the field in the packed record may be unaligned.
uint32_t get_u32(const zb410q_rog_record& r, size_t off) {
  uint32_t v;
  memcpy(&v, reinterpret_cast<const char*>(&r) + off, 4);
  return v;
}
void set_u32(zb410q_rog_record& r, size_t off, uint32_t v) {
  memcpy(reinterpret_cast<char*>(&r) + off, &v, 4);
}

}  // namespace

bool LogBook_Write_TEXT(const zb410q_rog_list_tbl& l, std::string* out, const uint8_t* brk) {
  uint32_t n = count_of(l);
  // 420 bytes per record is only a reservation; append grows the string further if needed.
  out->reserve(out->size() + size_t(n) * 420);
  for (uint32_t i = 0; i < n; ++i) {
    // Checked once per record: on a break, out keeps every record already written and false is
    // returned.
    if (LogBook_Broken(brk)) return false;
    const zb410q_rog_record& r = l.stRecord[i];
    const char* base = reinterpret_cast<const char*>(&r);
    for (const Key& k : kKeys) {
      out->append(k.name);
      out->push_back(':');
      const uint8_t* b = reinterpret_cast<const uint8_t*>(base + k.off);
      switch (k.kind) {
        case K_DATE: put_bcd(out, b, 4); break;
        case K_TIME: put_bcd(out, b, 3); break;
        case K_NUM: put_num(out, get_u32(r, k.off)); break;
        // strnlen is bounded by the field size, so a full 6-character Freq without NUL is written
        // as 6 characters.
        case K_TEXT: out->append(base + k.off, strnlen(base + k.off, k.size)); break;
      }
      out->append("\r\n");
    }
    // The second CR LF makes the empty line that separates records.
    out->append("\r\n");
  }
  return true;
}

bool SetStructTEXT(std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk,
                   LogImportNote* note) {
  Filler f(l, note);
  size_t pos = 0;
  std::string_view line;
  // GetToken drops a trailing CR, so CR LF and bare LF files both read.
  while (GetToken(text, &pos, '\n', &line)) {
    if (LogBook_Broken(brk)) return false;
    // Empty lines carry no meaning on load: records end only at the OtherGL key.
    if (line.empty()) continue;
    std::string_view key, value;
    GetToken2(line, ':', &key, &value);
    // GetToken2 returns a null rest only when the line has no ':', and such a line is skipped.
    if (value.data() == nullptr && line.find(':') == std::string_view::npos) continue;
    for (size_t i = 0; i <= kLastKey; ++i) {
      const Key& k = kKeys[i];
      // A key matches when it begins with a name, e.g. "SelfRSTx" fills SelfRST; the first match
      // in table order wins.
      if (!starts(key, k.name) && !starts(key, k.alias)) continue;
      zb410q_rog_record& r = f.cur();
      char* base = reinterpret_cast<char*>(&r);
      switch (k.kind) {
        case K_DATE: LogBook_ParseDate(value, reinterpret_cast<uint8_t*>(base + k.off)); break;
        // Six digits are required here, so "1234" leaves all three time bytes zero.
        case K_TIME: LogBook_ParseTime(value, 6, true, reinterpret_cast<uint8_t*>(base + k.off)); break;
        // "59" gives 59, while "-10" or "1000" give 0; leading spaces are skipped.
        case K_NUM: set_u32(r, k.off, LogBook_ParseReport(value)); break;
        // Every text key, Freq and Mode included, records a cut as LOSS_TEXT.
        case K_TEXT: f.text(base + k.off, k.size, k.max, value); break;
      }
      // OtherGL ends a record even when other keys were absent; those fields stay zero because
      // commit cleared the slot.
      if (i == kLastKey) {
        f.commit();
        // With a note, reading goes on past 5000 into the scratch slot so that the extra records
        // get counted.
        if (f.done()) return true;
      }
      // Only one key is taken per line.
      break;
    }
  }
  // A trailing record that never reached OtherGL is zeroed and left out of ulCount.
  memset(&f.cur(), 0, sizeof f.cur());
  return true;
}
