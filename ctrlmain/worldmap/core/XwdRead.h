// Reading the map images from XWD files (X window dumps), pure: the whole
// header is checked before anything is allocated, and only true- or
// direct-colour Z pixmaps of 24 or 32 bits a pixel are taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctrlmain/worldmap/core/SunShade.h"

constexpr int kXwdHeaderWords = 25;
constexpr size_t kXwdHeaderBytes = 100;
constexpr size_t kXwdMaxName = 256;        // longest window name we take
constexpr uint32_t kXwdMaxColours = 256;

// Parses `data` (a whole file) into `out` as RGB (depth 24) or the 16-bit
// layout (depth 16).  Returns 0, or -1 with the reason in `why`.  The image
// must be exactly want_w x want_h.
int Xwd_Parse(const uint8_t* data, size_t len, int want_w, int want_h, int depth, SunImage* out, std::string* why);

// Writes an image as a 24-bit XWD (MSB first, window name `name`) into
// `out`; used by the map generator's tests and the fuzz seeds.
std::string Xwd_Write(const SunImage& rgb, const char* name);
