// Pure rules of the status strip: zone clocks, timer and alarm, pop-up,
// GPS icon, tick forwarding, frequency digits, capture names, zone settings.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ctrlmain/status/core/StatusClock.h"
#include "ctrlmain/status/core/StatusLogic.h"
#include "ctrlmain/status/core/StatusTimer.h"
#include "ctrlmain/status/core/XpmWrite.h"
#include "ctrlmain/display/core/DisplayTables.h"

namespace {

// 2026-06-15 12:30:45 UTC
constexpr int64_t kNoonish = 1781526645;

// Helper that turns a UTC second count into a zone's clock text through Zone_Time and then
// Zone_Time_Text. `mode` seeds the flag byte that Zone_Time_Text reads and rewrites, and the
// rewritten byte is handed back through flags_out when one is given.
std::string text(int64_t utc, int32_t off, bool dst, uint8_t mode, uint8_t* flags_out = nullptr) {
  ZoneTime t;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void.
  EXPECT_TRUE(Zone_Time(utc, off, dst, &t));
  char b[16];
  uint8_t f = mode;
  Zone_Time_Text(t, &f, b, sizeof b);
  if (flags_out) *flags_out = f;
  return b;
}

}  // namespace

// Five host zones, one a POSIX rule with a half-hour offset, must all give one identical pair of
// texts. The set collapses equal results, so a size of one shows the host TZ never leaks in.
// Worked: 12:30:45 + 9 h = 21:30:45, and -5 h plus the DST hour is -4 h, giving 08:30:45.
TEST(StatusClock, ZoneTimeIsUtcPlusOffsetWhateverTheHostZone) {
  const char* old = getenv("TZ");
  const std::string saved = old ? old : "";
  std::set<std::string> seen;
  for (const char* tz : {"UTC", "Asia/Tokyo", "America/New_York", "Pacific/Chatham", "XYZ+7:30"}) {
    setenv("TZ", tz, 1);
    tzset();
    seen.insert(text(kNoonish, 9 * 3600, false, TM_SECONDS) + "|" + text(kNoonish, -5 * 3600, true, TM_SECONDS));
  }
  // TZ is restored before the asserts, since a failing ASSERT returns at once and would leave
  // later tests under the last zone tried.
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("21:30:45|08:30:45", *seen.begin());
}

// An offset of one hour takes 12:30 UTC to 13, and DST on adds another hour. The same flag
// variable is reused, so the last check shows Zone_Time writes 0 when DST is off instead of
// leaving DST_APPLIED from the first call.
TEST(StatusClock, DstAddsAnHourAndMarksTheFlag) {
  ZoneTime t;
  uint8_t flag = 0;
  ASSERT_TRUE(Zone_Time(kNoonish, 3600, true, &t, &flag));
  EXPECT_EQ(14, t.hour);
  EXPECT_EQ(DST_APPLIED, flag);
  ASSERT_TRUE(Zone_Time(kNoonish, 3600, false, &t, &flag));
  EXPECT_EQ(13, t.hour);
  EXPECT_EQ(0, flag);
}

TEST(StatusClock, TwelveHourTextAndDate) {
  // Subtracting 12 h 30 min 45 s from kNoonish lands on the start of that day.
  const int64_t midnight = kNoonish - (12 * 3600 + 30 * 60 + 45);  // 2026-06-15 00:00:00
  const struct { int64_t at; const char* want; uint8_t ampm; } cases[] = {
      {midnight, "12:00", TM_AM},                    // midnight
      {midnight + 30 * 60, "12:30", TM_AM},
      {midnight + 11 * 3600 + 59 * 60, "11:59", TM_AM},
      {midnight + 12 * 3600, "12:00", TM_PM},        // noon is 12 PM, not 00 PM
      {midnight + 12 * 3600 + 30 * 60, "12:30", TM_PM},
      {midnight + 13 * 3600, "01:00", TM_PM},
      {midnight + 23 * 3600 + 59 * 60, "11:59", TM_PM},
  };
  for (const auto& c : cases) {
    uint8_t f = 0;
    // Both TM_AM and TM_PM go in; afterwards only the one that applies stays set, which the next
    // line checks.
    EXPECT_EQ(c.want, text(c.at, 0, false, TM_12H | TM_AM | TM_PM, &f)) << c.at;
    EXPECT_EQ(c.ampm, f & (TM_AM | TM_PM)) << c.at;
  }
  EXPECT_EQ("12:30:45", text(kNoonish, 0, false, TM_SECONDS));
  ZoneTime t;
  // A +14 h offset takes 12:30 UTC to 02:30 on the following day, so the date text shows the day
  // after the UTC one.
  Zone_Time(kNoonish, 14 * 3600, false, &t);
  char d[32];
  Zone_Date_Text(t, d, sizeof d);
  EXPECT_STREQ("2026 / 06 / 16", d);
}

