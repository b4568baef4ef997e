// ADIF import: tag names in any case, several fields on a line, field
// lengths honoured, header optional; also the unit's older files, whose
// lengths were not relied upon (a value then runs to the end of its line).
// A length running past its record's <eor> is a bad field (skipped, noted);
// what the record cannot keep is noted per kind (LogImportNote).
#include <cstring>

#include "ctrlmain/logbook/LogFormatImpl.h"

using namespace logfmt;

namespace {

enum Tag : uint8_t {
  T_NONE, T_QSO_DATE, T_QSO_DATE_OFF, T_TIME_ON, T_TIME_OFF, T_BAND, T_CALL, T_FREQ, T_MODE,
  T_SUBMODE, T_RST_RCVD, T_RST_SENT, T_QSLMSG, T_COMMENT, T_STX, T_APP_BAND, T_APP_MODE,
  T_STATION_CALL, T_OPERATOR, T_GRID, T_MY_GRID, T_CQZ, T_ITUZ, T_PFX,
};
inline char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Tag names compare in any case: both sides are folded with | 0x20, which
// maps letters to lower case ('_' and DEL fold together: harmless here).
inline bool fold_eq(const char* s, const char* lower, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if ((s[i] | 0x20) != (lower[i] | 0x20)) return false;
  return true;
}

// The tag is chosen by its length and first letter; one compare decides.
Tag tag_of(const char* s, size_t n) {
#define TAG(name, t) return fold_eq(s, name, n) ? t : T_NONE
  char c = char(s[0] | 0x20);
  switch (n) {
    case 3:
      if (c == 's') TAG("stx", T_STX);
      if (c == 'c') TAG("cqz", T_CQZ);
      if (c == 'p') TAG("pfx", T_PFX);
      return T_NONE;
    case 4:
      if (c == 'c') TAG("call", T_CALL);
      if (c == 'b') TAG("band", T_BAND);
      if (c == 'f') TAG("freq", T_FREQ);
      if (c == 'm') TAG("mode", T_MODE);
      if (c == 'i') TAG("ituz", T_ITUZ);
      return T_NONE;
    case 6:
      if (c == 'q') TAG("qslmsg", T_QSLMSG);
      return T_NONE;
    case 7:
      if (c == 't') TAG("time_on", T_TIME_ON);
      if (c == 's') TAG("submode", T_SUBMODE);
      if (c == 'c') TAG("comment", T_COMMENT);
      return T_NONE;
    case 8:
      if (c == 'q') TAG("qso_date", T_QSO_DATE);
      if (c == 't') TAG("time_off", T_TIME_OFF);
      if (c == 'o') TAG("operator", T_OPERATOR);
      if (c == 'r') {
        if (!fold_eq(s, "rst_", 4)) return T_NONE;
        if (fold_eq(s + 4, "rcvd", 4)) return T_RST_RCVD;
        if (fold_eq(s + 4, "sent", 4)) return T_RST_SENT;
      }
      return T_NONE;
    case 10:
      if (c == 'g') TAG("gridsquare", T_GRID);
      if (c == 's') TAG("stx_string", T_STX);
      return T_NONE;
    case 12:
      if (c == 'q') TAG("qso_date_off", T_QSO_DATE_OFF);
      return T_NONE;
    case 13:
      if (c == 'm') TAG("my_gridsquare", T_MY_GRID);
      return T_NONE;
    case 16:
      if (c == 's') TAG("station_callsign", T_STATION_CALL);
      if (c == 'a' && fold_eq(s, "app_sidecar_", 12)) {
        if (fold_eq(s + 12, "band", 4)) return T_APP_BAND;
        if (fold_eq(s + 12, "mode", 4)) return T_APP_MODE;
      }
      return T_NONE;
    default: return T_NONE;
  }
#undef TAG
}

// The fields of one record as read, resolved at <eor>.
struct Pending {
  std::string_view band, mode, submode, app_band, app_mode, station, op;
  bool date_off = false;
  void clear() { *this = Pending(); }
};

// A report or zone: 1..3 digits (blank: nothing said).  Anything else is
// kept as 0 and noted.
uint32_t number(Filler& f, std::string_view v, LogLoss k) {
  // The common case in one step: one to three digits.
  if (!v.empty() && v.size() <= 3) {
    uint32_t n = 0;
    size_t i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + uint32_t(v[i] - '0');
    if (i == v.size()) return n;
  }
  v = trim(v);
  if (v.empty()) return 0;
  uint32_t n = LogBook_ParseReport(v);
  if (v.size() > 3 || v.find_first_not_of("0123456789") != std::string_view::npos) f.lose(k);
  return n;
}

// hhmm[ss]: hour and minute kept, seconds left 0 (noted when not 0).
void time(Filler& f, std::string_view v, uint8_t out[3]) {
  LogBook_ParseTime(v, 4, false, out);
  if (v.size() >= 6 && (v[4] != '0' || v[5] != '0') && v[4] >= '0' && v[4] <= '9') f.lose(LOSS_SECONDS);
}

void store(Filler& f, Pending& p, Tag tag, const char* name, size_t nlen, std::string_view v) {
  zb410q_rog_record& r = f.cur();
  switch (tag) {
    case T_QSO_DATE:
      LogBook_ParseDate(v, r.StartDate);
      if (!p.date_off) memcpy(r.EndDate, r.StartDate, 4);
      break;
    case T_QSO_DATE_OFF:
      LogBook_ParseDate(v, r.EndDate);
      p.date_off = true;
      break;
    case T_TIME_ON: time(f, v, r.StartTime); break;
    case T_TIME_OFF: time(f, v, r.EndTime); break;
    case T_BAND: p.band = v; break;
    case T_CALL: LOGFMT_TEXT(f, OtherCallSign, 10, trim(v)); break;
    case T_FREQ: LOGFMT_TEXT(f, Freq, 6, trim(v), LOSS_FREQ); break;
    case T_MODE: p.mode = v; break;
    case T_SUBMODE: p.submode = v; break;
    case T_RST_RCVD: r.SelfRST = number(f, v, LOSS_REPORT); break;
    case T_RST_SENT: r.OtherRST = number(f, v, LOSS_REPORT); break;
    case T_QSLMSG: LOGFMT_TEXT(f, REM, 12, v); break;
    case T_COMMENT: LOGFMT_TEXT(f, QRA, 20, v); break;
    case T_STX: LOGFMT_TEXT(f, LogNumCount, 10, trim(v)); break;
    case T_APP_BAND: p.app_band = v; break;
    case T_APP_MODE: p.app_mode = v; break;
    case T_STATION_CALL: p.station = v; break;
    case T_OPERATOR: p.op = v; break;
    case T_GRID: LOGFMT_TEXT(f, OtherGL, 4, trim(v), LOSS_GRID); break;
    case T_MY_GRID: LOGFMT_TEXT(f, SelfGL, 4, trim(v), LOSS_GRID); break;
    case T_CQZ: r.OtherCQZoneNo = number(f, v, LOSS_ZONE); break;
    case T_ITUZ: r.OtherITUZ = number(f, v, LOSS_ZONE); break;
    case T_PFX: LOGFMT_TEXT(f, Prefix, 4, trim(v)); break;
    case T_NONE:
      if (f.note && !trim(v).empty()) f.note->Unkept(std::string_view(name, nlen));
      break;
  }
}

// Short names for ADIF modes longer than the record's mode field; the writer
// maps them back.
constexpr struct {
  const char* adif;
  const char* shrt;
} kLongModes[] = {{"DIGITALVOICE", "DV"}, {"CONTESTI", "CONTST"}};

void finish(Filler& f, Pending& p) {
  zb410q_rog_record& r = f.cur();
  std::string_view band = !p.app_band.empty() ? p.app_band : p.band;
  LOGFMT_SET(r, Band, 5, trim(band));
  std::string_view mode = trim(p.mode), sub = trim(p.submode);
  if (!p.app_mode.empty()) {
    mode = trim(p.app_mode);
  } else if (!sub.empty() && sub.size() <= 6) {
    mode = sub;
  } else {
    if (!sub.empty()) f.lose(LOSS_MODE);  // a submode too long: its mode stands
    for (const auto& m : kLongModes)
      if (ieq(mode, m.adif)) mode = m.shrt;
  }
  LOGFMT_TEXT(f, Mode, 6, mode, LOSS_MODE);
  std::string_view own = trim(!p.station.empty() ? p.station : p.op);
  if (!own.empty()) LOGFMT_TEXT(f, SelfCallSign, 10, own);
}

// Character classes of the scans: the end of a tag name (':' '>' '<'), and
// the end of the text after a value ('\n' '<'; blanks noted apart).
struct Classes {
  uint8_t name_end[256] = {};
  uint8_t tail[256] = {};  // 1 stop, 2 blank
  constexpr Classes() {
    name_end[uint8_t(':')] = name_end[uint8_t('>')] = name_end[uint8_t('<')] = 1;
    tail[uint8_t('\n')] = tail[uint8_t('<')] = 1;
    tail[uint8_t(' ')] = tail[uint8_t('\t')] = tail[uint8_t('\r')] = 2;
  }
};
constexpr Classes kClass;

// Eight bytes at a time: the bit mask of the bytes equal to c (its lowest
// set bit is exact, which is all the scans use).
constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
inline uint64_t load8(const char* p) {
  uint64_t x;
  memcpy(&x, p, 8);
  return x;
}
inline uint64_t bytes_eq(uint64_t x, uint8_t c) {
  uint64_t y = x ^ (kOnes * c);
  return (y - kOnes) & ~y & kHigh;
}

// The end of a tag name: ':' '>' '<' (or end).
inline const char* name_end(const char* q, const char* end) {
  while (end - q >= 8) {
    uint64_t x = load8(q);
    uint64_t m = bytes_eq(x, ':') | bytes_eq(x, '>') | bytes_eq(x, '<');
    if (m) return q + (__builtin_ctzll(m) >> 3);
    q += 8;
  }
  while (q < end && !kClass.name_end[uint8_t(*q)]) ++q;
  return q;
}

bool is_eor(const char* s, const char* end);

// True when "<eor>" starts inside [v, vend).
inline bool eor_inside(const char* v, const char* vend, const char* end) {
  const char* s = v;
  while (vend - s >= 8) {
    uint64_t m = bytes_eq(load8(s), '<');
    if (!m) {
      s += 8;
      continue;
    }
    s += __builtin_ctzll(m) >> 3;
    if (is_eor(s, end)) return true;
    ++s;
  }
  for (; s < vend; ++s)
    if (*s == '<' && is_eor(s, end)) return true;
  return false;
}

// The next '<' from p: fields usually follow within a few bytes (a line
// end, a space), so those are looked at before memchr is called.
inline const char* next_lt(const char* p, const char* end) {
  for (int i = 0; i < 4 && p < end; ++i, ++p)
    if (*p == '<') return p;
  return p < end ? static_cast<const char*>(memchr(p, '<', size_t(end - p))) : nullptr;
}

bool is_eor(const char* s, const char* end) {
  return end - s >= 5 && s[0] == '<' && up(s[1]) == 'E' && up(s[2]) == 'O' && up(s[3]) == 'R' &&
         s[4] == '>';
}

}  // namespace

