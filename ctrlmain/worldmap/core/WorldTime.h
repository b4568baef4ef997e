// Zone times of the world clocks: offset and daylight saving applied to UTC,
// time and date texts, the leap-year test of date entry.  Every conversion
// is gmtime_r of a shifted UTC time, so the host's time zone never enters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr uint8_t kTimeShowSec = 0x02;   // display flags (ucTimeMode)
constexpr uint8_t kTime12h = 0x20;
constexpr uint8_t kTimeAM = 0x40;
constexpr uint8_t kTimePM = 0x80;
constexpr uint8_t kDstApplied = 0x80;    // ucDSTflag bit 7

// Zone time of `now` (UTC seconds) at `offset` seconds east of UTC, one hour
// more with daylight saving on (bit 7 of *dst_flag set, cleared when off).
int64_t Ind_Zonetime_Calc(int64_t now, int32_t offset, uint8_t* dst_flag, uint8_t dst_on);
void LocalTime_DST_Calc_Check(int64_t* t, uint8_t* dst_flag, uint8_t on);

// "hh:mm:ss" or "hh:mm" of a zone time; 12-hour display sets AM/PM in
// *flags (noon is 00 PM).  Returns 0, or 1 when the time cannot be broken
// down (nothing written).
int Ind_Zone_Localtime_Edit(uint8_t* flags, int64_t zone_time, char* out, size_t n);
// "yyyy / mm / dd" of a zone time; 0 or 1 as above.
int Ind_Zone_LocalDate_Edit(int64_t zone_time, char* out, size_t n);
// 0 leap year, 1 common year, -1 when the time cannot be broken down.
int LocalTime_Leap_Year_Check(int64_t t);
int LeapYear_Check(int year);   // the same for a year number

// Broken-down UTC of a time, false when out of range.
bool WorldTime_Break(int64_t t, struct tm* out);
