/*
 * Implements the timer function on the TimerAction settings: decoding and encoding the 32-byte
 * block, starting a count-down or arming an alarm, and one tick that decides whether either fires.
 * TimerRun holds what is not saved, the last alarm occurrence that fired and the ticks left of the
 * end display. The caller decodes the settings, calls Timer_Tick each second with the alarm zone's
 * wall time, writes the settings back when the result asks, and shows Timer_State_Text.
 */
#include "ctrlmain/status/core/StatusTimer.h"

#include <cstdio>

#include "common/Packed.h"

namespace {
constexpr int OFF_MODE = 0, OFF_REM = 1, OFF_SET = 5, OFF_OFFSET = 13, OFF_ZONE = 14, OFF_CYCLE = 15,
              OFF_SEL = 16, OFF_ALARM = 17;
static_assert(OFF_ALARM + ALARM_COUNT * 4 <= TIMER_ACTION_SIZE);

// Two little-endian 32-bit halves, low half first.
int64_t get_le64(const uint8_t* p) {
  return int64_t(uint64_t(sidecar::get_le32(p)) | (uint64_t(sidecar::get_le32(p + 4)) << 32));
}
void put_le64(uint8_t* p, int64_t v) {
  sidecar::put_le32(p, uint32_t(uint64_t(v)));
  sidecar::put_le32(p + 4, uint32_t(uint64_t(v) >> 32));
}
bool running(const TimerAction& a, uint8_t kind) { return (a.ucMode & (kind | TIMER_RUNNING)) == (kind | TIMER_RUNNING); }
// An out-of-range selection reads as alarm 0.
int sel(const TimerAction& a) { return a.ucAlarmSel < ALARM_COUNT ? a.ucAlarmSel : 0; }
}  // namespace

void Timer_Action_Decode(const uint8_t raw[TIMER_ACTION_SIZE], TimerAction* a) {
  a->ucMode = raw[OFF_MODE];
  a->ucTimerMode_RemTime = sidecar::get_le32(raw + OFF_REM);
  a->ucMode_SetTime = get_le64(raw + OFF_SET);
  a->ucOff_Timer_Setting = raw[OFF_OFFSET];
  a->ucTime_Zone = raw[OFF_ZONE];
  a->ucOnOff_Cycle_Set = raw[OFF_CYCLE];
  a->ucAlarmSel = raw[OFF_SEL];
  for (int k = 0; k < ALARM_COUNT; ++k)
    for (int j = 0; j < 2; ++j) a->bAlarm_Timer[k][j] = int16_t(sidecar::get_le16(raw + OFF_ALARM + 4 * k + 2 * j));
}

void Timer_Action_Encode(const TimerAction& a, uint8_t raw[TIMER_ACTION_SIZE]) {
  // All bytes are cleared first, so the reserved bytes come out as zero.
  for (int i = 0; i < TIMER_ACTION_SIZE; ++i) raw[i] = 0;
  raw[OFF_MODE] = a.ucMode;
  sidecar::put_le32(raw + OFF_REM, a.ucTimerMode_RemTime);
  put_le64(raw + OFF_SET, a.ucMode_SetTime);
  raw[OFF_OFFSET] = a.ucOff_Timer_Setting;
  raw[OFF_ZONE] = a.ucTime_Zone;
  raw[OFF_CYCLE] = a.ucOnOff_Cycle_Set;
  raw[OFF_SEL] = a.ucAlarmSel;
  for (int k = 0; k < ALARM_COUNT; ++k)
    for (int j = 0; j < 2; ++j) sidecar::put_le16(raw + OFF_ALARM + 4 * k + 2 * j, uint16_t(a.bAlarm_Timer[k][j]));
}

void Timer_Countdown_Start(TimerAction* a, int64_t now, uint32_t seconds) {
  a->ucMode = TIMER_MODE_COUNTDOWN | TIMER_RUNNING;
  a->ucTimerMode_RemTime = seconds;
  a->ucMode_SetTime = now + seconds;
}

