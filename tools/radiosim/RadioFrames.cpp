/*
 * Builds the byte frames radiosim sends as the radio and works out the lengths of the frames it
 * receives from the unit. Each builder assembles a body and passes it to Frame, which appends the
 * Sio_BCC checksum. Status_Set edits a RadioStatus field by field for Status_Frame to serialize,
 * and Scope_Frame asks the Sio frame search for a window frame's length before filling it from
 * Band_Trace. Parse_Hex and Hex turn scenario hex text into bytes, and bytes back into log text.
 */
#include "tools/radiosim/RadioFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ctrlmain/sio/Sio_Frame.h"

namespace radiosim {

Bytes Frame(Bytes body) {
  body.push_back(Sio_BCC(body.data(), int(body.size())));
  return body;
}

// Writes the 8 lowest decimal digits, two per byte with the most significant first: 7074000 gives
// 07 07 40 00, and any higher digits are dropped.
void Bcd8(uint32_t hz, uint8_t out[4]) {
  for (int i = 3; i >= 0; --i) {
    uint8_t lo = uint8_t(hz % 10);
    hz /= 10;
    uint8_t hi = uint8_t(hz % 10);
    hz /= 10;
    out[i] = uint8_t(hi << 4 | lo);
  }
}

namespace {
bool num(const std::string& v, long lo, long hi, long* out) {
  char* end = nullptr;
  long x = strtol(v.c_str(), &end, 0);
  // Accepts decimal, 0x hex or leading-0 octal as strtol base 0 does, but rejects empty text,
  // trailing characters and anything outside lo..hi.
  if (v.empty() || *end || x < lo || x > hi) return false;
  *out = x;
  return true;
}
}  // namespace

bool Status_Set(RadioStatus& s, const std::string& k, const std::string& v) {
  long x;
  if (k == "s1") {
    if (!num(v, 0, 15, &x)) return false;
    // Each key replaces only its own bits and keeps the rest, e.g. s1=3 on 0x01 gives 0x03, and
    // color=2 then gives 0x23.
    s.dinfo[0] = uint8_t((s.dinfo[0] & 0xF0) | x);
  } else if (k == "color") {
    if (!num(v, 0, 7, &x)) return false;
    s.dinfo[0] = uint8_t((s.dinfo[0] & 0x8F) | (x << 4));
  } else if (k == "vfoA" || k == "vfoB") {
    if (!num(v, 0, 3, &x)) return false;
    int sh = k == "vfoA" ? 2 : 0;
    // vfoA sits in bits 3-2 and vfoB in bits 1-0, each taking a value 0..3.
    s.mode[0] = uint8_t((s.mode[0] & ~(3 << sh)) | (x << sh));
  } else if (k == "view") {  // top three bits of ucMode[0] and the sub bit
    if (!num(v, 0, 255, &x)) return false;
    // Only the high nibble of the value is used; the low nibble of mode[0] keeps the VFO bits.
    s.mode[0] = uint8_t((s.mode[0] & 0x0F) | (x & 0xF0));
  } else if (k == "modeA" || k == "modeB") {
    if (!num(v, 0, 15, &x)) return false;
    s.mode[1] = k == "modeA" ? uint8_t((s.mode[1] & 0x0F) | (x << 4)) : uint8_t((s.mode[1] & 0xF0) | x);
  } else if (k == "vfomodeA" || k == "vfomodeB") {
    if (!num(v, 0, 15, &x)) return false;
    uint8_t& b = s.ch[k == "vfomodeA" ? 0 : 1][0];
    b = uint8_t((b & 0xF0) | x);
  } else if (k == "variant") {
    if (!num(v, 0, 3, &x)) return false;
    s.ch[0][0] = uint8_t((s.ch[0][0] & 0xCF) | (x << 4));
  } else if (k == "freqA" || k == "freqB") {
    if (!num(v, 0, 99999999, &x)) return false;
    // Writes bytes 1..4 of that receiver's ch row and leaves its mode byte 0 as it is.
    Bcd8(uint32_t(x), &s.ch[k == "freqA" ? 0 : 1][1]);
  } else if (k == "flag") {  // IDX:HEX
    size_t c = v.find(':');
    long idx, val;
    // The value after the colon is always read as hex, so flag=3:ff sets flag[3] to 255.
    if (c == std::string::npos || !num(v.substr(0, c), 0, 31, &idx) ||
        !num("0x" + v.substr(c + 1), 0, 255, &val))
      return false;
    s.flag[idx] = uint8_t(val);
  } else if (k == "fsel") {  // bit 7 of ucCh[0][0]: function-select bar
    if (!num(v, 0, 1, &x)) return false;
    s.ch[0][0] = uint8_t((s.ch[0][0] & 0x7F) | (x << 7));
  } else if (k == "hide") {  // bit 7 of ucDinfo[0]: function-key bar hidden
    if (!num(v, 0, 1, &x)) return false;
    s.dinfo[0] = uint8_t((s.dinfo[0] & 0x7F) | (x << 7));
  } else if (k == "fkey") {
    if (!num(v, 0, 255, &x)) return false;
    s.fkey = uint8_t(x);
  } else if (k == "dinfo0" || k == "dinfo1" || k == "dinfo2") {
    if (!num(v, 0, 255, &x)) return false;
    // The digit at the end of the key picks the dinfo index.
    s.dinfo[k[5] - '0'] = uint8_t(x);
  } else {
    return false;
  }
  return true;
}

Bytes Status_Frame(const RadioStatus& s) {
  // Body order is command 0x02, mode, both ch rows, the 32 flags, fkey and dinfo: 1+2+10+32+1+3 =
  // 49 bytes, or 50 with the checksum.
  Bytes b = {0x02};
  b.insert(b.end(), s.mode, s.mode + 2);
  for (auto& c : s.ch) b.insert(b.end(), c, c + 5);
  b.insert(b.end(), s.flag, s.flag + 32);
  b.push_back(s.fkey);
  b.insert(b.end(), s.dinfo, s.dinfo + 3);
  return Frame(b);
}

void Band_Trace(const Band& b, double t, uint8_t* out, int n) {
  // The seed and the time in milliseconds pick the noise, so the same band and t give the same
  // trace.
  uint32_t r = b.seed * 2654435761u + uint32_t(t * 1000.0);
  for (int i = 0; i < n; ++i) {
    r = r * 1103515245u + 12345u;
    // The noise moves each sample by -2..+2 around the floor.
    double v = b.noise + double((r >> 16) % 5) - 2.0;
    // x runs 0..1 across the samples; using 1 when n is 1 avoids dividing by zero.
    double x = double(i) / double(n > 1 ? n - 1 : 1);
    for (const Carrier& c : b.carriers) {
      double p = c.pos + c.drift * t;
      // Drifting carriers wrap around the trace.
      p -= std::floor(p);
      double d = (x - p) * double(n);
      // Each carrier is a Gaussian bump of its level around p, with d measured in samples; the
      // sample keeps the highest of the noise and all bumps.
      v = std::max(v, double(c.level) * std::exp(-d * d / 8.0));
    }
    out[i] = uint8_t(std::clamp(v, 0.0, 80.0));
  }
}

Bytes Scope_Frame(uint8_t cmd, uint8_t mode0, const Band& b, double t) {
  int idx = Sio_Cmd_Index(cmd);
  // Only commands 0x03..0x0C that the command table knows produce a frame; the others return
  // empty.
  if (idx < 0 || cmd < 0x03 || cmd > 0x0C) return {};
  int32_t len = 0;
  uint8_t found;
  // Window frames: the length from the mode's top bits (buffer one byte short
  // of the whole frame is what the search needs to decide).
  Bytes probe(2400, 0);
  probe[0] = cmd;
  probe[1] = mode0;
  // len comes back as the whole frame length including the checksum, since f is sized len - 1
  // before Frame appends the sum.
  if (Sio_R_Cmd_Search(probe.data(), int(probe.size()), &len, &found) != 0) return {};
  // Commands 0x0A and up carry three mode bytes and the others two; 0x07 and up end with 20
  // further bytes that stay zero.
  int modes = cmd >= 0x0A ? 3 : 2;
  bool qmb = cmd >= 0x07;
  Bytes f(size_t(len - 1), 0);
  f[0] = cmd;
  f[1] = mode0;
  // The samples fill the space after the mode bytes, e.g. len 100 for 0x05 gives 100 - 2 - 2 = 96
  // samples.
  int samples = len - 2 - modes - (qmb ? 20 : 0);
  Band_Trace(b, t, f.data() + 1 + modes, samples);
  return Frame(f);
}

Bytes Fixed_Frame(uint8_t cmd, uint8_t fill) {
  int idx = Sio_Cmd_Index(cmd);
  if (idx < 0) return {};
  // The body is bCmdLen + 1 bytes with the command first; each filler byte is fill plus its
  // position, wrapping at 256.
  Bytes f(size_t(stCmdTbl[idx].bCmdLen) + 1, 0);
  f[0] = cmd;
  for (size_t i = 1; i < f.size(); ++i) f[i] = uint8_t(fill + i);
  return Frame(f);
}

Bytes Menu_Block(int n, uint8_t fill) {
  Bytes f = {0x34, uint8_t(n)};
  for (int i = 0; i < n; ++i) f.push_back(uint8_t(fill + i));
  return Frame(f);
}

Bytes Mem_Block(int n, uint8_t fill) {
  // Sixteen-bit length, high byte first, followed by n counting filler bytes.
  Bytes f = {0x3C, uint8_t(n >> 8), uint8_t(n)};
  for (int i = 0; i < n; ++i) f.push_back(uint8_t(fill + i));
  return Frame(f);
}

Bytes Rotator_Frame(uint8_t cmd, int direction, const RotatorState& st) {
  // Command, 14 data bytes: mode bits (map 7, rotator mode 6-5, base direction
  // 3-0), direction, speed, preset and memory number (the three directions
  // in units of 2 degrees), nine memory directions (255 empty).
  Bytes f(15, 0);
  f[0] = cmd;
  // rotator_mode 1..3 becomes 0..2 in bits 6-5.
  f[1] = uint8_t((st.map ? 0x80 : 0) | ((st.rotator_mode - 1) & 3) << 5 | (st.base & 0x0F));
  // Directions go out in units of 2 degrees, e.g. 451 is clamped to 450 and sent as 225.
  f[2] = uint8_t(std::clamp(direction, 0, 450) / 2);
  f[3] = uint8_t(std::clamp(st.speed, 0, 100));
  f[4] = uint8_t(std::clamp(st.preset, 0, 360) / 2);
  f[5] = uint8_t(std::clamp(st.memory, 0, 8));
  // Empty (negative) memories send 255, which no clamped direction reaches, since 450 / 2 = 225.
  for (int i = 0; i < 9; ++i) f[6 + size_t(i)] = st.mem[i] < 0 ? 255 : uint8_t(std::clamp(st.mem[i], 0, 450) / 2);
  return Frame(f);
}

// b[1] or b[1..2] holds the data length, and the total adds the command byte, the length bytes and
// the checksum, e.g. 0x34 0x05 gives 8.
int Unit_Frame_Len(const uint8_t* b, int n) {
  if (n < 1) return -1;
  switch (b[0]) {
    // Fixed lengths include the checksum: 0x01 is the command, three version bytes and the sum.
    case 0x01: return 5;
    case 0x29: return 3;
    case 0x34:
    case 0x35: return n < 2 ? -1 : b[1] + 3;
    case 0x3C:
    case 0x3D: return n < 3 ? -1 : ((b[1] << 8) | b[2]) + 4;
    default: return 0;
  }
}

bool Parse_Hex(const std::string& s, Bytes& out) {
  int hi = -1;
  for (char c : s) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == ',' || c == '\t') {
      // A separator between the two digits of a byte is an error; separators between bytes are
      // skipped.
      if (hi >= 0) return false;
      continue;
    } else return false;
    if (hi < 0) hi = v;
    else {
      out.push_back(uint8_t(hi << 4 | v));
      hi = -1;
    }
  }
  // False on a dangling half byte; bytes decoded before an error stay appended to out.
  return hi < 0;
}

std::string Hex(const uint8_t* b, int n) {
  std::string s;
  char t[4];
  for (int i = 0; i < n; ++i) {
    // Space-separated pairs with no leading space; t holds " xx" plus the terminator.
    snprintf(t, sizeof t, i ? " %02x" : "%02x", b[i]);
    s += t;
  }
  return s;
}
}  // namespace radiosim
