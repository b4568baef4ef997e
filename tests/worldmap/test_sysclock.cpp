// The clock layer: the nearest whole minute, the record mode of desktops
// and tests (nothing is set), and the configuration keys.
#include <gtest/gtest.h>

#include "platform/PlatformConf.h"
#include "platform/SysClock.h"

TEST(SysClock, NearestMinute) {
  const int64_t base = 1781956800;   // hh:mm:00
  EXPECT_EQ(SysClock_NearestMinute(base + 29), base);
  EXPECT_EQ(SysClock_NearestMinute(base + 30), base + 60);
  EXPECT_EQ(SysClock_NearestMinute(base + 59), base + 60);
  EXPECT_EQ(SysClock_NearestMinute(base), base);
  EXPECT_EQ(SysClock_NearestMinute(-31), -60);
}

// The record mode itself (file of settings, host clock untouched) is tested
// with the GPS task's use of the layer (tests/gps).
TEST(SysClock, WorldMapAdjustmentKeys) {
  PlatformConf pc;
  SysClockConf c;
  ASSERT_TRUE(pc.Parse(""));
  ASSERT_TRUE(SysClock_Conf_Load(pc, &c));
  EXPECT_EQ(c.mode, SysClockConf::RECORD);  // the default
  ASSERT_TRUE(pc.Parse("clock.mode = system\nclock.rtc = /dev/rtc9\n"));
  ASSERT_TRUE(SysClock_Conf_Load(pc, &c));
  EXPECT_EQ(c.mode, SysClockConf::SYSTEM);
  EXPECT_EQ(c.rtc, "/dev/rtc9");
  ASSERT_TRUE(pc.Parse("clock.mode = date\n"));
  EXPECT_FALSE(SysClock_Conf_Load(pc, &c));
}
