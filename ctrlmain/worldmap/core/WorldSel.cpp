/*
 * Converts the stored selection bytes to a WmSelection and back, and edits the list while keeping
 * its role layout. Decode reads the count, the flag bytes and all eleven fixed-size records at
 * fixed offsets, cleaning what a caller could misuse. Encode writes the same layout over a zeroed
 * buffer. Each operation that changes which entry sits where ends with WmSel_Reflag, which
 * rebuilds the low-nibble role bits from positions while the high-nibble display bits travel with
 * each city. Operations return 0 when done and 1 when refused, and a refusal leaves the list
 * unchanged.
 */
#include "ctrlmain/worldmap/core/WorldSel.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian: the bytes 0x34 0x12 read as 0x1234; the casts through unsigned types keep
// negative values in two's complement.
int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
int32_t get32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
void put16(uint8_t* p, int16_t v) {
  p[0] = uint8_t(uint16_t(v) & 0xFF);
  p[1] = uint8_t(uint16_t(v) >> 8);
}
void put32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}
// Same cut as the name fields: stops at len, at n-1 or at a NUL, and replaces unprintable bytes
// with '?'.
void text(char* out, size_t n, const uint8_t* in, size_t len) {
  size_t k = 0;
  for (; k < len && k + 1 < n && in[k]; ++k) out[k] = (in[k] < 0x20 || in[k] > 0x7E) ? '?' : char(in[k]);
  out[k] = '\0';
}

}  // namespace

void WmSel_Decode(const uint8_t* b, WmSelection* s) {
  *s = WmSelection{};
  s->zone_init = b[0];
  s->num = std::min<uint8_t>(b[1], kSelMax);
  memcpy(s->flags, b + kSelFlagsAt, kSelMax);
  // All eleven records are decoded whatever the count, so entries past num also survive a decode
  // and encode.
  for (int i = 0; i < kSelMax; ++i) {
    const uint8_t* r = b + kSelRecordsAt + i * kSelRecord;
    WmCity& c = s->city[i];
    c.zone = r[0];
    c.country = r[1];
    c.county = r[2];
    c.city = r[3];
    text(c.name, sizeof c.name, r + 4, 36);
    c.x = std::clamp<int16_t>(get16(r + 40), 0, 791);
    c.y = std::clamp<int16_t>(get16(r + 42), 0, 255);
    c.offset = get32(r + 44);
    // An offset beyond 14 hours either way becomes 0.
    if (c.offset < -14 * 3600 || c.offset > 14 * 3600) c.offset = 0;
    c.dst_flag = r[48];
    c.dst_on = r[49];
    c.time_mode = r[50];
    c.ltime = get32(r + 51);
    text(c.localtime, sizeof c.localtime, r + 55, 10);
    text(c.localdate, sizeof c.localdate, r + 65, 28);
  }
  // The trailing bytes are kept verbatim so Encode can write them back.
  memcpy(s->rest, b + kSelRecordsAt + kSelMax * kSelRecord, sizeof s->rest);
  WmSel_Reflag(s);   // damaged flags: one L1, one L2, at most six clocks
}

void WmSel_Encode(const WmSelection& s, uint8_t* b) {
  // Zeroing first pads short names and texts with NULs.
  memset(b, 0, kSelBytes);
  b[0] = s.zone_init;
  b[1] = std::min<uint8_t>(s.num, kSelMax);
  memcpy(b + kSelFlagsAt, s.flags, kSelMax);
  for (int i = 0; i < kSelMax; ++i) {
    uint8_t* r = b + kSelRecordsAt + i * kSelRecord;
    const WmCity& c = s.city[i];
    r[0] = c.zone;
    r[1] = c.country;
    r[2] = c.county;
    r[3] = c.city;
    // At most 35 of the 36 name bytes are copied, so the stored name keeps a terminating NUL; the
    // time and date texts likewise keep one of their 10 and 28 bytes.
    memcpy(r + 4, c.name, strnlen(c.name, 35));
    put16(r + 40, c.x);
    put16(r + 42, c.y);
    put32(r + 44, c.offset);
    r[48] = c.dst_flag;
    r[49] = c.dst_on;
    r[50] = c.time_mode;
    put32(r + 51, c.ltime);
    memcpy(r + 55, c.localtime, strnlen(c.localtime, 9));
    memcpy(r + 65, c.localdate, strnlen(c.localdate, 27));
  }
  memcpy(b + kSelRecordsAt + kSelMax * kSelRecord, s.rest, sizeof s.rest);
}

