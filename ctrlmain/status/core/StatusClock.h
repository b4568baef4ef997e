// Zone clocks of the status strip: the wall time of a zone is UTC plus the
// zone's offset (plus one hour while daylight saving is on).  The host's own
// time zone never enters: every conversion is gmtime_r of a shifted UTC time.
#pragma once
#include <cstddef>
#include <cstdint>

// Display flags of a zone (ucTimeMode): bit 1 seconds, bit 5 12-hour display,
// bits 6 and 7 set by the formatting (AM, PM).
constexpr uint8_t TM_SECONDS = 0x02, TM_12H = 0x20, TM_AM = 0x40, TM_PM = 0x80;
// Bit 7 of a zone's DST flag byte: daylight saving applied.
constexpr uint8_t DST_APPLIED = 0x80;

struct ZoneTime {
  int year = 1970, mon = 1, mday = 1;  // mon 1..12
  int hour = 0, min = 0, sec = 0;
  int SecOfDay() const { return hour * 3600 + min * 60 + sec; }
};

// One zone of the clocks: name, offset east of UTC in seconds, DST switch.
struct ClockZone {
  char name[37] = "UTC";
  int32_t offset_s = 0;
  bool dst_on = false;
  bool used = false;
  uint8_t time_mode = 0;  // TM_SECONDS | TM_12H
};

// Wall time of a zone at the UTC second utc.  *dst_flag (may be null) gets
// DST_APPLIED set when daylight saving is added.  False when the time cannot
// be converted (out of the calendar's range).
bool Zone_Time(int64_t utc, int32_t offset_s, bool dst_on, ZoneTime* out, uint8_t* dst_flag = nullptr);

// "HH:MM:SS" with TM_SECONDS, else "HH:MM".  In 12-hour display the hour runs
// 12, 1 .. 11 (midnight 12 AM, noon 12 PM) and *flags gets TM_AM or TM_PM
// (both cleared first).  out holds at least 9 bytes.
void Zone_Time_Text(const ZoneTime& t, uint8_t* flags, char* out, size_t n);

// "YYYY / MM / DD".
void Zone_Date_Text(const ZoneTime& t, char* out, size_t n);
