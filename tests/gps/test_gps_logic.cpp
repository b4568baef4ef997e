// The GPS task's decisions: which sentence's position is taken (the 60 s
// window on the monotonic clock), when the position counts as moved, when
// the clock may be set, the reception icon, and the clock layer's record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ctrlmain/gps/core/GpsInfo.h"
#include "ctrlmain/gps/core/GpsLogic.h"
#include "ctrlmain/gps/core/GpsdJson.h"
#include "platform/PlatformConf.h"
#include "platform/SysClock.h"

namespace {
// Tests the GPS task's decision logic without any port or thread. NMEA lines are built with valid
// checksums and fed to Gps_Feed with an explicit monotonic time in ms and a wall-clock time. The
// tests then check both the returned GpsStep and the GpsLogic state it updates: the info texts and
// the n counters. The same GpsLogic object carries stored position, window and clock state from
// one Feed call to the next, so the order of calls inside each test matters. The SysClock, gpsd
// and GpsInfo tests call those layers directly.
std::string Sum(const std::string& body) {
  char t[4];
  snprintf(t, sizeof t, "%02X", GPS_Nmea0183_CheckSumCreate(body.data(), body.size()));
  return body + "*" + t + "\r\n";
}
// The longitude and the date 140326 are fixed, so only time, latitude and status vary. Passing "V"
// as status marks the sentence as having no valid fix.
std::string Rmc(const char* hms, const char* lat, const char* st = "A") {
  return Sum(std::string("$GPRMC,") + hms + "," + st + "," + lat + ",N,01131.000,E,0.0,,140326,,,A");
}
std::string Gga(const char* hms, const char* lat) {
  return Sum(std::string("$GNGGA,") + hms + "," + lat + ",N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
}
std::string Gll(const char* hms, const char* lat) {
  return Sum(std::string("$GLGLL,") + lat + ",N,01131.000,E," + hms + ",A");
}
// The default wall time, 1773491717, is the instant that the SysClock test below records as
// 2026-03-14T12:35:17Z.
GpsStep Feed(GpsLogic* g, const std::string& l, int64_t ms, time_t now = 1773491717) {
  return Gps_Feed(g, l.data(), l.size(), ms, now);
}
// timegm reads the fields as UTC, so results do not depend on the host's TZ.
time_t Utc(int y, int mo, int d, int h, int mi, int s) {
  struct tm tm {};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return timegm(&tm);
}
}  // namespace

TEST(GpsLogic, SixtySecondWindowOnTheMonotonicClock) {
  GpsLogic g;
  g.set_clock = false;
  // Timeline from this RMC at 1000 ms: GGA at 11000 and GLL at 60999 fall inside the window. GGA
  // at 61000 is exactly 60000 ms later, so the boundary is inclusive.
  EXPECT_TRUE(Feed(&g, Rmc("120000", "4807.038"), 1000).moved);
  // GGA and GLL within 60 s of an RMC position are not taken.
  EXPECT_FALSE(Feed(&g, Gga("120010", "4807.500"), 11000).position);
  EXPECT_FALSE(Feed(&g, Gll("120059", "4807.500"), 60999).position);
  // At 60 s the GGA is taken; a GLL within 60 s of that GGA is not.
  EXPECT_TRUE(Feed(&g, Gga("120100", "4807.500"), 61000).moved);
  EXPECT_STREQ(g.info.ucLatitude, "4807.500,N");
  EXPECT_FALSE(Feed(&g, Gll("120130", "4807.600"), 91000).position);
  // 121000 - 61000 = 60000 ms since the accepted GGA, so this GLL is taken.
  EXPECT_TRUE(Feed(&g, Gll("120201", "4807.600"), 121000).position);
  // RMC is always taken.
  EXPECT_TRUE(Feed(&g, Rmc("120202", "4807.700"), 122000).moved);
  // The four accepted positions came at 1000, 61000, 121000 and 122000 ms.
  EXPECT_EQ(g.n.positions, 4u);
}

TEST(GpsLogic, SavedOnlyWhenMovedBeyondTheStoredResolution) {
  GpsLogic g;
  g.set_clock = false;
  EXPECT_TRUE(Feed(&g, Rmc("120000", "4807.0380"), 0).moved);
  // One unit of the last digit is jitter: the texts stay, the UTC text moves.
  GpsStep st = Feed(&g, Rmc("120001", "4807.0381"), 1000);
  EXPECT_TRUE(st.position);
  EXPECT_FALSE(st.moved);
  EXPECT_STREQ(g.info.ucLatitude, "4807.0380,N");
  EXPECT_STREQ(g.info.ucUTC, "120001");
  EXPECT_TRUE(Feed(&g, Rmc("120002", "4807.0382"), 2000).moved);
  // After a move the display fields hold the number and the hemisphere separately.
  EXPECT_STREQ(g.info.ucDispLatitude, "4807.0382");
  EXPECT_STREQ(g.info.ucDispLatitude_Dir, "N");
  struct {
    const char *stored, *now;
    bool lon, moved;
  } cases[] = {
      {"", "4807.038,N", false, true},
      {"4807.038,N", "4807.038,S", false, true},
      {"4807.038,N", "4807.039,N", false, false},
      {"4807.038,N", "4807.040,N", false, true},
      {"4807,N", "4807.9,N", false, false},
      {"01131.000,E", "01131.000,W", true, true},
      {"junk", "4807.038,N", false, true},
      {"4807.038,N", "junk", false, false},
  };
  // In the table, a change of hemisphere or an empty or unparsable stored text counts as moved. An
  // unparsable new text never does.
  for (const auto& c : cases) EXPECT_EQ(Gps_Moved(c.stored, c.now, c.lon), c.moved) << c.stored << " " << c.now;
}

TEST(GpsLogic, ClockPermissionEveryTenMinutesAndEachNewHour) {
  // Cases relative to 12:35:00: ten minutes later is allowed, and so is a later hour or day. A
  // wall time 55 minutes earlier is refused, while 75 minutes earlier is allowed.
  const time_t last = Utc(2026, 3, 14, 12, 35, 0);
  struct {
    time_t now;
    bool ok;
  } cases[] = {
      {Utc(2026, 3, 14, 12, 35, 30), false}, {Utc(2026, 3, 14, 12, 44, 59), false},
      {Utc(2026, 3, 14, 12, 45, 0), true},   {Utc(2026, 3, 14, 13, 0, 1), true},
      {Utc(2026, 3, 15, 12, 35, 0), true},   {Utc(2026, 3, 14, 11, 40, 0), false},
      {Utc(2026, 3, 14, 11, 20, 0), true},   {Utc(2026, 3, 14, 9, 35, 0), true},
  };
  for (const auto& c : cases) EXPECT_EQ(Gps_ClockAllowed(last, c.now), c.ok) << c.now;
  // A last-set time of 0 always allows setting.
  EXPECT_TRUE(Gps_ClockAllowed(0, last));
}

TEST(GpsLogic, ClockFromRmcOnceAMinuteAndOnlyWhenAllowed) {
  GpsLogic g;
  const time_t fix = Utc(2026, 3, 14, 12, 0, 0);
  // The clock time comes from the sentence's 120000 and 140326 fields.
  GpsStep st = Feed(&g, Rmc("120000", "4807.038"), 0, fix);
  ASSERT_TRUE(st.clock);
  EXPECT_EQ(st.clock_utc, fix);
  // Gps_ClockDone records the setting as the new last time. The next checks are measured from it:
  // 30 s later is refused, 600 s later is allowed.
  Gps_ClockDone(&g, fix);
  EXPECT_FALSE(Feed(&g, Rmc("120030", "4807.038"), 30000, fix + 30).clock);
  // Status V is refused even 700 s later, when the time alone would allow it.
  EXPECT_FALSE(Feed(&g, Rmc("120000", "4807.038", "V"), 0, fix + 700).clock);
  EXPECT_TRUE(Feed(&g, Rmc("121000", "4807.038"), 600000, fix + 600).clock);
  // Switched off, or held by the world map: never.
  GpsLogic off;
  off.set_clock = false;
  EXPECT_FALSE(Feed(&off, Rmc("120000", "4807.038"), 0).clock);
  GpsLogic held;
  held.clock_held = true;
  EXPECT_FALSE(Feed(&held, Rmc("120000", "4807.038"), 0).clock);
  // Each refusal caused by the hold increments held_off.
  EXPECT_EQ(held.n.held_off, 1u);
  // The value set adds the time since the line was read.
  const struct timespec v = Gps_ClockValue(fix, 5'000'000'000, 6'250'000'000);
  EXPECT_EQ(v.tv_sec, fix + 1);
  EXPECT_EQ(v.tv_nsec, 250'000'000);
}

TEST(GpsLogic, BadLinesAreCountedAndChangeNothing) {
  GpsLogic g;
  std::string rmc = Rmc("120000", "4807.038");
  std::string bad = rmc;
  // Flips the low bit of the last checksum character, which sits just before "\r\n".
  bad[bad.size() - 3] ^= 1;  // checksum digit
  std::string lower = Sum("$GPRMC,120000,A,4807.038,N,01131.000,E,0.0,,140326,,,A");
  // The five lines hit one counter each: bad checksum, no checksum, empty latitude, GGA fix
  // quality 0, and 300 bytes with no sentence form.
  const std::string lines[] = {bad, "$GPRMC,120000,A,4807.038,N,01131.000,E,0.0,,140326,,,A\r\n",
                               Sum("$GPRMC,120000,A,,N,01131.000,E,0.0,,140326,,,A"),
                               Sum("$GPGGA,120000,4807.038,N,01131.000,E,0,00,,,M,,M,,"), std::string(300, 'x')};
  for (const auto& l : lines) EXPECT_FALSE(Feed(&g, l, 0).position) << l;
  EXPECT_EQ(g.n.bad_checksum, 1u);
  EXPECT_EQ(g.n.no_checksum, 1u);
  EXPECT_EQ(g.n.bad_fields, 1u);
  EXPECT_EQ(g.n.no_fix, 1u);
  EXPECT_EQ(g.n.malformed, 1u);
  EXPECT_EQ(g.info.ucLatitude[0], 0);
  EXPECT_EQ(Gps_Icons(g, 0).recv, 1);  // the two sentences with good checksums
  EXPECT_EQ(Gps_Icons(g, 0).pos, 0);
}

TEST(GpsLogic, ReceptionIconHoldsFiveSeconds) {
  GpsLogic g;
  EXPECT_EQ(Gps_Icons(g, 0).recv, 0);
  // The fix is fed at 10000 ms. The reception icon stays on through 15000 inclusive and is off at
  // 15001, while the position icon stays on.
  Feed(&g, Rmc("120000", "4807.038"), 10000);
  EXPECT_EQ(Gps_Icons(g, 10000).recv, 1);
  EXPECT_EQ(Gps_Icons(g, 15000).recv, 1);
  EXPECT_EQ(Gps_Icons(g, 15001).recv, 0);
  EXPECT_EQ(Gps_Icons(g, 15001).pos, 1);
  // Positions switched off: reception still shows, no position is taken.
  GpsLogic off;
  off.ll.ucGPS_LongLatRecvFlag = 1;
  EXPECT_FALSE(Feed(&off, Rmc("120000", "4807.038"), 0).position);
  EXPECT_EQ(Gps_Icons(off, 0).recv, 1);
  EXPECT_EQ(Gps_Icons(off, 0).pos, 0);
}

// Record mode appends one line per call and prints the nanoseconds as nine digits. Two identical
// calls therefore give two identical lines.
TEST(SysClock, RecordModeAppendsAndNeverSetsTheHostClock) {
  char dir[] = "/tmp/sysclockXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  PlatformConf pc;
  ASSERT_TRUE(pc.Parse("clock.record = rec.log\n"));
  SysClockConf c;
  ASSERT_TRUE(SysClock_Conf_Load(pc, &c));
  // The record path is replaced after loading so the file lands in the temporary folder.
  c.record = std::string(dir) + "/rec.log";
  EXPECT_EQ(c.mode, SysClockConf::RECORD);
  struct timespec t {1773491717, 5};
  EXPECT_EQ(SysClock_Set(c, t, "gps"), 0);
  EXPECT_EQ(SysClock_Set(c, t, "gps"), 0);
  std::ifstream f(c.record);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(),
            "SET 1773491717.000000005 2026-03-14T12:35:17Z gps\n"
            "SET 1773491717.000000005 2026-03-14T12:35:17Z gps\n");
  // An unknown clock.mode makes loading fail. A record path in a folder that does not exist makes
  // SysClock_Set return nonzero.
  PlatformConf bad;
  ASSERT_TRUE(bad.Parse("clock.mode = sometimes\n"));
  EXPECT_FALSE(SysClock_Conf_Load(bad, &c));
  c.record = std::string(dir) + "/no/such/dir/rec.log";
  EXPECT_NE(SysClock_Set(c, t, "gps"), 0);
  unlink((std::string(dir) + "/rec.log").c_str());
  rmdir(dir);
}

