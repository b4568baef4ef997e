// The map image reader on any bytes, and the selection list decoder on the
// settings bytes: no crash, no read outside the input, and a decoded
// selection stays within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ctrlmain/worldmap/core/WorldSel.h"
#include "ctrlmain/worldmap/core/XwdRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SunImage im;
  std::string why;
  if (Xwd_Parse(data, size, 792, 256, 24, &im, &why) == 0 && im.px.size() != 792u * 256u * 3u) __builtin_trap();
  Xwd_Parse(data, size, 792, 256, 16, &im, &why);
  uint8_t sel[kSelBytes] = {};
  memcpy(sel, data, size < sizeof sel ? size : sizeof sel);
  WmSelection s;
  WmSel_Decode(sel, &s);
  if (s.num > kSelMax) __builtin_trap();
  int cursor = 0;
  WmSel_Delete(&s, 1, &cursor);
  WmSel_Move(&s, 1, 1);
  WmSel_Encode(s, sel);
  return 0;
}
