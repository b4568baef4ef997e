// ADIF export and import.
//
// Export: a short header (free text, ADIF_VER, PROGRAMID, PROGRAMVERSION,
// <eoh>), then per record one field a line:
//   <qso_date:8>yyyymmdd <time_on:4>hhmm <band:n>20m <call:n> <freq:n>14.02
//   <mode:n>SSB [<submode:n>USB] <RST_RCVD:n> <RST_SENT:n> <QSLMSG:n>REM
//   <time_off:4>hhmm <COMMENT:n>QRA <STX:n>|<STX_STRING:n>LogNumCount
//   <APP_SIDECAR_BAND:n>Band <APP_SIDECAR_MODE:n>Mode <eor>
// BAND and MODE carry ADIF values; the unit's own band text and mode name
// travel in the two application fields so that a load restores them exactly.
//
// Import: tag names in any case, several fields on a line, field lengths
// honoured, header optional; also the unit's older files, whose lengths were
// not relied upon (a value then runs to the end of its line).
#include <cstring>

#include "ctrlmain/logbook/LogFormatImpl.h"

using namespace logfmt;

namespace {

struct Band {
  const char* name;
  uint64_t lo_hz, hi_hz;
};
constexpr Band kBands[] = {
    {"2190m", 135700, 137800},         {"630m", 472000, 479000},
    {"560m", 501000, 504000},          {"160m", 1800000, 2000000},
    {"80m", 3500000, 4000000},         {"60m", 5060000, 5450000},
    {"40m", 7000000, 7300000},         {"30m", 10100000, 10150000},
    {"20m", 14000000, 14350000},       {"17m", 18068000, 18168000},
    {"15m", 21000000, 21450000},       {"12m", 24890000, 24990000},
    {"10m", 28000000, 29700000},       {"8m", 40000000, 45000000},
    {"6m", 50000000, 54000000},        {"5m", 54000001, 69900000},
    {"4m", 70000000, 71000000},        {"2m", 144000000, 148000000},
    {"1.25m", 222000000, 225000000},   {"70cm", 420000000, 450000000},
    {"33cm", 902000000, 928000000},
};

struct ModeMap {
  const char* name;
  const char* mode;
  const char* submode;
};
// The unit's mode names, and names other loggers use that are ADIF submodes.
constexpr ModeMap kModeMap[] = {
    {"LSB", "SSB", "LSB"},   {"USB", "SSB", "USB"},    {"CW", "CW", nullptr},
    {"AM", "AM", nullptr},   {"FM", "FM", nullptr},    {"FM-N", "FM", nullptr},
    {"RTTY", "RTTY", nullptr}, {"RTTY-R", "RTTY", nullptr}, {"PKT-L", "PKT", nullptr},
    {"PKT-U", "PKT", nullptr}, {"PKT-FM", "PKT", nullptr}, {"FT4", "MFSK", "FT4"},
    {"JS8", "MFSK", "JS8"},  {"PSK31", "PSK", "PSK31"}, {"PSK63", "PSK", "PSK63"},
    {"Q65", "MFSK", "Q65"},
};
// ADIF modes that may stand as they are.
constexpr const char* kAdifModes[] = {
    "AM", "ARDOP", "ATV", "CHIP", "CLO", "CONTESTI", "CW", "DIGITALVOICE", "DOMINO", "DYNAMIC",
    "FAX", "FM", "FSK441", "FT8", "HELL", "ISCAT", "JT4", "JT9", "JT44", "JT65", "MFSK", "MSK144",
    "MT63", "OLIVIA", "OPERA", "PAC", "PAX", "PKT", "PSK", "PSK2K", "Q15", "QRA64", "ROS", "RTTY",
    "RTTYM", "SSB", "SSTV", "T10", "THOR", "THRB", "TOR", "V4", "VOI", "WINMOR", "WSPR",
};

void field(std::string* out, std::string_view tag, std::string_view value) {
  out->push_back('<');
  out->append(tag);
  out->push_back(':');
  put_num(out, uint32_t(value.size()));
  out->push_back('>');
  out->append(value);
  out->append("\r\n");
}

void field_num(std::string* out, std::string_view tag, uint32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  field(out, tag, std::string_view(buf, size_t(r.ptr - buf)));
}

bool all_digits(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

const char* LogBook_AdifBand(std::string_view freq_mhz) {
  uint64_t hz, step;
  if (!mhz_to_hz(freq_mhz, &hz, &step)) return nullptr;
  // A text cut to 10 kHz stands for anything up to the next 10 kHz.
  uint64_t top = hz + (step ? step - 1 : 0);
  for (const Band& b : kBands)
    if (hz <= b.hi_hz && top >= b.lo_hz) return b.name;
  return nullptr;
}

void LogBook_AdifMode(std::string_view name, const char** mode, const char** submode) {
  *mode = nullptr;
  *submode = nullptr;
  for (const ModeMap& m : kModeMap)
    if (ieq(name, m.name)) {
      *mode = m.mode;
      *submode = m.submode;
      return;
    }
  for (const char* m : kAdifModes)
    if (ieq(name, m)) {
      *mode = m;
      return;
    }
}

bool LogBook_Write_ADIF(const zb410q_rog_list_tbl& l, std::string* out, const uint8_t* brk) {
  uint32_t n = count_of(l);
  out->reserve(out->size() + 160 + size_t(n) * 420);
  out->append(
      "Sidecar logbook export\r\n"
      "<ADIF_VER:5>3.1.4\r\n"
      "<PROGRAMID:7>Sidecar\r\n"
      "<PROGRAMVERSION:3>1.0\r\n"
      "<eoh>\r\n");
  for (uint32_t i = 0; i < n; ++i) {
    if (LogBook_Broken(brk)) return false;
    const zb410q_rog_record& r = l.stRecord[i];
    out->append("<qso_date:8>");
    put_bcd(out, r.EndDate, 4);
    out->append("\r\n<time_on:4>");
    put_bcd(out, r.StartTime, 2);
    out->append("\r\n");
    std::string_view freq = FieldView(r.Freq), band = FieldView(r.Band), mode = FieldView(r.Mode);
    const char* adif_band = LogBook_AdifBand(freq.empty() ? band : freq);
    if (adif_band) field(out, "band", adif_band);
    field(out, "call", FieldView(r.OtherCallSign));
    field(out, "freq", freq);
    const char *am, *sm;
    LogBook_AdifMode(mode, &am, &sm);
    if (am) field(out, "mode", am);
    if (sm) field(out, "submode", sm);
    field_num(out, "RST_RCVD", r.SelfRST);
    field_num(out, "RST_SENT", r.OtherRST);
    field(out, "QSLMSG", FieldView(r.REM));
    out->append("<time_off:4>");
    put_bcd(out, r.EndTime, 2);
    out->append("\r\n");
    field(out, "COMMENT", FieldView(r.QRA));
    std::string_view num = FieldView(r.LogNumCount);
    field(out, all_digits(num) || num.empty() ? "STX" : "STX_STRING", num);
    field(out, "APP_SIDECAR_BAND", band);
    field(out, "APP_SIDECAR_MODE", mode);
    out->append("<eor>\r\n");
  }
  return true;
}

namespace {

// The fields of one record as read, resolved at <eor>.
struct Pending {
  std::string_view band, mode, submode, app_band, app_mode;
  bool any = false;
  void clear() { *this = Pending(); }
};

void store(Filler& f, Pending& p, std::string_view tag, std::string_view v) {
  zb410q_rog_record& r = f.cur();
  p.any = true;
  if (ieq(tag, "qso_date")) {
    LogBook_ParseDate(v, r.StartDate);
    memcpy(r.EndDate, r.StartDate, 4);
  } else if (ieq(tag, "time_on")) {
    LogBook_ParseTime(v, 4, false, r.StartTime);
  } else if (ieq(tag, "time_off")) {
    LogBook_ParseTime(v, 4, false, r.EndTime);
  } else if (ieq(tag, "band")) {
    p.band = v;
  } else if (ieq(tag, "call")) {
    LOGFMT_SET(r, OtherCallSign, 10, trim(v));
  } else if (ieq(tag, "freq")) {
    LOGFMT_SET(r, Freq, 6, trim(v));
  } else if (ieq(tag, "mode")) {
    p.mode = v;
  } else if (ieq(tag, "submode")) {
    p.submode = v;
  } else if (ieq(tag, "RST_RCVD")) {
    r.SelfRST = LogBook_ParseReport(v);
  } else if (ieq(tag, "RST_SENT")) {
    r.OtherRST = LogBook_ParseReport(v);
  } else if (ieq(tag, "QSLMSG")) {
    LOGFMT_SET(r, REM, 12, v);
  } else if (ieq(tag, "COMMENT")) {
    LOGFMT_SET(r, QRA, 20, v);
  } else if (ieq(tag, "STX") || ieq(tag, "STX_STRING")) {
    LOGFMT_SET(r, LogNumCount, 10, trim(v));
  } else if (ieq(tag, "APP_SIDECAR_BAND")) {
    p.app_band = v;
    p.band = p.band.empty() ? v : p.band;
  } else if (ieq(tag, "APP_SIDECAR_MODE")) {
    p.app_mode = v;
  }
}

void finish(Filler& f, Pending& p) {
  zb410q_rog_record& r = f.cur();
  std::string_view band = !p.app_band.empty() ? p.app_band : p.band;
  LOGFMT_SET(r, Band, 5, trim(band));
  std::string_view mode = p.mode;
  if (!p.app_mode.empty()) mode = p.app_mode;
  else if (!trim(p.submode).empty() && trim(p.submode).size() <= 6) mode = p.submode;
  LOGFMT_SET(r, Mode, 6, trim(mode));
}

size_t line_end(std::string_view t, size_t from) {
  size_t e = t.find('\n', from);
  return e == std::string_view::npos ? t.size() : e;
}

}  // namespace

bool SetStructADIF(std::string_view t, zb410q_rog_list_tbl* l, const uint8_t* brk) {
  Filler f(l);
  size_t pos = 0;
  // A file that does not open with a tag has a header ending in <eoh>.
  size_t first = t.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return true;
  if (t[first] != '<') {
    size_t p = first;
    bool found = false;
    while ((p = t.find('<', p)) != std::string_view::npos) {
      if (p + 5 <= t.size() && ieq(t.substr(p, 5), "<eoh>")) {
        pos = p + 5;
        found = true;
        break;
      }
      ++p;
    }
    if (!found) return true;  // header only: no records
  }
  Pending p;
  size_t since_check = 0;
  while (pos < t.size()) {
    if (++since_check >= 64) {
      since_check = 0;
      if (LogBook_Broken(brk)) return false;
    }
    size_t lt = t.find('<', pos);
    if (lt == std::string_view::npos) break;
    size_t gt = t.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    std::string_view field_def = t.substr(lt + 1, gt - lt - 1);
    // A '<' inside the specifier means the first one was stray text.
    if (field_def.find('<') != std::string_view::npos) {
      pos = lt + 1;
      continue;
    }
    std::string_view name, rest;
    GetToken2(field_def, ':', &name, &rest);
    pos = gt + 1;
    if (rest.empty() && field_def.find(':') == std::string_view::npos) {
      if (ieq(name, "eor")) {
        if (f.full()) break;
        finish(f, p);
        f.commit();
        p.clear();
        if (f.full()) break;
      } else if (ieq(name, "eoh")) {
        // a header inside the data (several files joined): start afresh
        p.clear();
        memset(&f.cur(), 0, sizeof f.cur());
      }
      continue;
    }
    std::string_view len_text, type;
    GetToken2(rest, ':', &len_text, &type);
    size_t len = 0;
    bool len_ok = !len_text.empty() && len_text.size() <= 9;
    for (char c : len_text) {
      if (c < '0' || c > '9') { len_ok = false; break; }
      len = len * 10 + size_t(c - '0');
    }
    size_t eol = line_end(t, pos);
    size_t vend;
    if (len_ok) {
      vend = pos + len <= t.size() ? pos + len : t.size();
      // Older files of the unit did not rely on the length: text running on
      // to the end of the line without another field belongs to the value.
      if (vend < eol) {
        std::string_view tail = t.substr(vend, eol - vend);
        if (tail.find('<') == std::string_view::npos && !trim(tail).empty()) vend = eol;
      }
    } else {
      vend = eol;
    }
    std::string_view v = t.substr(pos, vend - pos);
    if (!v.empty() && v.back() == '\r' && vend == eol) v.remove_suffix(1);
    pos = vend;
    store(f, p, name, v);
  }
  // A record without <eor> is not counted.
  if (!f.full()) memset(&f.cur(), 0, sizeof f.cur());
  return true;
}
