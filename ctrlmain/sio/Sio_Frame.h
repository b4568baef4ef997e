// The radio frame format and the command table (pure; no port, no X).
//
// Frame, both directions:
//   0      ucCmd   command code
//   1..n   payload (n fixed per command, or variable, see Sio_R_Cmd_Search)
//   1+n    BCC     low 8 bits of the sum of bytes 0..n
// There are no start, end or escape bytes: the first byte names the command
// and the command table gives the length.
#pragma once
#include <cstdint>

#include "common/Packed.h"

SIDECAR_PACKED_BEGIN
struct zb410q_cmdtbl_dat {
  uint8_t ucCmd;
  int16_t bCmdLen;  // payload length after ucCmd (the checksum not counted)
};
SIDECAR_PACKED_END
static_assert(sizeof(zb410q_cmdtbl_dat) == 3);

constexpr int SIO_CMD_COUNT = 35;
extern const zb410q_cmdtbl_dat stCmdTbl[SIO_CMD_COUNT];

// Receive buffer size: the longest frame the unit accepts.
constexpr int SIO_RECV_BUFF = 16384;
constexpr int SIO_SEND_BUFF = 16384;
// Longest 0x3C frame: its table length (2358: two length bytes and 2356
// data bytes) plus command and checksum.
constexpr int SIO_MEM_SAVE_MAX_FRAME = 2360;
// Bytes taken from the port per read.
constexpr int SIO_READ_CHUNK = 255;
// Time-out while the length of the head frame is not known yet.
constexpr int SIO_UNKNOWN_LEN_TIMEOUT_MS = 200;

// Command codes the link itself looks at.
enum : uint8_t {
  SIO_CMD_VERSION = 0x01,
  SIO_CMD_STATUS = 0x02,
  SIO_CMD_WINDOW = 0x06,
  SIO_CMD_WINDOW_QMB = 0x09,
  SIO_CMD_WINDOW_470 = 0x0C,
  SIO_CMD_APM = 0x2A,
  SIO_CMD_MENU_SAVE = 0x34,
  SIO_CMD_MENU_LOAD = 0x35,
  SIO_CMD_MEM_SAVE = 0x3C,
  SIO_CMD_MEM_LOAD = 0x3D,
};

// Sets *out to the 8-bit sum of the first len bytes; 1 (and *out 0) when len < 1.
int Sio_BCC_Create(int len, const uint8_t* data, uint8_t* out);
uint8_t Sio_BCC(const uint8_t* data, int len);

// Index of the command in stCmdTbl (first match), or -1.
int Sio_Cmd_Index(uint8_t cmd);

// Looks at the head of a buffer of len bytes (len >= 1):
//   0  the frame length is known: *frame_len set (command, payload, checksum)
//  -1  more bytes are needed to know it
//   1  framing error: unknown command, scope window frame with an undefined
//      mode, or a 0x3C length outside 0..SIO_MEM_SAVE_MAX_FRAME-4
// *cmd is the command code found, 0xFF when none.
//
// Variable lengths:
//   0x34  second byte + 3, known at 2 bytes
//   0x3C  (second << 8 | third) + 4, the 16-bit value signed, known at 3 bytes
//   0x06/0x09/0x0C  top three bits of the second byte: 0x80, 0xA0, 0xC0 select
//         the long, middle and short frame; looked at once 78/98/99 bytes are
//         held and reported once the buffer holds the frame less one byte.
int Sio_R_Cmd_Search(const uint8_t* buf, int len, int32_t* frame_len, uint8_t* cmd);

// Time-out for a frame of the given length whose bytes are still coming:
// 20 ms for every full 10 bytes plus extra_ms when it is not a multiple of 10.
inline int Sio_Frame_Timeout_Ms(int32_t frame_len, int extra_ms) {
  return int(frame_len / 10) * 20 + ((frame_len % 10) ? extra_ms : 0);
}
