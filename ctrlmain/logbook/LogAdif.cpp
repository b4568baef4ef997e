// ADIF export (the reader is LogAdifRead.cpp).
//
// Export: a short header (free text, ADIF_VER, PROGRAMID, PROGRAMVERSION,
// <eoh>), then per record one field a line:
//   <qso_date:8>yyyymmdd <time_on:4>hhmm <band:n>20m <call:n> <freq:n>14.02
//   <mode:n>SSB [<submode:n>USB] <RST_RCVD:n> <RST_SENT:n> <QSLMSG:n>REM
//   [<time_off:4>hhmm] <COMMENT:n>QRA <STX:n>|<STX_STRING:n>LogNumCount
//   [<STATION_CALLSIGN:n>] [<GRIDSQUARE:n>] [<MY_GRIDSQUARE:n>] [<CQZ:n>] [<ITUZ:n>] [<PFX:n>]
//   <APP_SIDECAR_BAND:n>Band <APP_SIDECAR_MODE:n>Mode <eor>
// The bracketed fields only when known (no end time: no TIME_OFF).
// BAND and MODE carry ADIF values; the unit's own band text and mode name
// travel in the two application fields so that a load restores them exactly.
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
    // Short names kept for ADIF modes longer than the record's field, and
    // the Cabrillo data column.
    {"DV", "DIGITALVOICE", nullptr}, {"CONTST", "CONTESTI", nullptr}, {"DG", "PKT", nullptr},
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
    static const uint8_t kZero[4] = {};
    out->append("<qso_date:8>");
    put_bcd(out, memcmp(r.EndDate, kZero, 4) != 0 ? r.EndDate : r.StartDate, 4);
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
    // No end time known: no TIME_OFF (rather than a false 0000).
    if (memcmp(r.EndTime, kZero, 3) != 0) {
      out->append("<time_off:4>");
      put_bcd(out, r.EndTime, 2);
      out->append("\r\n");
    }
    field(out, "COMMENT", FieldView(r.QRA));
    std::string_view num = FieldView(r.LogNumCount);
    field(out, all_digits(num) || num.empty() ? "STX" : "STX_STRING", num);
    // Station data, written only where known.
    if (!FieldView(r.SelfCallSign).empty()) field(out, "STATION_CALLSIGN", FieldView(r.SelfCallSign));
    if (!FieldView(r.OtherGL).empty()) field(out, "GRIDSQUARE", FieldView(r.OtherGL));
    if (!FieldView(r.SelfGL).empty()) field(out, "MY_GRIDSQUARE", FieldView(r.SelfGL));
    if (r.OtherCQZoneNo) field_num(out, "CQZ", r.OtherCQZoneNo);
    if (r.OtherITUZ) field_num(out, "ITUZ", r.OtherITUZ);
    if (!FieldView(r.Prefix).empty()) field(out, "PFX", FieldView(r.Prefix));
    field(out, "APP_SIDECAR_BAND", band);
    field(out, "APP_SIDECAR_MODE", mode);
    out->append("<eor>\r\n");
  }
  return true;
}
