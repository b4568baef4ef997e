// Internal helpers of the format writers and readers.
#pragma once
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "ctrlmain/logbook/LogBook.h"
#include "ctrlmain/logbook/LogFormat.h"

namespace logfmt {

inline uint32_t count_of(const zb410q_rog_list_tbl& l) {
  return l.ulCount < ROG_LIST_MAX ? l.ulCount : ROG_LIST_MAX;
}

// BCD bytes as their hexadecimal digits ("%02x" each).
inline void put_bcd(std::string* out, const uint8_t* b, size_t n) {
  static const char hex[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    out->push_back(hex[b[i] >> 4]);
    out->push_back(hex[b[i] & 15]);
  }
}

inline void put_num(std::string* out, uint32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, size_t(r.ptr - buf));
}

inline void put_lit(std::string* out, std::string_view s) { out->append(s); }

// Parser frame: the list is cleared and records are filled one by one.
// Records after the 5000th go to the scratch slot and are only counted (when
// a note asks for it), so that a cut log is reported, never silent.
struct Filler {
  zb410q_rog_list_tbl* l;
  LogImportNote* note;
  uint32_t loss = 0;  // kinds of loss of the record being filled (bits)
  explicit Filler(zb410q_rog_list_tbl* list, LogImportNote* n = nullptr) : l(list), note(n) {
    Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  }
  bool full() const { return l->ulCount >= ROG_LIST_MAX; }
  // Nothing more to read: full, and nobody counts what follows.
  bool done() const { return full() && !note; }
  zb410q_rog_record& cur() { return l->stRecord[l->ulCount]; }
  void lose(LogLoss k) { loss |= 1u << k; }
  // Counts the current record and clears the next slot.
  void commit() {
    if (note) {
      if (full()) loss = 1u << LOSS_OVER_LIMIT;
      for (int k = 0; k < LOSS_KINDS; ++k)
        if (loss & (1u << k)) note->records[k]++;
    }
    loss = 0;
    if (full()) {
      memset(&l->stRecord[l->ulCount], 0, sizeof l->stRecord[0]);
      return;
    }
    l->ulCount++;
    memset(&l->stRecord[l->ulCount], 0, sizeof l->stRecord[0]);
  }
  // A text value into a field, noting a cut.
  void text(char* field, size_t size, size_t max, std::string_view v, LogLoss k = LOSS_TEXT) {
    if (v.size() > max) lose(k);
    LogBook_SetText(field, size, max, v);
  }
};
#define LOGFMT_TEXT(f, field, max, ...) \
  (f).text((f).cur().field, sizeof((f).cur().field), (max), __VA_ARGS__)

#define LOGFMT_SET(rec, field, max, value) \
  LogBook_SetText((rec).field, sizeof((rec).field), (max), (value))

inline std::string_view trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
  return v;
}

inline bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// MHz text ("14.02", "7.053") to Hz and the width of its last digit in Hz
// (10 kHz for two decimals).  False when the text is not a frequency.
inline bool mhz_to_hz(std::string_view v, uint64_t* hz, uint64_t* step) {
  v = trim(v);
  if (v.empty()) return false;
  uint64_t whole = 0, frac = 0;
  size_t i = 0, nd = 0, nf = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++nd) {
    if (nd >= 6) return false;
    whole = whole * 10 + uint64_t(v[i] - '0');
  }
  uint64_t scale = 1000000;
  if (i < v.size() && v[i] == '.') {
    for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++nf) {
      if (nf >= 6) continue;  // below 1 Hz: ignored
      frac = frac * 10 + uint64_t(v[i] - '0');
      scale /= 10;
    }
  }
  if (i != v.size() || nd + nf == 0) return false;
  *hz = whole * 1000000 + frac * scale;
  *step = scale;
  return true;
}

}  // namespace logfmt
