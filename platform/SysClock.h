// Setting the system clock and the hardware clock.
//
// Platform.conf:
//   clock.mode = record | system   -- record, the desktop and test default,
//                                     keeps the time asked for and changes
//                                     nothing; system sets CLOCK_REALTIME
//                                     (clock_settime) and the RTC (ioctl
//                                     RTC_SET_TIME on clock.rtc)
//   clock.rtc  = /dev/rtc0
// No program is started: no date, no hwclock, no shell.
#pragma once
#include <cstdint>
#include <string>

class PlatformConf;

struct ClockConf {
  enum Mode { RECORD, SYSTEM } mode = RECORD;
  std::string rtc = "/dev/rtc0";
};

bool Clock_Conf_Load(const PlatformConf& pc, ClockConf* out);

enum ClockResult { CLOCK_DONE = 0, CLOCK_RECORDED = 1, CLOCK_FAILED = 2 };

// Sets the clocks to `utc` (seconds since 1970).  A failure is reported with
// errno in *err and not retried: a later try would set a stale time.  The
// RTC failing after the system clock was set gives CLOCK_FAILED with the
// system clock already right.
ClockResult SysClock_Set(const ClockConf& c, int64_t utc, int* err);

// The times the record mode kept (oldest first), and clearing them; for tests.
int SysClock_Recorded(int64_t* out, int max);
void SysClock_ClearRecord();

// The time the clock adjustment sets: `now` moved to the nearest whole
// minute (seconds above 29 go up, the others down).
inline int64_t SysClock_NearestMinute(int64_t now) {
  int64_t s = now % 60;
  if (s < 0) s += 60;
  return s > 29 ? now - s + 60 : now - s;
}
