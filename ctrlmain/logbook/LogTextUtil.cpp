// Text helpers shared by the log formats.
#include <cctype>
#include <cstring>

#include "ctrlmain/logbook/LogFormat.h"

bool GetToken(std::string_view text, size_t* pos, char sep, std::string_view* token) {
  // A text ending in sep gives no empty last token: "a\n" yields "a" and then false, while "a\n\n"
  // yields "a", "" and then false.
  if (*pos >= text.size()) return false;
  size_t start = *pos;
  size_t end = text.find(sep, start);
  if (end == std::string_view::npos) {
    *token = text.substr(start);
    *pos = text.size();
  } else {
    *token = text.substr(start, end - start);
    *pos = end + 1;
  }
  // Only one CR, and only for '\n'; tokens split on other separators keep theirs.
  if (sep == '\n' && !token->empty() && token->back() == '\r') token->remove_suffix(1);
  return true;
}

void GetToken2(std::string_view text, char sep, std::string_view* token, std::string_view* rest) {
  // Without sep, rest is a null view; "key:" gives an empty rest whose data is not null, which
  // callers can tell apart.
  size_t p = text.find(sep);
  if (p == std::string_view::npos) {
    *token = text;
    *rest = std::string_view();
  } else {
    *token = text.substr(0, p);
    *rest = text.substr(p + 1);
  }
}

int GetDesCharNum(std::string_view text, char ch) {
  int n = 0;
  for (char c : text) n += c == ch;
  return n;
}

