// Timer function of the status strip: a count-down that ends at a set UTC
// second, and a daily alarm at a time of day in a chosen zone.  Pure: the
// caller passes the UTC second of the tick and the zone's wall time, and
// carries out what the result asks (frame to the radio, settings write).
//
// Timer_Action_Info (32 bytes of the user system settings), little-endian:
//    0 ucMode               0x10 count-down, 0x20 alarm; bit 0: running
//    1 ucTimerMode_RemTime  u32 seconds left of the count-down
//    5 ucMode_SetTime       s64 UTC second at which the count-down ends
//   13 ucOff_Timer_Setting  count-down length in minutes (set-up value)
//   14 ucTime_Zone          alarm zone: 0 local zone, 1 second zone, 2 UTC
//   15 ucOnOff_Cycle_Set    bit 1: the alarm repeats every day
//   16 ucAlarmSel           selected alarm 0..2
//   17 bAlarm_Timer[3][2]   s16 pairs: [0] hour * 60 + minute, [1] second,
//                           bit 14 of [1]: the alarm has fired (done)
//   29 reserved (3)
#pragma once
#include <cstdint>

#include "ctrlmain/status/core/StatusClock.h"

constexpr int TIMER_ACTION_SIZE = 32;
constexpr uint8_t TIMER_MODE_COUNTDOWN = 0x10, TIMER_MODE_ALARM = 0x20, TIMER_RUNNING = 0x01;
constexpr uint8_t TIMER_CYCLE = 0x02;
constexpr int16_t ALARM_DONE = 0x4000;
constexpr int ALARM_COUNT = 3;
constexpr int ALARM_WINDOW_S = 60;  // an alarm fires within this long after its time

struct TimerAction {
  uint8_t ucMode = 0;
  uint32_t ucTimerMode_RemTime = 0;
  int64_t ucMode_SetTime = 0;
  uint8_t ucOff_Timer_Setting = 0;
  uint8_t ucTime_Zone = 0;
  uint8_t ucOnOff_Cycle_Set = 0;
  uint8_t ucAlarmSel = 0;
  int16_t bAlarm_Timer[ALARM_COUNT][2] = {};
};

void Timer_Action_Decode(const uint8_t raw[TIMER_ACTION_SIZE], TimerAction* a);
void Timer_Action_Encode(const TimerAction& a, uint8_t raw[TIMER_ACTION_SIZE]);

// Starts a count-down of the given seconds at the UTC second now.
void Timer_Countdown_Start(TimerAction* a, int64_t now, uint32_t seconds);
// Arms alarm k (0..2) at h:m:s of the alarm zone; false when out of range.
bool Timer_Alarm_Set(TimerAction* a, int k, int h, int m, int s);

// Run-time memory of the timer function (not saved).
struct TimerRun {
  int64_t last_alarm = INT64_MIN;  // UTC second of the alarm occurrence that fired last
  uint8_t end_count = 0;           // ticks left of the "ended" display
};

enum TimerFire : uint8_t { TIMER_FIRE_NONE = 0, TIMER_FIRE_COUNTDOWN, TIMER_FIRE_ALARM };

struct TimerResult {
  TimerFire fire = TIMER_FIRE_NONE;
  uint8_t frame[2] = {};   // frame body for the radio when fired (0x29, 0x10 / 0x30)
  bool save = false;       // the settings changed: write them
  bool redraw = false;     // the timer state text changed
};

// One tick at UTC second now; zone is the wall time of the alarm zone at now.
// The count-down fires once now has reached its end, however many ticks were
// missed.  The alarm fires when the zone time has reached or passed the alarm
// time within the last ALARM_WINDOW_S seconds and that occurrence has not
// fired yet, so a late, dropped or stepped tick does not skip it.
TimerResult Timer_Tick(TimerAction* a, TimerRun* run, int64_t now, const ZoneTime& zone);

// Text of the timer state for the status strip ("" when idle), e.g.
// "TIMER 04:59", "ALARM 07:30", "TIMER END".
void Timer_State_Text(const TimerAction& a, const TimerRun& run, char* out, int n);