bool Timer_Alarm_Set(TimerAction* a, int k, int h, int m, int s) {
  if (k < 0 || k >= ALARM_COUNT || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  // Writing the bare second into [1] also clears ALARM_DONE, so a fired alarm can be armed again.
  a->bAlarm_Timer[k][0] = int16_t(h * 60 + m);
  a->bAlarm_Timer[k][1] = int16_t(s);
  a->ucAlarmSel = uint8_t(k);
  a->ucMode = TIMER_MODE_ALARM | TIMER_RUNNING;
  return true;
}

TimerResult Timer_Tick(TimerAction* a, TimerRun* run, int64_t now, const ZoneTime& zone) {
  TimerResult r;
  // The end display counts down here; reaching 0 asks for a redraw so "TIMER END" goes away.
  if (run->end_count > 0 && --run->end_count == 0) r.redraw = true;
  if (running(*a, TIMER_MODE_COUNTDOWN)) {
    // The end time comes from the settings file: no overflow whatever it holds.
    int64_t left = 0;
    // When the subtraction overflows, only the sign of the true difference is kept: an end far
    // ahead means the maximum left, otherwise 0.
    if (__builtin_sub_overflow(a->ucMode_SetTime, now, &left)) left = a->ucMode_SetTime > now ? INT64_MAX : 0;
    const uint32_t rem = left <= 0 ? 0 : left > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(left);
    if (rem != a->ucTimerMode_RemTime) r.redraw = true;
    a->ucTimerMode_RemTime = rem;
    if (left <= 0) {
      r.fire = TIMER_FIRE_COUNTDOWN;
      r.frame[0] = 0x29;
      r.frame[1] = 0x10;
      a->ucMode = uint8_t(a->ucMode & ~TIMER_RUNNING);
      // Clearing the running bit makes the count-down fire once; the end text then stays for 5
      // ticks.
      run->end_count = 5;
      r.save = r.redraw = true;
    }
    // While a count-down runs, the alarm is not examined.
    return r;
  }
  if (!running(*a, TIMER_MODE_ALARM)) return r;
  const int k = sel(*a);
  const int16_t hm = a->bAlarm_Timer[k][0], s = int16_t(a->bAlarm_Timer[k][1] & 0x3F);
  if ((a->bAlarm_Timer[k][1] & ALARM_DONE) || hm < 0 || hm >= 24 * 60 || s > 59) return r;
  const int at = hm * 60 + s;
  // E.g. alarm 07:30:00 and zone time 07:30:20 give since 20, inside the window; at 07:29:50 since
  // is 86390 and nothing fires.
  const int since = (zone.SecOfDay() - at + 86400) % 86400;  // seconds since the alarm time
  if (since >= ALARM_WINDOW_S) return r;
  const int64_t occurrence = now - since;
  // The occurrence is the UTC second of the alarm time and stays the same on every tick of the
  // window, so each occurrence fires once.
  if (occurrence == run->last_alarm) return r;
  run->last_alarm = occurrence;
  r.fire = TIMER_FIRE_ALARM;
  r.frame[0] = 0x29;
  r.frame[1] = 0x30;
  r.redraw = true;
  // Without the daily repeat the alarm stops running and is marked done, and the settings must be
  // saved.
  if (!(a->ucOnOff_Cycle_Set & TIMER_CYCLE)) {
    a->ucMode = uint8_t(a->ucMode & ~TIMER_RUNNING);
    a->bAlarm_Timer[k][1] = int16_t(a->bAlarm_Timer[k][1] | ALARM_DONE);
    r.save = true;
  }
  return r;
}

void Timer_State_Text(const TimerAction& a, const TimerRun& run, char* out, int n) {
  if (n <= 0) return;
  out[0] = '\0';
  if (run.end_count > 0) {
    snprintf(out, size_t(n), "TIMER END");
  } else if (running(a, TIMER_MODE_COUNTDOWN)) {
    const uint32_t r = a.ucTimerMode_RemTime;
    // 3723 seconds give "TIMER 1:02:03"; 299 give "TIMER 04:59".
    if (r >= 3600)
      snprintf(out, size_t(n), "TIMER %u:%02u:%02u", r / 3600, r / 60 % 60, r % 60);
    else
      snprintf(out, size_t(n), "TIMER %02u:%02u", r / 60, r % 60);
  } else if (running(a, TIMER_MODE_ALARM)) {
    const int k = sel(a);
    const int hm = a.bAlarm_Timer[k][0];
    if (hm >= 0 && hm < 24 * 60) snprintf(out, size_t(n), "ALARM %02d:%02d", hm / 60, hm % 60);
  }
}
