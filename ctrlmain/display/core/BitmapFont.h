// The three bitmap fonts drawn without X fonts: each a strip image whose
// glyphs are selected by clipping.  Pure tables and layout; the drawing is in
// IndMain_CommonResources.
#pragma once
#include <cstdint>

enum BitmapFontId : int { FONT_LABEL = 0, FONT_METER = 1, FONT_AF = 2, FONT_COUNT = 3 };

struct BitmapFontDesc {
  int strip_w, strip_h;  // strip image size
  int rows;              // glyph height drawn
  int count;             // glyphs
  const uint8_t* width;
  const uint16_t* offset;
};
const BitmapFontDesc* BitmapFont_Get(int font);  // null when out of range

// Glyph index of a character, -1 when the font has none.
int BitmapFont_Index(int font, char c);

struct GlyphPlace {
  int x;        // left edge on the drawable
  int width;
  int offset;   // left edge in the strip
};
// Lays out text from x: a space moves x on (label and meter fonts); stops at
// the first other character without a glyph or when max glyphs are placed.
// Returns the number placed.
int BitmapFont_Layout(int font, const char* text, int x, GlyphPlace* out, int max);
