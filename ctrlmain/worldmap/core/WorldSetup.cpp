/*
 * Implements the key handling of the world map's setting pages on plain structures. These cover a
 * count-down timer driven by millisecond timestamps from the caller, the own station's local time
 * record, the indication modes shared by every city of a selection, and a twelve-field form for
 * latitude, longitude and UTC date and time. The bool key functions return true when a stored
 * value changed, so the caller knows when to save or redraw. The form is filled by WmLatLon_Init
 * and stepped by WmLatLon_Step or edited as text. Only WmLatLon_Read range-checks it and converts
 * it back to degrees and UTC seconds.
 */
#include "ctrlmain/worldmap/core/WorldSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/WorldTime.h"

// ---- timer ----

void WmTimer_Reset(WmTimer* t) {
  t->running = false;
  // left_ms is recomputed from the set time: 3 minutes 0 seconds gives 180000.
  t->left_ms = (int64_t(t->minutes) * 60 + t->seconds) * 1000;
}

int64_t WmTimer_Left(const WmTimer& t, int64_t now_ms) {
  // While running, left_ms holds what remained at started_ms: 180000 started at 10000 and read at
  // 70000 gives 120000. The result never drops below 0.
  if (!t.running) return std::max<int64_t>(t.left_ms, 0);
  return std::max<int64_t>(t.left_ms - (now_ms - t.started_ms), 0);
}

// Done only while running, so a paused timer is never done.
bool WmTimer_Done(const WmTimer& t, int64_t now_ms) { return t.running && WmTimer_Left(t, now_ms) == 0; }

void WmTimer_Key(WmTimer* t, WmKey k, int64_t now_ms) {
  if (k == WMK_SELECT) {
    // SELECT checks in this order: a finished timer is reset, a running one pauses, and a stopped
    // one with time left starts from now; a stopped timer at 0 ignores it.
    if (WmTimer_Done(*t, now_ms)) {
      WmTimer_Reset(t);
    } else if (t->running) {   // pause: keep what is left
      t->left_ms = WmTimer_Left(*t, now_ms);
      t->running = false;
    } else if (t->left_ms > 0) {
      t->started_ms = now_ms;
      t->running = true;
    }
    return;
  }
  if (t->running) return;   // the set time stays while counting
  if (k == WMK_LEFT || k == WMK_RIGHT) {
    // Left and right both toggle between the minutes and seconds fields.
    t->field = 1 - t->field;
    return;
  }
  // Minutes wrap within 0..99 and seconds within 0..59, so down from 0 minutes gives 99.
  const int d = k == WMK_UP ? 1 : -1;
  if (t->field == 0) t->minutes = (t->minutes + d + 100) % 100;
  else t->seconds = (t->seconds + d + 60) % 60;
  // Editing reloads left_ms, which discards a paused remainder.
  WmTimer_Reset(t);
}

// ---- local time ----

bool WmLocal_Key(WmCity* c, int* row, WmKey k) {
  if (k == WMK_DOWN || k == WMK_UP) {
    *row = (*row + (k == WMK_DOWN ? 1 : kLocalRows - 1)) % kLocalRows;
    return false;
  }
  // Right and SELECT step +1, and left steps -1.
  const int d = k == WMK_LEFT ? -1 : 1;
  switch (*row) {
    case 0: {
      // The offset is cut to whole 15-minute steps and moved one step: 19800 (22 steps) with right
      // gives 20700. It stays within -12 and +14 hours, and no change is reported at a limit.
      const int32_t v = std::clamp<int32_t>((c->offset / 900 + d) * 900, -12 * 3600, 14 * 3600);
      if (v == c->offset) return false;
      c->offset = v;
      return true;
    }
    case 1:
      // Turning summer time off also clears kDstApplied in dst_flag.
      c->dst_on = c->dst_on ? 0 : 1;
      if (!c->dst_on) c->dst_flag &= uint8_t(~kDstApplied);
      return true;
    case 2: c->time_mode ^= kTime12h; return true;
    case 3: c->time_mode ^= kTimeShowSec; return true;
    // A bad row index is reset to 0 and reports no change.
    default: *row = 0; return false;
  }
}

// ---- indication modes ----

bool WmMode_Value(uint8_t sunlight, const WmSelection& sel, int row) {
  // The clock rows read entry 0 only, and an empty selection shows them as off.
  if (row == 0) return sunlight != 0;
  const uint8_t bit = row == 1 ? kTime12h : kTimeShowSec;
  return sel.num > 0 && (sel.city[0].time_mode & bit) != 0;
}

