/*
 * Describes three bitmap fonts, each kept as one horizontal strip of glyphs, and turns text into
 * glyph placements. Each font has a width per glyph, and the offsets into the strip are running
 * sums of those widths, computed at compile time. BitmapFont_Index maps a character to its glyph
 * slot in a font. BitmapFont_Layout walks a string with that index and advances the pen by each
 * glyph's width.
 */
#include "ctrlmain/display/core/BitmapFont.h"

namespace {
// Label font: 'A'..'Z' then '/'.
constexpr uint8_t kW10[27] = {14, 14, 14, 14, 14, 14, 14, 14, 4, 10, 14, 14, 14, 14,
                              14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 8};
// Meter font: '0'..'9', '.', 'I', 'V', '%', 'C'.
constexpr uint8_t kW9[15] = {6, 2, 6, 6, 6, 6, 6, 6, 6, 6, 2, 16, 6, 8, 9};
constexpr uint8_t kWAf[5] = {28, 19, 23, 24, 23};

// v[i] is the sum of the widths before glyph i. In the label font, 'I' (slot 8) starts at 8 × 14 =
// 112 and 'J' at 112 + 4 = 116, as the assert below checks.
template <int N>
struct Offsets {
  uint16_t v[N];
  constexpr explicit Offsets(const uint8_t (&w)[N]) : v{} {
    uint16_t x = 0;
    for (int i = 0; i < N; ++i) { v[i] = x; x = uint16_t(x + w[i]); }
  }
};
constexpr Offsets<27> kO10(kW10);
constexpr Offsets<15> kO9(kW9);
constexpr Offsets<5> kOAf(kWAf);
static_assert(kO10.v[8] == 112 && kO10.v[9] == 116 && kO10.v[10] == 126 && kO10.v[26] == 350);
static_assert(kO9.v[14] == 88 && kO9.v[11] == 58);
static_assert(kOAf.v[4] == 94);

// The first field of each entry is the strip's full width: the last offset plus the last width,
// for example 350 + 8 = 358 for the label font (checked below). The fourth field is the glyph
// count that Layout bounds indices by.
constexpr BitmapFontDesc kFonts[FONT_COUNT] = {
    {358, 10, 10, 27, kW10, kO10.v},
    {97, 9, 10, 15, kW9, kO9.v},
    {117, 12, 12, 5, kWAf, kOAf.v},
};
static_assert(358 == 350 + 8 && 97 == 88 + 9 && 117 == 94 + 23, "strip widths");
}  // namespace

const BitmapFontDesc* BitmapFont_Get(int font) {
  return (font >= 0 && font < FONT_COUNT) ? &kFonts[font] : nullptr;
}

int BitmapFont_Index(int font, char c) {
  switch (font) {
    case FONT_LABEL:
      if (c >= 'A' && c <= 'Z') return c - 'A';
      return c == '/' ? 26 : -1;
    case FONT_METER:
      if (c >= '0' && c <= '9') return c - '0';
      switch (c) {
        case '.': return 10;
        case 'I': return 11;
        case 'V': return 12;
        case '%': return 13;
        case 'C': return 14;
        default: return -1;
      }
    default: return -1;  // the audio-frequency font is drawn by index
  }
}

// Returns how many placements it wrote, at most max. It stops at the first character without a
// glyph, so "AB1" in the label font gives 2. Index returns -1 for every character of any font
// other than label and meter, so such a font lays out nothing.
int BitmapFont_Layout(int font, const char* text, int x, GlyphPlace* out, int max) {
  const BitmapFontDesc* f = BitmapFont_Get(font);
  if (!f || !text) return 0;
  // A space has no glyph: it moves the pen by its own width, so a title of
  // several words is drawn whole.
  const int space = font == FONT_LABEL ? 8 : font == FONT_METER ? 4 : 0;
  int n = 0;
  for (const char* c = text; *c && n < max; ++c) {
    if (*c == ' ' && space) {
      x += space;
      continue;
    }
    const int i = BitmapFont_Index(font, *c);
    // This keeps an index from Index inside the width and offset tables of this font.
    if (i < 0 || i >= f->count) break;
    out[n++] = {x, f->width[i], f->offset[i]};
    x += f->width[i];
  }
  return n;
}
