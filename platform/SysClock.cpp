/*
 * Sets the time in one of two ways chosen by configuration. Record mode appends a text line with
 * the requested time to a log file and leaves the host clock alone. System mode sets
 * CLOCK_REALTIME and then writes the same whole second to the RTC device. SysClock_Conf_Load fills
 * the SysClockConf that SysClock_Set reads, and every failure comes back as an errno value.
 */
#include "platform/SysClock.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/PlatformConf.h"

bool SysClock_Conf_Load(const PlatformConf& pc, SysClockConf* out) {
  const std::string m = pc.Get("clock.mode", "record");
  bool ok = !pc.Refused("clock.mode");  // a refused value reads as the default
  // Only the exact strings record and system are accepted. Any other text leaves out->mode as it
  // was and makes the load return false, but the record and rtc paths are still read.
  if (m == "record") out->mode = SysClockConf::RECORD;
  else if (m == "system") out->mode = SysClockConf::SYSTEM;
  else ok = false;
  out->record = pc.Path("clock.record", "clock_set.log");
  out->rtc = pc.Get("clock.rtc", "/dev/rtc0");
  return ok;
}

namespace {

int record(const SysClockConf& c, const struct timespec& t, const char* who) {
  struct tm tm {};
  // The line carries both the raw seconds and nanoseconds and a UTC calendar form; for example
  // tv_sec 60 with tv_nsec 5 gives "SET 60.000000005 1970-01-01T00:01:00Z".
  gmtime_r(&t.tv_sec, &tm);
  char line[160];
  const int n = snprintf(line, sizeof line, "SET %lld.%09ld %04d-%02d-%02dT%02d:%02d:%02dZ %s\n",
                         static_cast<long long>(t.tv_sec), t.tv_nsec, tm.tm_year + 1900, tm.tm_mon + 1,
                         tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, who ? who : "");
  const int fd = open(c.record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int rc = 0;
  // A short write counts as a failure, and EIO is reported when errno is zero.
  if (write(fd, line, size_t(n)) != n) rc = errno ? errno : EIO;
  // A close error is reported only when the write succeeded, so the first failure wins.
  if (close(fd) != 0 && rc == 0) rc = errno;
  return rc;
}

int set_rtc(const SysClockConf& c, time_t sec) {
  struct tm tm {};
  gmtime_r(&sec, &tm);
  struct rtc_time r {};
  r.tm_sec = tm.tm_sec;
  r.tm_min = tm.tm_min;
  r.tm_hour = tm.tm_hour;
  r.tm_mday = tm.tm_mday;
  // struct tm and rtc_time share months 0..11 and years since 1900, so the fields copy across
  // unchanged; the nanoseconds are dropped.
  r.tm_mon = tm.tm_mon;
  r.tm_year = tm.tm_year;
  const int fd = open(c.rtc.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is taken before close so that close cannot overwrite it.
  int rc = ioctl(fd, RTC_SET_TIME, &r) == 0 ? 0 : errno;
  close(fd);
  return rc;
}

}  // namespace

int SysClock_Set(const SysClockConf& c, const struct timespec& t, const char* who) {
  if (c.mode == SysClockConf::RECORD) return record(c, t, who);
  // If the system clock cannot be set, the RTC is left alone. If the system clock was set but the
  // RTC fails, the new system time stays and the RTC's errno is returned.
  if (clock_settime(CLOCK_REALTIME, &t) != 0) return errno;
  return set_rtc(c, t.tv_sec);
}
