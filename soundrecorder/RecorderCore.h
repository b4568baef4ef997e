// The sound recorder's arithmetic, apart from X and the device: key table,
// rate and channel cycles, gain steps, the status line, the waveform points,
// the level meter and the file name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace rec {

// Function numbers, used as the log position.
enum SoundRecorderFunctions : uint8_t {
  FN_MAIN = 0, FN_INIT = 1, FN_CREATEWND = 2, FN_RUN = 3, FN_DESTORYWND = 4, FN_DESTORY = 5,
  FN_OPENDEVICE = 6, FN_INITDEVICE = 7, FN_CLOSEDEVICE = 8, FN_ONTERMINATE = 9, FN_ONKEYPRESS = 10,
};
// Error idents of the recorder's log lines.
enum : uint8_t { ID_DEVICE = 0x21, ID_ALLOC = 0x22, ID_SHM = 0x49, ID_FILE = 0x23 };

// Hardware key codes of the key-press event.
enum RecKey : int {
  KEY_Q = 24, KEY_R = 27, KEY_I = 31, KEY_S = 39, KEY_F3 = 69, KEY_GAIN_UP = 111, KEY_GAIN_DOWN = 116,
};
enum class RecAction { Nothing, Terminate, ToggleRecord, NextInput, NextRate, ToggleSub, GainUp, GainDown };
RecAction Rec_KeyAction(int keycode);

constexpr int INPUT_LINE = 6, INPUT_MIC = 7, INPUT_CD = 8;
int Rec_NextInput(int ch);                 // Line -> Mic -> CD -> Line
const char* Rec_InputName(int ch);         // "Line", "Mic", "CD"
int Rec_NextRate(int rate);                // 8000 -> 11025 -> 22050 -> 44100 -> 48000 -> 8000
int Rec_Gain(int gain, bool up);           // +-5 within 0..100

// "R: Start  Q: Exit  Sample: 8000 Ch: Line Gain:100 Src: Main"
std::string Rec_StatusLine(bool recording, int rate, int input, int gain, bool sub);
// "REC 00:01:05  LEVEL -12 dBFS" (or "STOPPED ..." when idle)
std::string Rec_InfoLine(bool recording, uint64_t frames, int rate, double peak_dbfs);

// Waveform of one channel of a block of interleaved 16-bit samples: values
// sample/32768 for the first min(frames, 512) frames into out[1024] (the rest
// zero).  channel 1 is taken only when the block has two channels.
// Returns the frames converted.
int Rec_Channel(const int16_t* samples, size_t frames, int channels, int channel, double* out1024);
// y of a value on the 256-row waveform area: 128 + trunc(v * 128 + 0.5),
// clamped to the area.
int Rec_WaveY(double v);
// Peak of a block in dBFS (-96 for silence).
double Rec_PeakDbfs(const int16_t* samples, size_t count);

// "rec-YYYYMMDD-HHMMSS.wav" for the UTC time t; suffix n > 0 adds "-n".
std::string Rec_FileName(time_t t, int n);

}  // namespace rec
