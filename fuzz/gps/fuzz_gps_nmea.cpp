// Feeds the GPS task's logic arbitrary lines at arbitrary times, each also
// read as a gpsd report (and its RMC sentence fed too).  Input: the
// bytes split at '\n'; each line's first byte (when there is one) advances
// the monotonic clock by that many seconds.  Checks: every stored text is
// terminated and readable again as a valid angle, an accepted clock value is
// a valid date, and the degree reader never reads outside its text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/gps/core/GpsLogic.h"
#include "ctrlmain/gps/core/GpsdJson.h"

namespace {
void check_text(const char* t, size_t n) {
  if (strnlen(t, n) >= n) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GpsLogic g;
  int64_t mono = 0;
  time_t now = 1700000000;
  size_t i = 0;
  while (i < size) {
    const uint8_t* nl = static_cast<const uint8_t*>(memchr(data + i, '\n', size - i));
    const size_t end = nl ? size_t(nl - data) + 1 : size;
    mono += int64_t(data[i]) * 1000;
    now += data[i];
    const GpsStep st = Gps_Feed(&g, reinterpret_cast<const char*>(data + i), end - i, mono, now);
    if (st.clock) {
      struct tm tm {};
      if (!gmtime_r(&st.clock_utc, &tm) || tm.tm_year < 100 || tm.tm_year > 199) abort();
      Gps_ClockDone(&g, now);
    }
    if (st.moved && (Gps_Moved(g.info.ucLatitude, g.info.ucLatitude, false) ||
                     Gps_Moved(g.info.ucLongitude, g.info.ucLongitude, true)))
      abort();  // a stored position reads back and equals itself
    check_text(g.info.ucLatitude, sizeof g.info.ucLatitude);
    check_text(g.info.ucLongitude, sizeof g.info.ucLongitude);
    check_text(g.info.ucUTC, sizeof g.info.ucUTC);
    GpsdTpv tpv;
    if (Gpsd_ParseTpv(reinterpret_cast<const char*>(data + i), end - i, &tpv)) {
      char rmc[160];
      const size_t len = Gpsd_TpvToRmc(tpv, rmc, sizeof rmc);
      if (len >= sizeof rmc) abort();
      if (len > 0) {
        NmeaSentence s;
        if (Nmea_Parse(rmc, len, &s) != NMEA_OK) abort();  // what we build, we read
        Gps_Feed(&g, rmc, len, mono, now);
      }
    }
    // The degree reader on a copy that ends exactly at the text's end.
    const size_t n = end - i;
    char* copy = static_cast<char*>(malloc(n + 1));
    memcpy(copy, data + i, n);
    copy[n] = 0;
    double d;
    Nmea_Degrees(copy, 'N', false, &d);
    Nmea_Degrees(copy, 'W', true, &d);
    free(copy);
    i = end;
  }
  return 0;
}