namespace {
// Zone time with DST off; the timer tests pass it with each tick so the wall clock matches the UTC
// value of that tick.
ZoneTime zone_at(int64_t utc, int32_t off = 0) {
  ZoneTime t;
  Zone_Time(utc, off, false, &t);
  return t;
}
}  // namespace

TEST(StatusTimer, AlarmFiresOnceWhenTheExactSecondIsSkipped) {
  TimerAction a;
  ASSERT_TRUE(Timer_Alarm_Set(&a, 1, 12, 30, 45));  // at 12:30:45 in the zone (UTC here)
  TimerRun run;
  // Ticks at :43 and :44, then the tick for :45 is lost; the next comes at :47.
  for (int64_t t : {kNoonish - 2, kNoonish - 1})
    EXPECT_EQ(TIMER_FIRE_NONE, Timer_Tick(&a, &run, t, zone_at(t)).fire);
  // The tick two seconds past the alarm time still fires, so Timer_Tick compares against a time
  // already passed rather than an equal second.
  TimerResult r = Timer_Tick(&a, &run, kNoonish + 2, zone_at(kNoonish + 2));
  EXPECT_EQ(TIMER_FIRE_ALARM, r.fire);
  EXPECT_EQ(0x29, r.frame[0]);
  EXPECT_EQ(0x30, r.frame[1]);
  EXPECT_TRUE(r.save);  // one-shot: state cleared, alarm marked done
  EXPECT_TRUE(a.bAlarm_Timer[1][1] & ALARM_DONE);
  // The alarm is now marked done, so the next tick does not fire it again.
  EXPECT_EQ(TIMER_FIRE_NONE, Timer_Tick(&a, &run, kNoonish + 3, zone_at(kNoonish + 3)).fire);
}

TEST(StatusTimer, DailyAlarmFiresOncePerOccurrenceAcrossAClockStep) {
  TimerAction a;
  // 21:30:45 in a +9 h zone is 12:30:45 UTC, that is, kNoonish.
  Timer_Alarm_Set(&a, 0, 21, 30, 45);  // in a zone nine hours east
  a.ucOnOff_Cycle_Set = TIMER_CYCLE;
  TimerRun run;
  int fired = 0;
  // A GPS clock step back by 20 s right after the alarm must not fire it again.
  for (int64_t t : {kNoonish - 1, kNoonish, kNoonish + 1, kNoonish - 19, kNoonish, kNoonish + 5, kNoonish + 70})
    fired += Timer_Tick(&a, &run, t, zone_at(t, 9 * 3600)).fire == TIMER_FIRE_ALARM;
  // The ticks reach kNoonish, jump back 19 s and pass kNoonish again; a single firing means
  // TimerRun remembers the occurrence already served.
  EXPECT_EQ(1, fired);
  EXPECT_EQ(TIMER_MODE_ALARM | TIMER_RUNNING, a.ucMode);  // daily: stays armed
  // The next day it fires again.
  const int64_t next = kNoonish + 86400 + 10;
  EXPECT_EQ(TIMER_FIRE_ALARM, Timer_Tick(&a, &run, next, zone_at(next, 9 * 3600)).fire);
  // Long after the time (beyond a minute) it does not.
  TimerRun fresh;
  const int64_t late = kNoonish + 120;
  EXPECT_EQ(TIMER_FIRE_NONE, Timer_Tick(&a, &fresh, late, zone_at(late, 9 * 3600)).fire);
}

