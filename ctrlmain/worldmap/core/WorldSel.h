// The world map's selection list (the Sel_Setting_Info bytes of the user
// settings): up to eleven cities, each with its flag byte.  Entry 0 is the
// own station (L1) and entry 1 the target point (L2); any later entry may be
// a world clock (flag bit 1; W1..W6 in list order, at most six) or just a
// mark.  A new city becomes a world clock while fewer than six are set.
// Decoding, encoding and the list operations, pure.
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

// Role label of a list position when entries 2..7 are the clocks:
// "L1", "L2", "W1".."W6" or "".
const char* WmSel_Role(int pos);
// Role label of entry i of this list: "L1", "L2", "W1".."W6" or "".
const char* WmSel_RoleOf(const WmSelection& s, int i);
// Flags made whole after the list changed: entry 0 is L1 (keeps all but
// bits 1 and 2), entry 1 is L2 (keeps bits 4..7), later entries keep their
// clock bit and bits 4..7 (at most six clocks), entries past the count are 0.
void WmSel_Reflag(WmSelection* s);

// List operations on entry i; each returns 0 done, 1 refused.
int WmSel_Add(WmSelection* s, const WmCity& c);                 // appended; refused when full
int WmSel_Delete(WmSelection* s, int i, int* cursor);          // refused for entry 0 (L1)
int WmSel_Move(WmSelection* s, int i, int dir);                  // dir +1 down, -1 up
int WmSel_Mark(WmSelection* s, int i);                           // shown on the map on/off
// Roles.  Making entry i the own station (L1) or the target (L2) is refused
// for L1, L2 and the world clocks (clear the clock first); the city takes
// the first or second place and the city that held the role takes entry i
// as a plain mark.  The world clock of entry i is toggled: refused for L1
// and L2 and for a seventh clock; a new clock is the last of the clocks
// (the entry moves behind the last clock; *moved_to is where it is now),
// clearing one keeps every other role.
int WmSel_MakeOwn(WmSelection* s, int i);
int WmSel_MakeTarget(WmSelection* s, int i);
int WmSel_ToggleClock(WmSelection* s, int i, int* moved_to);
// Entry whose city has the same table numbers and name, or -1.
int WmSel_Find(const WmSelection& s, const WmCity& c);
// The indices of the world clocks W1..W6 in use, in order; returns count.
int WmSel_Clocks(const WmSelection& s, int out[kSelClocks]);