bool WmMode_Key(uint8_t* sunlight, WmSelection* sel, int* row, WmKey k) {
  if (k == WMK_DOWN || k == WMK_UP) {
    *row = (*row + (k == WMK_DOWN ? 1 : kModeRows - 1)) % kModeRows;
    return false;
  }
  if (*row == 0) {
    *sunlight = *sunlight ? 0 : 1;
    return true;
  }
  const uint8_t bit = *row == 1 ? kTime12h : kTimeShowSec;
  // The new value is the opposite of entry 0's and is written to every entry, so entries that
  // differed become alike.
  const bool on = !WmMode_Value(*sunlight, *sel, *row);
  for (int i = 0; i < sel->num; ++i)
    sel->city[i].time_mode = uint8_t(on ? (sel->city[i].time_mode | bit) : (sel->city[i].time_mode & ~bit));
  // With no cities nothing changes, so false.
  return sel->num > 0;
}

// ---- latitude / longitude and date / time ----

namespace {

struct LlField {
  uint8_t chars;
  double max;      // 0: a choice of two letters
  const char* choice;
};
// Per field: width in characters, upper bound or the letter pair, in the order of the form.
constexpr LlField kLl[kLlFields] = {
    {1, 0, "NS"}, {2, 89, nullptr},   {2, 59, nullptr}, {1, 0, "EW"},     {3, 180, nullptr}, {2, 59, nullptr},
    {4, 2100, nullptr}, {2, 12, nullptr}, {2, 31, nullptr}, {2, 23, nullptr}, {2, 59, nullptr}, {2, 59, nullptr},
};
// Lower bounds for the wraps in WmLatLon_Step; the year runs 1970..2100.
constexpr int kMin[kLlFields] = {0, 0, 0, 0, 0, 0, 1970, 1, 1, 0, 0, 0};

// Zero-padded to the field width: 5 in a width of 2 gives "05".
void set_num(input_field& f, int v, int chars) { snprintf(f.pcEditString, sizeof f.pcEditString, "%0*d", chars, v); }

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int m, int d) {
  // Counts from a year starting in March so the leap day ends it. Traced for 1970-01-01: y 1969,
  // era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// atoi of the field text, so a text without leading digits reads as 0.
int value(const input_screen_info& f, int i) { return atoi(f.arrow[0].field[i].pcEditString); }

}  // namespace

void WmLatLon_Init(input_screen_info* f, double lat, double lon, int64_t now) {
  *f = input_screen_info{};
  f->ucArrowNum = 1;
  input_arrow_info& row = f->arrow[0];
  row.ucFieldNum = kLlFields;
  for (int i = 0; i < kLlFields; ++i) {
    input_field& fl = row.field[i];
    fl.ucMaxChars = kLl[i].chars;
    if (kLl[i].choice) {
      // Letter fields are choices; digit fields carry their upper bound for the text-entry checks.
      fl.ulFieldAttr = ATTR_SELECT;
    } else {
      fl.ulFieldAttr = ATTR_DIGIT;
      fl.judge.ucInputJudgmentFlag = 0;
      fl.judge.ucComparisonFlag = 1;
      fl.judge.dMaximumValue = kLl[i].max;
    }
  }
  // Clamped to the ranges the form can hold, with latitude kept to 85 degrees either way.
  lat = std::clamp(lat, -85.0, 85.0);
  lon = std::clamp(lon, -180.0, 180.0);
  const double al = std::fabs(lat), ao = std::fabs(lon);
  int ld = int(al), lm = int(std::lround((al - ld) * 60));
  // Rounding can reach 60 minutes: 10.9999 degrees gives 10 and 60, carried to 11 degrees 00.
  if (lm == 60) ++ld, lm = 0;
  int od = int(ao), om = int(std::lround((ao - od) * 60));
  if (om == 60) ++od, om = 0;
  // Keeps longitude from passing 180 degrees 00.
  if (od >= 180) od = 180, om = 0;
  snprintf(row.field[0].pcEditString, INPUT_TEXT_MAX, "%c", lat < 0 ? 'S' : 'N');
  set_num(row.field[1], ld, 2);
  set_num(row.field[2], lm, 2);
  snprintf(row.field[3].pcEditString, INPUT_TEXT_MAX, "%c", lon < 0 ? 'W' : 'E');
  set_num(row.field[4], od, 3);
  set_num(row.field[5], om, 2);
  struct tm tm{};
  // When now cannot be broken down, the epoch is shown instead.
  if (!WorldTime_Break(now, &tm)) WorldTime_Break(0, &tm);
  set_num(row.field[6], tm.tm_year + 1900, 4);
  set_num(row.field[7], tm.tm_mon + 1, 2);
  set_num(row.field[8], tm.tm_mday, 2);
  set_num(row.field[9], tm.tm_hour, 2);
  set_num(row.field[10], tm.tm_min, 2);
  set_num(row.field[11], tm.tm_sec, 2);
  // Focus starts on the latitude degrees, with the cursor after its two digits.
  row.ucFocusFieldPos = 1;
  f->setup.ucCursorPos = 2;
  f->setup.ucPaintFlag = 1;
}

