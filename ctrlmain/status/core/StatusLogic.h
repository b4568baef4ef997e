// Small rules of the status strip: the pop-up's life, the GPS icon time-out,
// where the 1-second tick goes, the frequency digits, capture file names and
// the clock zones of the user settings.  Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "ctrlmain/status/core/StatusClock.h"

// ---- pop-up (import result, capture result) ----
// States as in the import: 0 nothing, 1 something to show later, 2 to be
// shown, 3 shown.  A shown pop-up stays for exactly POPUP_TICKS ticks.
constexpr uint16_t POPUP_TICKS = 5;
enum PopupStep : uint8_t { POPUP_NONE = 0, POPUP_SHOW, POPUP_KEEP, POPUP_HIDE };
// One step: tick is true for a 1-second tick, false for a redraw.  A pop-up
// waiting in state 2 is shown by the next step of either kind without using
// up a tick; ticks count down only while it is shown.
PopupStep Popup_Step(uint8_t* state, uint16_t* count, bool tick);

// Import pop-up line of a kind (0..2) for a result (1 completed, 2 error);
// nullptr for anything else.
const char* Popup_Import_Text(int kind, uint8_t result);
// The pop-up's lines for the import's per-kind results (0 nothing, 1
// completed, 2 error): kind 0 is the import as a whole and reads as an error
// when any kind failed.  Returns the number of lines (at most 3).
int Popup_Import_Lines(const uint8_t kinds[3], const char* out[3]);

// ---- GPS icon ----
struct GpsIcon {
  uint8_t recv = 0;     // ucGPS_Recv_icon_disp_flag: a sentence came lately
  uint8_t longlat = 0;  // ucGPS_LongLatRecv_icon_Flag: a position is known
  uint8_t ticks = 0;    // ticks since the last sentence
};
constexpr uint8_t GPS_ICON_TIMEOUT = 5;
void Gps_Icon_Sentence(GpsIcon* g);
// Returns true when the icon changed (the reception icon went off).
bool Gps_Icon_Tick(GpsIcon* g);

// ---- tick forwarding ----
enum : unsigned { TICK_TO_B = 1, TICK_TO_C = 2, TICK_TO_BC = 4 };
// Which areas get the 1-second tick for a screen mode word.
unsigned Status_Tick_Targets(uint32_t mode);
// Areas told when the timer function fires (the page showing it).
unsigned Status_Timer_Targets(uint32_t mode);

// ---- frequency ----
// One of the eight frequency digits: value 0..9, or -1 blank (leading zero).
struct FreqCell {
  int8_t digit;
  bool small;  // the last pair drawn small (tuning step other than 2)
};
// Eight cells from the packed BCD frequency, most significant first.  Leading
// zeros before the MHz digit are blank.  A byte that is not BCD gives blank
// cells.  Separators follow cells 1 and 4.
void Freq_Cells(const uint8_t bcd[4], uint8_t ucTs, FreqCell out[8]);

// ---- capture file names ----
// "imgYYYYMMDDhhmmss.xpm"; when taken (exists returns true), the same with
// "_1" .. "_99" before ".xpm".  False when every name is taken.
bool Capture_Name(const ZoneTime& t, const std::function<bool(const char*)>& exists, char* out, size_t n);

// ---- clock zones from the user settings ----
// The world-map selection (Sel_Setting_Info, 1075 bytes): ucZoneInit, ucNum,
// eleven flag bytes, then eleven city records of 93 bytes:
//    0 zone, country, county, city (1 each)   4 ucCity_name[36]
//   40 bMapPosX, 42 bMapPosY (s16)           44 bOffset (s32, seconds east of UTC)
//   48 ucDSTflag   49 ucDST_OnOFF   50 ucTimeMode   51 ltime (s32)
//   55 ucLocaltime[10]   65 ucLocalDate[28]
// Entry 0 is the local zone (L1), entry 1 the second zone (L2); an entry is
// used when bit 0 of its flag byte is set.
constexpr int SEL_SETTING_SIZE = 1075, SEL_FLAGS = 2, SEL_RECORDS = 13, SEL_RECORD_SIZE = 93;
static_assert(SEL_RECORDS + 11 * SEL_RECORD_SIZE <= SEL_SETTING_SIZE);
void Clock_Zone_Get(const uint8_t sel[SEL_SETTING_SIZE], int entry, ClockZone* z);
void Clock_Zone_Put(const ClockZone& z, int entry, uint8_t sel[SEL_SETTING_SIZE]);
