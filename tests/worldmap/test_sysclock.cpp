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

TEST(SysClock, RecordModeChangesNothing) {
  PlatformConf pc;
  ClockConf c;
  ASSERT_TRUE(pc.Parse(""));
  ASSERT_TRUE(Clock_Conf_Load(pc, &c));
  EXPECT_EQ(c.mode, ClockConf::RECORD);   // the default
  SysClock_ClearRecord();
  int err = -1;
  const int64_t before = int64_t(time(nullptr));
  EXPECT_EQ(SysClock_Set(c, 946684800, &err), CLOCK_RECORDED);   // 2000-01-01
  EXPECT_EQ(err, 0);
  EXPECT_GE(int64_t(time(nullptr)), before);   // the host clock was left alone
  int64_t got[4];
  ASSERT_EQ(SysClock_Recorded(got, 4), 1);
  EXPECT_EQ(got[0], 946684800);

  ASSERT_TRUE(pc.Parse("clock.mode = system\nclock.rtc = /dev/rtc9\n"));
  ASSERT_TRUE(Clock_Conf_Load(pc, &c));
  EXPECT_EQ(c.mode, ClockConf::SYSTEM);
  EXPECT_EQ(c.rtc, "/dev/rtc9");
  ASSERT_TRUE(pc.Parse("clock.mode = date\n"));
  EXPECT_FALSE(Clock_Conf_Load(pc, &c));
}
