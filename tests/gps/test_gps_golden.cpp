// Every capture under captures/ replayed through the GPS task's logic gives
// its golden output: positions, clock settings and icon changes in time.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/gpssim/Capture.h"

namespace {
std::string Read(const std::string& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
}  // namespace

class GpsGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(GpsGolden, ReplayMatches) {
  const std::string base = std::string(GPS_CAPTURES) + "/" + GetParam();
  std::vector<gpssim::TimedLine> lines;
  std::string err;
  ASSERT_TRUE(gpssim::Capture_Load(base + ".nmea", 4800, &lines, &err)) << err;
  const std::string want = Read(base + ".golden");
  ASSERT_FALSE(want.empty()) << base << ".golden";
  EXPECT_EQ(gpssim::Capture_Golden(lines, 1767225600, true), want);
}

INSTANTIATE_TEST_SUITE_P(Captures, GpsGolden, ::testing::Values("talkers", "nofix", "fixlost", "reset"));

TEST(GpsCapture, PacingAtThePortSpeed) {
  std::vector<gpssim::TimedLine> l;
  gpssim::Capture_Parse("# c\n$A\n$BB\n\n$C\n#! silent 2000\n$D\n", 4800, &l);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_DOUBLE_EQ(l[0].start_ms, 0);
  EXPECT_DOUBLE_EQ(l[0].end_ms, 4 * 10 * 1000.0 / 4800);  // "$A\r\n"
  EXPECT_DOUBLE_EQ(l[1].start_ms, l[0].end_ms);
  EXPECT_DOUBLE_EQ(l[2].start_ms, 1000);  // the next second
  EXPECT_DOUBLE_EQ(l[3].start_ms, l[2].end_ms + 2000);
}
