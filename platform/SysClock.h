// Setting the system clock and the hardware clock.
//
// Platform.conf:
//   clock.mode   = record | system   -- record, the desktop default, never
//                                       touches the host clock: each setting
//                                       is appended to clock.record
//   clock.record = clock_set.log      (relative to the working directory)
//   clock.rtc    = /dev/rtc0          (system mode: RTC_SET_TIME ioctl)
//
// A recorded line: "SET <seconds>.<nanoseconds> <YYYY-MM-DDTHH:MM:SS>Z <who>".
#pragma once
#include <time.h>

#include <cstdint>
#include <string>

class PlatformConf;

struct SysClockConf {
  enum Mode { RECORD, SYSTEM } mode = RECORD;
  std::string record = "clock_set.log";
  std::string rtc = "/dev/rtc0";
};

// Reads the clock.* keys; false on an unknown mode (the default is kept).
bool SysClock_Conf_Load(const PlatformConf& pc, SysClockConf* out);

// Sets the system clock to t (UTC), then the hardware clock from it.
// Returns 0, or the errno of the step that failed.
int SysClock_Set(const SysClockConf& c, const struct timespec& t, const char* who);

// The time the clock adjustment sets: `now` moved to the nearest whole
// minute (seconds above 29 go up, the others down).
inline int64_t SysClock_NearestMinute(int64_t now) {
  int64_t s = now % 60;
  if (s < 0) s += 60;
  return s > 29 ? now - s + 60 : now - s;
}
