/*
 * Encodes a 24-bit RGB image as XPM text: one pass collects the distinct colours in order of first
 * appearance, then the header, the colour table and one quoted row of codes per image line are
 * appended to one string.
 */
#include "ctrlmain/status/core/XpmWrite.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {
// 64 characters that need no escaping inside a C string.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.#";
static_assert(sizeof kAlphabet == 65);
}  // namespace

std::string Xpm_Encode(int w, int h, const uint32_t* rgb, const char* name) {
  if (w <= 0 || h <= 0) return {};
  std::unordered_map<uint32_t, size_t> index;
  std::vector<uint32_t> colours;
  const size_t n = size_t(w) * size_t(h);
  for (size_t i = 0; i < n; ++i) {
    // The top byte is ignored, so pixels that differ only there share one colour.
    const uint32_t c = rgb[i] & 0xFFFFFF;
    if (index.emplace(c, colours.size()).second) colours.push_back(c);
  }
  int cpp = 1;
  // Characters per pixel grow until 64 to that power covers the colours: 64 colours need 1, 65 to
  // 4096 need 2.
  for (size_t cap = 64; cap < colours.size(); cap *= 64) ++cpp;
  auto code = [&](size_t k, std::string* out) {
    char b[8];
    for (int j = cpp - 1; j >= 0; --j) {
      // Base-64 digits of the colour index, most significant first.
      b[j] = kAlphabet[k % 64];
      k /= 64;
    }
    out->append(b, size_t(cpp));
  };
  std::string s;
  s.reserve(n * size_t(cpp) + size_t(h) * 4 + colours.size() * 20 + 64);
  char line[96];
  snprintf(line, sizeof line, "/* XPM */\nstatic char* %s[] = {\n\"%d %d %zu %d\",\n", name, w, h, colours.size(), cpp);
  s += line;
  for (size_t k = 0; k < colours.size(); ++k) {
    s += '"';
    code(k, &s);
    snprintf(line, sizeof line, " c #%06X\",\n", unsigned(colours[k]));
    s += line;
  }
  for (int y = 0; y < h; ++y) {
    s += '"';
    for (int x = 0; x < w; ++x) code(index[rgb[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF], &s);
    s += y + 1 < h ? "\",\n" : "\"\n";
  }
  s += "};\n";
  return s;
}
