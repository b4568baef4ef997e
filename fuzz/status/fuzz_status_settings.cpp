// Arbitrary settings-file bytes through the status strip's readers: the
// clock zones of the world-map selection and the timer function, then a tick
// and the texts drawn from them.
#include <cstdint>
#include <cstring>

#include "ctrlmain/status/core/StatusLogic.h"
#include "ctrlmain/status/core/StatusTimer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t sel[SEL_SETTING_SIZE] = {};
  uint8_t raw[TIMER_ACTION_SIZE] = {};
  memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
  if (size > sizeof raw) memcpy(sel, data + sizeof raw, size - sizeof raw < sizeof sel ? size - sizeof raw : sizeof sel);
  int64_t now = 0;
  for (size_t i = 0; i < 8 && i < size; ++i) now = (now << 8) | data[i];
  now %= int64_t(1) << 40;  // within the calendar
  for (int e = 0; e < 11; ++e) {
    ClockZone z;
    Clock_Zone_Get(sel, e, &z);
    ZoneTime t;
    if (!Zone_Time(now, z.offset_s, z.dst_on, &t)) continue;
    uint8_t f = z.time_mode;
    char b[32];
    Zone_Time_Text(t, &f, b, sizeof b);
    Zone_Date_Text(t, b, sizeof b);
    TimerAction a;
    Timer_Action_Decode(raw, &a);
    TimerRun run;
    Timer_Tick(&a, &run, now, t);
    Timer_State_Text(a, run, b, sizeof b);
  }
  return 0;
}
