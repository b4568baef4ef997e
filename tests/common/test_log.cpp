#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>

#include "TestUtil.h"
#include "common/Log.h"
#include "gtest/gtest.h"

using testutil::ReadFile;
using testutil::TempDir;

namespace {

// Copies at most the message field's size, so a message that fills the field has no NUL. The rest
// of the record stays zero.
zb410q_log SwRecord(const char* msg) {
  zb410q_log rec{};
  memcpy(rec.stErrDetail.ucMsg, msg, strnlen(msg, sizeof rec.stErrDetail.ucMsg));
  return rec;
}

// Record 0 is the header, so record n starts at n * LOG_LINE.
std::string Record(const std::string& file, int n) { return file.substr(size_t(n) * LOG_LINE, LOG_LINE); }

}  // namespace

TEST(ErrorLog, FirstWriteCreatesHeaderAndLine) {
  TempDir d;
  zb410q_log rec = SwRecord("hello");
  // Error_Log_Write stores the task id and error ident into the record it is given, as the next
  // checks show.
  ASSERT_EQ(Error_Log_Write(d.c_str(), 0x11, 0x01, 0x02, 0x03, 0x4F, &rec), 0);
  EXPECT_EQ(rec.ucTid, 0x11);
  EXPECT_EQ(rec.ucErrIdent, 0x4F);
  std::string f = ReadFile(d / "Errlog.txt");
  ASSERT_EQ(f.size(), size_t(2 * LOG_LINE));
  // Each line is 135 characters padded with spaces plus a newline, which is why two lines make 2 *
  // LOG_LINE bytes.
  EXPECT_EQ(Record(f, 0), "1" + std::string(134, ' ') + "\n");
  std::string line = Record(f, 1);
  EXPECT_EQ(line[135], '\n');
  // "YYYY/MM/DD hh:mm:ss:mmm.uuu SW     11-4f-010203-hello", then spaces.
  EXPECT_EQ(line.substr(27, 26), " SW     11-4f-010203-hello");
  EXPECT_EQ(line.find_first_not_of(' ', 53), size_t(135));
  // The time stamp "YYYY/MM/DD hh:mm:ss:mmm.uuu" is 27 characters: '/' at 4, ':' before the
  // milliseconds at 19, and '.' before the microseconds at 23.
  EXPECT_EQ(line[4], '/');
  EXPECT_EQ(line[19], ':');
  EXPECT_EQ(line[23], '.');
}

// The time is fixed so whole lines can be compared. tm_mon counts from 0, so 11 prints as month
// 12, and 123456 µs prints as 123.456.
TEST(ErrorLog, LineFormatsByClass) {
  struct tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 12;
  tm.tm_hour = 9;
  tm.tm_min = 8;
  tm.tm_sec = 7;
  const long usec = 123456;
  struct Case {
    uint8_t ident;
    zb410q_log rec;
    std::string text;
  } cases[] = {
      {0x13, {}, "2026/12/12 09:08:07:123.456 SYSTEM f4-13-010203-2"},
      {0x21, {}, "2026/12/12 09:08:07:123.456 LIB    f4-21-010203-2"},
      {0x34, {}, "2026/12/12 09:08:07:123.456 XLIB   f4-34-010203-0a0b0c"},
      {0x4F, SwRecord(""), "2026/12/12 09:08:07:123.456 SW     f4-4f-010203"},
      // An 11-character message has no NUL inside the record.
      {0x49, SwRecord("ABCDEFGHIJK"), "2026/12/12 09:08:07:123.456 SW     f4-49-010203-ABCDEFGHIJK"},
      {0x5A, SwRecord("x"), "2026/12/12 09:08:07:123.456 SW     f4-5a-010203-x"},
      {0x60, {}, ""},  // unknown class: blank line
  };
  cases[0].rec.stErrDetail.erno = 2;
  cases[1].rec.stErrDetail.erno = 2;
  cases[2].rec.stErrDetail.xlib = {0x0a, 0x0b, 0x0c};
  for (auto& c : cases) {
    // Sets task id 0xF4 and the three codes 1, 2, 3, which print as "f4-<ident>-010203".
    Error_Log_Set(0xF4, 1, 2, 3, c.ident, &c.rec);
    char line[LOG_LINE];
    Error_Log_Format(&c.rec, tm, usec, line);
    std::string got(line, LOG_LINE);
    // The expected text is padded to 135 characters and ended with a newline, the same as a
    // written line.
    std::string want = c.text + std::string(135 - c.text.size(), ' ') + "\n";
    EXPECT_EQ(got, want) << "ident " << int(c.ident);
  }
}

TEST(ErrorLog, WrapsAfterRecord3000AndRestartsOnBadHeader) {
  TempDir d;
  zb410q_log rec = SwRecord("a");
  ASSERT_EQ(Error_Log_Write(d.c_str(), 1, 0, 0, 0, 0x40, &rec), 0);
  // Pretend 3000 lines were written: the next goes to record 1 again.
  std::string f = ReadFile(d / "Errlog.txt");
  // Only the header is replaced. The one record line stays, so a header of 3000 makes the next
  // write land on record 1 again.
  std::string hdr = "3000" + std::string(131, ' ') + "\n";
  testutil::WriteFile(d / "Errlog.txt", hdr + f.substr(LOG_LINE));
  rec = SwRecord("b");
  ASSERT_EQ(Error_Log_Write(d.c_str(), 1, 0, 0, 0, 0x40, &rec), 0);
  f = ReadFile(d / "Errlog.txt");
  EXPECT_EQ(Record(f, 0).substr(0, 2), "1 ");
  EXPECT_NE(Record(f, 1).find("-b "), std::string::npos);
  EXPECT_EQ(f.size(), size_t(2 * LOG_LINE));

  // A short line, an empty file and 200 characters with no newline each count as a bad header.
  // Each write afterwards starts over with header 1.
  for (const std::string& bad : {std::string("garbage\n"), std::string(), std::string(200, 'x')}) {
    testutil::WriteFile(d / "Errlog.txt", bad);
    rec = SwRecord("c");
    ASSERT_EQ(Error_Log_Write(d.c_str(), 1, 0, 0, 0, 0x40, &rec), 0);
    f = ReadFile(d / "Errlog.txt");
    EXPECT_EQ(Record(f, 0).substr(0, 2), "1 ") << "header after '" << bad << "'";
    EXPECT_NE(Record(f, 1).find("-c "), std::string::npos);
  }
}

