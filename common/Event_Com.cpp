/*
 * Packs a payload into an event's bytes and unpacks it again. place keeps a payload of up to
 * INLINE_MAX bytes inside the event (ucIdent 2). For a longer payload it hands the bytes to the
 * ring buffer and stores only the slot number (ucIdent 1). fetch reads ucIdent to choose between
 * copying the inline bytes and reading the ring slot, which also frees it. The four public
 * functions only pass a different log position to these two, so a failure's log record shows which
 * direction and operation failed; every failure is logged through Log_Sw and returns 1, success
 * returns 0.
 */
#include "common/Event_Com.h"

#include <cstring>

#include "common/Log.h"

namespace {
enum : uint8_t { POS0 = 0x01, POS_SET_SEND = 1, POS_SET_RECV = 2, POS_GET_SEND = 3, POS_GET_RECV = 4 };

int place(uint8_t pos1, int len, const uint8_t* data, uint8_t* payload16, zb410q_RingBuff* ring) {
  // 0x7FFF is the largest value bSendLen, an int16_t, can hold; ring payloads are further limited
  // by RingBuff_Write.
  if (len <= 0 || len > 0x7FFF || !data || !payload16) {
    return Log_Sw(TID_LOG_PAYLOAD, POS0, pos1, 0, LOG_ID_RANGE, "bad length");
  }
  // Zero-initialised, so inline bytes past len and unused fields go out as zeros.
  zb410q_send_req_event ev{};
  ev.cmd = data[0];
  ev.bSendLen = int16_t(len);
  if (len <= INLINE_MAX) {
    ev.ucIdent = 2;
    memcpy(ev.u_format.data, data, size_t(len));
  } else {
    if (!ring) return Log_Sw(TID_LOG_PAYLOAD, POS0, pos1, 1, LOG_ID_RANGE, "no ring");
    ev.ucIdent = 1;
    int slot = RingBuff_Write(ring, len, data);
    // payload16 is written only at the end, so it stays untouched on every failure.
    if (slot < 0) return Log_Sw(TID_LOG_PAYLOAD, POS0, pos1, 2, LOG_ID_FOLLOW, "ring write");
    ev.u_format.bOffset = int16_t(slot);
  }
  memcpy(payload16, &ev, sizeof ev);
  return 0;
}

int fetch(uint8_t pos1, const uint8_t* payload16, zb410q_RingBuff* ring, int* out_len, uint8_t* dst,
          int dst_cap) {
  zb410q_send_req_event ev;
  memcpy(&ev, payload16, sizeof ev);
  // Only ident 1 means a ring slot; any other ident is handled as inline and checked by its
  // length.
  if (ev.ucIdent == 1) {
    if (!ring) return Log_Sw(TID_LOG_PAYLOAD, POS0, pos1, 0, LOG_ID_RANGE, "no ring");
    // The read frees the slot whatever its outcome, so a ring payload can be fetched once only;
    // one refused for dst_cap is dropped.
    int len = RingBuff_Read(ring, ev.u_format.bOffset, dst, dst_cap);
    if (len < 0) return Log_Sw(TID_LOG_PAYLOAD, POS0, pos1, 1, LOG_ID_FOLLOW, "ring read");
    *out_len = len;
    return 0;
  }
  // Inline payloads never hold more than the 12 bytes of the event.
  if (ev.bSendLen < 0 || ev.bSendLen > INLINE_MAX || ev.bSendLen > dst_cap)
    return Log_Sw(TID_LOG_PAYLOAD, POS0, pos1, 2, LOG_ID_RANGE, "bad length");
  // out_len is set only on success.
  memcpy(dst, ev.u_format.data, size_t(ev.bSendLen));
  *out_len = ev.bSendLen;
  return 0;
}
}  // namespace

int Set_Send_Data_To_Event(int len, const uint8_t* data, uint8_t* payload16, zb410q_RingBuff* ring) {
  return place(POS_SET_SEND, len, data, payload16, ring);
}
int Set_Recv_Data_To_Event(int len, const uint8_t* data, uint8_t* payload16, zb410q_RingBuff* ring) {
  return place(POS_SET_RECV, len, data, payload16, ring);
}
int Get_Send_Data_To_Buff(const uint8_t* payload16, zb410q_RingBuff* ring, int* out_len,
                          uint8_t* dst, int dst_cap) {
  return fetch(POS_GET_SEND, payload16, ring, out_len, dst, dst_cap);
}
int Get_Recv_Data_To_Buff(const uint8_t* payload16, zb410q_RingBuff* ring, int* out_len,
                          uint8_t* dst, int dst_cap) {
  return fetch(POS_GET_RECV, payload16, ring, out_len, dst, dst_cap);
}
