/*
 * Tests the SDebug hex-dump log. Each test opens a table in a temporary folder with
 * SDebug_Init_Dir, points length[0] and adr[0] at one memory area, writes an entry with SDebug and
 * closes with SDebug_Term before reading the file back. The tests check the caption and row
 * layout, refusal of overlong names and paths, and wrapping to the file start past SDEBUG_WRAP.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "TestUtil.h"
#include "common/SDebug.h"
#include "gtest/gtest.h"

using testutil::ReadFile;

TEST(SDebug, CaptionAndDumpRows) {
  testutil::TempDir d;
  sdebug_tbl t;
  ASSERT_EQ(SDebug_Init_Dir(&t, d.c_str(), "Test"), 0);
  EXPECT_STREQ(t.tblident, "SD_Test");
  uint8_t area[20];
  for (int i = 0; i < 20; ++i) area[i] = uint8_t(0x41 + i);
  // 0x7F and 0x1F are not printable, so the text column shows them as '.', giving "A..DEF…".
  area[1] = 0x7F;
  area[2] = 0x1F;
  t.length[0] = 20;
  t.adr[0] = area;
  ASSERT_EQ(SDebug(&t, "0123456789012345678901234567890123456789"), 0);
  ASSERT_EQ(SDebug_Term(&t), 0);
  std::string f = ReadFile(d / "SD_Test.sdlog");
  // Caption: first 32 characters, time at column 48, line feed at 71.
  ASSERT_GE(f.size(), size_t(72));
  EXPECT_EQ(f.substr(0, 32), "01234567890123456789012345678901");
  EXPECT_EQ(f.substr(32, 16), std::string(16, ' '));
  EXPECT_EQ(f[48 + 4], '/');
  EXPECT_EQ(f[71], '\n');
  std::string rows = f.substr(72);
  std::string row0 = "0000 41 7f 1f 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  A..DEFGHIJKLMNOP\n";
  // The 4 bytes at offset 0x10 leave 12 hex columns of 3 characters empty (36 spaces), and the
  // text column is padded to 16 characters with 12 spaces.
  std::string row1 = "0010 51 52 53 54 " + std::string(36, ' ') + " QRST" + std::string(12, ' ') + "\n";
  EXPECT_EQ(rows, row0 + row1 + "\n");
}

TEST(SDebug, RefusesClosedTableAndLongNames) {
  testutil::TempDir d;
  sdebug_tbl t;
  // A 33-character name is refused, and SDebug and SDebug_Term then return -1 on the unopened
  // table.
  EXPECT_EQ(SDebug_Init_Dir(&t, d.c_str(), std::string(33, 'n').c_str()), -1);
  EXPECT_EQ(SDebug(&t, "x"), -1);
  EXPECT_EQ(SDebug_Term(&t), -1);
  EXPECT_EQ(SDebug_Init_Dir(&t, (std::string("/") + std::string(120, 'p')).c_str(), "x"), -1);
}

TEST(SDebug, WrapsPast3MiBWithoutTruncating) {
  testutil::TempDir d;
  sdebug_tbl t;
  ASSERT_EQ(SDebug_Init_Dir(&t, d.c_str(), "Wrap"), 0);
  static uint8_t big[16000];
  memset(big, 0xAB, sizeof big);
  t.length[0] = sizeof big;
  t.adr[0] = big;
  // Each call writes 72 + 1000 rows of 71 bytes + 1.
  const long per = 72 + 1000 * 71 + 1;
  // One call more than fits below SDEBUG_WRAP, so the last write crosses it.
  int calls = int(SDEBUG_WRAP / per) + 1;
  for (int i = 0; i < calls; ++i) ASSERT_EQ(SDebug(&t, "big"), 0);
  long size_at_wrap = calls * per;
  ASSERT_GT(size_at_wrap, SDEBUG_WRAP);
  EXPECT_EQ(ftell(t.fid), 0);
  t.length[0] = 0;
  ASSERT_EQ(SDebug(&t, "after wrap"), 0);
  ASSERT_EQ(SDebug_Term(&t), 0);
  std::string f = ReadFile(d / "SD_Wrap.sdlog");
  // The older, longer content stays past the rewritten start.
  EXPECT_EQ(long(f.size()), size_at_wrap);  // not truncated
  EXPECT_EQ(f.substr(0, 10), "after wrap");
}
