/*
 * Converts a UTC second to a zone's wall time with gmtime_r and formats the time and date texts of
 * the clocks.
 */
#include "ctrlmain/status/core/StatusClock.h"

#include <time.h>

#include <cstdio>

bool Zone_Time(int64_t utc, int32_t offset_s, bool dst_on, ZoneTime* out, uint8_t* dst_flag) {
  int64_t t = 0;
  // Fails when adding the offset and the DST hour overflows, or when the result does not fit the
  // host's time_t.
  if (__builtin_add_overflow(utc, int64_t(offset_s) + (dst_on ? 3600 : 0), &t) || t != int64_t(time_t(t))) return false;
  if (dst_on) {
    if (dst_flag) *dst_flag = uint8_t(*dst_flag | DST_APPLIED);
  } else if (dst_flag) {
    *dst_flag = uint8_t(*dst_flag & ~DST_APPLIED);
  }
  const time_t tt = time_t(t);
  struct tm tm {};
  // Only years 0 to 9999 are accepted.
  if (!gmtime_r(&tt, &tm) || tm.tm_year < -1900 || tm.tm_year > 9999 - 1900) return false;
  out->year = tm.tm_year + 1900;
  out->mon = tm.tm_mon + 1;
  out->mday = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->min = tm.tm_min;
  out->sec = tm.tm_sec;
  return true;
}

void Zone_Time_Text(const ZoneTime& t, uint8_t* flags, char* out, size_t n) {
  uint8_t f = uint8_t(*flags & ~(TM_AM | TM_PM));
  int h = t.hour;
  // In 12-hour display, hour 0 becomes 12 AM, 13 becomes 1 PM and 12 stays 12 PM.
  if (f & TM_12H) {
    f = uint8_t(f | (h < 12 ? TM_AM : TM_PM));
    h %= 12;
    if (h == 0) h = 12;
  }
  *flags = f;
  if (f & TM_SECONDS)
    snprintf(out, n, "%02d:%02d:%02d", h, t.min, t.sec);
  else
    snprintf(out, n, "%02d:%02d", h, t.min);
}

void Zone_Date_Text(const ZoneTime& t, char* out, size_t n) {
  snprintf(out, n, "%d / %02d / %02d", t.year, t.mon, t.mday);
}
