/*
 * Turns colour-definition text into a list of colours and a list of numbered element groups, and
 * answers colour lookups from them. Parse walks the text line by line: a bracket line switches
 * between the colour section and a group section, and each malformed line is counted. Load feeds a
 * regular file to Parse. LoadOrShipped tries one path, then the other, clearing the tables between
 * tries, and allocates pixels only once, for the tables it keeps. GetColor finds the group, then
 * the element, then that element's colour id for the mode, and passes the id to FindColor.
 */
#include "ctrlmain/display/core/ColorDef.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
// Folds any value into 0..255, negatives included, then multiplies by 257 to fill 16 bits: -1
// gives 255 and then 65535, 300 gives 44 and then 11308.
uint16_t comp16(long v) { return uint16_t(((v % 256) + 256) % 256 * 257); }

// Reads one decimal number of at most 32 bits (spaces before it allowed);
// false for no digits or a value outside [lo, hi].  Never overflows.
bool read_num(const char*& p, long lo, long hi, long* out) {
  while (*p == ' ' || *p == '\t') ++p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (*q < '0' || *q > '9') return false;
  long v = 0;
  const bool neg = *p == '-';
  for (; *q >= '0' && *q <= '9'; ++q) {
    v = v * 10 + (*q - '0');
    // The limit 2147483648 lets -2147483648 pass once the sign is applied.
    if (v > 2147483648L) return false;  // beyond any 32-bit value
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  // The caller's pointer moves past the digits only on success.
  p = q;
  *out = v;
  return true;
}

// Expects sep (spaces before it allowed).
bool read_sep(const char*& p, char sep) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != sep) return false;
  ++p;
  return true;
}

// "N = v1, v2, ..." with N in [1, nmax] and each value in [lo, hi].
bool read_line(const char* p, long nmax, long lo, long hi, int count, long* n, long* v) {
  if (!read_num(p, 1, nmax, n) || !read_sep(p, '=')) return false;
  for (int i = 0; i < count; ++i)
    if ((i && !read_sep(p, ',')) || !read_num(p, lo, hi, &v[i])) return false;
  return true;
}
}  // namespace

int ColorDef::Parse(const std::string& text,
                    const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate) {
  int skipped = 0;
  ColorDefGroup* group = nullptr;  // current group section, null outside one
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // Anything beyond 255 characters of a line is dropped.
    std::string line = text.substr(pos, std::min<size_t>(end - pos, 255));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const char* s = line.c_str();
    if (s[0] == '[') {
      // Any line starting "[Color" ends the current group, so the lines after it are read as
      // colours.
      if (strncmp(s + 1, "Color", 5) == 0) {
        group = nullptr;
        continue;
      }
      long num = 0;
      const char* q = s + 1;
      // Text after the group number, the closing bracket included, is not checked.
      if (!read_num(q, -2147483647L - 1, 2147483647L, &num)) {
        ++skipped;
        group = nullptr;
        continue;
      }
      groups_.push_back({int32_t(num), {}});
      // This pointer stays valid because the next push_back onto groups_ happens only at another
      // bracket line, which resets it.
      group = &groups_.back();
      continue;
    }
    if (group) {
      // Element and colour numbers are 16-bit ids plus one.
      long n, c[COLOR_MODES];
      if (!read_line(s, 32767, 1, 32767, COLOR_MODES, &n, c)) {
        ++skipped;
        continue;
      }
      // "3=1,2,3,4,5" gives element 2 with colour ids 0 to 4.
      ColorDefElem e{int16_t(n - 1), {}};
      for (int i = 0; i < COLOR_MODES; ++i) e.color[i] = int16_t(c[i] - 1);
      group->elems.push_back(e);
      continue;
    }
    // Components are taken modulo 256; any 32-bit value is accepted.
    long n, rgb[3];
    // "Color1=255,0,-1" gives id 0 with red 65535, green 0 and blue 65535.
    if (strncmp(s, "Color", 5) != 0 ||
        !read_line(s + 5, 2147483647L, -2147483647L - 1, 2147483647L, 3, &n, rgb)) {
      ++skipped;
      continue;
    }
    ColorDefColor col{int32_t(n - 1), comp16(rgb[0]), comp16(rgb[1]), comp16(rgb[2]), 0};
    if (allocate) col.pixel = allocate(col.red, col.green, col.blue);
    colors_.push_back(col);
  }
  skipped_ = skipped;
  return skipped;
}

bool ColorDef::Load(const std::string& path,
                    const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  // The file still counts as loaded when lines are skipped; the count is kept in skipped_.
  Parse(ss.str(), allocate);
  return true;
}

bool ColorDef::Usable() const {
  if (!colors_.empty()) return true;
  for (const auto& g : groups_)
    if (!g.elems.empty()) return true;
  return false;
}

ColorDef::Source ColorDef::LoadOrShipped(
    const std::string& own, const std::string& shipped,
    const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate) {
  Source src;
  Clear();
  // No allocator is passed here, so a file that is then discarded never allocates colours.
  if (Load(own)) {
    src.own_skipped = skipped_;
    if (Usable()) src.which = 1;
  }
  if (!src.which) {
    Clear();
    // When neither file is usable, the tables are left empty.
    if (Load(shipped) && Usable()) src.which = 2;
    else Clear();
  }
  if (allocate)
    for (auto& c : colors_) c.pixel = allocate(c.red, c.green, c.blue);
  return src;
}

const ColorDefColor* ColorDef::FindColor(int id) const {
  for (const auto& c : colors_)
    if (c.id == id) return &c;
  return nullptr;
}

uint32_t ColorDef::GetColorById(int id) const {
  const ColorDefColor* c = FindColor(id);
  return c ? c->pixel : 0;
}

uint32_t ColorDef::GetColor(int group, int elem, int mode) const {
  if (mode < 0 || mode >= COLOR_MODES) return 0;
  for (const auto& g : groups_) {
    if (g.num != group) continue;
    for (const auto& e : g.elems)
      if (e.id == elem) return GetColorById(e.color[mode]);
    // Only the first group with this number is searched; a later group with the same number is
    // never reached.
    return 0;
  }
  return 0;
}
