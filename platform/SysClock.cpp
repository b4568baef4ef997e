#include "platform/SysClock.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/PlatformConf.h"

namespace {

std::mutex g_mu;
std::vector<int64_t> g_record;

}  // namespace

bool Clock_Conf_Load(const PlatformConf& pc, ClockConf* out) {
  const std::string mode = pc.Get("clock.mode", "record");
  bool ok = true;
  if (mode == "system") out->mode = ClockConf::SYSTEM;
  else if (mode == "record") out->mode = ClockConf::RECORD;
  else ok = false;
  out->rtc = pc.Get("clock.rtc", out->rtc);
  return ok;
}

ClockResult SysClock_Set(const ClockConf& c, int64_t utc, int* err) {
  if (err) *err = 0;
  if (c.mode == ClockConf::RECORD) {
    std::lock_guard<std::mutex> g(g_mu);
    g_record.push_back(utc);
    return CLOCK_RECORDED;
  }
  struct timespec ts = {time_t(utc), 0};
  if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
    if (err) *err = errno;
    return CLOCK_FAILED;
  }
  time_t t = time_t(utc);
  struct tm tm;
  if (!gmtime_r(&t, &tm)) {
    if (err) *err = EOVERFLOW;
    return CLOCK_FAILED;
  }
  struct rtc_time rt = {};
  rt.tm_sec = tm.tm_sec;
  rt.tm_min = tm.tm_min;
  rt.tm_hour = tm.tm_hour;
  rt.tm_mday = tm.tm_mday;
  rt.tm_mon = tm.tm_mon;
  rt.tm_year = tm.tm_year;
  int fd = open(c.rtc.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return CLOCK_FAILED;
  }
  int rc = ioctl(fd, RTC_SET_TIME, &rt);
  int e = errno;
  close(fd);
  if (rc != 0) {
    if (err) *err = e;
    return CLOCK_FAILED;
  }
  return CLOCK_DONE;
}

int SysClock_Recorded(int64_t* out, int max) {
  std::lock_guard<std::mutex> g(g_mu);
  int n = 0;
  for (int64_t t : g_record)
    if (n < max) out[n++] = t;
  return n;
}

void SysClock_ClearRecord() {
  std::lock_guard<std::mutex> g(g_mu);
  g_record.clear();
}
