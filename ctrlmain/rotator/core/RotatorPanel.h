// The rotator screen's panel rules: which fixed colour set a colour mode
// draws with, where the base-direction mark goes, the two zone clock lines,
// the memory tags as the user settings keep them, and the tag editor's key
// handling.  Pure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ctrlmain/input/core/CharInput.h"
#include "ctrlmain/status/core/StatusClock.h"

// ---- colour sets ----
// Set A for the colour modes 0 and 1 (and anything unknown), B for mode 2,
// C for modes 3 and 4.
enum RotColourSet : int { ROT_SET_A = 0, ROT_SET_B = 1, ROT_SET_C = 2 };
RotColourSet Rot_ColourSetOf(int colour_mode);

// Named X colours of a set (the map's own colours come from the colour file).
struct RotSetColours {
  const char* background;  // panel
  const char* figure;      // direction in range
  const char* overturn;    // direction over-turned
  const char* text;        // speed, mode, position, times, memories
  const char* zone;        // zone names
  const char* highlight;   // selected memory line in MEMORY mode
  const char* edit_fore, *edit_back, *edit_cursor;  // the tag being edited
  const char* bearing;     // line to the target point
  const char* mark;        // base-direction mark
};
const RotSetColours& Rot_SetColours(RotColourSet s);

// ---- base-direction mark ----
// Top-left of the mark for ucBaseDirection 1..4 (north, east, south, west of
// the disc, area BC coordinates); false for other values.
bool Rot_BaseMarkPos(uint8_t base, int* x, int* y);
constexpr int ROT_MARK_W = 10, ROT_MARK_H = 10;

// ---- zone clocks ----
struct RotClockLine {
  bool shown = false;
  char name[37] = {};
  char time[12] = {};  // "hh:mm:ss" or "hh:mm"
  const char* ampm = "";  // "AM", "PM" or "" (24-hour display)
};
// The line of a zone at the UTC second `now`: UTC plus the zone's offset
// (plus an hour with daylight saving), never the host's zone.  Not shown
// for a zone that is not in use or a time out of the calendar's range.
RotClockLine Rot_ClockLine(int64_t now, const ClockZone& z);

// ---- memory tags ----
// The user settings keep nine records of a 6-character tag (not terminated
// when all six are used) and a direction byte (units of 2 degrees, 255 empty).
constexpr int ROT_MEMS = 9, ROT_TAG_LEN = 6, ROT_MEM_REC = 7;
constexpr size_t ROT_MEM_BYTES = ROT_MEMS * ROT_MEM_REC;  // 63
struct RotTags {
  char tag[ROT_MEMS][ROT_TAG_LEN + 1] = {};  // terminated copies
};
// Tags from the settings bytes; characters outside printable ASCII end a tag.
void Rot_Tags_Decode(const uint8_t raw[ROT_MEM_BYTES], RotTags* out);
// Tags into the settings bytes, leaving the direction bytes as they are.
void Rot_Tags_Encode(const RotTags& t, uint8_t raw[ROT_MEM_BYTES]);
// The nine memory directions into the settings bytes, leaving the tags as
// they are; true when a byte changed.
bool Rot_Directions_Encode(const uint8_t dirs[ROT_MEMS], uint8_t raw[ROT_MEM_BYTES]);

// ---- tag editor ----
enum RotEditResult : int { ROT_EDIT_NONE, ROT_EDIT_CHANGED, ROT_EDIT_COMMIT, ROT_EDIT_CANCEL };
struct RotTagEdit {
  int mem = -1;  // memory being edited, -1 none
  char before[ROT_TAG_LEN + 1] = {};
  input_screen_info form;
};
// Starts editing memory n's tag (0..8); the cursor goes after the text.
void Rot_Edit_Open(RotTagEdit* e, const RotTags& t, int n);
// One key: Return commits, Escape restores the tag as it was, others go to
// the text-entry component.
RotEditResult Rot_Edit_Key(RotTagEdit* e, const InputKey& k);
// The field's text and its cursor position.
const char* Rot_Edit_Text(const RotTagEdit& e);
int Rot_Edit_Cursor(const RotTagEdit& e);
// Writes the edited text into t (true when it differs from the stored tag).
bool Rot_Edit_Store(const RotTagEdit& e, RotTags* t);
