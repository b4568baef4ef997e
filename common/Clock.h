// The two clocks: UTC wall time for display and logs, monotonic for timeouts.
#pragma once
#include <time.h>

#include <cstdint>

inline int64_t Mono_Ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
inline int64_t Mono_Us() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
inline time_t Utc_Now() { return time(nullptr); }
