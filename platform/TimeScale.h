// Test-only shortening of supervision times.  A working directory used by
// the tests may set "test.time_scale = 0.05" in Platform.conf; every
// supervision duration of the lifecycle programs is then multiplied by it.
// A unit never has the key, so it runs with the production durations.
#pragma once
#include <cstdlib>
#include <string>

#include "platform/PlatformConf.h"

// Factor in (0, 1]; 1 when the key is absent or not a number in that range.
inline double TimeScale_Get(const PlatformConf& conf) {
  std::string v = conf.Get("test.time_scale");
  if (v.empty()) return 1.0;
  char* end = nullptr;
  double d = strtod(v.c_str(), &end);
  if (end == v.c_str() || *end || !(d > 0.0) || d > 1.0) return 1.0;
  return d;
}

// Reads <dir>/Platform.conf and returns its scale (1 on any problem).
inline double TimeScale_Load(const char* dir) {
  PlatformConf conf;
  if (!conf.Load(dir)) return 1.0;
  return TimeScale_Get(conf);
}

// Seconds scaled to milliseconds, at least 1 ms.
inline long TimeScale_Ms(double scale, double seconds) {
  long ms = long(seconds * 1000.0 * scale + 0.5);
  return ms < 1 ? 1 : ms;
}
