// ColorDef.txt parsing: any text, then lookups of every group, element and
// colour mode the screens use.
#include <cstdint>
#include <string>

#include "ctrlmain/display/core/ColorDef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ColorDef c;
  uint32_t n = 0;
  c.Parse(std::string(reinterpret_cast<const char*>(data), size),
          [&n](uint16_t r, uint16_t g, uint16_t b) { return uint32_t(r) ^ g ^ b ^ n++; });
  volatile uint32_t sink = 0;
  for (int g = -1; g < 40; ++g)
    for (int e = -1; e < 20; ++e)
      for (int m = -1; m < 6; ++m) sink = sink + c.GetColor(g, e, m);
  for (int id = -1; id < 300; ++id) sink = sink + c.GetColorById(id);
  return 0;
}
