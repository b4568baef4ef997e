/*
 * Holds stateless helpers for the recorder. They map key codes to actions, step the input, rate
 * and gain through fixed cycles, format the status texts and file name, and turn 16-bit sample
 * blocks into waveform points and a peak level. The caller keeps the current input, rate and gain
 * and passes them back in on each call.
 */
#include "soundrecorder/RecorderCore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rec {

RecAction Rec_KeyAction(int k) {
  switch (k) {
    case KEY_Q: return RecAction::Terminate;
    case KEY_R: return RecAction::ToggleRecord;
    case KEY_I: return RecAction::NextInput;
    case KEY_S: return RecAction::NextRate;
    case KEY_F3: return RecAction::ToggleSub;
    case KEY_GAIN_UP: return RecAction::GainUp;
    case KEY_GAIN_DOWN: return RecAction::GainDown;
    default: return RecAction::Nothing;
  }
}

// Any value other than Line or Mic goes to Line, so CD and unknown values both wrap to Line.
int Rec_NextInput(int ch) { return ch == INPUT_LINE ? INPUT_MIC : ch == INPUT_MIC ? INPUT_CD : INPUT_LINE; }

const char* Rec_InputName(int ch) {
  switch (ch) {
    case INPUT_LINE: return "Line";
    case INPUT_MIC: return "Mic";
    case INPUT_CD: return "CD";
    default: return "?";
  }
}

int Rec_NextRate(int rate) {
  static const int kRates[] = {8000, 11025, 22050, 44100, 48000};
  // The loop stops before the last entry, so both 48000 and any rate not in the table fall through
  // to 8000; 22050 returns 44100.
  for (size_t i = 0; i + 1 < sizeof kRates / sizeof kRates[0]; ++i)
    if (rate == kRates[i]) return kRates[i + 1];
  return kRates[0];
}

int Rec_Gain(int gain, bool up) {
  gain += up ? 5 : -5;
  // The gain is clamped: 100 stepped up stays 100, and 3 stepped down gives 0.
  return gain < 0 ? 0 : gain > 100 ? 100 : gain;
}

std::string Rec_StatusLine(bool recording, int rate, int input, int gain, bool sub) {
  char b[128];
  snprintf(b, sizeof b, "R: %s  Q: Exit  Sample: %d Ch: %s Gain:%d Src: %s", recording ? "Stop" : "Start",
           rate, Rec_InputName(input), gain, sub ? "Sub" : "Main");
  return b;
}

std::string Rec_InfoLine(bool recording, uint64_t frames, int rate, double peak) {
  // Whole seconds come from the frame count; 520000 frames at 8000 Hz are 65 s, shown as 00:01:05.
  // A rate of zero or less shows 00:00:00.
  const uint64_t s = rate > 0 ? frames / uint64_t(rate) : 0;
  char b[96];
  snprintf(b, sizeof b, "%s %02llu:%02llu:%02llu  LEVEL %d dBFS", recording ? "REC" : "STOPPED",
           (unsigned long long)(s / 3600), (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60),
           int(std::lround(peak)));
  return b;
}

int Rec_Channel(const int16_t* s, size_t frames, int channels, int channel, double* out) {
  // All 1024 slots are cleared, although at most 512 are filled.
  for (int i = 0; i < 1024; ++i) out[i] = 0.0;
  if (channels < 1) return 0;
  // An out-of-range channel falls back to channel 0, so channel 1 of a mono block reads channel 0.
  if (channel >= channels) channel = 0;
  const int n = int(frames < 512 ? frames : 512);
  for (int i = 0; i < n; ++i) out[i] = s[size_t(i) * size_t(channels) + size_t(channel)] / 32768.0;
  return n;
}

int Rec_WaveY(double v) {
  // For example, v = 0.5 gives 128 + int(64.5) = 192, and v = 1.0 gives 256, which is clamped to
  // 255.
  const int y = 128 + int(v * 128 + 0.5);
  return y < 0 ? 0 : y > 255 ? 255 : y;
}

double Rec_PeakDbfs(const int16_t* s, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i) {
    // Widening to int before abs lets -32768 become 32768, which yields 0 dBFS.
    const int a = std::abs(int(s[i]));
    if (a > peak) peak = a;
  }
  // Silence is reported as -96 rather than the minus infinity of log10(0).
  if (peak == 0) return -96.0;
  return 20.0 * std::log10(peak / 32768.0);
}

std::string Rec_FileName(time_t t, int n) {
  struct tm tm {};
  gmtime_r(&t, &tm);
  char b[64];
  // n = 0 gives the plain name, and each higher n adds a suffix, so the caller can try other names
  // within the same second.
  if (n > 0)
    snprintf(b, sizeof b, "rec-%04d%02d%02d-%02d%02d%02d-%d.wav", tm.tm_year + 1900, tm.tm_mon + 1,
             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, n);
  else
    snprintf(b, sizeof b, "rec-%04d%02d%02d-%02d%02d%02d.wav", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

}  // namespace rec
