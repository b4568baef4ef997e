/*
 * Reads and writes the map's XWD images. Xwd_Parse decodes the 25 big-endian header words and
 * rejects anything other than a 24- or 32-bit true- or direct-colour Z pixmap of exactly the
 * requested size. It then checks that the colour entries and every pixel row lie inside the
 * buffer. Only after that does it fill the SunImage with three bytes a pixel, passing each through
 * SunLight_BitChange for depth 16. Xwd_Write emits a 24-bit MSB-first header, the NUL-terminated
 * name and the raw pixel bytes.
 */
#include "ctrlmain/worldmap/core/XwdRead.h"

#include <cstring>

namespace {

// Header words (byte offset / 4).
enum XwdField {
  // Each enumerator is a word index, so its byte offset is four times the value; kBytesPerLine is
  // 12, at byte 48.
  kHeaderSize = 0, kFileVersion, kPixmapFormat, kPixmapDepth, kPixmapWidth, kPixmapHeight, kXOffset, kByteOrder,
  kBitmapUnit, kBitmapBitOrder, kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass, kRedMask, kGreenMask,
  kBlueMask, kBitsPerRgb, kColormapEntries, kNColors, kWindowWidth, kWindowHeight, kWindowX, kWindowY, kWindowBdr,
};
constexpr uint32_t kXwdVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4, kDirectColor = 5;
constexpr size_t kXwdColourBytes = 12;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Shift of an 8-bit wide mask, or -1.
int mask_shift(uint32_t m) {
  // Only a full byte on a byte boundary is accepted: 0xFF00 gives 8 and 0xFF0000 gives 16, but
  // 0xFF0 gives -1.
  for (int s = 0; s <= 24; s += 8)
    if (m == (0xFFu << s)) return s;
  return -1;
}

// Returning -1 lets every check end with return fail(...); why may be null.
int fail(std::string* why, const char* text) {
  if (why) *why = text;
  return -1;
}

}  // namespace

