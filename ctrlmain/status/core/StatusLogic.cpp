/*
 * Pure helpers of the status strip: the pop-up state machine, import result lines, the GPS
 * reception time-out, tick and timer routing taken from the screen rules, frequency digits from
 * BCD, capture file names, and reading and writing clock zone records of the world-map selection
 * block. None keeps state of its own; callers hold the state bytes and pass them in.
 */
#include "ctrlmain/status/core/StatusLogic.h"

#include <cstdio>
#include <cstring>

#include "common/Packed.h"
#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/screens/ScreenMatrix.h"

PopupStep Popup_Step(uint8_t* state, uint16_t* count, bool tick) {
  if (*state < 2) return POPUP_NONE;
  if (*state == 2) {
    *state = 3;
    // A count preset by the caller is kept; only zero is replaced. With 5, the fifth tick after
    // showing brings it to 0 and returns POPUP_HIDE; redraws in state 3 never count down.
    if (*count == 0) *count = POPUP_TICKS;
    return POPUP_SHOW;
  }
  if (!tick) return POPUP_KEEP;
  if (*count > 0) --*count;
  if (*count > 0) return POPUP_KEEP;
  *state = 0;
  return POPUP_HIDE;
}

const char* Popup_Import_Text(int kind, uint8_t result) {
  // Each kind reads differently for success and failure.
  static const char* const kMes[3][2] = {
      {"UPDATE COMPLETED", "UPDATE ERROR"},
      {"ENTITY LIST COMPLETED", "ENTITY LIST ERROR"},
      {"CITY LIST COMPLETED", "CITY LIST ERROR"},
  };
  if (kind < 0 || kind > 2 || result < 1 || result > 2) return nullptr;
  return kMes[kind][result - 1];
}

int Popup_Import_Lines(const uint8_t kinds[3], const char* out[3]) {
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    uint8_t r = kinds[k];
    // Kind 0 is recomputed from all three: e.g. kinds {1, 2, 0} give "UPDATE ERROR" and "ENTITY
    // LIST ERROR"; a kind of 0 adds no line.
    if (k == 0 && r != 0) r = (kinds[0] == 2 || kinds[1] == 2 || kinds[2] == 2) ? 2 : 1;
    if (const char* t = Popup_Import_Text(k, r)) out[n++] = t;
  }
  return n;
}

void Gps_Icon_Sentence(GpsIcon* g) {
  g->recv = 1;
  g->ticks = 0;
}

bool Gps_Icon_Tick(GpsIcon* g) {
  if (g->ticks < 255) ++g->ticks;
  // Ticks saturate at 255. After a sentence, ticks 1 to 5 leave the icon on; the sixth exceeds
  // GPS_ICON_TIMEOUT and turns it off, once.
  if (g->recv && g->ticks > GPS_ICON_TIMEOUT) {
    g->recv = 0;
    return true;
  }
  return false;
}

// The tick bits returned by the screen rules are handed on as TICK_TO_* values, so both sets must
// agree.
static_assert(unsigned(TICK_TO_B) == SCR_TICK_B && unsigned(TICK_TO_C) == SCR_TICK_C &&
              unsigned(TICK_TO_BC) == SCR_TICK_BC);

unsigned Status_Tick_Targets(uint32_t mode) {
  const ScreenRules* r = Screen_Rules(mode);
  return r && r->tick_panels ? r->tick_panels(mode) : 0u;
}

unsigned Status_Timer_Targets(uint32_t mode) {
  const ScreenRules* r = Screen_Rules(mode);
  return r && r->timer_panels ? r->timer_panels(mode) : 0u;
}

void Freq_Cells(const uint8_t bcd[4], uint8_t ucTs, FreqCell out[8]) {
  bool lead = true;
  for (int i = 0; i < 8; ++i) {
    // Even cells take the high nibble and odd cells the low one; a nibble above 9 gives a blank
    // cell and ends the leading-zero run. Only cell 0 is blanked when zero.
    const int d = (i & 1) ? (bcd[i / 2] & 0x0F) : (bcd[i / 2] >> 4);
    int8_t v = d <= 9 ? int8_t(d) : int8_t(-1);
    if (v < 0) lead = false;
    if (lead && v == 0 && i < 1) v = -1;
    else lead = false;
    out[i] = {v, ucTs != 2 && i >= 6};
  }
}

bool Capture_Name(const ZoneTime& t, const std::function<bool(const char*)>& exists, char* out, size_t n) {
  char base[40];
  snprintf(base, sizeof base, "img%04d%02d%02d%02d%02d%02d", t.year, t.mon, t.mday, t.hour, t.min, t.sec);
  for (int k = 0; k < 100; ++k) {
    if (k == 0)
      snprintf(out, n, "%s.xpm", base);
    else
      snprintf(out, n, "%s_%d.xpm", base, k);
    if (!exists(out)) return true;
  }
  return false;
}

void Clock_Zone_Get(const uint8_t sel[SEL_SETTING_SIZE], int entry, ClockZone* z) {
  *z = ClockZone{};
  // An out-of-range entry leaves the default zone set just above.
  if (entry < 0 || entry >= 11) return;
  const uint8_t* r = sel + SEL_RECORDS + entry * SEL_RECORD_SIZE;
  z->used = (sel[SEL_FLAGS + entry] & 0x01) != 0;
  memcpy(z->name, r + 4, 36);
  z->name[36] = '\0';
  for (char* c = z->name; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) > 0x7E) *c = '?';
  z->offset_s = int32_t(sidecar::get_le32(r + 44));
  if (z->offset_s < -14 * 3600 || z->offset_s > 14 * 3600) z->offset_s = 0;  // not a zone offset
  z->dst_on = r[49] == 1;
  z->time_mode = r[50] & (TM_SECONDS | TM_12H);
}

void Clock_Zone_Put(const ClockZone& z, int entry, uint8_t sel[SEL_SETTING_SIZE]) {
  if (entry < 0 || entry >= 11) return;
  uint8_t* r = sel + SEL_RECORDS + entry * SEL_RECORD_SIZE;
  sel[SEL_FLAGS + entry] = uint8_t(z.used ? (sel[SEL_FLAGS + entry] | 0x01) : (sel[SEL_FLAGS + entry] & ~0x01));
  // The 36-byte field is cleared and at most 35 bytes are copied, so a stored name always ends in
  // a zero byte.
  memset(r + 4, 0, 36);
  memcpy(r + 4, z.name, strnlen(z.name, 35));
  sidecar::put_le32(r + 44, uint32_t(z.offset_s));
  r[49] = z.dst_on ? 1 : 0;
  r[50] = z.time_mode;
}
