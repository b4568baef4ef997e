/*
 * Resolves a typed call sign to entity, zones, locator, country and city. RefCallDb_Load reads the
 * prefix tables through RefPrefixIndex and, when present, the exception file into a vector kept
 * sorted by call for binary search. RefCall_Lookup normalizes the call and tries it whole against
 * the exceptions. Failing that, it splits the call at '/', drops operating suffixes and a trailing
 * area digit, chooses the part that names the place and takes that part's longest matching prefix.
 * fill then copies the table fields that the six indices point at. Lookup returns 1 until the
 * prefix tables are loaded.
 */
#include "ctrlmain/refdb/CallLookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/Log.h"

namespace {

constexpr uint8_t TID_REF = 0xF5, POS0_CALL = 0xFA;
constexpr size_t EXACT_FILE_MAX = 8u << 20;

bool is_call_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// At most six digits, so v stays below one million and cannot overflow; an empty field or a sign
// fails.
bool parse_int(const char* s, size_t len, int* out) {
  if (len == 0 || len > 6) return false;
  int v = 0;
  for (size_t i = 0; i < len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// "CALL\tn\tn\tn\tn\tn\tn" (extra fields ignored).
bool parse_line(const char* s, size_t len, RefExactCall* e) {
  // Zeroing first leaves cCall terminated, since it has one byte more than the longest accepted
  // call.
  memset(e, 0, sizeof *e);
  const char* end = s + len;
  const char* tab = static_cast<const char*>(memchr(s, '\t', len));
  // The call must be 1 to REF_CALL_MAX characters long and end at the first TAB.
  if (!tab || tab == s || size_t(tab - s) > size_t(REF_CALL_MAX)) return false;
  for (const char* c = s; c < tab; ++c) {
    e->cCall[c - s] = upper(*c);
    if (!is_call_char(e->cCall[c - s])) return false;
  }
  int v[6];
  const char* f = tab + 1;
  for (int k = 0; k < 6; ++k) {
    // A line with too few fields leaves f one past end after its last field, so the next round
    // fails here. For example, "K1A\t1\t2" fails at the third index, and a trailing TAB leaves an
    // empty field that parse_int rejects.
    if (f > end) return false;
    const char* t = static_cast<const char*>(memchr(f, '\t', size_t(end - f)));
    const char* fe = t ? t : end;
    // Each index must fit the 16-bit fields of prefix_data.
    if (!parse_int(f, size_t(fe - f), &v[k]) || v[k] > 0xFFFF) return false;
    f = fe + 1;
  }
  e->stIdx.usEntity_NoOffset = uint16_t(v[0]);
  e->stIdx.usCQZ_NoOffset = uint16_t(v[1]);
  e->stIdx.usITUZ_NoOffset = uint16_t(v[2]);
  e->stIdx.usGL_NoOffset = uint16_t(v[3]);
  e->stIdx.usCountry_NoOffset = uint16_t(v[4]);
  e->stIdx.usCity_NoOffset = uint16_t(v[5]);
  return true;
}

// The sort in RefCall_Parse_Exact and the lower_bound in find_exact both rely on this one order.
bool by_call(const RefExactCall& a, const RefExactCall& b) { return strcmp(a.cCall, b.cCall) < 0; }

// Reads a regular file (no FIFO, no symbolic link) of at most max bytes.
bool read_regular(const std::string& path, std::string* out, bool* missing) {
  *missing = false;
  // O_NONBLOCK keeps a FIFO from blocking the open and O_NOFOLLOW refuses a symbolic link. Only
  // ENOENT counts as missing, so other open failures are reported as errors.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > EXACT_FILE_MAX) {
    close(fd);
    return false;
  }
  out->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The size is checked again while reading because the file can grow after fstat. The result is
    // true only for a clean end of file within EXACT_FILE_MAX.
    if (n <= 0 || out->size() + size_t(n) > EXACT_FILE_MAX) {
      close(fd);
      return n == 0;
    }
    out->append(buf, size_t(n));
  }
}

const RefExactCall* find_exact(const RefCallDb& db, const char* call) {
  RefExactCall key{};
  // The key is zeroed first, so a call of REF_CALL_MAX characters keeps its terminator in the
  // spare byte.
  strncpy(key.cCall, call, REF_CALL_MAX);
  // With duplicate calls the stable sort keeps file order and lower_bound returns the first, so
  // the earliest line wins.
  auto it = std::lower_bound(db.exact.begin(), db.exact.end(), key, by_call);
  return it != db.exact.end() && strcmp(it->cCall, key.cCall) == 0 ? &*it : nullptr;
}

// Copies at most n characters of a fixed field into dst (n + 1 bytes).
void copy_n(char* dst, size_t n, const char* src, size_t src_size) {
  // Stops at the first NUL or after min(src_size, n) bytes; dst needs n + 1 bytes.
  size_t len = strnlen(src, std::min(src_size, n));
  memcpy(dst, src, len);
  dst[len] = 0;
}

void fill(const RefCallDb& db, const prefix_data& p, const char* match, RefCallInfo* out) {
  memset(out, 0, sizeof *out);
  copy_n(out->cMatch, sizeof out->cMatch - 1, match, strlen(match));
  const RefPrefixDb& t = db.prefixes.db();
  // An index outside its table leaves that field empty or zero; negative zone numbers from
  // Ref_Bcd_To_Int become 0.
  if (p.usEntity_NoOffset < ENTITY_MAX)
    copy_n(out->cEntity, 33, t.entity->stData[p.usEntity_NoOffset].cEntity_Name, 34);
  if (p.usCQZ_NoOffset < ZONE_MAX) out->iCQZ = std::max(0, Ref_Bcd_To_Int(t.cqz->stData[p.usCQZ_NoOffset].ucCQZ_No));
  if (p.usITUZ_NoOffset < ZONE_MAX)
    out->iITUZ = std::max(0, Ref_Bcd_To_Int(t.ituz->stData[p.usITUZ_NoOffset].ucITUZ_No));
  if (p.usGL_NoOffset < GL_MAX) copy_n(out->cGL, 4, t.gl->stData[p.usGL_NoOffset].cGL_No, 5);
  if (const char* c = RefPrefix_CountryName(t, p)) copy_n(out->cCountry, 35, c, 36);
  if (const char* c = RefPrefix_CityName(t, p)) copy_n(out->cCity, 35, c, 36);
}

// Suffixes that say how, not where, a station operates.
bool dropped_suffix(const std::string& s) {
  static const char* const kDrop[] = {"P", "M", "A", "B", "R", "QRP", "QRPP", "LH"};
  for (const char* d : kDrop)
    if (s == d) return true;
  return false;
}

bool is_digit(const std::string& s) { return s.size() == 1 && s[0] >= '0' && s[0] <= '9'; }

// The call with the digits of its prefix (the last run of digits before the
// final letters) replaced by one digit: UA9ABC with 1 gives UA1ABC.
std::string change_area(const std::string& call, char digit) {
  // With no digit at all the digit is appended: "ABC" with 2 gives "ABC2".
  size_t end = call.find_last_of("0123456789");
  if (end == std::string::npos) return call + digit;
  // For 2E0ABC with 5, the last digit run is "0" and start stops at 'E', giving 2E5ABC.
  size_t start = end;
  while (start > 0 && call[start - 1] >= '0' && call[start - 1] <= '9') --start;
  // Calls that begin with a digit (2E0ABC, 9A1AA) keep it: the area is the
  // last run of digits.
  return call.substr(0, start) + digit + call.substr(end + 1);
}

// Longest prefix of text: entry index or -1.
int longest(const RefCallDb& db, const std::string& text) { return db.prefixes.Longest(text.c_str()); }

}  // namespace

