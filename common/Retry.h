// Allocations that may fail are tried up to 10 times, 20 ms apart.
#pragma once
#include <time.h>

template <class F>
bool Retry_Alloc(F&& attempt) {
  for (int i = 0; i < 10; ++i) {
    if (attempt()) return true;
    struct timespec ts{0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  return false;
}
