// The 20-byte bus event and the identifiers shared by every task.
//
// An event travels in the 20 data bytes of an X ClientMessage (format 8):
//   0 ucEid  event id
//   1 ucSeq  sequence/auxiliary byte
//   2 ucDid  destination task id
//   3 ucSid  source task id
//   4..19    16-byte payload
#pragma once
#include <cstdint>

#include "common/Packed.h"

// Task ids (also the ucTid of each task's error-log records).
enum : uint8_t {
  TID_OPENING = 0x10,
  TID_CTRL = 0x11,
  TID_ENDING = 0x12,
  TID_TIMER = 0x13,
  TID_SOUNDREC = 0x15,
  TID_SIO = 0x20,
  TID_SIO_SEND = 0x21,
  TID_SIO_RECV = 0x22,
  TID_IND = 0x50,
  TID_FULLSCREEN = 0x60,
  TID_AREA_A = 0x70,
  TID_AREA_B = 0x80,
  TID_AREA_C = 0x90,
  TID_AREA_BC = 0xA0,
  TID_AREA_D = 0xB0,
  TID_AF_SAMPLING = 0xC0,
  TID_GPS = 0xD0,
  // Common layers, used only in error-log records.
  TID_LOG_EVENT = 0xF0,
  TID_LOG_PAYLOAD = 0xF1,
  TID_LOG_RING = 0xF3,
  TID_LOG_SHM = 0xF4,
  TID_LOG_FILE = 0xF5,
};

// Event ids shared by all tasks.
enum : uint8_t {
  EV_AF_BLOCK = 0x00,
  EV_IDOL_IND = 0x01,
  EV_RECV_IND = 0x02,
  EV_TIMEOUT = 0x04,
  EV_TIMER_SET_REQ = 0x05,
  EV_TIMER_CANCEL_REQ = 0x06,
  EV_SEND_REQ = 0x08,
  EV_STAT_REQ = 0x10,
  EV_STAT_ANS = 0x11,
  EV_TERM_REQ = 0x20,
  EV_TERM_ANS = 0x21,
  // Display manager <-> full-screen thread (payload zb410q_disp_*_event).
  EV_DISP_ON_REQ = 0x30,
  EV_DISP_ON_ANS = 0x31,
  EV_DISP_OFF_REQ = 0x32,
  EV_DISP_OFF_ANS = 0x33,
  EV_ERROR_IND = 0xFF,
};

constexpr int EVENT_SIZE = 20;
constexpr int EVENT_PAYLOAD = 16;
constexpr int INLINE_MAX = 12;  // largest payload carried inside the event

SIDECAR_PACKED_BEGIN
struct zb410q_event {
  uint8_t ucEid;
  uint8_t ucSeq;
  uint8_t ucDid;
  uint8_t ucSid;
  uint8_t ucDat[EVENT_PAYLOAD];
};

// Send requests and receive indications (16 bytes).
//   0 ucIdent  1 = ring slot, 2 = inline
//   1 cmd      first data byte
//   2 bSendLen int16 data length
//   4 u_format ring slot (bOffset) or up to 12 inline bytes
struct zb410q_send_req_event {
  uint8_t ucIdent;
  uint8_t cmd;
  int16_t bSendLen;
  union {
    int16_t bOffset;
    uint8_t data[INLINE_MAX];
  } u_format;
};
using zb410q_recv_ind_event = zb410q_send_req_event;

struct zb410q_stat_req_event {
  uint8_t ucSelf_Stat[5];
  uint8_t ucReserve[11];
};
struct zb410q_idol_ind_event { uint8_t ucAny[16]; };
struct zb410q_term_req_event { uint8_t ucAny[16]; };
struct zb410q_error_ind_event { uint8_t ucAny[16]; };
struct zb410q_disp_req_event {
  int32_t bScreenMode;
  uint8_t ucReserve[12];
};
using zb410q_disp_on_event = zb410q_disp_req_event;
using zb410q_disp_off_event = zb410q_disp_req_event;
struct zb410q_disp_mode_req_event {
  int32_t bScreenMode;
  uint8_t ucSelf_Stat[5];
  uint8_t ucReserve[7];
};
SIDECAR_PACKED_END

static_assert(sizeof(zb410q_event) == 20);
SIDECAR_OFFSET(zb410q_event, ucSeq, 1);
SIDECAR_OFFSET(zb410q_event, ucDid, 2);
SIDECAR_OFFSET(zb410q_event, ucSid, 3);
SIDECAR_OFFSET(zb410q_event, ucDat, 4);
static_assert(sizeof(zb410q_send_req_event) == 16);
SIDECAR_OFFSET(zb410q_send_req_event, cmd, 1);
SIDECAR_OFFSET(zb410q_send_req_event, bSendLen, 2);
SIDECAR_OFFSET(zb410q_send_req_event, u_format, 4);
static_assert(sizeof(zb410q_stat_req_event) == 16);
static_assert(sizeof(zb410q_disp_req_event) == 16);
static_assert(sizeof(zb410q_disp_mode_req_event) == 16);
SIDECAR_OFFSET(zb410q_disp_mode_req_event, ucSelf_Stat, 4);

// Build a 20-byte event in one call.
inline zb410q_event Event_Make(uint8_t eid, uint8_t seq, uint8_t did, uint8_t sid,
                               const uint8_t* dat16 = nullptr) {
  zb410q_event ev{};
  ev.ucEid = eid;
  ev.ucSeq = seq;
  ev.ucDid = did;
  ev.ucSid = sid;
  if (dat16) memcpy(ev.ucDat, dat16, EVENT_PAYLOAD);
  return ev;
}
