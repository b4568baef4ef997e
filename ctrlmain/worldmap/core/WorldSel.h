// The world map's selection list (the Sel_Setting_Info bytes of the user
// settings): up to eleven cities, each with its flag byte; roles follow
// positions (0 own station L1, 1 target L2, 2..7 world clocks W1..W6,
// 8..10 further cities).  Decoding, encoding and the list operations, pure.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kSelBytes = 1075;
constexpr int kSelMax = 11;
constexpr int kSelFlagsAt = 2;
constexpr int kSelRecordsAt = 13;
constexpr int kSelRecord = 93;
constexpr int kSelClocks = 6;
static_assert(kSelRecordsAt + kSelMax * kSelRecord <= kSelBytes);

enum : uint8_t {
  kSelInUse = 0x01,
  kSelClock = 0x02,
  kSelTarget = 0x04,
  kSelOwn = 0x08,
  kSelColour = 0x20,
  kSelNoPlace = 0x40,
  kSelShown = 0x80,
};

// City record zb410q_worldclock_dat (93 bytes, little-endian numbers):
//    0 zone, country, county, city      4 ucCity_name[36]
//   40 bMapPosX  42 bMapPosY (s16)      44 bOffset (s32, seconds east of UTC)
//   48 ucDSTflag 49 ucDST_OnOFF 50 ucTimeMode  51 ltime (s32)
//   55 ucLocaltime[10]  65 ucLocalDate[28]
struct WmCity {
  uint8_t zone = 0, country = 0, county = 0, city = 0;
  char name[37] = {};
  int16_t x = 0, y = 0;
  int32_t offset = 0;
  uint8_t dst_flag = 0, dst_on = 0, time_mode = 0;
  int32_t ltime = 0;
  char localtime[10] = {};
  char localdate[28] = {};
};

struct WmSelection {
  uint8_t zone_init = 0;
  uint8_t num = 0;
  uint8_t flags[kSelMax] = {};
  WmCity city[kSelMax];
  uint8_t rest[kSelBytes - (kSelRecordsAt + kSelMax * kSelRecord)] = {};   // kept as stored
};

// Decoding clamps what could break a caller: the count to 11, offsets to
// +-14 hours, map positions to the map, names to printable text.
void WmSel_Decode(const uint8_t* bytes, WmSelection* s);
void WmSel_Encode(const WmSelection& s, uint8_t* bytes);

// Role label of a list position: "L1", "L2", "W1".."W6" or "".
const char* WmSel_Role(int pos);
// Flags set again by position after the list changed (entry 0 keeps all
// but bits 1 and 2, later entries their bits 4..7).
void WmSel_Reflag(WmSelection* s);

// List operations on entry i; each returns 0 done, 1 refused.
int WmSel_Add(WmSelection* s, const WmCity& c);                 // appended; refused when full
int WmSel_Delete(WmSelection* s, int i, int* cursor);          // refused for entry 0 (L1)
int WmSel_Move(WmSelection* s, int i, int dir);                  // dir +1 down, -1 up
int WmSel_Mark(WmSelection* s, int i);                           // shown on the map on/off
// The indices of the world clocks W1..W6 in use, in order; returns count.
int WmSel_Clocks(const WmSelection& s, int out[kSelClocks]);
