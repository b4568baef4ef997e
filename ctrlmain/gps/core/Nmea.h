// NMEA 0183 sentences from the GPS receiver: a bounded splitter with the
// checksum check, and the readers of the position (RMC, GGA, GLL) and of
// RMC's date and time.  Pure: no I/O, no allocation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr int NMEA_MAX_FIELDS = 72;    // fields kept of one sentence
constexpr int NMEA_FIELD_BYTES = 72;   // each with its terminating zero
constexpr int NMEA_MAX_LINE = 255;     // longest line read from the port

enum NmeaType : uint8_t { NMEA_NONE = 0, NMEA_GGA = 1, NMEA_GLL = 2, NMEA_RMC = 3 };

enum NmeaResult : int {
  NMEA_OK = 0,
  NMEA_IGNORED,          // not a sentence of ours (proprietary, other type, blank)
  NMEA_NO_CHECKSUM,      // no "*hh" after the data
  NMEA_BAD_CHECKSUM,     // checksum differs (or is not two upper-case hex digits)
  NMEA_MALFORMED,        // too long, a field too long, too many fields, control bytes
};

struct gps_data_array_info {
  uint8_t ucGpsDataNum;                                  // fields stored
  char ucGpsData[NMEA_MAX_FIELDS][NMEA_FIELD_BYTES];     // field 0: "$GPRMC" etc.
};

struct NmeaSentence {
  NmeaType type = NMEA_NONE;
  char talker[3] = {};  // "GP", "GN", "GL", "GA", "GB"
  gps_data_array_info f{};
  const char* Field(int i) const { return i >= 0 && i < f.ucGpsDataNum ? f.ucGpsData[i] : ""; }
};

// XOR of the characters between "$" and "*" (or the line's end).
uint8_t GPS_Nmea0183_CheckSumCreate(const char* line, size_t n);
// Splits and checks one line (CR/LF optional).  Talkers GP, GN, GL, GA, GB
// with GGA, GLL or RMC give NMEA_OK; others NMEA_IGNORED.
NmeaResult Nmea_Parse(const char* line, size_t n, NmeaSentence* out);

// A position as the status area and the maps show it.
struct NmeaPosition {
  char lat[16], lat_dir[2];   // "3539.8412", "N"
  char lon[16], lon_dir[2];   // "13944.5567", "E"
  char utc[16];               // "123519" or "123519.00"
  double lat_deg, lon_deg;    // signed degrees (north, east positive)
};
enum NmeaFix : int { FIX_OK = 0, FIX_NONE = 1, FIX_ERROR = 2 };
// Reads the position fields of a GGA, GLL or RMC sentence.  FIX_NONE for a
// sentence without a fix (silently ignored), FIX_ERROR for empty or invalid
// fields.
NmeaFix Nmea_Position(const NmeaSentence& s, NmeaPosition* p);
// "ddmm.mmmm" / "dddmm.mmmm" with N/S or E/W to signed degrees; false when
// the text is not a valid angle (never reads outside the text).
bool Nmea_Degrees(const char* text, char dir, bool longitude, double* out);

// RMC date and time as UTC seconds since the epoch (timegm).  FIX_NONE for
// status "V", FIX_ERROR for invalid fields.
NmeaFix Nmea_RmcTime(const NmeaSentence& s, time_t* utc);
