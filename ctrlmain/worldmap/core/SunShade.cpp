/*
 * Scales the brightness of RGB pixel buffers, held either as 24-bit triples or in a packed 16-bit
 * form, and shades a map row by row into day, twilight and night bands around the Sun's column.
 * SunLight_ChangeBright builds two Scale tables per call, classifies each inner row's columns with
 * mark, and hands each run of one class to scale_run. The single-pixel helpers, the canvas fill,
 * the colour parsing and the non-black copy stand beside that path.
 */
#include "ctrlmain/worldmap/core/SunShade.h"

#include <algorithm>
#include <cstring>

int SunLight_HtoC(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A null text, or one without a leading '#', gives black. Parsing stops at the terminator, so "#a"
// yields red 160 (hi digit a, with the terminator as the lo digit counting 0) and green and blue
// 0.
void SunLight_StoRGB(const char* s, uint8_t* r, uint8_t* g, uint8_t* b) {
  uint8_t v[3] = {0, 0, 0};
  if (s && s[0] == '#') {
    for (int i = 0; i < 3; ++i) {
      char hi = s[1 + 2 * i];
      if (!hi) break;
      char lo = s[2 + 2 * i];
      v[i] = uint8_t(SunLight_HtoC(hi) * 16 + SunLight_HtoC(lo));
      if (!lo) break;
    }
  }
  *r = v[0];
  *g = v[1];
  *b = v[2];
}

void SunLight_BitChange(uint8_t* px) {
  // Keeps the top five bits of each channel: red in bits 11-15, green in bits 6-10, blue in bits
  // 0-4, with bit 5 zero. Example: white (255, 255, 255) becomes 0, 0xFF, 0xDF.
  unsigned r = px[0] >> 3, g = px[1] >> 3, b = px[2] >> 3;
  unsigned v = (r << 11) | (g << 6) | b;
  px[0] = 0;
  px[1] = uint8_t(v >> 8);
  px[2] = uint8_t(v & 0xFF);
}

void SunLight_ChangeBright_Sub(uint8_t* px, int p, int depth) {
  if (p < 0) p = 0;
  if (depth == 16) {
    unsigned v = unsigned(px[1]) << 8 | px[2];
    unsigned c[3] = {(v >> 11) & 31, (v >> 6) & 31, v & 31};
    // Each 5-bit field is scaled and held at 31, so a factor above 100 saturates instead of
    // spilling into the next field.
    for (unsigned& x : c) x = std::min(31u, x * unsigned(p) / 100);
    v = (c[0] << 11) | (c[1] << 6) | c[2];
    px[0] = 0;
    px[1] = uint8_t(v >> 8);
    px[2] = uint8_t(v & 0xFF);
    return;
  }
  for (int i = 0; i < 3; ++i) px[i] = uint8_t(std::min(255u, unsigned(px[i]) * unsigned(p) / 100));
}

SunImage SunLight_MakeCampus(int w, int h, int depth, const char* colour) {
  SunImage im;
  im.w = std::max(0, w);
  im.h = std::max(0, h);
  im.depth = depth;
  uint8_t rgb[3];
  SunLight_StoRGB(colour, &rgb[0], &rgb[1], &rgb[2]);
  if (depth == 16) SunLight_BitChange(rgb);
  // Negative sizes were clamped to 0 above, which gives an empty buffer.
  im.px.resize(size_t(im.w) * size_t(im.h) * 3);
  for (size_t i = 0; i < im.px.size(); i += 3) memcpy(&im.px[i], rgb, 3);
  return im;
}

int SunLight_Class(int d, int h, int q, int w) {
  // Day is an offset d in (-h, h], in (w - h, w + h], at or below h - w, or at or above 2w - h.
  // Example with w 792, h 100 and q 120: d 50 is day, d 110 is twilight and d 300 is night.
  if (d <= h - w || (-h < d && d <= h) || (w - h < d && d <= w + h) || d >= 2 * w - h) return 2;
  auto in = [d](int lo, int hi) { return lo < d && d <= hi; };
  if (in(h - w, q - w) || in(-q, -h) || in(h, q) || in(w - q, w - h) || in(h + w, q + w) || in(2 * w - q, 2 * w - h))
    return 1;
  return 0;
}

namespace {

// Scaling by p per cent: byte * p / 100 limited to 255.  For factors in
// whole tens (all the map uses) this is byte * (p / 10), a 16-bit value,
// divided by 10 as (x * 52429) >> 19 (exact for every 16-bit x): 16-bit
// arithmetic the compiler turns into vector code.  Other factors go
// through a table.
struct Scale {
  uint16_t tenth = 0;
  bool fast = false;
  uint8_t lut[256];
  uint8_t c5[32];
  void set(int p) {
    if (p < 0) p = 0;
    // fast needs a whole-ten factor with tenth at most 257, because 255 * 257 = 65535 is the
    // largest product that fits scale_byte's 16-bit value.
    fast = p % 10 == 0 && p <= 2570;
    tenth = uint16_t(p / 10);
    // Both tables are filled for every factor: lut serves non-fast 24-bit runs, and c5 serves all
    // 16-bit runs.
    for (unsigned i = 0; i < 256; ++i) lut[i] = uint8_t(std::min(255u, i * unsigned(p) / 100));
    for (unsigned i = 0; i < 32; ++i) c5[i] = uint8_t(std::min(31u, i * unsigned(p) / 100));
  }
};

inline uint8_t scale_byte(uint8_t b, uint16_t tenth) {
  const uint16_t x = uint16_t(b * tenth);
  // Example: byte 200 at 130 per cent gives tenth 13, x 2600 and v 260, which is held at 255.
  const uint16_t v = uint16_t((uint32_t(x) * 52429u) >> 19);
  return uint8_t(v > 255 ? 255 : v);
}

// n counts pixels, so a run is 3 n bytes. s and o are declared __restrict, so the source and
// output runs must not overlap.
void scale_run(const uint8_t* __restrict s, uint8_t* __restrict o, int n, const Scale& l, int depth) {
  if (depth == 16) {
    for (int i = 0; i < n; ++i, s += 3, o += 3) {
      unsigned v = unsigned(s[1]) << 8 | s[2];
      // 16-bit pixels always go through the c5 table, whatever fast says.
      v = unsigned(l.c5[(v >> 11) & 31]) << 11 | unsigned(l.c5[(v >> 6) & 31]) << 6 | l.c5[v & 31];
      o[0] = 0;
      o[1] = uint8_t(v >> 8);
      o[2] = uint8_t(v & 0xFF);
    }
    return;
  }
  if (!l.fast) {
    for (int i = 0; i < 3 * n; ++i) o[i] = l.lut[s[i]];
    return;
  }
  const uint16_t k = l.tenth;
  for (int i = 0; i < 3 * n; ++i) o[i] = scale_byte(s[i], k);
}

// Marks the columns whose offset d from x0 lies in (a, b], round the map.
void mark(uint8_t* cls, int w, int x0, int a, int b, uint8_t v) {
  if (b <= a) return;
  // A span of one full map width or more covers every column.
  if (b - a >= w) {
    memset(cls, v, size_t(w));
    return;
  }
  // Starts at the column of offset a + 1, wrapped into 0..w-1. Example: w 792, x0 10, a -20 and b
  // 20 start at 783 and mark 40 columns, 783..791 and 0..30.
  int x = ((x0 + a + 1) % w + w) % w;
  for (int k = 0; k < b - a; ++k) {
    cls[x] = v;
    if (++x == w) x = 0;
  }
}

}  // namespace

uint8_t SunLight_Scale(uint8_t v, int p) {
  Scale s;
  s.set(p);
  // Makes the same choice between the fast path and the table that the 24-bit shading pass makes.
  return s.fast ? scale_byte(v, s.tenth) : s.lut[v];
}

void SunLight_ChangeBright(const SunImage& src, SunImage* work, const int16_t* day, const int16_t* twi, int x0,
                           int bright, int reduce) {
  const int w = src.w, h = src.h;
  work->w = w;
  work->h = h;
  work->depth = src.depth;
  work->px.resize(src.px.size());
  // Maps narrower or shorter than three pixels have no inner area and are copied as they are.
  if (w < 3 || h < 3) {
    work->px = src.px;
    return;
  }
  Scale lday, ltwi;
  lday.set(bright);
  // A negative twilight factor is clamped to 0 by set.
  ltwi.set(bright - reduce);
  // One map width is one turn: any column from -w to 2w is the same
  // meridian as its remainder.
  x0 = ((x0 % w) + w) % w;
  const size_t line = size_t(w) * 3;
  memcpy(work->px.data(), src.px.data(), line);
  memcpy(work->px.data() + (size_t(h) - 1) * line, src.px.data() + (size_t(h) - 1) * line, line);
  std::vector<uint8_t> cls(static_cast<size_t>(w), 0);
  for (int y = 1; y < h - 1; ++y) {
    // A negative day width counts as 0, and the twilight width is kept at least as wide as the day
    // width; day and twi need an entry for every inner row.
    const int hh = std::max<int>(0, day[y]), q = std::max<int>(hh, twi[y]);
    memset(cls.data(), 0, cls.size());
    // Twilight is marked first and day over it, so the day band wins where the two overlap.
    mark(cls.data(), w, x0, -q, q, 1);
    mark(cls.data(), w, x0, -hh, hh, 2);
    cls[0] = cls[size_t(w) - 1] = 0;   // the border columns stay
    const uint8_t* s = &src.px[size_t(y) * line];
    uint8_t* o = &work->px[size_t(y) * line];
    int x = 0;
    // Consecutive columns of one class form a run that one call handles.
    while (x < w) {
      int e = x;
      while (e < w && cls[size_t(e)] == cls[size_t(x)]) ++e;
      if (cls[size_t(x)] == 2) scale_run(s + 3 * x, o + 3 * x, e - x, lday, src.depth);
      else if (cls[size_t(x)] == 1) scale_run(s + 3 * x, o + 3 * x, e - x, ltwi, src.depth);
      else memcpy(o + 3 * x, s + 3 * x, size_t(e - x) * 3);
      x = e;
    }
  }
}

void SunLight_CopyImage(const SunImage& from, SunImage* to, int x, int y) {
  for (int r = 0; r < from.h; ++r) {
    int ty = y + r;
    if (ty < 0 || ty >= to->h) continue;
    for (int c = 0; c < from.w; ++c) {
      int tx = x + c;
      if (tx < 0 || tx >= to->w) continue;
      const uint8_t* s = &from.px[(size_t(r) * size_t(from.w) + size_t(c)) * 3];
      // Pure black source pixels are skipped and act as transparent.
      if (s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
      memcpy(&to->px[(size_t(ty) * size_t(to->w) + size_t(tx)) * 3], s, 3);
    }
  }
}