TEST(StatusTimer, CountdownEndsEvenWhenTicksAreMissedAndSurvivesTheSettingsFile) {
  TimerAction a;
  Timer_Countdown_Start(&a, kNoonish, 300);
  TimerRun run;
  TimerResult r = Timer_Tick(&a, &run, kNoonish + 1, zone_at(kNoonish + 1));
  // One second into a 300 s countdown: 299 s left, shown as 04:59.
  EXPECT_EQ(299u, a.ucTimerMode_RemTime);
  char s[24];
  Timer_State_Text(a, run, s, sizeof s);
  EXPECT_STREQ("TIMER 04:59", s);
  uint8_t raw[TIMER_ACTION_SIZE];
  // The action passes through its TIMER_ACTION_SIZE settings bytes, and the decoded copy `b`
  // carries on counting from the same end time.
  Timer_Action_Encode(a, raw);
  TimerAction b;
  Timer_Action_Decode(raw, &b);
  EXPECT_EQ(a.ucMode_SetTime, b.ucMode_SetTime);
  EXPECT_EQ(a.ucMode, b.ucMode);
  // Nothing ran between +1 and +310, yet the countdown ends: the end is judged against the clock,
  // not by counting ticks.
  r = Timer_Tick(&b, &run, kNoonish + 310, zone_at(kNoonish + 310));  // ticks lost
  EXPECT_EQ(TIMER_FIRE_COUNTDOWN, r.fire);
  EXPECT_EQ(0x10, r.frame[1]);
  EXPECT_TRUE(r.save);
  Timer_State_Text(b, run, s, sizeof s);
  EXPECT_STREQ("TIMER END", s);
  // After these five further ticks the END text is gone.
  for (int i = 0; i < 5; ++i) Timer_Tick(&b, &run, kNoonish + 311 + i, zone_at(0));
  Timer_State_Text(b, run, s, sizeof s);
  EXPECT_STREQ("", s);
}

TEST(StatusPopup, ShownForExactlyFiveTicks) {
  // The third argument of Popup_Step is true for a clock tick and false for a redraw; only ticks
  // count `cnt` down.
  uint8_t st = 1;
  uint16_t cnt = 0;
  EXPECT_EQ(POPUP_NONE, Popup_Step(&st, &cnt, true));  // imported, not yet synchronised
  st = 2;
  cnt = 5;
  EXPECT_EQ(POPUP_SHOW, Popup_Step(&st, &cnt, false));  // the redraw at synchronisation
  EXPECT_EQ(POPUP_KEEP, Popup_Step(&st, &cnt, false));  // redraws do not count
  int shown_ticks = 0;
  PopupStep s;
  while ((s = Popup_Step(&st, &cnt, true)) == POPUP_KEEP) ++shown_ticks;
  EXPECT_EQ(POPUP_HIDE, s);
  // With `cnt` at 5, four ticks keep the pop-up, and the fifth hides it and resets the state to 0.
  EXPECT_EQ(4, shown_ticks);  // hidden by the fifth tick
  EXPECT_EQ(0, st);
}

