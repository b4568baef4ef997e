// NMEA captures as gpssim plays them, and the replay of a capture through
// the GPS task's logic on a virtual clock (the golden outputs).
//
// Capture file: one sentence a line as the receiver sent it.  '#' starts a
// comment line.  An empty line ends one second of output: the next line
// goes out one second after the previous second began (a 1 Hz receiver).
// "#! silent MS" keeps the line quiet for MS milliseconds (a receiver that
// resets or is unplugged).  Lines are paced at the port speed, ten bits a
// byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gpssim {

struct TimedLine {
  double start_ms;   // when its first byte goes out
  double end_ms;     // when its last byte has gone out (the unit reads it)
  std::string text;  // with CR LF
};

// Reads a capture; false (message in err) when it cannot be read.
bool Capture_Load(const std::string& path, long baud, std::vector<TimedLine>* out, std::string* err);
bool Capture_Parse(const std::string& text, long baud, std::vector<TimedLine>* out);

// Plays the lines through the logic on a virtual clock that starts at
// start_utc and is set by each clock setting; writes the events in the
// golden form:
//   <ms> ICON recv=<0|1> pos=<0|1>     on a change (checked each line and
//                                      each 100 ms, until 8 s after the end)
//   <ms> CLOCK <YYYY-MM-DDTHH:MM:SS>Z  a clock setting (the fix time)
//   <ms> POS <lat,N> <lon,E>           the stored position moved
//   END <counters>
std::string Capture_Golden(const std::vector<TimedLine>& lines, int64_t start_utc, bool set_clock);

}  // namespace gpssim
