/*
 * Pure helpers for the rotator panel. They map a colour mode to one of three fixed tables of X
 * colour names, place the base-direction mark, and build a zone clock line from the zone time
 * formatter. They also convert between the 63 settings bytes and terminated tag strings, and drive
 * a one-field text editor. The tag flow is Rot_Tags_Decode, then Rot_Edit_Open, then Rot_Edit_Key
 * per key, then Rot_Edit_Store, then Rot_Tags_Encode back into the same bytes.
 */
#include "ctrlmain/rotator/core/RotatorPanel.h"

#include <cstdio>
#include <cstring>

RotColourSet Rot_ColourSetOf(int mode) {
  // Any mode other than 2, 3 or 4, including negative ones, falls through to set A.
  if (mode == 2) return ROT_SET_B;
  if (mode == 3 || mode == 4) return ROT_SET_C;
  return ROT_SET_A;
}

const RotSetColours& Rot_SetColours(RotColourSet s) {
  static const RotSetColours kSets[3] = {
      // A: blue panels
      {"gray12", "orange", "red2", "LightSteelBlue1", "LightSteelBlue3", "SteelBlue4", "black", "LightSteelBlue1",
       "black", "white", "gold"},
      // B: green panels
      {"DarkSlateGray", "orange", "red2", "honeydew", "LightSteelBlue3", "SeaGreen4", "black", "honeydew", "black",
       "white", "gold"},
      // C: the dark scheme, amber figures
      {"gray8", "orange", "red2", "khaki", "LightSteelBlue3", "DarkOrange4", "black", "khaki", "black", "white",
       "orange"},
  };
  // A value outside the enum range falls back to set A, so the index never leaves the table.
  return kSets[s >= ROT_SET_A && s <= ROT_SET_C ? s : ROT_SET_A];
}

bool Rot_BaseMarkPos(uint8_t base, int* x, int* y) {
  static const int kPos[4][2] = {{199, 3}, {366, 169}, {194, 336}, {18, 169}};
  // A base of 0 or above 4 leaves *x and *y untouched.
  if (base < 1 || base > 4) return false;
  *x = kPos[base - 1][0];
  *y = kPos[base - 1][1];
  return true;
}

RotClockLine Rot_ClockLine(int64_t now, const ClockZone& z) {
  RotClockLine l;
  if (!z.used) return l;
  ZoneTime zt;
  if (!Zone_Time(now, z.offset_s, z.dst_on, &zt)) return l;
  // Zone_Time_Text receives a copy of the mode by pointer, and the AM/PM label is read from the
  // bits it leaves there.
  uint8_t flags = z.time_mode;
  Zone_Time_Text(zt, &flags, l.time, sizeof l.time);
  l.ampm = (flags & TM_PM) ? "PM" : (flags & TM_AM) ? "AM" : "";
  snprintf(l.name, sizeof l.name, "%s", z.name);
  l.shown = true;
  return l;
}

void Rot_Tags_Decode(const uint8_t raw[ROT_MEM_BYTES], RotTags* out) {
  *out = RotTags{};
  for (int n = 0; n < ROT_MEMS; ++n)
    for (int i = 0; i < ROT_TAG_LEN; ++i) {
      // Record n starts at n*7; for memory 2 the tag is bytes 14..19 and its direction byte is 20.
      const uint8_t c = raw[n * ROT_MEM_REC + i];
      if (c < 0x20 || c > 0x7E) break;
      out->tag[n][i] = char(c);
    }
}

void Rot_Tags_Encode(const RotTags& t, uint8_t raw[ROT_MEM_BYTES]) {
  for (int n = 0; n < ROT_MEMS; ++n) {
    uint8_t* r = raw + n * ROT_MEM_REC;
    // Clearing all six bytes first keeps a shorter tag from leaving old characters behind.
    memset(r, 0, ROT_TAG_LEN);
    memcpy(r, t.tag[n], strnlen(t.tag[n], ROT_TAG_LEN));
  }
}

bool Rot_Directions_Encode(const uint8_t dirs[ROT_MEMS], uint8_t raw[ROT_MEM_BYTES]) {
  bool changed = false;
  for (int n = 0; n < ROT_MEMS; ++n) {
    uint8_t& d = raw[n * ROT_MEM_REC + ROT_TAG_LEN];
    changed |= d != dirs[n];
    d = dirs[n];
  }
  return changed;
}

void Rot_Edit_Open(RotTagEdit* e, const RotTags& t, int n) {
  // An out-of-range n leaves mem at -1, so Rot_Edit_Key and Rot_Edit_Store then do nothing.
  e->mem = n >= 0 && n < ROT_MEMS ? n : -1;
  e->form = input_screen_info{};
  e->form.ucArrowNum = 1;
  input_arrow_info& row = e->form.arrow[0];
  row.ucFieldNum = 1;
  input_field& f = row.field[0];
  f.ucMaxChars = ROT_TAG_LEN;
  f.ulFieldAttr = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(0);
  if (e->mem < 0) {
    e->before[0] = '\0';
    return;
  }
  snprintf(e->before, sizeof e->before, "%s", t.tag[n]);
  snprintf(f.pcEditString, sizeof f.pcEditString, "%s", e->before);
  // The cursor starts after the text, so "ABC" gives 3.
  e->form.setup.ucCursorPos = uint8_t(strlen(f.pcEditString));
}

RotEditResult Rot_Edit_Key(RotTagEdit* e, const InputKey& k) {
  if (e->mem < 0) return ROT_EDIT_NONE;
  input_field& f = e->form.arrow[0].field[0];
  if (k.keysym == KS_RETURN || k.keysym == 0xFF8D /* keypad Enter */) return ROT_EDIT_COMMIT;
  if (k.keysym == KS_ESCAPE) {
    snprintf(f.pcEditString, sizeof f.pcEditString, "%s", e->before);
    // Only the text is restored; mem stays set, and the caller acts on CANCEL.
    e->form.setup.ucCursorPos = uint8_t(strlen(f.pcEditString));
    return ROT_EDIT_CANCEL;
  }
  char old[INPUT_TEXT_MAX];
  // Text and cursor are snapshotted so that CHANGED is reported only when the component altered
  // one of them.
  memcpy(old, f.pcEditString, sizeof old);
  const uint8_t cur = e->form.setup.ucCursorPos;
  if (KeyEventAnl(&e->form, k) != 0) return ROT_EDIT_NONE;
  return memcmp(old, f.pcEditString, sizeof old) != 0 || cur != e->form.setup.ucCursorPos ? ROT_EDIT_CHANGED
                                                                                          : ROT_EDIT_NONE;
}

const char* Rot_Edit_Text(const RotTagEdit& e) { return e.form.arrow[0].field[0].pcEditString; }
int Rot_Edit_Cursor(const RotTagEdit& e) { return e.form.setup.ucCursorPos; }

bool Rot_Edit_Store(const RotTagEdit& e, RotTags* t) {
  if (e.mem < 0) return false;
  char now[ROT_TAG_LEN + 1] = {};
  // At most six characters are taken, so the copy stays terminated; an unchanged tag returns
  // false.
  memcpy(now, Rot_Edit_Text(e), strnlen(Rot_Edit_Text(e), ROT_TAG_LEN));
  if (strcmp(now, t->tag[e.mem]) == 0) return false;
  memcpy(t->tag[e.mem], now, sizeof now);
  return true;
}
