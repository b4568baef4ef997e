#include "ctrlmain/sio/Sio_Frame.h"

#include <array>

#include "common/Packed.h"

// Searched from first to last; the order is part of the protocol (0x35 before
// 0x34, 0x3D before 0x3C, 0x50 before 0x40).
const zb410q_cmdtbl_dat stCmdTbl[SIO_CMD_COUNT] = {
    {0x01, 7},    {0x02, 48},   {0x03, 751},  {0x04, 1500}, {0x05, 1500}, {0x06, 377},
    {0x07, 771},  {0x08, 1520}, {0x09, 397},  {0x0A, 772},  {0x0B, 1521}, {0x0C, 398},
    {0x10, 0},    {0x18, 0},    {0x20, 60},   {0x28, 0},    {0x29, 1},    {0x2A, 1},
    {0x30, 396},  {0x31, 0},    {0x32, 0},    {0x35, 0},    {0x34, 256},  {0x38, 225},
    {0x39, 0},    {0x3A, 0},    {0x3D, 0},    {0x3C, 2358}, {0x50, 73},   {0x40, 14},
    {0x41, 14},   {0x42, 14},   {0x43, 14},   {0x44, 14},   {0x5A, 5},
};

namespace {
// Code -> first table index, so a search costs one look-up.
struct CmdIndex {
  std::array<int16_t, 256> idx;
  CmdIndex() {
    idx.fill(-1);
    for (int i = SIO_CMD_COUNT - 1; i >= 0; --i) idx[stCmdTbl[i].ucCmd] = int16_t(i);
  }
};
const CmdIndex kIndex;

// Scope window frames: minimum bytes before the mode is looked at, and the
// frame length for modes 0x80, 0xA0, 0xC0.
struct WindowRule {
  uint8_t cmd;
  int need;
  int32_t len[3];
};
constexpr WindowRule kWindow[] = {
    {SIO_CMD_WINDOW, 78, {379, 253, 79}},
    {SIO_CMD_WINDOW_QMB, 98, {399, 273, 99}},
    {SIO_CMD_WINDOW_470, 99, {400, 274, 100}},
};
}  // namespace

int Sio_BCC_Create(int len, const uint8_t* data, uint8_t* out) {
  if (len < 1 || !data) {
    *out = 0;
    return 1;
  }
  *out = Sio_BCC(data, len);
  return 0;
}

uint8_t Sio_BCC(const uint8_t* data, int len) {
  unsigned sum = 0;
  for (int i = 0; i < len; ++i) sum += data[i];
  return uint8_t(sum);
}

int Sio_Cmd_Index(uint8_t cmd) { return kIndex.idx[cmd]; }

int Sio_R_Cmd_Search(const uint8_t* buf, int len, int32_t* frame_len, uint8_t* cmd) {
  *frame_len = 0;
  *cmd = 0xFF;
  if (len < 1) return -1;
  int i = Sio_Cmd_Index(buf[0]);
  if (i < 0) return 1;
  *cmd = buf[0];
  switch (buf[0]) {
    case SIO_CMD_MENU_SAVE:
      if (len < 2) return -1;
      *frame_len = int32_t(buf[1]) + 3;
      return 0;
    case SIO_CMD_MEM_SAVE: {
      if (len < 3) return -1;
      int32_t n = int16_t(sidecar::get_be16(buf + 1));
      // A negative or over-long announcement cannot be held: framing error.
      if (n < 0 || n + 4 > SIO_RECV_BUFF) return 1;
      *frame_len = n + 4;
      return 0;
    }
    case SIO_CMD_WINDOW:
    case SIO_CMD_WINDOW_QMB:
    case SIO_CMD_WINDOW_470:
      for (const WindowRule& w : kWindow) {
        if (w.cmd != buf[0]) continue;
        if (len < w.need) return -1;
        int32_t fl;
        switch (buf[1] & 0xE0) {
          case 0x80: fl = w.len[0]; break;
          case 0xA0: fl = w.len[1]; break;
          case 0xC0: fl = w.len[2]; break;
          default: return 1;
        }
        if (len < fl - 1) return -1;
        *frame_len = fl;
        return 0;
      }
      return 1;
    default:
      *frame_len = int32_t(stCmdTbl[i].bCmdLen) + 2;
      return 0;
  }
}