int Xwd_Parse(const uint8_t* data, size_t len, int want_w, int want_h, int depth, SunImage* out, std::string* why) {
  if (!data || len < kXwdHeaderBytes) return fail(why, "file shorter than the header");
  uint32_t h[kXwdHeaderWords];
  for (int i = 0; i < kXwdHeaderWords; ++i) h[i] = be32(data + 4 * i);
  if (h[kHeaderSize] < kXwdHeaderBytes || h[kHeaderSize] > kXwdHeaderBytes + kXwdMaxName)
    return fail(why, "bad header size");
  if (h[kFileVersion] != kXwdVersion) return fail(why, "not an XWD version 7 file");
  if (h[kPixmapFormat] != kZPixmap) return fail(why, "not a Z pixmap");
  if (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor) return fail(why, "visual class not true colour");
  const uint32_t bpp = h[kBitsPerPixel];
  if (bpp != 24 && bpp != 32) return fail(why, "bits per pixel not 24 or 32");
  if (h[kByteOrder] > 1) return fail(why, "bad byte order");
  // Both the pixmap and the window size must equal the map's.
  if (h[kPixmapWidth] != uint32_t(want_w) || h[kPixmapHeight] != uint32_t(want_h) ||
      h[kWindowWidth] != uint32_t(want_w) || h[kWindowHeight] != uint32_t(want_h))
    return fail(why, "image size differs from the map's");
  const uint64_t min_line = uint64_t(want_w) * (bpp / 8);
  const uint64_t bpl = h[kBytesPerLine];
  // Example: want_w 512 at 32 bits needs 2048 bytes a row and allows up to 2112 with padding.
  if (bpl < min_line || bpl > min_line + 64) return fail(why, "bad bytes per line");
  if (h[kNColors] > kXwdMaxColours || h[kColormapEntries] > kXwdMaxColours) return fail(why, "bad colour map");
  const int rs = mask_shift(h[kRedMask]), gs = mask_shift(h[kGreenMask]), bs = mask_shift(h[kBlueMask]);
  if (rs < 0 || gs < 0 || bs < 0 || rs == gs || gs == bs || rs == bs) return fail(why, "bad colour masks");
  // With 3 bytes a pixel, a shift of 24 would take its byte from outside the pixel.
  if (bpp == 24 && (rs > 16 || gs > 16 || bs > 16)) return fail(why, "bad colour masks");
  // The window name fills the rest of the header and ends with a NUL.
  const size_t name_len = h[kHeaderSize] - kXwdHeaderBytes;
  if (name_len > 0 && data[kXwdHeaderBytes + name_len - 1] != 0) return fail(why, "window name not terminated");
  // Pixels follow the header and kNColors colour entries of 12 bytes each; a 108-byte header with
  // no colours puts them at 108. Sums are 64-bit, so the bounded fields cannot overflow.
  const uint64_t pixels_at = uint64_t(h[kHeaderSize]) + uint64_t(h[kNColors]) * kXwdColourBytes;
  const uint64_t need = pixels_at + bpl * uint64_t(want_h);
  if (len < need) return fail(why, "file shorter than its pixels");

  out->w = want_w;
  out->h = want_h;
  out->depth = depth;
  // The output is always 3 bytes a pixel and zeroed first, whatever the source depth.
  out->px.assign(size_t(want_w) * size_t(want_h) * 3, 0);
  const bool msb = h[kByteOrder] == 1;
  const int nb = int(bpp / 8);
  for (int y = 0; y < want_h; ++y) {
    const uint8_t* line = data + pixels_at + bpl * uint64_t(y);
    uint8_t* o = &out->px[size_t(y) * size_t(want_w) * 3];
    for (int x = 0; x < want_w; ++x, line += nb, o += 3) {
      uint32_t v = 0;
      // Byte order 1 reads the most significant byte first: 11 22 33 gives 0x112233, and a red
      // mask of 0xFF0000 (shift 16) gives red 0x11.
      if (msb)
        for (int i = 0; i < nb; ++i) v = v << 8 | line[i];
      else
        for (int i = nb - 1; i >= 0; --i) v = v << 8 | line[i];
      // Narrowing to uint8_t keeps only the byte the mask selected.
      o[0] = uint8_t(v >> rs);
      o[1] = uint8_t(v >> gs);
      o[2] = uint8_t(v >> bs);
      if (depth == 16) SunLight_BitChange(o);
    }
  }
  return 0;
}

std::string Xwd_Write(const SunImage& im, const char* name) {
  const size_t nlen = strlen(name) + 1;
  uint32_t h[kXwdHeaderWords] = {};
  h[kHeaderSize] = uint32_t(kXwdHeaderBytes + nlen);
  h[kFileVersion] = kXwdVersion;
  h[kPixmapFormat] = kZPixmap;
  h[kPixmapDepth] = 24;
  h[kPixmapWidth] = h[kWindowWidth] = uint32_t(im.w);
  h[kPixmapHeight] = h[kWindowHeight] = uint32_t(im.h);
  h[kByteOrder] = 1;
  h[kBitmapUnit] = 32;
  h[kBitmapBitOrder] = 1;
  h[kBitmapPad] = 32;
  h[kBitsPerPixel] = 24;
  // Rows carry no padding: exactly w * 3 bytes, the smallest value Xwd_Parse accepts.
  h[kBytesPerLine] = uint32_t(im.w * 3);
  h[kVisualClass] = kTrueColor;
  h[kRedMask] = 0xFF0000;
  h[kGreenMask] = 0xFF00;
  h[kBlueMask] = 0xFF;
  h[kBitsPerRgb] = 8;
  // kNColors stays 0, so no colour entries are written and the pixels follow the name directly.
  h[kColormapEntries] = 256;
  std::string s;
  for (uint32_t w : h)
    for (int sh = 24; sh >= 0; sh -= 8) s.push_back(char((w >> sh) & 0xFF));
  // nlen includes the terminating NUL, which the window-name check of Xwd_Parse requires.
  s.append(name, nlen);
  // The pixel bytes are copied as they are; the masks above read them as red, green, blue.
  s.append(reinterpret_cast<const char*>(im.px.data()), im.px.size());
  return s;
}