TEST(StatusPopup, ImportLinesTellSuccessFromFailure) {
  // Each entry of k is 0 (line left out), 1 (completed) or 2 (error), as the cases show. The first
  // line reads ERROR as soon as any later entry is 2.
  const struct { uint8_t k[3]; std::string want; } cases[] = {
      {{1, 1, 1}, "UPDATE COMPLETED|ENTITY LIST COMPLETED|CITY LIST COMPLETED|"},
      {{1, 0, 2}, "UPDATE ERROR|CITY LIST ERROR|"},
      {{1, 2, 1}, "UPDATE ERROR|ENTITY LIST ERROR|CITY LIST COMPLETED|"},
      {{0, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    const char* l[3];
    const int n = Popup_Import_Lines(c.k, l);
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(l[i]) + "|";
    EXPECT_EQ(c.want, s);
  }
}

TEST(StatusGps, ReceptionIconGoesOffAfterFiveQuietTicks) {
  GpsIcon g;
  Gps_Icon_Sentence(&g);
  // After a sentence the icon stays on through five quiet ticks; the sixth reports a change and
  // clears `recv`.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Gps_Icon_Tick(&g));
  EXPECT_EQ(1, g.recv);
  EXPECT_TRUE(Gps_Icon_Tick(&g));
  EXPECT_EQ(0, g.recv);
  Gps_Icon_Sentence(&g);
  EXPECT_EQ(1, g.recv);
}

TEST(StatusTick, ForwardedToTheScreensThatShowClocks) {
  const struct { uint32_t mode; unsigned to; } cases[] = {
      {0x02590000, TICK_TO_B | TICK_TO_C}, {0x02590105, TICK_TO_B | TICK_TO_C},
      {0x02590500, TICK_TO_B | TICK_TO_C}, {0x02590800, TICK_TO_B},
      {0x04B10000, TICK_TO_B},             {0x03850000, TICK_TO_C},
      {0x03850100, TICK_TO_BC},            {0x00010000, 0},
      {0x01F50000, 0},                     {SCREEN_LOGO, 0},
  };
  // Screen modes are passed as they stand; the table only pins which screens get the one-second
  // tick.
  for (const auto& c : cases) EXPECT_EQ(c.to, Status_Tick_Targets(c.mode)) << std::hex << c.mode;
}

TEST(StatusTick, TimerFiringToldToThePageShowingTheTimer) {
  const struct { uint32_t mode; unsigned to; } cases[] = {
      {0x02590800, TICK_TO_C}, {0x02590805, TICK_TO_C}, {0x02590000, 0}, {0x02590700, 0},
      {0x03850800, 0},         {0x00010800, 0},         {SCREEN_LOGO, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.to, Status_Timer_Targets(c.mode)) << std::hex << c.mode;
}

TEST(StatusFreq, DigitsBlankLeadingZeroAndSmallLastPair) {
  const struct { uint8_t bcd[4]; uint8_t ts; const char* want; } cases[] = {
      {{0x14, 0x07, 0x40, 0x00}, 2, "14074000"},
      {{0x07, 0x04, 0x00, 0x00}, 2, " 7040000"},
      {{0x00, 0x47, 0x50, 0x00}, 1, " 04750ss"},
      {{0x5A, 0x00, 0x00, 0x00}, 2, "5 000000"},
  };
  // Each BCD byte gives two cells. A zero nibble is blanked only in the first cell (" 04750ss"
  // keeps the second 0), and a nibble above 9, such as the A of 0x5A, is blank. A ts of 1 marks
  // the last two cells small.
  for (const auto& c : cases) {
    FreqCell f[8];
    Freq_Cells(c.bcd, c.ts, f);
    std::string s;
    // 's' takes precedence over the digit, then a negative digit prints as a space.
    for (int i = 0; i < 8; ++i) s += f[i].small ? 's' : f[i].digit < 0 ? ' ' : char('0' + f[i].digit);
    EXPECT_EQ(c.want, s);
  }
}

TEST(StatusCapture, NamesAreDistinctWithinOneSecond) {
  ZoneTime t = zone_at(kNoonish);
  std::set<std::string> taken;
  auto exists = [&](const char* n) { return taken.count(n) > 0; };
  char n[48];
  // When the plain name is taken, Capture_Name tries _1, _2 and so on. With every name taken it
  // gives up and returns false.
  for (const char* want : {"img20260615123045.xpm", "img20260615123045_1.xpm", "img20260615123045_2.xpm"}) {
    ASSERT_TRUE(Capture_Name(t, exists, n, sizeof n));
    EXPECT_STREQ(want, n);
    taken.insert(n);
  }
  EXPECT_FALSE(Capture_Name(t, [](const char*) { return true; }, n, sizeof n));
}

TEST(StatusSettings, ClockZonesRoundTripAndBadOffsetsAreRefused) {
  uint8_t sel[SEL_SETTING_SIZE] = {};
  ClockZone z;
  snprintf(z.name, sizeof z.name, "TOKYO");
  z.offset_s = 9 * 3600;
  z.used = true;
  z.time_mode = TM_12H;
  // Slot 1 of a zeroed settings block; slot 0 is left zero and reads back as unused.
  Clock_Zone_Put(z, 1, sel);
  ClockZone back;
  Clock_Zone_Get(sel, 1, &back);
  EXPECT_STREQ("TOKYO", back.name);
  EXPECT_EQ(9 * 3600, back.offset_s);
  EXPECT_TRUE(back.used);
  EXPECT_EQ(TM_12H, back.time_mode);
  Clock_Zone_Get(sel, 0, &back);
  EXPECT_FALSE(back.used);
  z.offset_s = 0x7FFFFFFF;
  // An offset of 0x7FFFFFFF seconds does not survive the round trip and reads back as 0.
  Clock_Zone_Put(z, 2, sel);
  Clock_Zone_Get(sel, 2, &back);
  EXPECT_EQ(0, back.offset_s);
}

TEST(StatusCapture, XpmTextOfAPicture) {
  const uint32_t px[6] = {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0x0000FF, 0x00FF00};
  // Colours get letters in order of first appearance (red A, green B, blue C). The header gives
  // width, height, colour count and characters per pixel.
  EXPECT_EQ(
      "/* XPM */\nstatic char* s[] = {\n\"3 2 3 1\",\n\"A c #FF0000\",\n\"B c #00FF00\",\n\"C c #0000FF\",\n"
      "\"ABA\",\n\"CCB\"\n};\n",
      Xpm_Encode(3, 2, px, "s"));
  std::vector<uint32_t> many(100);
  // Grey steps i * 0x010101 give 100 distinct colours, which need two characters per pixel; i = 99
  // gives 0x636363.
  for (uint32_t i = 0; i < 100; ++i) many[i] = i * 0x010101;
  const std::string t = Xpm_Encode(100, 1, many.data());
  EXPECT_NE(std::string::npos, t.find("\"100 1 100 2\""));
  EXPECT_NE(std::string::npos, t.find("\"Bj c #636363\""));  // colour 99 = 64 + 35
}

TEST(StatusTimer, SettingsBytesAtTheLimitsDoNotOverflow) {
  uint8_t raw[TIMER_ACTION_SIZE];
  // All 0xFF bytes with a running countdown mode: the countdown fires at once.
  memset(raw, 0xFF, sizeof raw);
  raw[0] = TIMER_MODE_COUNTDOWN | TIMER_RUNNING;
  TimerAction a;
  Timer_Action_Decode(raw, &a);  // end time -1
  TimerRun run;
  EXPECT_EQ(TIMER_FIRE_COUNTDOWN, Timer_Tick(&a, &run, kNoonish, zone_at(kNoonish)).fire);
  // The mode is set again before each case so each starts as a running countdown, whatever the
  // previous tick left.
  a.ucMode = TIMER_MODE_COUNTDOWN | TIMER_RUNNING;
  a.ucMode_SetTime = INT64_MIN;
  EXPECT_EQ(TIMER_FIRE_COUNTDOWN, Timer_Tick(&a, &run, kNoonish, zone_at(kNoonish)).fire);
  a.ucMode = TIMER_MODE_COUNTDOWN | TIMER_RUNNING;
  a.ucMode_SetTime = INT64_MAX;
  // An end time of INT64_MAX must not overflow when the remaining time is taken; the remaining
  // time is held at UINT32_MAX.
  EXPECT_EQ(TIMER_FIRE_NONE, Timer_Tick(&a, &run, kNoonish, zone_at(kNoonish)).fire);
  EXPECT_EQ(UINT32_MAX, a.ucTimerMode_RemTime);
  ZoneTime t;
  // INT64_MAX − 10 plus 14 h and the DST hour would overflow int64, so the conversion is refused
  // instead of wrapping.
  EXPECT_FALSE(Zone_Time(INT64_MAX - 10, 14 * 3600, true, &t));
  EXPECT_FALSE(Zone_Time(int64_t(1) << 40, 0, false, &t));  // beyond the year 9999
}