// With 3005 writes, records 1 to 3000 fill the file, and writes 3001 to 3005 wrap onto records 1
// to 5. That leaves header "5" and the file at 3001 lines.
TEST(ErrorLog, CountsUpAndNeverGrowsPast3001Records) {
  TempDir d;
  zb410q_log rec{};
  Error_Log_Set_Repeat_Window(0);  // every line written, repeats included
  for (int i = 0; i < 3005; ++i) ASSERT_EQ(Error_Log_Write(d.c_str(), 1, 0, 0, 0, 0x40, &rec), 0);
  Error_Log_Set_Repeat_Window(LOG_REPEAT_WINDOW_MS);
  std::string f = ReadFile(d / "Errlog.txt");
  EXPECT_EQ(f.size(), size_t(3001 * LOG_LINE));
  EXPECT_EQ(Record(f, 0).substr(0, 2), "5 ");
}

// A flood of one record becomes one line with a count; other records and
// the same record after the window take their own lines.
TEST(ErrorLog, RepeatsWithinTheWindowCollapseIntoOneLineWithACount) {
  // a is written 413 times, and b 5 times (at i = 0, 100, 200, 300, 400). Each gets one line on
  // its first write, and then counts 412 and 4 repeats. That gives header "2".
  TempDir d;
  Error_Log_Set_Repeat_Window(60000);  // wide, so a slow machine cannot split the flood
  zb410q_log a = SwRecord("noise"), b = SwRecord("other");
  for (int i = 0; i < 413; ++i) {
    ASSERT_EQ(Error_Log_Write(d.c_str(), 0x22, 0x01, 0x02, 0x03, 0x46, &a), 0);
    if (i % 100 == 0) {
      ASSERT_EQ(Error_Log_Write(d.c_str(), 0x22, 0x01, 0x02, 0x04, 0x46, &b), 0);
    }
  }
  std::string f = ReadFile(d / "Errlog.txt");
  ASSERT_EQ(f.size(), size_t(3 * LOG_LINE)) << f;
  EXPECT_EQ(Record(f, 0).substr(0, 2), "2 ");
  const std::string l1 = Record(f, 1);
  EXPECT_NE(l1.find(" SW     22-46-010203-noise repeated 412 times "), std::string::npos) << l1;
  EXPECT_EQ(l1.size(), size_t(LOG_LINE));
  EXPECT_EQ(l1.back(), '\n');
  EXPECT_NE(Record(f, 2).find("22-46-010204-other repeated 4 times"), std::string::npos) << Record(f, 2);
  // A different detail is a different record.
  zb410q_log c = SwRecord("noisy");
  // Only the message differs from a, yet this is a new line, record 3.
  ASSERT_EQ(Error_Log_Write(d.c_str(), 0x22, 0x01, 0x02, 0x03, 0x46, &c), 0);
  Error_Log_Set_Repeat_Window(0);  // the window has passed
  // With the window at 0, a no longer collapses into record 1 and takes its own line, record 4,
  // with no count.
  ASSERT_EQ(Error_Log_Write(d.c_str(), 0x22, 0x01, 0x02, 0x03, 0x46, &a), 0);
  Error_Log_Set_Repeat_Window(LOG_REPEAT_WINDOW_MS);
  f = ReadFile(d / "Errlog.txt");
  EXPECT_EQ(Record(f, 0).substr(0, 2), "4 ");
  EXPECT_NE(Record(f, 4).find("-noise "), std::string::npos);
  EXPECT_EQ(Record(f, 4).find("repeated"), std::string::npos);
}

TEST(ErrorLog, RefusesLongDirectoryAndMissingDirectory) {
  zb410q_log rec{};
  std::string longdir(250, 'd');
  // A 250-character directory and a directory that does not exist both make the write return 1.
  EXPECT_EQ(Error_Log_Write(longdir.c_str(), 1, 0, 0, 0, 0x40, &rec), 1);
  EXPECT_EQ(Error_Log_Write("/nonexistent/dir", 1, 0, 0, 0, 0x40, &rec), 1);
}

TEST(ErrorLog, StartupTextAndEventPayload) {
  zb410q_log rec{};
  Error_Log_Set(0x11, 0x00, 0x05, 0x02, 0x12, &rec);
  // For these arguments the text shows task id and ident, then the last two codes, 05 and 02.
  EXPECT_EQ(Error_Log_StartupText("CtrlMain", &rec), "[CtrlMain]ERROR : 11-12-0502\n");
  uint8_t ev[20] = {};
  Error_Log_Event_Set(&rec, ev);
  // The event is 20 bytes. The record's 16 bytes fill it from offset 4, after the 4 header bytes.
  EXPECT_EQ(0, memcmp(ev + 4, &rec, 16));
  // Normal_Log_Write returns 0 here for the directory "/x".
  EXPECT_EQ(Normal_Log_Write("/x", 1, 2, 3, 4, 5, &rec), 0);
}
