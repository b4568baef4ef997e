// Errlog.txt read back: circular order and lines in words.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/Log.h"
#include "gtest/gtest.h"
#include "tools/unit/ErrlogText.h"

namespace {
std::string Rec(const std::string& text) {
  std::string r(LOG_LINE, ' ');
  r.replace(0, text.size(), text);
  r[LOG_LINE - 1] = '\n';
  return r;
}
// A file whose header names `newest` and whose records hold "L<i>".
std::string File(int newest, int records) {
  std::string f = Rec(std::to_string(newest));
  for (int i = 1; i <= records; ++i) {
    char name[16];
    snprintf(name, sizeof name, "L%d", i);
    f += Rec(name);
  }
  return f;
}
std::vector<std::string> Lines(const std::string& file, int after = 0) {
  std::vector<std::string> out;
  for (auto& r : Errlog_Records(file, after)) out.push_back(r.line);
  return out;
}
}  // namespace

TEST(ErrlogText, RecordsOldestFirstAcrossTheWrap) {
  EXPECT_EQ(Lines(File(3, 3)), (std::vector<std::string>{"L1", "L2", "L3"}));
  // Full file, newest is record 2: 3..3000 come first, then 1, 2.
  auto all = Lines(File(2, LOG_RECORDS));
  ASSERT_EQ(all.size(), size_t(LOG_RECORDS));
  EXPECT_EQ(all.front(), "L3");
  EXPECT_EQ(all[size_t(LOG_RECORDS) - 2], "L1");
  EXPECT_EQ(all.back(), "L2");
  // Only what came after an earlier look, across the wrap too.
  EXPECT_EQ(Lines(File(3, 3), 1), (std::vector<std::string>{"L2", "L3"}));
  EXPECT_TRUE(Lines(File(3, 3), 3).empty());
  EXPECT_EQ(Lines(File(2, LOG_RECORDS), LOG_RECORDS - 1),
            (std::vector<std::string>{"L3000", "L1", "L2"}));
  // Blank records, an empty or short file, a header that is no number.
  std::string f = File(2, 2);
  f.replace(size_t(LOG_LINE), LOG_LINE - 1, std::string(LOG_LINE - 1, ' '));
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"L2"}));
  EXPECT_TRUE(Lines("").empty());
  EXPECT_TRUE(Lines("12").empty());
  EXPECT_EQ(Lines(Rec("xx") + Rec("L1")), (std::vector<std::string>{"L1"}));
}

TEST(ErrlogText, LinesInWords) {
  // Lines as the writer formats them, class by class.
  struct Case {
    uint8_t tid, pos0, pos1, pos2, ident;
    const char* msg;  // SW text, or nullptr
    int32_t erno;
    std::vector<std::string> want;
  } cases[] = {
      {0x20, 0x00, 0x05, 0x01, LOG_ID_SYSTEM, nullptr, 2,
       {"SYSTEM", "serial link", "00-05-01", "No such file or directory (errno 2)"}},
      {0x11, 0x00, 0x03, 0x02, 0x4C, "IND FAIL", 0, {"SW", "CtrlMain", "00-03-02", "\"IND FAIL\""}},
      {0x11, 0xC0, 0x01, 0x07, LOG_ID_RANGE, "card.mdoe", 0,
       {"CtrlMain", "Platform.conf line 7: unknown key \"card.mdoe\""}},
      {0x11, 0xC0, 0x02, 0x03, LOG_ID_RANGE, "card.mode", 0, {"Platform.conf line 3", "card.mode"}},
      {0xF0, 0x01, 0x02, 0x03, LOG_ID_XLIB, nullptr, 0, {"XLIB", "event bus", "BadWindow, request 18.0"}},
      {0x99, 0x00, 0x00, 0x00, 0x40, "", 0, {"task 0x99", "software check failed"}},
  };
  struct tm tm {};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 12;
  tm.tm_hour = 20;
  for (const Case& c : cases) {
    zb410q_log rec{};
    if (c.msg) memcpy(rec.stErrDetail.ucMsg, c.msg, strnlen(c.msg, 11));
    else if ((c.ident & 0xF0) == LOG_CLASS_XLIB) rec.stErrDetail.xlib = {3, 18, 0};
    else rec.stErrDetail.erno = c.erno;
    Error_Log_Set(c.tid, c.pos0, c.pos1, c.pos2, c.ident, &rec);
    char line[LOG_LINE];
    Error_Log_Format(&rec, tm, 123456, line);
    std::string text(line, LOG_LINE);
    text.erase(text.find_last_not_of(" \n") + 1);
    const std::string d = Errlog_Describe(text);
    EXPECT_EQ(d.rfind("2026/12/12 20:00:00.123456", 0), 0u) << d;
    for (const std::string& w : c.want) EXPECT_NE(d.find(w), std::string::npos) << w << " in " << d;
  }
  // Anything else is shown, marked, with unprintable bytes escaped.
  EXPECT_EQ(Errlog_Describe("garbage\x01"), "(not a log line) garbage\\x01");
  EXPECT_EQ(Errlog_Describe("2026/12/12 20:00:00:123.456 SW     zz-46-000000").rfind("(not a log line)", 0), 0u);
}
