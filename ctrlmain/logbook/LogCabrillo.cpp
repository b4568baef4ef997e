// Cabrillo 3.0.
//
// Header: START-OF-LOG: 3.0, CREATED-BY, then the header texts that have a
// value under their 3.0 tags (CALLSIGN, CONTEST, LOCATION, CATEGORY-..., ...),
// the column template as X- lines.  Each QSO one line:
//   QSO: freq  mo date       time call-sent    rst exch   call-rcvd     rst exch   t
//   QSO: 14020 PH 2005-12-25 1230 JA1XYZ        59        W1AW          59         0
// freq in kHz, mode CW/PH/FM/RY/DG, the report sent in the sent column and
// the report received in the received column.  Trailer: the ruler as X- lines
// and END-OF-LOG:.
//
// Import finds the columns by whitespace, so the unit's own files (older ones
// too, with a blank mode column and the two reports the other way round) and
// other programs' files load.
#include <cctype>
#include <cstring>

#include "ctrlmain/logbook/LogFormatImpl.h"

using namespace logfmt;

namespace {

const char kTemplate1[] = "QSO: freq  mo date       time call          rst exch   call          rst exch   t";
const char kTemplate2[] = "QSO: ***** ** yyyy-mm-dd nnnn ************* nnn ****** ************* nnn ****** n";
const char kRuler1[] = "000000000111111111122222222223333333333444444444455555555556666666666777777777788";
const char kRuler2[] = "123456789012345678901234567890123456789012345678901234567890123456789012345678901";

bool is_date(std::string_view w) {
  if (w.size() != 10 || w[4] != '-' || w[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isdigit(static_cast<unsigned char>(w[i]))) return false;
  return true;
}
bool is_num(std::string_view w) {
  if (w.empty() || w.size() > 4) return false;
  for (char c : w)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}
// A call sign has a letter and a digit.
bool is_call(std::string_view w) {
  bool a = false, d = false;
  for (char c : w) {
    a |= isalpha(static_cast<unsigned char>(c)) != 0;
    d |= isdigit(static_cast<unsigned char>(c)) != 0;
  }
  return a && d && w.size() >= 3;
}

}  // namespace

const char* LogBook_CabrilloMode(std::string_view m, uint32_t sent, uint32_t rcvd) {
  struct Map {
    const char* name;
    const char* col;
  };
  static const Map kMap[] = {
      {"CW", "CW"},    {"LSB", "PH"},   {"USB", "PH"},    {"AM", "PH"},     {"SSB", "PH"},
      {"FM", "FM"},    {"FM-N", "FM"},  {"RTTY", "RY"},   {"RTTY-R", "RY"}, {"PKT-L", "DG"},
      {"PKT-U", "DG"}, {"PKT-FM", "DG"}, {"PH", "PH"},    {"RY", "RY"},     {"DG", "DG"},
  };
  for (const Map& x : kMap)
    if (ieq(m, x.name)) return x.col;
  const char *am, *sm;
  LogBook_AdifMode(m, &am, &sm);
  if (am) return "DG";  // any other ADIF mode is a data mode
  // No mode recorded: a three-digit report is a CW report.
  return (sent >= 100 || rcvd >= 100) ? "CW" : "PH";
}

namespace {

// 3.0 category tags for the words of the one category text that older logs
// (and the header table) hold, e.g. "SINGLE-OP ALL HIGH".
struct CatWord {
  const char* word;
  const char* tag;
  const char* value;
};
constexpr CatWord kCatWords[] = {
    {"SINGLE-OP", "CATEGORY-OPERATOR", "SINGLE-OP"},
    {"SINGLE-OP-ASSISTED", "CATEGORY-OPERATOR", "SINGLE-OP"},
    {"MULTI-OP", "CATEGORY-OPERATOR", "MULTI-OP"},
    {"MULTI-ONE", "CATEGORY-OPERATOR", "MULTI-OP"},
    {"MULTI-TWO", "CATEGORY-OPERATOR", "MULTI-OP"},
    {"MULTI-MULTI", "CATEGORY-OPERATOR", "MULTI-OP"},
    {"CHECKLOG", "CATEGORY-OPERATOR", "CHECKLOG"},
    {"ASSISTED", "CATEGORY-ASSISTED", "ASSISTED"},
    {"NON-ASSISTED", "CATEGORY-ASSISTED", "NON-ASSISTED"},
    {"HIGH", "CATEGORY-POWER", "HIGH"}, {"LOW", "CATEGORY-POWER", "LOW"},
    {"QRP", "CATEGORY-POWER", "QRP"},
    {"CW", "CATEGORY-MODE", "CW"}, {"SSB", "CATEGORY-MODE", "SSB"},
    {"RTTY", "CATEGORY-MODE", "RTTY"}, {"FM", "CATEGORY-MODE", "FM"},
    {"DIGI", "CATEGORY-MODE", "DIGI"}, {"MIXED", "CATEGORY-MODE", "MIXED"},
    {"ALL", "CATEGORY-BAND", "ALL"}, {"160M", "CATEGORY-BAND", "160M"},
    {"80M", "CATEGORY-BAND", "80M"}, {"40M", "CATEGORY-BAND", "40M"},
    {"20M", "CATEGORY-BAND", "20M"}, {"15M", "CATEGORY-BAND", "15M"},
    {"10M", "CATEGORY-BAND", "10M"}, {"6M", "CATEGORY-BAND", "6M"},
    {"2M", "CATEGORY-BAND", "2M"},
};

void put_tag(std::string* out, const char* key, std::string_view v) {
  v = trim(v);
  if (v.empty()) return;  // tags without a value are left out
  out->append(key);
  out->append(": ");
  for (char c : v) out->push_back((static_cast<unsigned char>(c) < 0x20) ? ' ' : c);
  out->append("\r\n");
}

void put_category(std::string* out, std::string_view text) {
  std::string unknown;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t b = i;
    while (i < text.size() && text[i] != ' ') ++i;
    std::string_view w = text.substr(b, i - b);
    if (w.empty()) continue;
    const CatWord* hit = nullptr;
    for (const CatWord& c : kCatWords)
      if (ieq(w, c.word)) hit = &c;
    if (hit) {
      put_tag(out, hit->tag, hit->value);
      if (ieq(w, "SINGLE-OP-ASSISTED")) put_tag(out, "CATEGORY-ASSISTED", "ASSISTED");
    } else {
      if (!unknown.empty()) unknown.push_back(' ');
      unknown.append(w);
    }
  }
  put_tag(out, "X-CATEGORY", unknown);  // words with no 3.0 tag, kept as they were
}

bool zero(const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

}  // namespace

std::string_view LogBook_CabrilloOwnCall(const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* hdr) {
  if (hdr) {
    std::string_view h = trim(std::string_view(hdr->cCallSign, strnlen(hdr->cCallSign, 16)));
    if (!h.empty()) return h;
  }
  uint32_t n = count_of(l);
  for (uint32_t i = 0; i < n; ++i) {
    std::string_view c = FieldView(l.stRecord[i].SelfCallSign);
    if (!trim(c).empty()) return trim(c);
  }
  return std::string_view();
}

bool LogBook_Write_CABRILLO(const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* hdr,
                            std::string* out, const uint8_t* brk) {
  zb410_rog_summary_tbl empty{};
  if (!hdr) hdr = &empty;
  uint32_t n = count_of(l);
  out->reserve(out->size() + 700 + size_t(n) * 90);
  auto text = [](const char* f) { return std::string_view(f, strnlen(f, 16)); };
  std::string_view own_call = LogBook_CabrilloOwnCall(l, hdr);
  out->append("START-OF-LOG: 3.0\r\n");
  out->append("CREATED-BY: Sidecar " SIDECAR_VERSION_TEXT "\r\n");
  put_tag(out, "CALLSIGN", own_call);
  put_tag(out, "CONTEST", text(hdr->cContestName));
  put_tag(out, "LOCATION", text(hdr->cARRLSection));
  put_category(out, text(hdr->cCategory));
  put_tag(out, "CLAIMED-SCORE", text(hdr->cClaimedScore));
  put_tag(out, "CLUB", text(hdr->cClub));
  put_tag(out, "NAME", text(hdr->cOpName));
  put_tag(out, "ADDRESS", text(hdr->cOpAddress));
  put_tag(out, "OPERATORS", text(hdr->cOperators));
  put_tag(out, "SOAPBOX", text(hdr->cSoapBox));
  out->append("X-TEMPLATE: ").append(kTemplate1).append("\r\n");
  out->append("X-TEMPLATE: ").append(kTemplate2).append("\r\n");
  for (uint32_t i = 0; i < n; ++i) {
    if (LogBook_Broken(brk)) return false;
    const zb410q_rog_record& r = l.stRecord[i];
    out->append("QSO: ");
    std::string_view freq = FieldView(r.Freq);
    if (freq.empty()) freq = FieldView(r.Band);
    uint64_t hz, step;
    if (mhz_to_hz(freq, &hz, &step)) {
      GetSpacePChar1(uint32_t(hz / 1000), 5, out);
    } else {
      GetSpacePChar2(freq.substr(0, 5), 5, out);
    }
    out->push_back(' ');
    out->append(LogBook_CabrilloMode(FieldView(r.Mode), r.OtherRST, r.SelfRST));
    out->push_back(' ');
    // The end of the QSO where known, else its start.
    const uint8_t* date = zero(r.EndDate, 4) ? r.StartDate : r.EndDate;
    const uint8_t* time = zero(r.EndTime, 3) ? r.StartTime : r.EndTime;
    put_bcd(out, date, 2);
    out->push_back('-');
    put_bcd(out, date + 2, 1);
    out->push_back('-');
    put_bcd(out, date + 3, 1);
    out->push_back(' ');
    put_bcd(out, time, 2);
    out->push_back(' ');
    std::string_view self = trim(FieldView(r.SelfCallSign));
    GetSpacePChar2(self.empty() ? own_call : self, 13, out);
    out->push_back(' ');
    GetSpacePChar1(r.OtherRST, 3, out);
    out->append("        ");  // space, empty exchange, space
    GetSpacePChar2(FieldView(r.OtherCallSign), 13, out);
    out->push_back(' ');
    GetSpacePChar1(r.SelfRST, 3, out);
    out->append("        0\r\n");
  }
  out->append("X-RULER: ").append(kRuler1).append("\r\n");
  out->append("X-RULER: ").append(kRuler2).append("\r\n");
  out->append("END-OF-LOG:\r\n");
  return true;
}

bool SetStructCABRILLO(std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk,
                       LogImportNote* note) {
  Filler f(l, note);
  size_t pos = 0;
  std::string_view line;
  // Files of the unit's first version: 2.0 with its own template; their
  // report columns held the received report first.
  bool v2 = false, old_unit = false;
  while (GetToken(text, &pos, '\n', &line)) {
    if (LogBook_Broken(brk)) return false;
    if (line == kRuler1) break;
    if (line == kTemplate1 || line == kTemplate2) {
      old_unit = v2;
      continue;
    }
    std::string_view key, value;
    GetToken2(line, ':', &key, &value);
    if (key == "START-OF-LOG") {
      v2 = trim(value).substr(0, 1) == "2";
      continue;
    }
    if (key != "QSO") continue;
    // Words of the line, bounded.
    std::string_view w[16];
    size_t nw = 0, i = 0;
    while (i < value.size() && nw < 16) {
      while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\r')) ++i;
      size_t s = i;
      while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != '\r') ++i;
      if (i > s) w[nw++] = value.substr(s, i - s);
    }
    if (nw < 2) continue;
    zb410q_rog_record& r = f.cur();
    size_t k = 0;
    std::string_view freq = w[k++];
    if (is_num(freq) || (freq.size() > 4 && freq.find_first_not_of("0123456789") == std::string_view::npos)) {
      unsigned long khz = 0;
      for (char c : freq.substr(0, 7)) khz = khz * 10 + unsigned(c - '0');
      char buf[16];
      if (khz >= 1000) {
        // To the kHz digit: 14074 is 14.074, 14020 the unit's own 14.02 (cut
        // where it does not fit).
        if (khz % 10) snprintf(buf, sizeof buf, "%lu.%03lu", khz / 1000, khz % 1000);
        else snprintf(buf, sizeof buf, "%lu.%02lu", khz / 1000, (khz % 1000) / 10);
        LOGFMT_TEXT(f, Freq, 6, std::string_view(buf), LOSS_FREQ);
      } else {
        snprintf(buf, sizeof buf, "%lu", khz);  // a band designator in MHz
      }
      LOGFMT_SET(r, Band, 5, std::string_view(buf));
    } else {
      LOGFMT_SET(r, Band, 5, freq);
    }
    if (k < nw && !is_date(w[k])) {
      std::string_view mo = w[k++];
      if (mo == "PH") mo = "SSB";
      else if (mo == "RY") mo = "RTTY";
      LOGFMT_SET(r, Mode, 6, mo);
    }
    if (k < nw && is_date(w[k])) {
      std::string_view d = w[k++];
      char dd[8] = {d[0], d[1], d[2], d[3], d[5], d[6], d[8], d[9]};
      LogBook_ParseDate(std::string_view(dd, 8), r.EndDate);
      memcpy(r.StartDate, r.EndDate, 4);
    }
    // One time per line: the QSO's start and end alike.
    if (k < nw && is_num(w[k])) {
      LogBook_ParseTime(w[k++], 4, false, r.EndTime);
      memcpy(r.StartTime, r.EndTime, 3);
    }
    uint32_t sent = 0, rcvd = 0;
    if (k < nw && !is_num(w[k])) LOGFMT_TEXT(f, SelfCallSign, 10, w[k++]);
    if (k < nw && is_num(w[k])) sent = LogBook_ParseReport(w[k++]);
    while (k < nw && !is_call(w[k])) ++k;  // the sent exchange
    if (k < nw) LOGFMT_TEXT(f, OtherCallSign, 10, w[k++]);
    if (k < nw && is_num(w[k])) rcvd = LogBook_ParseReport(w[k++]);
    if (old_unit) {
      r.SelfRST = sent;
      r.OtherRST = rcvd;
    } else {
      r.OtherRST = sent;
      r.SelfRST = rcvd;
    }
    f.commit();
    if (f.done()) return true;
  }
  memset(&f.cur(), 0, sizeof f.cur());
  return true;
}
