// The serial link task's state/event matrix and event mapping (pure data).
#pragma once
#include <atomic>
#include <cstdint>

#include "common/StateTable.h"

enum : int16_t {
  SIO_ST_SEND_STARTING = 0,
  SIO_ST_RECV_STARTING = 1,
  SIO_ST_RUNNING = 2,
  SIO_ST_ERROR = 3,
  SIO_ST_STOP_RECV = 4,
  SIO_ST_STOP_SEND = 5,
  SIO_STATES = 6,
  SIO_ST_END = 99,
};

// Matrix event numbers (Sio_Ev_Map), and the results that run no action.
enum : int {
  SIO_EV_TERM_REQ = 0,     // 0x11 0x20
  SIO_EV_SEND_REQ = 1,     // display threads 0x08
  SIO_EV_S_IDOL = 2,       // 0x21 0x01
  SIO_EV_S_ERR = 3,        // 0x21 0xFF
  SIO_EV_S_TERM_ANS = 4,   // 0x21 0x21
  SIO_EV_R_IDOL = 5,       // 0x22 0x01
  SIO_EV_R_ERR = 6,        // 0x22 0xFF
  SIO_EV_R_TERM_ANS = 7,   // 0x22 0x21
  SIO_EV_RECV_IND = 8,     // 0x22 0x02
  SIO_EVENTS = 9,
  SIO_EV_UNKNOWN = -1,     // logged and ignored
  SIO_EV_TICK = -2,        // timer tick: power-loss supervision
  SIO_EV_IGNORE = -3,      // other timer events: ignored silently
};

// Action numbers: indices into the task's action list (Sio_Main.cpp), in
// this order.
enum SioAct : uint8_t {
  SIO_ACT_REJECT,
  SIO_ACT_S_TERM_REQ,     // Sio_Method_Sio_S_Term_Req_Send
  SIO_ACT_R_TERM_REQ,     // Sio_Method_Sio_R_Term_Req_Send
  SIO_ACT_SR_TERM_REQ,    // Sio_Method_Sio_SR_Term_Req_Send
  SIO_ACT_S_SEND_REQ,     // Sio_Method_Sio_S_Send_Req_Send
  SIO_ACT_R_WAKEUP,       // Sio_Method_Sio_R_Wakeup
  SIO_ACT_CTRL_ERR_IND,   // Sio_Method_Ctrl_Err_Ind_Send
  SIO_ACT_CTRL_IDOL_IND,  // Sio_Method_Ctrl_Idol_Ind_Send
  SIO_ACT_CTRL_TERM_ANS,  // Sio_Method_Ctrl_Term_Ans_Send
  SIO_ACT_IND_RECV_IND,   // Sio_Method_Ind_Recv_Ind_Send
  SIO_ACTS,
};

// Guards: indices into the task's guard list.
enum : uint8_t {
  SIO_GUARD_NONE = ST_GUARD_NONE,
  SIO_GUARD_RECV_RUNS = 1,  // the receive thread was started
  SIO_GUARDS,
};
constexpr int16_t SIO_KEEP = ST_KEEP;

// The matrix: SIO_STATES x SIO_EVENTS cells {action, next[, guard, next if]}.
extern const st_cell Sio_Matrix[SIO_STATES][SIO_EVENTS];
// Its final states (outside 0..SIO_STATES-1).
extern const int16_t Sio_Finals[1];

// Maps the source task and event id of a received event.
int Sio_Ev_Map(uint8_t sid, uint8_t eid);
// The matrix cell for (state, event), or nullptr when either is out of range.
const st_cell* Sio_Cell(int state, int event);

// Power-loss supervision, one timer tick: true when the suspend frame
// 0x2A 0x10 0x3A is to be synthesised.
//   count: ticks without a status frame; loading: 0, 1 while the radio sends
//   a block, 2..10 hold-off after the unit asked for a load.
bool Sio_PowerLoss_Tick(std::atomic<uint32_t>& count, std::atomic<uint8_t>& loading);
// A complete frame with a good checksum came from the radio: a status frame
// (0x02) restarts the count, a menu or memory block (0x34/0x3C) marks a
// transfer.  Noise, stray bytes and cut frames count for nothing.
void Sio_PowerLoss_Frame(uint8_t cmd, std::atomic<uint32_t>& count, std::atomic<uint8_t>& loading);
