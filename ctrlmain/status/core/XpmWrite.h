// XPM text of a true-colour picture (the screen capture's file format).
#pragma once
#include <cstdint>
#include <string>

// rgb: w * h pixels, 0xRRGGBB, row by row.  name: the C array's name.
std::string Xpm_Encode(int w, int h, const uint32_t* rgb, const char* name = "img");