// One pass over each field: the tag name, length and type are read in one
// scan up to '>', the value is taken by its length, and the text after it is
// looked at only up to the next '<' or line end (older files of the unit let
// a value run to the end of its line).
bool SetStructADIF(std::string_view t, zb410q_rog_list_tbl* l, const uint8_t* brk, LogImportNote* note) {
  Filler f(l, note);
  const char* p = t.data();
  const char* const end = t.data() + t.size();
  // A file that does not open with a tag has a header ending in <eoh>.
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  if (p == end) return true;
  if (*p != '<') {
    bool found = false;
    while ((p = static_cast<const char*>(memchr(p, '<', size_t(end - p)))) != nullptr) {
      if (end - p >= 5 && up(p[1]) == 'E' && up(p[2]) == 'O' && up(p[3]) == 'H' && p[4] == '>') {
        p += 5;
        found = true;
        break;
      }
      ++p;
    }
    if (!found) return true;  // header only: no records
  }
  Pending pend;
  unsigned since_check = 0;
  while (p < end) {
    if (++since_check >= 64) {
      since_check = 0;
      if (LogBook_Broken(brk)) return false;
    }
    const char* lt = next_lt(p, end);
    if (!lt) break;
    const char* name = lt + 1;
    const char* q = name_end(name, end);
    if (q == end) break;
    if (*q == '<') {  // stray '<' in free text
      p = q;
      continue;
    }
    size_t nlen = size_t(q - name);
    if (*q == '>') {
      p = q + 1;
      if (nlen == 3 && up(name[0]) == 'E' && up(name[1]) == 'O') {
        if (up(name[2]) == 'R') {
          finish(f, pend);
          f.commit();
          pend.clear();
          if (f.done()) break;
        } else if (up(name[2]) == 'H') {
          // a header inside the data (several files joined): start afresh
          pend.clear();
          f.loss = 0;
          memset(&f.cur(), 0, sizeof f.cur());
        }
      }
      continue;
    }
    // ':' length [':' type] '>'
    ++q;
    size_t len = 0, digits = 0;
    while (q < end && *q >= '0' && *q <= '9') {
      if (digits < 10) len = len * 10 + size_t(*q - '0');
      ++digits;
      ++q;
    }
    bool len_ok = digits > 0 && digits <= 10;
    if (q < end && *q == ':') {
      while (q < end && *q != '>' && *q != '<') ++q;
    } else if (q < end && *q != '>') {
      len_ok = false;
      while (q < end && *q != '>' && *q != '<') ++q;
    }
    if (q == end) break;
    if (*q == '<') {
      p = q;
      continue;
    }
    const char* v = q + 1;
    const char* vend;
    if (len_ok) {
      // A length running past the end of the text or past the record's
      // <eor> is a bad field: skipped, the record kept.
      bool bad = digits > 9 || len > size_t(end - v);
      if (!bad) {
        vend = v + len;
        // "<eor>" inside the value: a length that ends where the next field
        // (or the text) begins is believed, so a value may hold that text;
        // one that ends anywhere else ran into the next record.
        if (eor_inside(v, vend, end)) {
          const char* s = vend;
          while (s < end && kClass.tail[uint8_t(*s)] == 2) ++s;
          if (s < end && *s == '\n') {
            ++s;
            while (s < end && kClass.tail[uint8_t(*s)] == 2) ++s;
          }
          bad = s < end && *s != '<';
        }
      }
      if (bad) {
        f.lose(LOSS_BAD_FIELD);
        p = v;
        continue;
      }
      // Text after the value up to the next field or the line end.
      const char* s = vend;
      bool text = false;
      for (uint8_t k; s < end && (k = kClass.tail[uint8_t(*s)]) != 1; ++s) text |= k == 0;
      p = s;
      if (text && (s == end || *s == '\n')) {
        vend = s;
        if (vend > v && vend[-1] == '\r') --vend;
      }
    } else {
      const char* nl = static_cast<const char*>(memchr(v, '\n', size_t(end - v)));
      vend = nl ? nl : end;
      p = vend;
      if (vend > v && vend[-1] == '\r') --vend;
    }
    Tag tag = tag_of(name, nlen);
    if (tag != T_NONE || note) store(f, pend, tag, name, nlen, std::string_view(v, size_t(vend - v)));
  }
  // A record without <eor> is not counted.
  if (!f.full()) memset(&f.cur(), 0, sizeof f.cur());
  return true;
}
