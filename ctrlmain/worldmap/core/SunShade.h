// Pixel work of the day/night map on plain RGB buffers (3 bytes a pixel):
// brightness scaling for 24- and 16-bit displays, the per-row shading by the
// sun tables, colour text parsing and the non-black copy.  No X here.
#pragma once
#include <cstdint>
#include <vector>

struct SunImage {
  std::vector<uint8_t> px;   // w * h * 3 bytes
  int w = 0;
  int h = 0;
  int depth = 24;            // 24: R, G, B; 16: 0, hi, lo (RRRRRGGG GG0BBBBB)
};

// One hexadecimal digit (a non-digit counts as 0) and "#rrggbb".
int SunLight_HtoC(char c);
void SunLight_StoRGB(const char* text, uint8_t* r, uint8_t* g, uint8_t* b);
// An RGB triplet in place into the 16-bit layout.
void SunLight_BitChange(uint8_t* px);
// Scales one pixel by p per cent, each component limited to its maximum.
void SunLight_ChangeBright_Sub(uint8_t* px, int p, int depth);

// A canvas of w x h filled with colour text "#rrggbb".
SunImage SunLight_MakeCampus(int w, int h, int depth, const char* colour);

// Shades `work` from `src`: daylight pixels scaled by `bright` per cent,
// twilight by bright - reduce, night copied; the border rows and columns are
// copied unchanged.  x0 is the Sun's column (any value from -w to 2w).
void SunLight_ChangeBright(const SunImage& src, SunImage* work, const int16_t* day, const int16_t* twi, int x0,
                           int bright, int reduce);

// One byte scaled the way the shading pass scales (tests compare it with
// byte * p / 100 limited to 255).
uint8_t SunLight_Scale(uint8_t v, int p);

// Copies the non-black pixels of `from` onto `to` at (x, y), clipped.
void SunLight_CopyImage(const SunImage& from, SunImage* to, int x, int y);

// Class of column offset d against half widths h (day) and q (twilight) on a
// map of width w: 2 day, 1 twilight, 0 night.
int SunLight_Class(int d, int h, int q, int w);
