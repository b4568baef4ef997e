// The rotator screen's panel rules: colour set by colour mode, the base
// mark's place, zone clock lines from UTC, the tags' settings bytes and the
// tag editor's keys.
#include <gtest/gtest.h>

#include <cstring>

#include "ctrlmain/rotator/core/RotatorPanel.h"

namespace {

TEST(RotatorPanel, ColourSetByColourMode) {
  const struct {
    int mode;
    RotColourSet set;
  } cases[] = {{0, ROT_SET_A}, {1, ROT_SET_A}, {2, ROT_SET_B}, {3, ROT_SET_C}, {4, ROT_SET_C}, {-1, ROT_SET_A},
               {10, ROT_SET_A}};
  for (const auto& c : cases) EXPECT_EQ(Rot_ColourSetOf(c.mode), c.set) << c.mode;
  // Every set names every colour, and the bearing line is white in all.
  for (RotColourSet s : {ROT_SET_A, ROT_SET_B, ROT_SET_C}) {
    const RotSetColours& k = Rot_SetColours(s);
    for (const char* n : {k.background, k.figure, k.overturn, k.text, k.zone, k.highlight, k.edit_fore, k.edit_back,
                          k.edit_cursor, k.bearing, k.mark})
      ASSERT_TRUE(n && *n);
    EXPECT_STREQ(k.bearing, "white");
    EXPECT_STREQ(k.figure, "orange");
    EXPECT_STREQ(k.overturn, "red2");
    EXPECT_STREQ(k.zone, "LightSteelBlue3");
  }
}

TEST(RotatorPanel, BaseMarkNorthEastSouthWestOfTheDisc) {
  const struct {
    uint8_t base;
    bool ok;
    int x, y;
  } cases[] = {{1, true, 199, 3}, {2, true, 366, 169}, {3, true, 194, 336}, {4, true, 18, 169},
               {0, false, 0, 0},  {5, false, 0, 0},    {255, false, 0, 0}};
  for (const auto& c : cases) {
    int x = -1, y = -1;
    EXPECT_EQ(Rot_BaseMarkPos(c.base, &x, &y), c.ok) << int(c.base);
    if (c.ok) {
      EXPECT_EQ(x * 1000 + y, c.x * 1000 + c.y) << int(c.base);
    }
  }
}

TEST(RotatorPanel, ZoneClockLinesFromUtc) {
  // 2026-12-13 12:34:56 UTC.
  constexpr int64_t kNow = 1797078896;
  const struct {
    int32_t offset;
    bool dst, used;
    uint8_t mode;
    const char* time;
    const char* ampm;
  } cases[] = {
      {0, false, true, TM_SECONDS, "12:34:56", ""},
      {9 * 3600, false, true, TM_SECONDS, "21:34:56", ""},
      {9 * 3600, true, true, TM_SECONDS, "22:34:56", ""},      // daylight saving: one hour more
      {-5 * 3600, false, true, 0, "07:34", ""},                // no seconds
      {-12 * 3600 - 1800, false, true, 0, "00:04", ""},        // the day before
      {11 * 3600 + 1800, false, true, 0, "00:04", ""},         // the day after
      {0, false, true, TM_12H, "12:34", "PM"},                 // just after noon
      {-12 * 3600, false, true, TM_12H | TM_SECONDS, "12:34:56", "AM"},  // just after midnight
      {3 * 3600, false, true, TM_12H, "03:34", "PM"},
      {0, false, false, TM_SECONDS, "", ""},                   // zone not in use: no line
  };
  for (const auto& c : cases) {
    ClockZone z;
    snprintf(z.name, sizeof z.name, "ZONE");
    z.offset_s = c.offset;
    z.dst_on = c.dst;
    z.used = c.used;
    z.time_mode = c.mode;
    const RotClockLine l = Rot_ClockLine(kNow, z);
    EXPECT_EQ(l.shown, c.used) << c.offset;
    if (!c.used) continue;
    EXPECT_STREQ(l.time, c.time) << c.offset << " dst " << c.dst;
    EXPECT_STREQ(l.ampm, c.ampm) << c.offset;
    EXPECT_STREQ(l.name, "ZONE");
  }
}

TEST(RotatorPanel, TagsThroughTheSettingsBytes) {
  uint8_t raw[ROT_MEM_BYTES];
  for (size_t i = 0; i < sizeof raw; ++i) raw[i] = 0;
  for (int n = 0; n < ROT_MEMS; ++n) raw[n * ROT_MEM_REC + 6] = uint8_t(10 * n + 1);  // directions
  memcpy(raw + 0 * ROT_MEM_REC, "EUROPE", 6);  // all six: not terminated
  memcpy(raw + 1 * ROT_MEM_REC, "JA", 2);
  memcpy(raw + 2 * ROT_MEM_REC, "W\x01XYZ", 5);  // a control character ends the tag
  RotTags t;
  Rot_Tags_Decode(raw, &t);
  EXPECT_STREQ(t.tag[0], "EUROPE");
  EXPECT_STREQ(t.tag[1], "JA");
  EXPECT_STREQ(t.tag[2], "W");
  EXPECT_STREQ(t.tag[8], "");
  snprintf(t.tag[1], sizeof t.tag[1], "VK/ZL");
  snprintf(t.tag[8], sizeof t.tag[8], "LONGPA");
  Rot_Tags_Encode(t, raw);
  EXPECT_EQ(memcmp(raw + 1 * ROT_MEM_REC, "VK/ZL\0", 6), 0);
  EXPECT_EQ(memcmp(raw + 8 * ROT_MEM_REC, "LONGPA", 6), 0);
  EXPECT_EQ(memcmp(raw + 2 * ROT_MEM_REC, "W\0\0\0\0\0", 6), 0);
  for (int n = 0; n < ROT_MEMS; ++n) EXPECT_EQ(raw[n * ROT_MEM_REC + 6], 10 * n + 1) << "direction byte kept";
  RotTags back;
  Rot_Tags_Decode(raw, &back);
  for (int n = 0; n < ROT_MEMS; ++n) EXPECT_STREQ(back.tag[n], t.tag[n]);
}

InputKey Key(uint32_t sym, char ch = 0) {
  static unsigned long time = 100;
  InputKey k;
  k.keysym = sym;
  k.ch = ch;
  k.time = ++time;
  k.keycode = 10 + (sym & 0x7F);
  return k;
}
InputKey Char(char c) { return Key(uint32_t(static_cast<unsigned char>(c)), c); }

TEST(RotatorPanel, TagEditorKeys) {
  RotTags tags;
  snprintf(tags.tag[3], sizeof tags.tag[3], "ASIA");
  RotTagEdit e;
  Rot_Edit_Open(&e, tags, 3);
  EXPECT_STREQ(Rot_Edit_Text(e), "ASIA");
  EXPECT_EQ(Rot_Edit_Cursor(e), 4);
  // Typing appends at the cursor, up to six characters.
  for (char c : {'-', 'P', 'X'}) Rot_Edit_Key(&e, Char(c));
  EXPECT_STREQ(Rot_Edit_Text(e), "ASIA-P");
  EXPECT_EQ(Rot_Edit_Key(&e, Key(KS_BACKSPACE)), ROT_EDIT_CHANGED);
  EXPECT_EQ(Rot_Edit_Key(&e, Char('2')), ROT_EDIT_CHANGED);
  EXPECT_STREQ(Rot_Edit_Text(e), "ASIA-2");
  EXPECT_EQ(Rot_Edit_Key(&e, Key(KS_RETURN)), ROT_EDIT_COMMIT);
  EXPECT_TRUE(Rot_Edit_Store(e, &tags));
  EXPECT_STREQ(tags.tag[3], "ASIA-2");
  EXPECT_FALSE(Rot_Edit_Store(e, &tags)) << "nothing new";
  // Escape puts the tag back as it was when the edit began.
  Rot_Edit_Open(&e, tags, 3);
  Rot_Edit_Key(&e, Key(KS_BACKSPACE));
  Rot_Edit_Key(&e, Key(KS_BACKSPACE));
  EXPECT_STREQ(Rot_Edit_Text(e), "ASIA");
  EXPECT_EQ(Rot_Edit_Key(&e, Key(KS_ESCAPE)), ROT_EDIT_CANCEL);
  EXPECT_STREQ(Rot_Edit_Text(e), "ASIA-2");
  EXPECT_FALSE(Rot_Edit_Store(e, &tags));
  // Cursor keys move inside the text; a character goes in at the cursor.
  Rot_Edit_Key(&e, Key(KS_LEFT));
  Rot_Edit_Key(&e, Key(KS_LEFT));
  Rot_Edit_Key(&e, Key(KS_DELETE));
  Rot_Edit_Key(&e, Char('+'));
  EXPECT_STREQ(Rot_Edit_Text(e), "ASIA+2");
  // No memory: keys do nothing.
  Rot_Edit_Open(&e, tags, -1);
  EXPECT_EQ(Rot_Edit_Key(&e, Char('A')), ROT_EDIT_NONE);
  EXPECT_FALSE(Rot_Edit_Store(e, &tags));
  Rot_Edit_Open(&e, tags, 9);
  EXPECT_EQ(e.mem, -1) << "nine memories, 0..8";
}

}  // namespace
