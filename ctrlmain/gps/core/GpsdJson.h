// Reports of a gpsd daemon (its JSON protocol, one object a line) turned
// into the sentences the GPS task already reads: a TPV report becomes an RMC
// sentence with the same position, date and time.  Pure and bounded: a
// field is read only inside the line, numbers are checked.
#pragma once
#include <cstddef>

constexpr int GPSD_MAX_LINE = 4096;  // longer reports are dropped

struct GpsdTpv {
  int mode = 0;                  // 0/1 no fix, 2 2D, 3 3D
  bool has_pos = false;
  double lat = 0, lon = 0;       // degrees
  bool has_time = false;
  int year = 0, mon = 0, day = 0, hour = 0, min = 0;
  double sec = 0;
};

// True for a TPV report (class "TPV"); fills what it carries.
bool Gpsd_ParseTpv(const char* line, size_t n, GpsdTpv* out);
// "$GPRMC,...*hh\r\n" for a TPV with time (status V without a 2D fix).
// Returns the length written, 0 when the report has no time.
size_t Gpsd_TpvToRmc(const GpsdTpv& t, char* out, size_t cap);
// The watch request sent after connecting.
constexpr const char* GPSD_WATCH = "?WATCH={\"enable\":true,\"json\":true};\n";