// 35.664020 degrees is 35 degrees and 0.66402 × 60 = 39.8412 minutes. 139.742612 degrees gives
// 44.5567 minutes. The clock time drops the .250 s fraction.
TEST(Gpsd, TpvReportsBecomeRmcSentences) {
  const std::string tpv =
      R"({"class":"TPV","device":"/dev/ttyACM0","mode":3,"time":"2026-03-14T12:35:17.250Z","lat":35.664020,"lon":-139.742612,"alt":42.1})";
  GpsdTpv t;
  ASSERT_TRUE(Gpsd_ParseTpv(tpv.data(), tpv.size(), &t));
  EXPECT_EQ(t.mode, 3);
  char rmc[160];
  const size_t n = Gpsd_TpvToRmc(t, rmc, sizeof rmc);
  ASSERT_GT(n, 0u);
  GpsLogic g;
  const GpsStep st = Feed(&g, std::string(rmc, n), 0);
  EXPECT_EQ(st.parse, NMEA_OK);
  EXPECT_TRUE(st.moved);
  EXPECT_STREQ(g.info.ucLatitude, "3539.8412,N");
  EXPECT_STREQ(g.info.ucLongitude, "13944.5567,W");
  ASSERT_TRUE(st.clock);
  EXPECT_EQ(st.clock_utc, Utc(2026, 3, 14, 12, 35, 17));
  // No fix: time only, status V; other classes, damaged or cut reports: nothing.
  const std::string nofix = R"({"class":"TPV","mode":1,"time":"2026-03-14T12:35:18.000Z"})";
  ASSERT_TRUE(Gpsd_ParseTpv(nofix.data(), nofix.size(), &t));
  ASSERT_GT(Gpsd_TpvToRmc(t, rmc, sizeof rmc), 0u);
  EXPECT_FALSE(Feed(&g, rmc, 1000).position);
  const std::string bad[] = {R"({"class":"SKY","satellites":[]})", R"({"class":"TPV","mode":3,"lat":99,"lon":1})",
                             R"({"class":"TPV","time":"2026-13-14T12:35:18Z"})", R"({"class":"TPV","lat)",
                             R"({"class":"TPV","mode":3,"time":"2026-03-14T12:35:18Z","lat":1e999,"lon":2})"};
  // Some of these reports may still parse. The only requirement is that none of them yields a
  // sentence carrying a position.
  for (const auto& b : bad) {
    if (Gpsd_ParseTpv(b.data(), b.size(), &t)) {
      EXPECT_FALSE(Gpsd_TpvToRmc(t, rmc, sizeof rmc) > 0 && t.has_pos) << b;
    }
  }
}