// Decimal digits: 0 gives 1, 999 gives 3, 4294967295 gives 10.
int GetUCLength(uint32_t value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

// Never cuts: 59 with width 4 gives "59  ", and with width 1 gives "59".
void GetSpacePChar1(uint32_t value, int width, std::string* out) {
  size_t start = out->size();
  out->append(std::to_string(value));
  while (int(out->size() - start) < width) out->push_back(' ');
}

// Text longer than width is appended whole.
void GetSpacePChar2(std::string_view text, int width, std::string* out) {
  out->append(text);
  for (int i = int(text.size()); i < width; ++i) out->push_back(' ');
}

// Stops at the first NUL or at cap; characters pass through unsigned char because toupper is
// undefined for negative values.
void getStrupr(char* text, size_t cap) {
  for (size_t i = 0; i < cap && text[i]; ++i)
    text[i] = char(toupper(static_cast<unsigned char>(text[i])));
}

int Ind_AreaB_LogBook_GetExt(const char* name, char* ext, size_t cap) {
  // ext is emptied first, so the no-dot case returns 1 with an empty ext when cap is not zero.
  if (cap) ext[0] = 0;
  // The last dot counts: "a.b.adi" gives "adi".
  const char* dot = strrchr(name, '.');
  if (!dot) return 1;
  sidecar::copy_field(ext, cap, dot + 1);
  return 0;
}

LogFormat LogBook_FormatFromName(const char* name) {
  const char* dot = strrchr(name, '.');
  if (!dot) return FMT_UNKNOWN;
  std::string_view e(dot + 1);
  // Exact case: "ADI" gives FMT_UNKNOWN.
  if (e == "adi") return FMT_ADIF;
  if (e == "txt") return FMT_TEXT;
  if (e == "csv") return FMT_CSV;
  if (e == "CabrilloLog") return FMT_CABRILLO;
  return FMT_UNKNOWN;
}

const char* LogBook_FormatExt(int format) {
  switch (format) {
    case FMT_TEXT: return "txt";
    case FMT_CSV: return "csv";
    case FMT_CABRILLO: return "CabrilloLog";
    // Covers FMT_ADIF, FMT_UNKNOWN and any other code.
    default: return "adi";
  }
}

void LogBook_SetText(char* field, size_t size, size_t max_chars, std::string_view value) {
  // With max_chars equal to size the field can be full and have no terminator.
  if (max_chars > size) max_chars = size;
  size_t n = value.size() < max_chars ? value.size() : max_chars;
  for (size_t i = 0; i < n; ++i) {
    unsigned char ch = static_cast<unsigned char>(value[i]);
    // Control characters and DEL become spaces; bytes from 0x80 up are kept.
    field[i] = (ch < 0x20 || ch == 0x7F) ? ' ' : char(ch);
  }
  // The rest of the field is zeroed, so no earlier text remains.
  memset(field + n, 0, size - n);
}

uint32_t LogBook_ParseReport(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  uint32_t n = 0;
  size_t digits = 0;
  // Parsing stops at the first non-digit: "59 dB" gives 59, "5x9" gives 5, and "-10" gives 0
  // because no digit is read.
  for (; i < v.size() && isdigit(static_cast<unsigned char>(v[i])); ++i) {
    // A fifth digit returns 0 at once, so n cannot overflow; "0059" still gives 59.
    if (++digits > 4) return 0;
    n = n * 10 + uint32_t(v[i] - '0');
  }
  return n > 999 ? 0 : n;
}

namespace {
bool digits(std::string_view v, size_t n) {
  if (v.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!isdigit(static_cast<unsigned char>(v[i]))) return false;
  return true;
}
// Two ASCII digits into one BCD byte: "12" gives 0x12.
uint8_t pair(std::string_view v, size_t i) { return uint8_t((v[i] - '0') * 16 + (v[i + 1] - '0')); }
}  // namespace

void LogBook_ParseDate(std::string_view v, uint8_t out[4]) {
  memset(out, 0, 4);
  if (!digits(v, 8)) return;
  // Characters after the eighth digit are ignored.
  for (size_t i = 0; i < 4; ++i) out[i] = pair(v, i * 2);
}

void LogBook_ParseTime(std::string_view v, size_t min_digits, bool seconds, uint8_t out[3]) {
  memset(out, 0, 3);
  if (!digits(v, min_digits)) return;
  out[0] = pair(v, 0);
  out[1] = pair(v, 2);
  // Seconds are filled only when asked for and six digits are present; otherwise the third byte
  // stays 0.
  if (seconds && digits(v, 6)) out[2] = pair(v, 4);
}

bool LogBook_Export(int format, const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* hdr,
                    std::string* out, const uint8_t* brk) {
  // Unknown codes export as ADIF, whereas LogBook_Import returns false for them.
  switch (format) {
    case FMT_TEXT: return LogBook_Write_TEXT(l, out, brk);
    case FMT_CSV: return LogBook_Write_CSV(l, out, brk);
    case FMT_CABRILLO: return LogBook_Write_CABRILLO(l, hdr, out, brk);
    default: return LogBook_Write_ADIF(l, out, brk);
  }
}

bool LogBook_Import(int format, std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk,
                    LogImportNote* note) {
  switch (format) {
    case FMT_ADIF: return SetStructADIF(text, l, brk, note);
    case FMT_TEXT: return SetStructTEXT(text, l, brk, note);
    case FMT_CSV: return SetStructCSV(text, l, brk, note);
    case FMT_CABRILLO: return SetStructCABRILLO(text, l, brk, note);
    default: return false;
  }
}

void LogImportNote::Unkept(std::string_view tag) {
  // The tag is cut to 32 characters and upper-cased, so "freq_rx" and "FREQ_RX" share one entry.
  std::string t(tag.substr(0, 32));
  for (char& c : t) c = char(toupper(static_cast<unsigned char>(c)));
  for (auto& u : unkept)
    if (u.first == t) {
      ++u.second;
      return;
    }
  // At most 64 distinct tags are kept; a new tag beyond that is dropped, while tags already listed
  // keep counting.
  if (unkept.size() < 64) unkept.emplace_back(std::move(t), 1);
}

// LOSS_KINDS or any code outside the enum gives "".
const char* LogBook_LossText(LogLoss k) {
  switch (k) {
    case LOSS_OVER_LIMIT: return "records after the 5000th not loaded";
    case LOSS_BAD_FIELD: return "fields whose length runs past their record skipped";
    case LOSS_FREQ: return "frequency cut to 6 characters";
    case LOSS_SECONDS: return "seconds of the time dropped";
    case LOSS_MODE: return "mode cut to 6 characters or submode replaced by its mode";
    case LOSS_REPORT: return "report not a number 0..999, left 0";
    case LOSS_ZONE: return "zone not a number 0..999, left 0";
    case LOSS_GRID: return "locator cut to 4 characters";
    case LOSS_TEXT: return "text cut to its field width";
    default: return "";
  }
}