int RefCall_Parse_Exact(const char* text, size_t len, std::vector<RefExactCall>* out) {
  out->clear();
  const char* p = text;
  const char* end = text + len;
  int line = 0;
  while (p < end) {
    ++line;
    const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* le = nl ? nl : end;
    size_t ll = size_t(le - p);
    if (ll > 0 && p[ll - 1] == '\r') --ll;
    if (ll > 0) {
      RefExactCall e;
      if (!parse_line(p, ll, &e)) {
        out->clear();
        return line;
      }
      out->push_back(e);
    }
    p = nl ? nl + 1 : end;
  }
  std::stable_sort(out->begin(), out->end(), by_call);
  return 0;
}

int RefCallDb_Load(const char* dir, RefCallDb* db) {
  // Cleared first, so a failed load leaves no exceptions from an earlier load.
  db->exact.clear();
  if (db->prefixes.Load(dir) != 0) return Log_Sw(TID_REF, POS0_CALL, 1, 0, LOG_ID_FOLLOW, "prefix");
  std::string text;
  bool missing = false;
  std::string path = std::string(dir) + "/" + EXACT_CALL_FILE;
  if (!read_regular(path, &text, &missing)) {
    // Without the file every call goes by its prefix.
    if (missing) return 0;
    return Log_Sw(TID_REF, POS0_CALL, 1, 1, LOG_ID_FOLLOW, EXACT_CALL_FILE);
  }
  // A bad line leaves the list empty, so the whole file is ignored rather than partly used.
  if (RefCall_Parse_Exact(text.data(), text.size(), &db->exact) != 0)
    return Log_Sw(TID_REF, POS0_CALL, 1, 2, LOG_ID_FOLLOW, EXACT_CALL_FILE);
  return 0;
}

