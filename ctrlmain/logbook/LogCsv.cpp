// CSV: one line per record with 24 fields in the order of the text format,
// followed by an empty line; CR LF line ends, no header.  A value holding a
// comma, a double quote or a line break is quoted (RFC 4180) and read back.
#include <cstring>

#include "ctrlmain/logbook/LogFormatImpl.h"

using namespace logfmt;

namespace {

constexpr size_t kFields = 24;

void put_text(std::string* out, std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(v);
    return;
  }
  out->push_back('"');
  for (char c : v) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

// Scans one CSV record from text at *pos into fields (views, or unquoted
// copies in store).  Returns the number of fields seen (up to max+1).
size_t scan_record(std::string_view t, size_t* pos, std::string_view* fields, std::string* store,
                   size_t max) {
  size_t n = 0;
  size_t i = *pos;
  for (;;) {
    std::string_view v;
    bool quoted = i < t.size() && t[i] == '"';
    if (quoted) {
      std::string& s = store[n < max ? n : max];
      s.clear();
      ++i;
      while (i < t.size()) {
        if (t[i] == '"') {
          if (i + 1 < t.size() && t[i + 1] == '"') {
            s.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s.push_back(t[i++]);
      }
      // Text after the closing quote up to the separator is kept as well.
      while (i < t.size() && t[i] != ',' && t[i] != '\n' && t[i] != '\r') s.push_back(t[i++]);
      v = s;
    } else {
      size_t s = i;
      while (i < t.size() && t[i] != ',' && t[i] != '\n' && t[i] != '\r') ++i;
      v = t.substr(s, i - s);
    }
    if (n <= max) fields[n < max ? n : max] = v;
    ++n;
    if (i < t.size() && t[i] == ',') {
      ++i;
      continue;
    }
    // End of the record: CR LF, LF, lone CR or end of text.
    if (i < t.size() && t[i] == '\r') ++i;
    if (i < t.size() && t[i] == '\n') ++i;
    break;
  }
  *pos = i;
  return n;
}

}  // namespace

bool LogBook_Write_CSV(const zb410q_rog_list_tbl& l, std::string* out, const uint8_t* brk) {
  uint32_t n = count_of(l);
  out->reserve(out->size() + size_t(n) * 260);
  for (uint32_t i = 0; i < n; ++i) {
    if (LogBook_Broken(brk)) return false;
    const zb410q_rog_record& r = l.stRecord[i];
    put_bcd(out, r.StartDate, 4); out->push_back(',');
    put_bcd(out, r.StartTime, 3); out->push_back(',');
    put_bcd(out, r.EndDate, 4); out->push_back(',');
    put_bcd(out, r.EndTime, 3); out->push_back(',');
    put_text(out, FieldView(r.Freq)); out->push_back(',');
    put_text(out, FieldView(r.Mode)); out->push_back(',');
    put_text(out, FieldView(r.SelfCallSign)); out->push_back(',');
    put_num(out, r.SelfRST); out->push_back(',');
    put_num(out, r.SelfCQZoneNo); out->push_back(',');
    put_text(out, FieldView(r.OtherCallSign)); out->push_back(',');
    put_num(out, r.OtherRST); out->push_back(',');
    put_num(out, r.OtherCQZoneNo); out->push_back(',');
    put_text(out, FieldView(r.OtherCountry)); out->push_back(',');
    put_text(out, FieldView(r.OtherCity)); out->push_back(',');
    put_text(out, FieldView(r.QRA)); out->push_back(',');
    put_text(out, FieldView(r.LogNumCount)); out->push_back(',');
    put_text(out, FieldView(r.REM)); out->push_back(',');
    put_text(out, FieldView(r.Entity)); out->push_back(',');
    put_text(out, FieldView(r.Band)); out->push_back(',');
    put_text(out, FieldView(r.Prefix)); out->push_back(',');
    put_num(out, r.SelfITUZ); out->push_back(',');
    put_text(out, FieldView(r.SelfGL)); out->push_back(',');
    put_num(out, r.OtherITUZ); out->push_back(',');
    put_text(out, FieldView(r.OtherGL));
    out->append("\r\n\r\n");
  }
  return true;
}

namespace {

// A header row names the fields: its first field (a date in a record) starts
// with a letter.
bool is_header(std::string_view first) {
  first = trim(first);
  return !first.empty() && ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'));
}

}  // namespace

bool SetStructCSV(std::string_view t, zb410q_rog_list_tbl* l, const uint8_t* brk, LogImportNote* note) {
  Filler f(l, note);
  std::string_view v[kFields + 1];
  std::string store[kFields + 1];
  size_t pos = 0;
  while (pos < t.size()) {
    if (LogBook_Broken(brk)) return false;
    size_t before = pos;
    size_t n = scan_record(t, &pos, v, store, kFields);
    if (pos == before) ++pos;  // never stall
    if (n != kFields) continue;  // empty lines, headers, broken records
    if (is_header(v[0])) {
      if (note) note->header_row = true;
      continue;
    }
    zb410q_rog_record& r = f.cur();
    LogBook_ParseDate(v[0], r.StartDate);
    LogBook_ParseTime(v[1], 6, true, r.StartTime);
    LogBook_ParseDate(v[2], r.EndDate);
    LogBook_ParseTime(v[3], 6, true, r.EndTime);
    LOGFMT_SET(r, Freq, 6, v[4]);
    LOGFMT_SET(r, Mode, 6, v[5]);
    LOGFMT_SET(r, SelfCallSign, 10, v[6]);
    r.SelfRST = LogBook_ParseReport(v[7]);
    r.SelfCQZoneNo = LogBook_ParseReport(v[8]);
    LOGFMT_SET(r, OtherCallSign, 10, v[9]);
    r.OtherRST = LogBook_ParseReport(v[10]);
    r.OtherCQZoneNo = LogBook_ParseReport(v[11]);
    LOGFMT_SET(r, OtherCountry, 30, v[12]);
    LOGFMT_SET(r, OtherCity, 20, v[13]);
    LOGFMT_SET(r, QRA, 20, v[14]);
    LOGFMT_SET(r, LogNumCount, 10, v[15]);
    LOGFMT_SET(r, REM, 12, v[16]);
    LOGFMT_SET(r, Entity, 30, v[17]);
    LOGFMT_SET(r, Band, 5, v[18]);
    LOGFMT_SET(r, Prefix, 4, v[19]);
    r.SelfITUZ = LogBook_ParseReport(v[20]);
    LOGFMT_SET(r, SelfGL, 4, v[21]);
    r.OtherITUZ = LogBook_ParseReport(v[22]);
    LOGFMT_SET(r, OtherGL, 4, v[23]);
    f.commit();
    if (f.done()) return true;
  }
  return true;
}