const char* WmSel_Role(int pos) {
  static const char* const kRoles[] = {"L1", "L2", "W1", "W2", "W3", "W4", "W5", "W6"};
  // Any position outside 0..7 gives "".
  return pos >= 0 && pos < 8 ? kRoles[pos] : "";
}

const char* WmSel_RoleOf(const WmSelection& s, int i) {
  if (i < 0 || i >= s.num) return "";
  if (i < 2) return WmSel_Role(i);
  if (!(s.flags[i] & kSelClock)) return "";
  int k = 0;
  // The clock number of entry i counts the clock entries from 2 up to i: with clocks at 2, 4 and
  // 5, entry 5 is "W3".
  for (int j = 2; j < i; ++j) k += (s.flags[j] & kSelClock) != 0;
  return k < kSelClocks ? WmSel_Role(2 + k) : "";
}

void WmSel_Reflag(WmSelection* s) {
  int clocks = 0;
  for (int i = 0; i < kSelMax; ++i) {
    uint8_t& f = s->flags[i];
    if (i >= s->num) {
      f = 0;
      continue;
    }
    if (i == 0) {
      // Entry 0 loses the clock and target bits and gains in-use and own; every other bit stays.
      f = uint8_t((f & ~(kSelClock | kSelTarget)) | kSelInUse | kSelOwn);
    } else if (i == 1) {
      // Entry 1 keeps only its display nibble, so an own or clock bit is dropped.
      f = uint8_t((f & 0xF0) | kSelInUse | kSelTarget);
    } else {
      // The first six clock bits in list order survive; a seventh or later one is cleared.
      uint8_t clock = (f & kSelClock) && clocks < kSelClocks ? kSelClock : 0;
      clocks += clock != 0;
      f = uint8_t((f & 0xF0) | kSelInUse | clock);
    }
  }
}

namespace {

int clock_count(const WmSelection& s) {
  int n = 0;
  for (int i = 2; i < s.num; ++i) n += (s.flags[i] & kSelClock) != 0;
  return n;
}

// Entry i to position `to`, the entries between moving up or down by one;
// the entry's flags go with it.
void relocate(WmSelection* s, int i, int to) {
  // Copies are taken before shifting, since the loops overwrite slot i.
  const WmCity c = s->city[i];
  const uint8_t f = s->flags[i];
  // Only one of the two loops runs: i=3, to=6 moves entries 4..6 to 3..5 and puts the old entry 3
  // at 6.
  for (; i < to; ++i) {
    s->city[i] = s->city[i + 1];
    s->flags[i] = s->flags[i + 1];
  }
  for (; i > to; --i) {
    s->city[i] = s->city[i - 1];
    s->flags[i] = s->flags[i - 1];
  }
  s->city[to] = c;
  s->flags[to] = f;
}

// The city of entry i into the role place `pos` (0 or 1); the city that
// was there takes entry i as a plain mark.  Display bits go with the cities.
int take_role(WmSelection* s, int i, int pos) {
  // Refused for L1, L2, entries past the count and clocks.
  if (i < 2 || i >= s->num || (s->flags[i] & kSelClock)) return 1;
  std::swap(s->city[i], s->city[pos]);
  const uint8_t fi = s->flags[i] & 0xF0, fp = s->flags[pos] & 0xF0;
  // Entry i takes the old role holder's display bits and is marked in use; its role bits come from
  // Reflag below.
  s->flags[i] = uint8_t(fp | kSelInUse);
  // The role place keeps its low nibble and takes the display bits of the city that arrived.
  s->flags[pos] = uint8_t((s->flags[pos] & 0x0F) | fi);
  WmSel_Reflag(s);
  return 0;
}

}  // namespace

int WmSel_Add(WmSelection* s, const WmCity& c) {
  if (s->num >= kSelMax) return 1;
  s->city[s->num] = c;
  // clock_count covers only the entries before the new one; entries 0 and 1 get their roles from
  // Reflag instead.
  s->flags[s->num] = uint8_t(kSelShown | (s->num >= 2 && clock_count(*s) < kSelClocks ? kSelClock : 0));
  ++s->num;
  WmSel_Reflag(s);
  return 0;
}

