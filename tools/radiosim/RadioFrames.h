// Frame builders for radiosim: our own radio's frames (status, scope traces,
// menu, memory, rotator, meters, CW trainer, self check), and the lengths of
// the frames the unit sends.  Pure; the screens' issues add their builders here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace radiosim {
using Bytes = std::vector<uint8_t>;

// Appends the checksum (8-bit sum of the body).
Bytes Frame(Bytes body);

// Status frame 0x02 (50 bytes):
//   1 ucMode[2]   [0] bits 3-2 VFO state main, 1-0 sub, bit 4 sub scope,
//                 top bits scope view; [1] high nibble mode main, low sub
//   3 ucCh[2][5]  per receiver: VFO mode code (low nibble; bits 4-5 of the
//                 first receiver's byte: radio variant), 4 bytes BCD Hz
//  13 ucFlag[32]  receiver flags, ten bytes per receiver, then scope flags
//  45 ucFKey      function-key byte
//  46 ucDinfo[3]  [0] low nibble S1 screen, bits 4-6 colour mode; [1], [2]
struct RadioStatus {
  uint8_t mode[2] = {0x05, 0x11};
  uint8_t ch[2][5] = {{0x00, 0x07, 0x07, 0x40, 0x00}, {0x00, 0x14, 0x07, 0x40, 0x00}};
  uint8_t flag[32] = {};
  uint8_t fkey = 0;
  uint8_t dinfo[3] = {0x01, 0x00, 0x00};
};
// Sets a field by name ("s1", "color", "vfoA", "freqA", "flag", "fkey",
// "fsel" and "hide" for the function-key bar ...); false on
// an unknown name or a bad value.  Frequencies in Hz, 8 BCD digits.
bool Status_Set(RadioStatus& s, const std::string& key, const std::string& value);
Bytes Status_Frame(const RadioStatus& s);
void Bcd8(uint32_t hz, uint8_t out[4]);

// A synthetic band for the scope traces.
struct Carrier {
  double pos;    // 0..1 across the trace
  int level;     // peak level 0..80
  double drift;  // trace widths per second
};
struct Band {
  int noise = 8;  // noise floor level
  std::vector<Carrier> carriers;
  uint32_t seed = 1;
};
// Samples of one trace (every value 0..80) at time t seconds.
void Band_Trace(const Band& b, double t, uint8_t* out, int n);
// Scope frame of command 0x03..0x0C.  mode0: ucMode[0] (the window frames
// take their length from its top bits); extra mode bytes are zero.
Bytes Scope_Frame(uint8_t cmd, uint8_t mode0, const Band& b, double t);

// Other data frames; filler content is a deterministic pattern.
Bytes Fixed_Frame(uint8_t cmd, uint8_t fill);      // any fixed-length command
Bytes Menu_Block(int n, uint8_t fill);              // 0x34, n menu bytes
Bytes Mem_Block(int n, uint8_t fill);               // 0x3C, n data bytes
struct RotatorState {
  bool map = false;      // mode 2: the radio shows the great-circle map
  int rotator_mode = 1;  // 1 manual, 2 preset, 3 memory
  int base = 1;          // 1..4: zero point north, east, south, west
  int speed = 50;        // per cent
  int preset = 0;        // degrees
  int memory = 0;        // selected memory 0..8
  int mem[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // degrees, -1 empty
};
Bytes Rotator_Frame(uint8_t cmd, int direction, const RotatorState& st = RotatorState{});  // 0x40..0x44

// Frames the unit sends (body layouts):
//   0x01 + 3 version bytes; 0x29 + 1; 0x34/0x35 + length byte + data;
//   0x3C/0x3D + 16-bit length (MSB first) + data.
// Returns the frame length, -1 while more bytes are needed, 0 for an unknown code.
int Unit_Frame_Len(const uint8_t* b, int n);

bool Parse_Hex(const std::string& s, Bytes& out);  // "0A 1b,ff" or "0a1bff"
std::string Hex(const uint8_t* b, int n);
}  // namespace radiosim
