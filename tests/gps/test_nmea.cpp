// NMEA sentences: the splitter and checksum on a table of lines, and the
// position and time readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ctrlmain/gps/core/Nmea.h"

namespace {
// Adds "*hh" to the body ("$GPRMC,...").
std::string Sum(const std::string& body) {
  // The buffer holds two hex digits and the terminator, and snprintf truncates anything longer
  // rather than overrun it. The trailing CR LF makes each row built with Sum a whole line, with a
  // checksum made by the same library that checks it.
  char t[4];
  snprintf(t, sizeof t, "%02X", GPS_Nmea0183_CheckSumCreate(body.data(), body.size()));
  return body + "*" + t + "\r\n";
}
// An RMC body without a checksum. Its date field 230324 reads as 2024-03-23 in the time rows, and
// the table reuses it both through Sum and with hand-written checksums.
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W";
}  // namespace

TEST(Nmea, ParseTable) {
  std::string lower = Sum(kRmc);
  for (char& c : lower) c = char(tolower(c));
  lower.replace(0, 6, "$GPRMC");
  // Each row pairs a raw line with the result and sentence type Nmea_Parse must give. Talkers GP,
  // GN, GL, GA and GB are accepted, while GSV, the proprietary PGRME and the BD talker come back
  // NMEA_IGNORED. The type is checked on every row, so a line that is not NMEA_OK must leave
  // NMEA_NONE.
  struct Case {
    std::string line;
    NmeaResult r;
    NmeaType type;
  } cases[] = {
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", NMEA_OK, NMEA_RMC},
      {Sum(kRmc), NMEA_OK, NMEA_RMC},
      {Sum("$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), NMEA_OK, NMEA_GGA},
      {Sum("$GLGLL,4916.45,N,12311.12,W,225444,A"), NMEA_OK, NMEA_GLL},
      {Sum("$GAGLL,4916.45,N,12311.12,W,225444,A"), NMEA_OK, NMEA_GLL},
      {Sum("$GBRMC,123519,V,,,,,,,230394,,"), NMEA_OK, NMEA_RMC},
      {Sum("$GPGSV,3,1,11,03,03,111,00"), NMEA_IGNORED, NMEA_NONE},
      {Sum("$PGRME,15.0,M,45.0,M,25.0,M"), NMEA_IGNORED, NMEA_NONE},
      {Sum("$BDRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), NMEA_IGNORED, NMEA_NONE},
      {"\n", NMEA_IGNORED, NMEA_NONE},
      {kRmc + "\r\n", NMEA_NO_CHECKSUM, NMEA_NONE},
      {kRmc + "*6B\r\n", NMEA_BAD_CHECKSUM, NMEA_NONE},
      {kRmc + "*6a\r\n", NMEA_BAD_CHECKSUM, NMEA_NONE},  // lower-case hex
      {kRmc + "*6\r\n", NMEA_BAD_CHECKSUM, NMEA_NONE},
      {Sum("$GPRMC," + std::string(80, '1') + ",A"), NMEA_MALFORMED, NMEA_NONE},  // field too long
      {Sum("$GPRMC" + std::string(80, ',')), NMEA_MALFORMED, NMEA_NONE},           // too many fields
      {Sum("$GPRMC,12\x01" "519,A"), NMEA_MALFORMED, NMEA_NONE},
      {Sum("$GPRMC," + std::string(300, '1')), NMEA_MALFORMED, NMEA_NONE},
  };
  // A fresh NmeaSentence per row means every row is judged on its own line only.
  for (const auto& c : cases) {
    NmeaSentence s;
    EXPECT_EQ(Nmea_Parse(c.line.data(), c.line.size(), &s), c.r) << c.line;
    EXPECT_EQ(s.type, c.type) << c.line;
  }
  // Splitting the first row gives $GPRMC as field 0, 230394 as field 9 and W as field 11, twelve
  // fields in all. The *6A checksum and the CR LF are not part of the last field.
  NmeaSentence s;
  ASSERT_EQ(Nmea_Parse(cases[0].line.data(), cases[0].line.size(), &s), NMEA_OK);
  EXPECT_EQ(s.f.ucGpsDataNum, 12);
  EXPECT_STREQ(s.Field(0), "$GPRMC");
  EXPECT_STREQ(s.Field(9), "230394");
  EXPECT_STREQ(s.Field(11), "W");
  EXPECT_STREQ(s.Field(12), "");  // past the end: empty, never out of bounds
}

TEST(Nmea, PositionAndTime) {
  // Coordinates in ddmm.mmm or dddmm.mmm become signed degrees. For example, 4807.038 N gives 48 +
  // 7.038/60 = 48.1173, and 3351.000 S gives -(33 + 51/60) = -33.85. A void status (RMC V, GGA
  // quality 0, GLL V) is FIX_NONE. An empty status, empty latitude, unknown hemisphere, 67
  // minutes, 95 degrees, a two-digit field or a stray minus is FIX_ERROR.
  struct Case {
    std::string line;
    NmeaFix fix;
    double lat, lon;
  } cases[] = {
      {Sum(kRmc), FIX_OK, 48.1173, 11.516667},
      {Sum("$GNGGA,123519,3351.000,S,15112.600,E,1,08,0.9,545.4,M,46.9,M,,"), FIX_OK, -33.85, 151.21},
      {Sum("$GPGLL,4916.45,N,12311.12,W,225444,A"), FIX_OK, 49.274167, -123.185333},
      {Sum("$GPRMC,123519,V,,,,,,,230394,,"), FIX_NONE, 0, 0},
      {Sum("$GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,"), FIX_NONE, 0, 0},
      {Sum("$GPGLL,4916.45,N,12311.12,W,225444,V"), FIX_NONE, 0, 0},
      {Sum("$GPRMC,123519,,4807.038,N,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},
      {Sum("$GPRMC,123519,A,,N,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},
      {Sum("$GPRMC,123519,A,4807.038,X,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},
      {Sum("$GPRMC,123519,A,4867.038,N,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},  // 67 minutes
      {Sum("$GPRMC,123519,A,9507.038,N,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},  // 95 degrees
      {Sum("$GPRMC,123519,A,48,N,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},        // too short
      {Sum("$GPRMC,123519,A,4807.0-8,N,01131.000,E,,,230394,,"), FIX_ERROR, 0, 0},
  };
  for (const auto& c : cases) {
    NmeaSentence s;
    // ASSERT stops at any line the splitter refuses, so each FIX_NONE or FIX_ERROR comes from
    // Nmea_Position alone.
    ASSERT_EQ(Nmea_Parse(c.line.data(), c.line.size(), &s), NMEA_OK) << c.line;
    NmeaPosition p;
    EXPECT_EQ(Nmea_Position(s, &p), c.fix) << c.line;
    // Coordinates are compared only on FIX_OK, within 1e-5 degrees, which is about a metre of
    // latitude.
    if (c.fix == FIX_OK) {
      EXPECT_NEAR(p.lat_deg, c.lat, 1e-5) << c.line;
      EXPECT_NEAR(p.lon_deg, c.lon, 1e-5) << c.line;
    }
  }
  // Time rows join field 1 (hhmmss with optional fraction) to field 9 (ddmmyy). For example,
  // 235959.00 on 311224 is 2024-12-31 23:59:59 = 1735689599, and 290224 is the 2024 leap day,
  // 1709164800. 31 February and hour 25 are FIX_ERROR, and status V is FIX_NONE.
  struct TimeCase {
    std::string line;
    NmeaFix fix;
    time_t utc;
  } times[] = {
      {Sum(kRmc), FIX_OK, 1711197319},  // 2024-03-23 12:35:19 UTC (years are 20yy)
      {Sum("$GPRMC,235959.00,A,4807.038,N,01131.000,E,,,311224,,"), FIX_OK, 1735689599},
      {Sum("$GPRMC,000000,A,4807.038,N,01131.000,E,,,290224,,"), FIX_OK, 1709164800},
      {Sum("$GPRMC,000000,A,4807.038,N,01131.000,E,,,310224,,"), FIX_ERROR, 0},  // 31 February
      {Sum("$GPRMC,250000,A,4807.038,N,01131.000,E,,,230394,,"), FIX_ERROR, 0},
      {Sum("$GPRMC,123519,V,,,,,,,230394,,"), FIX_NONE, 0},
  };
  for (const auto& c : times) {
    NmeaSentence s;
    ASSERT_EQ(Nmea_Parse(c.line.data(), c.line.size(), &s), NMEA_OK) << c.line;
    // t is compared only on FIX_OK, so rows that fail put no demand on what Nmea_RmcTime leaves in
    // it.
    time_t t = 0;
    EXPECT_EQ(Nmea_RmcTime(s, &t), c.fix) << c.line;
    if (c.fix == FIX_OK) {
      EXPECT_EQ(t, c.utc) << c.line;
    }
  }
}
