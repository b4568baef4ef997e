/*
 * Shifts UTC seconds by a zone offset and an optional daylight-saving hour. The result goes
 * through WorldTime_Break, which refuses years outside 0000 to 9999, to format time and date texts
 * or to test for a leap year.
 */
#include "ctrlmain/worldmap/core/WorldTime.h"

#include <cstdio>

bool WorldTime_Break(int64_t t, struct tm* out) {
  // keep years to four digits: the texts have room for no more
  constexpr int64_t kMin = -62167219200LL;   // 0000-01-01
  constexpr int64_t kMax = 253402300799LL;   // 9999-12-31 23:59:59
  if (t < kMin || t > kMax) return false;
  time_t tt = time_t(t);
  return gmtime_r(&tt, out) != nullptr;
}

void LocalTime_DST_Calc_Check(int64_t* t, uint8_t* dst_flag, uint8_t on) {
  // On adds exactly 3600 seconds and sets the bit; off only clears the bit, so the flag always
  // shows the last call.
  if (on) {
    *t += 3600;
    *dst_flag = uint8_t(*dst_flag | kDstApplied);
  } else {
    *dst_flag = uint8_t(*dst_flag & ~kDstApplied);
  }
}

int64_t Ind_Zonetime_Calc(int64_t now, int32_t offset, uint8_t* dst_flag, uint8_t dst_on) {
  // Example: offset 32400 with daylight saving on turns now 0 into 32400 + 3600 = 36000, which is
  // 10:00.
  int64_t t = now + offset;
  LocalTime_DST_Calc_Check(&t, dst_flag, dst_on);
  return t;
}

int Ind_Zone_Localtime_Edit(uint8_t* flags, int64_t zt, char* out, size_t n) {
  struct tm tm;
  if (!WorldTime_Break(zt, &tm)) return 1;
  *flags = uint8_t(*flags & ~(kTimeAM | kTimePM));
  int hour = tm.tm_hour;
  if (*flags & kTime12h) {
    if (hour < 12) {
      *flags = uint8_t(*flags | kTimeAM);
    } else {
      // 13:05 becomes 01:05 with PM set.
      hour -= 12;
      *flags = uint8_t(*flags | kTimePM);
    }
  }
  if (*flags & kTimeShowSec) snprintf(out, n, "%02d:%02d:%02d", hour, tm.tm_min, tm.tm_sec);
  else snprintf(out, n, "%02d:%02d", hour, tm.tm_min);
  return 0;
}

int Ind_Zone_LocalDate_Edit(int64_t zt, char* out, size_t n) {
  struct tm tm;
  if (!WorldTime_Break(zt, &tm)) return 1;
  snprintf(out, n, "%04d / %02d / %02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return 0;
}

// 2000 is divisible by 400 and returns 0; 1900 is divisible by 100 but not 400 and returns 1.
int LeapYear_Check(int y) { return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 0 : 1; }

int LocalTime_Leap_Year_Check(int64_t t) {
  struct tm tm;
  if (!WorldTime_Break(t, &tm)) return -1;
  return LeapYear_Check(tm.tm_year + 1900);
}