// 0.6647 × 60 = 39.882 minutes, giving "3539.8820". Latitude degrees take two digits and longitude
// degrees three.
TEST(GpsInfo, StationSetByHandInTheReceiversTextForm) {
  const struct {
    double lat, lon;
    const char *la, *lo, *ld, *od;
  } cases[] = {
      {35.6647, 139.7428, "3539.8820,N", "13944.5680,E", "N", "E"},
      {-33.5, -70.05, "3330.0000,S", "07003.0000,W", "S", "W"},
      {0.0, 0.0, "0000.0000,N", "00000.0000,E", "N", "E"},
      {59.999999999, -179.9999999999, "6000.0000,N", "18000.0000,W", "N", "W"},   // minutes round into degrees
  };
  for (const auto& c : cases) {
    gps_info g{};
    Gps_Info_SetPosition(&g, c.lat, c.lon);
    EXPECT_STREQ(g.ucLatitude, c.la) << c.lat;
    EXPECT_STREQ(g.ucLongitude, c.lo) << c.lon;
    EXPECT_STREQ(g.ucDispLatitude_Dir, c.ld);
    EXPECT_STREQ(g.ucDispLongitude_Dir, c.od);
    // The display latitude is a prefix of the stored latitude text.
    EXPECT_EQ(std::string(g.ucLatitude).substr(0, strlen(g.ucDispLatitude)), g.ucDispLatitude);
  }
}
