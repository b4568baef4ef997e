/*
 * Matches log records by call, band and mode for duplicate checks, and counts QSOs per call-sign
 * prefix and band into a summary table. Band text resolves to a table index either by name or by a
 * MHz frequency inside one band's kHz edges. Mode text resolves to a filter group. LogSumCounter
 * keeps a set of QSO identities, so a QSO fed in twice is counted once, and a map from prefix
 * bytes to the entry's place in the table. Add or AddLog is called for each log, then Finish once
 * to sort the entries by prefix and hand the table over.
 */
#include "ctrlmain/logscreen/core/LogSummary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The names are in the same order as the rows of kBandKHz, so one index serves both the name match
// and the frequency match.
const char* const kSumBandName[SUM_BANDS] = {"160M", "80M", "60M", "40M", "30M", "20M",
                                             "17M",  "15M", "12M", "10M", "6M"};

namespace {
// Band edges in kHz (both included).
constexpr int kBandKHz[SUM_BANDS][2] = {{1800, 2000},   {3500, 4000},   {5200, 5500},   {7000, 7500},
                                        {10000, 10500}, {14000, 14500}, {18000, 18500}, {21000, 21500},
                                        {24500, 25000}, {28000, 29700}, {50000, 54000}};

// Only a is upper-cased and b is compared as it stands, so b must already be upper case, as every
// kSumBandName entry is; a length mismatch fails before any character is read.
bool eq_nocase(const char* a, size_t n, const char* b) {
  size_t m = strlen(b);
  if (n != m) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (x != b[i]) return false;
  }
  return true;
}

// kHz of a plain decimal MHz text, -1 when the text is anything else.
long mhz_text_khz(const char* s, size_t n) {
  // Fraction digits past the third are dropped, not rounded: "14.0745" gives whole 14 and frac 74,
  // so 14074 kHz, inside 20M. The whole part is capped at 1000000, so whole * 1000 stays within a
  // 32-bit long.
  long whole = 0, frac = 0;
  int frac_digits = 0, digits = 0;
  bool point = false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c == '.') {
      if (point) return -1;
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (!point) {
        whole = whole * 10 + (c - '0');
        if (whole > 1000000) return -1;
      } else if (frac_digits < 3) {
        frac = frac * 10 + (c - '0');
        ++frac_digits;
      }
    } else {
      return -1;
    }
  }
  if (digits == 0) return -1;
  // Pads the fraction to thousandths: "7.1" gives frac 1, then 100, so 7100 kHz; "7." gives 7000.
  while (frac_digits < 3) {
    frac *= 10;
    ++frac_digits;
  }
  return whole * 1000 + frac;
}

size_t field_len(const char* s, size_t cap) { return strnlen(s, cap); }

bool in_list(const char* m, size_t n, std::initializer_list<const char*> names) {
  for (const char* x : names)
    if (strlen(x) == n && memcmp(x, m, n) == 0) return true;
  return false;
}

// Copies at most 11 characters, so the 12-byte out is always terminated; longer calls are cut.
void upper_call(const char* in, char out[12]) {
  size_t i = 0;
  for (; i < 11 && in[i]; ++i) {
    char c = in[i];
    out[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  }
  out[i] = 0;
}

// An empty up never matches, so a blank call finds no records.
bool same_call(const zb410q_rog_record& r, const char* up) {
  size_t n = strlen(up);
  return n > 0 && field_len(r.OtherCallSign, sizeof r.OtherCallSign) == n && memcmp(r.OtherCallSign, up, n) == 0;
}
}  // namespace

int LogSum_BandIndex(const char* band, size_t n) {
  // Names are tried first, so "10M" is the 10 m band, while "10" is read as 10 MHz and lands in
  // 30M (10000 to 10500 kHz).
  n = strnlen(band, n);
  for (int b = 0; b < SUM_BANDS; ++b)
    if (eq_nocase(band, n, kSumBandName[b])) return b;
  long khz = mhz_text_khz(band, n);
  if (khz < 0) return -1;
  for (int b = 0; b < SUM_BANDS; ++b)
    if (khz >= kBandKHz[b][0] && khz <= kBandKHz[b][1]) return b;
  return -1;
}

int LogSum_ModeFilter(const char* mode, size_t n) {
  n = strnlen(mode, n);
  // Matches are exact and case-sensitive. "USER" gives -1, which equals no filter 0..8, so it
  // passes none; any other unlisted text falls into group 8.
  if (in_list(mode, n, {"LSB", "USB", "SSB"})) return 0;
  if (in_list(mode, n, {"CW", "CW-R", "CW-U", "CW-L", "CW-USB", "CW-LSB"})) return 1;
  if (in_list(mode, n, {"AM", "AM-S"})) return 2;
  // FM-N is narrow FM and RTTY-R reversed RTTY: counted with their families.
  if (in_list(mode, n, {"FM", "FMN", "FM-N", "PKT-FM"})) return 3;
  if (in_list(mode, n, {"RTTY", "RTTY-R", "RTTY-U", "RTTY-L", "RTTY-USB", "RTTY-LSB"})) return 4;
  if (in_list(mode, n, {"PKT", "PKT-L", "PKT-U", "PKT-LSB", "PKT-USB"})) return 5;
  if (in_list(mode, n, {"PSK31"})) return 6;
  if (in_list(mode, n, {"SSTV"})) return 7;
  if (in_list(mode, n, {"USER"})) return -1;
  return 8;
}