bool WmLatLon_Step(input_screen_info* f, WmKey k) {
  input_arrow_info& row = f->arrow[0];
  // The focus is clamped in case the stored position lies beyond the last field.
  int pos = std::min<int>(row.ucFocusFieldPos, kLlFields - 1);
  if (k == WMK_RIGHT || k == WMK_LEFT) {
    // Right and left wrap through the twelve fields, and the cursor goes to the end of the new
    // field's text.
    row.ucFocusFieldPos = uint8_t((pos + (k == WMK_RIGHT ? 1 : kLlFields - 1)) % kLlFields);
    f->setup.ucCursorPos = uint8_t(strnlen(row.field[row.ucFocusFieldPos].pcEditString, INPUT_TEXT_MAX - 1));
    f->setup.ucPaintFlag = 1;
    return false;
  }
  // SELECT changes nothing here.
  if (k == WMK_SELECT) return false;
  input_field& fl = row.field[pos];
  if (kLl[pos].choice) {
    const char* c = kLl[pos].choice;
    // Letter fields flip between the two letters; any other text becomes the first letter.
    fl.pcEditString[0] = fl.pcEditString[0] == c[0] ? c[1] : c[0];
    fl.pcEditString[1] = '\0';
  } else {
    // Digits wrap within the field's bounds: month up from 12 gives 1 and year down from 1970
    // gives 2100. The day goes up to 31 in any month, which WmLatLon_Read checks later.
    const int lo = kMin[pos], hi = int(kLl[pos].max);
    int v = atoi(fl.pcEditString) + (k == WMK_UP ? 1 : -1);
    if (v > hi) v = lo;
    if (v < lo) v = hi;
    set_num(fl, v, kLl[pos].chars);
  }
  f->setup.ucPaintFlag = 1;
  return true;
}

bool WmLatLon_Read(const input_screen_info& f, double* lat, double* lon, int64_t* t, const char** why) {
  const auto& row = f.arrow[0];
  const int ld = value(f, 1), lm = value(f, 2), od = value(f, 4), om = value(f, 5);
  // 85 degrees 00 is the latitude limit. Only S and W make a value negative, so any other letter
  // reads as north or east.
  if (ld > 85 || lm > 59 || (ld == 85 && lm > 0)) return *why = "latitude beyond the map", false;
  if (od > 180 || om > 59 || (od == 180 && om > 0)) return *why = "longitude beyond 180", false;
  *lat = (ld + lm / 60.0) * (row.field[0].pcEditString[0] == 'S' ? -1 : 1);
  *lon = (od + om / 60.0) * (row.field[3].pcEditString[0] == 'W' ? -1 : 1);
  const int y = value(f, 6), mo = value(f, 7), d = value(f, 8), h = value(f, 9), mi = value(f, 10), s = value(f, 11);
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1970 || y > 2100 || mo < 1 || mo > 12) return *why = "no such month", false;
  // February gets a 29th day when LeapYear_Check returns 0.
  const int dim = kDays[mo - 1] + (mo == 2 && LeapYear_Check(y) == 0 ? 1 : 0);
  if (d < 1 || d > dim) return *why = "no such day", false;
  // Hours, minutes and seconds are checked only against upper limits. The sum below is UTC seconds
  // since 1970, so 1970-01-02 00:00:00 gives 86400.
  if (h > 23 || mi > 59 || s > 59) return *why = "no such time", false;
  *t = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  *why = "";
  return true;
}

bool WmLatLon_TimeEdited(const input_screen_info& f, const input_screen_info& before) {
  // Only fields 6..11 are compared, and as numbers, so "05" and "5" count as equal.
  for (int i = 6; i < kLlFields; ++i)
    if (value(f, i) != value(before, i)) return true;
  return false;
}

bool WmSel_Point(const WmSelection& s, int entry, double* lat, double* lon) {
  // An entry out of range returns false and leaves the outputs unchanged; otherwise the stored
  // mark position is moved by 2 on each axis before conversion.
  if (entry < 0 || entry >= s.num) return false;
  *lat = LatConversion(s.city[entry].y + 2);
  *lon = LongConversion(s.city[entry].x + 2);
  return true;
}
