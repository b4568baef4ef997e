/*
 * Holds the serial link task's transition table: one cell per state and event, each giving an
 * action and a next state, with an optional guard and alternative next state. Sio_Ev_Map turns a
 * source task and event id into a column number or a negative no-action result, and Sio_Cell
 * bounds-checks the lookup. The two power-loss helpers share a tick counter and a loading flag
 * between the timer path and the receive thread's frame path.
 */
#include "ctrlmain/sio/Sio_Matrix.h"

#include "common/Event.h"

// One cell with an action and a next state; aggregate initialisation value-initialises the guard
// fields.
#define C(a, n) {SIO_ACT_##a, n}
// Rejects the event and keeps the current state.
#define R {SIO_ACT_REJECT, SIO_KEEP}
// clang-format off
const st_cell Sio_Matrix[SIO_STATES][SIO_EVENTS] = {
  //               0 term req                 1 send req                 2 send idle              3 send err                        4 send term ans               5 recv idle                       6 recv err                        7 recv term ans         8 recv ind
  /* 0 send st */ {C(S_TERM_REQ, 5),          R,                         C(R_WAKEUP, 1),          C(CTRL_ERR_IND, 3),               R,                            R,                                R,                                R,                      R},
  /* 1 recv st */ {C(R_TERM_REQ, 4),          R,                         R,                       C(CTRL_ERR_IND, 3),               R,                            C(CTRL_IDOL_IND, 2),              C(CTRL_ERR_IND, 3),               R,                      R},
  /* 2 running */ {C(R_TERM_REQ, 4),          C(S_SEND_REQ, 2),          R,                       C(CTRL_ERR_IND, 3),               R,                            R,                                C(CTRL_ERR_IND, 3),               R,                      C(IND_RECV_IND, 2)},
  // Termination in the error state: the receiver first when it runs (4);
  // else the sender, or, without a sender, an immediate sender end (5).
  /* 3 error   */ {{SIO_ACT_SR_TERM_REQ, 5, SIO_GUARD_RECV_RUNS, 4},
                                              C(S_SEND_REQ, 3),          R,                       C(CTRL_ERR_IND, 3),               R,                            R,                                C(CTRL_ERR_IND, 3),               R,                      C(IND_RECV_IND, 3)},
  /* 4 stop rx */ {R,                         R,                         R,                       C(CTRL_ERR_IND, 4),               R,                            R,                                C(CTRL_ERR_IND, 4),               C(S_TERM_REQ, 5),       R},
  /* 5 stop tx */ {R,                         R,                         R,                       C(CTRL_ERR_IND, 5),               C(CTRL_TERM_ANS, SIO_ST_END), R,                                C(CTRL_ERR_IND, 5),               R,                      R},
};
// clang-format on
#undef C
#undef R

// The only final state; 99 lies outside the matrix rows, so reaching it ends the table walk.
const int16_t Sio_Finals[1] = {SIO_ST_END};

int Sio_Ev_Map(uint8_t sid, uint8_t eid) {
  switch (sid) {
    case TID_CTRL:
      // Only the termination request from the control task drives the matrix; anything else from
      // it is unknown.
      return eid == EV_TERM_REQ ? SIO_EV_TERM_REQ : SIO_EV_UNKNOWN;
    case TID_IND:
    case TID_FULLSCREEN:
    case TID_AREA_A:
    case TID_AREA_B:
    case TID_AREA_C:
    case TID_AREA_BC:
    case TID_AREA_D:
      return eid == EV_SEND_REQ ? SIO_EV_SEND_REQ : SIO_EV_UNKNOWN;
    case TID_SIO_SEND:
      if (eid == EV_IDOL_IND) return SIO_EV_S_IDOL;
      if (eid == EV_ERROR_IND) return SIO_EV_S_ERR;
      if (eid == EV_TERM_ANS) return SIO_EV_S_TERM_ANS;
      return SIO_EV_UNKNOWN;
    case TID_SIO_RECV:
      if (eid == EV_IDOL_IND) return SIO_EV_R_IDOL;
      if (eid == EV_ERROR_IND) return SIO_EV_R_ERR;
      if (eid == EV_TERM_ANS) return SIO_EV_R_TERM_ANS;
      if (eid == EV_RECV_IND) return SIO_EV_RECV_IND;
      return SIO_EV_UNKNOWN;
    case TID_TIMER:
      // Timer events other than the time-out return SIO_EV_IGNORE rather than SIO_EV_UNKNOWN, so
      // they are not logged.
      return eid == EV_TIMEOUT ? SIO_EV_TICK : SIO_EV_IGNORE;
    default:
      return SIO_EV_UNKNOWN;
  }
}

const st_cell* Sio_Cell(int state, int event) {
  // Negative map results fail this check too: Sio_Cell(2, SIO_EV_TICK) returns nullptr.
  if (state < 0 || state >= SIO_STATES || event < 0 || event >= SIO_EVENTS) return nullptr;
  return &Sio_Matrix[state][event];
}

bool Sio_PowerLoss_Tick(std::atomic<uint32_t>& count, std::atomic<uint8_t>& loading) {
  bool synth = false;
  // The count is checked before it is bumped: from 0, six ticks without a status frame bring it to
  // 6, so the seventh tick returns true and restarts at 0, then adds 1.
  if (count.load() > 5) {
    synth = true;
    count.store(0);
  }
  uint8_t l = loading.load();
  if (l == 0) {
    count.fetch_add(1);
  } else {
    // During a transfer or hold-off, silence does not count toward power loss.
    count.store(0);
    // Counts down to 1, never below; compare-exchange so a concurrent change
    // by the receive or send path is not overwritten.
    if (l > 1) loading.compare_exchange_strong(l, uint8_t(l - 1));
  }
  return synth;
}

void Sio_PowerLoss_Frame(uint8_t cmd, std::atomic<uint32_t>& count, std::atomic<uint8_t>& loading) {
  // A status frame clears the loading flag only when it is exactly 1, so a hold-off of 2..10 keeps
  // running down.
  if (cmd == 0x02) {
    count.store(0);
    uint8_t one = 1;
    loading.compare_exchange_strong(one, 0);
  } else if (cmd == 0x34 || cmd == 0x3C) {
    loading.store(1);
  }
}