bool Ind_AreaC_LogBook_CheckMode(const char* mode, size_t n, int f) { return LogSum_ModeFilter(mode, n) == f; }

std::vector<uint32_t> Ind_AreaC_LogBook_LogDuplCheck_ListCreate(const char* call, const zb410q_rog_list_tbl& log,
                                                                int64_t skip) {
  char up[12];
  upper_call(call, up);
  std::vector<uint32_t> out;
  // The count is capped at ROG_LIST_MAX so the loop never runs past stRecord; skip -1 equals no
  // index.
  uint32_t n = std::min(log.ulCount, ROG_LIST_MAX);
  for (uint32_t i = 0; i < n; ++i)
    if (int64_t(i) != skip && same_call(log.stRecord[i], up)) out.push_back(i);
  return out;
}

bool LogSum_DupSameBandMode(const char* call, const char* band, const char* mode, const zb410q_rog_list_tbl& log,
                            int64_t skip) {
  char up[12];
  upper_call(call, up);
  if (!up[0]) return false;
  // Band text is read for at most 6 characters and mode text for at most 7.
  const size_t bn = strnlen(band, 6), mn = strnlen(mode, 7);
  const int bi = LogSum_BandIndex(band, bn);
  uint32_t n = std::min(log.ulCount, ROG_LIST_MAX);
  for (uint32_t i = 0; i < n; ++i) {
    const zb410q_rog_record& r = log.stRecord[i];
    if (int64_t(i) == skip || !same_call(r, up)) continue;
    const size_t rmn = field_len(r.Mode, sizeof r.Mode);
    if (rmn != mn || memcmp(r.Mode, mode, mn) != 0) continue;
    const size_t rbn = field_len(r.Band, sizeof r.Band);
    // Known bands compare by index, so "14.074" and "20M" both give 5 and match. A band text that
    // names no band must equal the record's text byte for byte. The mode must match exactly, case
    // included.
    const int rbi = LogSum_BandIndex(r.Band, rbn);
    if (bi >= 0 ? rbi == bi : (rbn == bn && memcmp(r.Band, band, bn) == 0)) return true;
  }
  return false;
}

bool LogSumCounter::Add(const zb410q_rog_record& r) {
  // Once full is set, every later call fails at once, so AddLog stops at the first refused record.
  if (s_.full) return false;
  const size_t pn = field_len(r.Prefix, 4);
  if (pn == 0) return true;  // no prefix: not counted
  if (!Ind_AreaC_LogBook_CheckMode(r.Mode, sizeof r.Mode, filter_)) return true;
  std::string id;
  id.reserve(64);
  // Date and time bytes are appended raw at fixed lengths, so zero bytes among them still count
  // toward the identity. The '|' separators keep call, band and mode from running into each other.
  id.append(reinterpret_cast<const char*>(r.EndDate), 4);
  id.append(reinterpret_cast<const char*>(r.EndTime), 3);
  id.append(r.OtherCallSign, field_len(r.OtherCallSign, sizeof r.OtherCallSign)).push_back('|');
  id.append(r.Band, field_len(r.Band, sizeof r.Band)).push_back('|');
  id.append(r.Mode, field_len(r.Mode, sizeof r.Mode));
  if (!seen_.insert(std::move(id)).second) return true;  // counted already (card copy)
  uint64_t key = 0;
  // Up to 4 prefix bytes fill a zeroed 64-bit key, so equal prefixes always give equal keys.
  memcpy(&key, r.Prefix, pn);
  const int b = LogSum_BandIndex(r.Band, sizeof r.Band);
  auto it = index_.find(key);
  if (it == index_.end()) {
    // The table only fills when a new prefix arrives while SUM_MAX entries exist; the record is
    // then not counted and the run stops.
    if (s_.e.size() >= SUM_MAX) {
      s_.full = true;
      return false;
    }
    LogSumEntry e{};
    memcpy(e.key, r.Prefix, pn);
    it = index_.emplace(key, uint32_t(s_.e.size())).first;
    s_.e.push_back(e);
  }
  // The entry is created even when the band is not recognised, so a prefix can show with all
  // counts zero.
  if (b >= 0) s_.e[it->second].count[b]++;
  return true;
}

bool LogSumCounter::AddLog(const zb410q_rog_record* recs, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!Add(recs[i])) return false;
  return true;
}

LogSummary LogSumCounter::Finish() {
  // Keys are zero-filled past the prefix, so "DL" sorts before "DL1".
  std::sort(s_.e.begin(), s_.e.end(),
            [](const LogSumEntry& a, const LogSumEntry& b) { return memcmp(a.key, b.key, 8) < 0; });
  index_.clear();
  seen_.clear();
  return std::move(s_);
}
