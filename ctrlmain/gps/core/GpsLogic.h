// What the GPS task does with each line it reads, without I/O: checks the
// sentence, takes positions (RMC always; GGA unless an RMC position came
// within the last 60 s; GLL unless an RMC or GGA one did), decides when the
// clock is set from RMC, and keeps the reception icon.  Times are passed in:
// `mono_ms` from the monotonic clock, `now_utc` from the system clock.
#pragma once
#include <cstdint>
#include <ctime>

#include "ctrlmain/gps/core/GpsInfo.h"
#include "ctrlmain/gps/core/Nmea.h"

constexpr int64_t GPS_POS_WINDOW_MS = 60000;  // a better sentence's position holds this long
constexpr int64_t GPS_ICON_HOLD_MS = 5000;    // reception icon after the last good sentence
constexpr int GPS_CLOCK_MIN_GAP_MIN = 10;     // minutes between clock settings within an hour

struct GpsCounters {
  uint32_t lines = 0, sentences = 0, ignored = 0, no_checksum = 0, bad_checksum = 0, malformed = 0,
           no_fix = 0, bad_fields = 0, positions = 0, held_off = 0;
};

struct GpsLogic {
  gps_info info{};
  gps_longlat_setting_data ll{};
  uint8_t ucPosSentence = NMEA_NONE;  // sentence of the last accepted position
  int64_t lPosMono = -1;              // when it was accepted (monotonic ms); -1 none
  int64_t lRecvMono = -1;             // last good sentence (monotonic ms); -1 none
  time_t lLastResetTime = 0;          // last clock setting (UTC); 0 none
  bool set_clock = true;              // gps.set_clock
  bool clock_held = false;            // the world map sets the clock itself
  GpsCounters n;
};

struct GpsStep {
  NmeaResult parse = NMEA_IGNORED;
  NmeaType type = NMEA_NONE;
  bool position = false;  // a position was accepted (UTC text updated)
  bool moved = false;     // ... and it moved beyond the stored resolution: save it
  bool clock = false;     // set the clock from clock_utc
  time_t clock_utc = 0;   // the fix's time (RMC)
};

// One line from the port (CR/LF optional).
GpsStep Gps_Feed(GpsLogic* g, const char* line, size_t n, int64_t mono_ms, time_t now_utc);
// The clock was set at now_utc.
inline void Gps_ClockDone(GpsLogic* g, time_t now_utc) { g->lLastResetTime = now_utc; }

// May the clock be set at now, the last setting having been at last (0 none)?
// Yes on another date or in another hour (so at the first fix of each new
// hour); within the hour (or when the last setting lies in the next hour)
// only when the minutes differ by 10 or more.
bool Gps_ClockAllowed(time_t last, time_t now);

// Did the position move from the stored text ("3539.8412,N") to the new one
// by more than the stored text's resolution (one unit of its last digit)?
// An empty or unreadable stored text always counts as moved.
bool Gps_Moved(const char* stored, const char* now, bool longitude);

// Icon flags for the status area at mono_ms.
struct GpsIcons {
  uint8_t recv;  // a good sentence within the last GPS_ICON_HOLD_MS
  uint8_t pos;   // a position has been taken
};
GpsIcons Gps_Icons(const GpsLogic& g, int64_t mono_ms);

// The value to set: the fix time plus the time since its line was read (both
// monotonic, nanoseconds).
struct timespec Gps_ClockValue(time_t fix_utc, int64_t read_mono_ns, int64_t now_mono_ns);