bool RefCall_Normalize(const char* call, char* out) {
  if (!call) return false;
  while (*call == ' ' || *call == '\t') ++call;
  // Leading spaces and tabs are skipped and trailing blanks, CR and LF trimmed; a space inside the
  // call fails is_call_char.
  size_t n = strlen(call);
  while (n > 0 && (call[n - 1] == ' ' || call[n - 1] == '\t' || call[n - 1] == '\r' || call[n - 1] == '\n')) --n;
  if (n == 0 || n > size_t(REF_CALL_MAX)) return false;
  for (size_t i = 0; i < n; ++i) {
    out[i] = upper(call[i]);
    if (!is_call_char(out[i])) return false;
  }
  out[n] = 0;
  return true;
}

int RefCall_Lookup(const RefCallDb& db, const char* call, RefCallInfo* out) {
  memset(out, 0, sizeof *out);
  char norm[REF_CALL_MAX + 1];
  if (!db.prefixes.loaded() || !RefCall_Normalize(call, norm)) return 1;
  std::string whole = norm;
  // cMatch holds "=" plus up to REF_CALL_MAX characters and the NUL, which is exactly its
  // REF_CALL_MAX + 2 bytes.
  if (const RefExactCall* e = find_exact(db, whole.c_str())) {
    fill(db, e->stIdx, ("=" + whole).c_str(), out);
    return 0;
  }
  std::vector<std::string> parts;
  for (size_t s = 0;;) {
    size_t slash = whole.find('/', s);
    // Empty parts from "//" or an outer '/' are skipped: "/W1AW/" gives the single part W1AW.
    std::string part = whole.substr(s, slash == std::string::npos ? std::string::npos : slash - s);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string::npos) break;
    s = slash + 1;
  }
  // Maritime and aeronautical mobile stations are in no entity.
  for (const std::string& p : parts)
    if (p == "MM" || p == "AM") return 1;
  while (parts.size() > 1 && dropped_suffix(parts.back())) parts.pop_back();
  // Suffixes only came off while another part remained, so DL1AB/P/QRP is left as DL1AB. A lone
  // digit is an area only after another part: UA9ABC/1 gives area '1', but "5" alone stays a part.
  char area = 0;
  if (parts.size() > 1 && is_digit(parts.back())) {
    area = parts.back()[0];
    parts.pop_back();
  }
  // Only a call made of slashes gets here empty.
  if (parts.empty()) return 1;
  // The home call without its suffixes may be an exception itself (KC4AAA/P).
  if (parts.size() == 1 && !area) {
    if (const RefExactCall* e = find_exact(db, parts[0].c_str())) {
      fill(db, e->stIdx, ("=" + parts[0]).c_str(), out);
      return 0;
    }
  }
  // The part that names the place: the shortest; among equals one that is a
  // prefix itself, else the first.
  size_t pick = 0;
  // For EA8/DL1AB the shorter EA8 is picked. With equal lengths a later part replaces the pick
  // only when it is a whole table prefix and the current pick is not.
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() < parts[pick].size()) {
      pick = i;
    } else if (parts[i].size() == parts[pick].size()) {
      int a = longest(db, parts[pick]), b = longest(db, parts[i]);
      bool a_whole = a >= 0 && strnlen(db.prefixes.entry(a).ucPrefixString, 7) == parts[pick].size();
      bool b_whole = b >= 0 && strnlen(db.prefixes.entry(b).ucPrefixString, 7) == parts[i].size();
      if (b_whole && !a_whole) pick = i;
    }
  }
  std::string where = parts[pick];
  // UA9ABC/1 leaves the single part UA9ABC, which is looked up as UA1ABC.
  if (area) where = change_area(where, area);
  // When the chosen part matches no prefix, the others are tried in order, with the area digit
  // applied to each.
  int idx = longest(db, where);
  // A place part that matches nothing (a club suffix, say): try the others.
  for (size_t i = 0; idx < 0 && i < parts.size(); ++i)
    if (i != pick) idx = longest(db, area ? change_area(parts[i], area) : parts[i]);
  if (idx < 0) return 1;
  const prefix_data& p = db.prefixes.entry(idx);
  // ucPrefixString may fill its field without a terminator, so text has one byte more.
  char text[sizeof p.ucPrefixString + 1];
  copy_n(text, sizeof p.ucPrefixString, p.ucPrefixString, sizeof p.ucPrefixString);
  fill(db, p, text, out);
  return 0;
}
