// What the rotator screen reads from outside: the memory tags of the user
// settings (63 bytes), the station position texts of the GPS record, the
// coastline file's records, and the keys typed into the tag editor.
// Layout of the input: 63 settings bytes, a 24-byte position text, then
// keys (one byte each) up to a 0xFF byte, then coastline bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/rotator/core/RotatorGeo.h"
#include "ctrlmain/rotator/core/RotatorPanel.h"

namespace {

InputKey key_of(uint8_t b, unsigned long t) {
  static const uint32_t kSpecial[] = {KS_BACKSPACE, KS_TAB,  KS_RETURN, KS_ESCAPE, KS_LEFT,
                                      KS_UP,        KS_RIGHT, KS_DOWN,  KS_DELETE, KS_LEFT_TAB};
  InputKey k;
  k.time = t;
  k.keycode = b;
  if (b < 0x20) {
    k.keysym = kSpecial[b % (sizeof kSpecial / sizeof kSpecial[0])];
  } else {
    k.keysym = b;
    k.ch = char(b);
  }
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t raw[ROT_MEM_BYTES] = {};
  const size_t n = size < sizeof raw ? size : sizeof raw;
  memcpy(raw, data, n);
  data += n, size -= n;

  RotTags tags;
  Rot_Tags_Decode(raw, &tags);
  for (const auto& t : tags.tag)
    if (strlen(t) > ROT_TAG_LEN) abort();
  uint8_t again[ROT_MEM_BYTES];
  memcpy(again, raw, sizeof again);
  Rot_Tags_Encode(tags, again);
  RotTags back;
  Rot_Tags_Decode(again, &back);
  for (int i = 0; i < ROT_MEMS; ++i)
    if (strcmp(back.tag[i], tags.tag[i]) != 0) abort();

  char pos[25] = {};
  const size_t pn = size < 24 ? size : 24;
  memcpy(pos, data, pn);
  data += pn, size -= pn;
  const double deg = Rot_ParseGpsDegree(pos);
  if (!std::isfinite(deg)) abort();

  RotTagEdit e;
  Rot_Edit_Open(&e, tags, raw[0] % 10);  // 9 opens nothing
  unsigned long t = 1;
  while (size > 0 && *data != 0xFF) {
    const RotEditResult r = Rot_Edit_Key(&e, key_of(*data, ++t));
    if (r == ROT_EDIT_COMMIT) Rot_Edit_Store(e, &tags);
    if (strlen(Rot_Edit_Text(e)) > ROT_TAG_LEN || Rot_Edit_Cursor(e) > int(strlen(Rot_Edit_Text(e)))) abort();
    ++data, --size;
  }
  if (size > 0) ++data, --size;

  // A small coastline around the parsed position (or the equator).
  const size_t cn = size < 6 * 400 ? size : 6 * 400;
  const std::vector<RotRecord> recs = Rot_ReadRecords(data, cn);
  const double lat = deg == ROT_NO_DEGREE || std::fabs(deg) >= 90 ? 0 : deg;
  for (const RotShape& s : Rot_BuildShapes(recs, lat, 0))
    for (const RotXY& p : s.pts)
      if (p.x < -200 || p.x > 512 || p.y < -200 || p.y > 512) abort();  // on or near the map square
  return 0;
}