// The entry at the index goes (never looked up by name: two cities may
// share one); the others keep their roles, except that the entry moving
// into place 1 becomes the target.
int WmSel_Delete(WmSelection* s, int i, int* cursor) {
  // Index 0 is refused so L1 always remains.
  if (i <= 0 || i >= s->num) return 1;
  // Later entries shift down one place; deleting entry 1 brings entry 2 into the target place.
  for (int k = i; k + 1 < s->num; ++k) {
    s->city[k] = s->city[k + 1];
    s->flags[k] = s->flags[k + 1];
  }
  --s->num;
  s->city[s->num] = WmCity{};
  s->flags[s->num] = 0;
  WmSel_Reflag(s);
  // The cursor is pulled back onto the shorter list: with 5 entries and the cursor at 4, deleting
  // entry 2 leaves the cursor at 3.
  if (cursor && *cursor >= s->num) *cursor = std::max(0, s->num - 1);
  return 0;
}

int WmSel_Move(WmSelection* s, int i, int dir) {
  int j = i + dir;
  if (i < 0 || i >= s->num || j < 0 || j >= s->num) return 1;
  if (i == 0 || j == 0) return 1;   // L1 stays first
  std::swap(s->city[i], s->city[j]);
  // display bits go with the city, roles stay with the positions
  uint8_t fi = s->flags[i] & 0xF0, fj = s->flags[j] & 0xF0;
  s->flags[i] = uint8_t((s->flags[i] & 0x0F) | fj);
  s->flags[j] = uint8_t((s->flags[j] & 0x0F) | fi);
  // Because the clock and target bits stay with the positions, a city moved into a clock position
  // becomes a clock, and moving entry 1 down makes the city below it the target.
  WmSel_Reflag(s);
  return 0;
}

int WmSel_Mark(WmSelection* s, int i) {
  if (i < 0 || i >= s->num) return 1;
  // Only the shown bit changes, and Reflag keeps that bit, so no reflag is needed.
  s->flags[i] ^= kSelShown;
  return 0;
}

int WmSel_MakeOwn(WmSelection* s, int i) { return take_role(s, i, 0); }
int WmSel_MakeTarget(WmSelection* s, int i) { return take_role(s, i, 1); }

int WmSel_ToggleClock(WmSelection* s, int i, int* moved_to) {
  // Set first so that a refused call reports i.
  if (moved_to) *moved_to = i;
  if (i < 2 || i >= s->num) return 1;
  if (s->flags[i] & kSelClock) {
    s->flags[i] &= uint8_t(~kSelClock);
    WmSel_Reflag(s);
    return 0;
  }
  // A seventh clock is refused.
  if (clock_count(*s) >= kSelClocks) return 1;
  // last stays 1 when no clock exists, so the first clock goes to entry 2.
  int last = 1;
  for (int k = 2; k < s->num; ++k)
    if (s->flags[k] & kSelClock) last = k;
  // With clocks at 2 and 3 and i=6, to is 4 and the old entries 4 and 5 move to 5 and 6. When i
  // lies before the last clock, to is last: the old last clock shifts back one place and i takes
  // its position.
  const int to = i < last ? last : last + 1;
  relocate(s, i, to);
  s->flags[to] |= kSelClock;
  WmSel_Reflag(s);
  if (moved_to) *moved_to = to;
  return 0;
}

int WmSel_Find(const WmSelection& s, const WmCity& c) {
  for (int i = 0; i < s.num; ++i) {
    const WmCity& e = s.city[i];
    // A match needs all four table numbers and exactly the same name.
    if (e.zone == c.zone && e.country == c.country && e.county == c.county && e.city == c.city &&
        strcmp(e.name, c.name) == 0)
      return i;
  }
  return -1;
}

int WmSel_Clocks(const WmSelection& s, int out[kSelClocks]) {
  int n = 0;
  // The loop stops after six, so out needs room for kSelClocks entries only.
  for (int i = 2; i < s.num && n < kSelClocks; ++i)
    if (s.flags[i] & kSelClock) out[n++] = i;
  return n;
}
