// Requests to the timer service and the timer data it echoes at expiry.
//
// timer_data (11 bytes, packed), at the start of the request payload:
//   0 WidID               window (32-bit) that receives the timeout
//   4 lSend_Time_Interval interval in microseconds
//   8 ucSend_TID          requester's task id   } the timer's key
//   9 ucTimerID           timer number          }
//  10 ucTimerAttr         0 once; 1..126 that many further expiries;
//                         127..255 until cancelled
#pragma once
#include <cstdint>
#include <cstring>

#include "common/Event.h"
#include "common/Packed.h"

SIDECAR_PACKED_BEGIN
struct timer_data {
  uint32_t WidID;
  int32_t lSend_Time_Interval;
  uint8_t ucSend_TID;
  uint8_t ucTimerID;
  uint8_t ucTimerAttr;
};
SIDECAR_PACKED_END
static_assert(sizeof(timer_data) == 11);
SIDECAR_OFFSET(timer_data, lSend_Time_Interval, 4);
SIDECAR_OFFSET(timer_data, ucSend_TID, 8);
SIDECAR_OFFSET(timer_data, ucTimerID, 9);
SIDECAR_OFFSET(timer_data, ucTimerAttr, 10);

constexpr uint8_t TIMER_REPEAT_FOREVER = 127;

// Builds the 16-byte payload of a set or cancel request.
inline void Timer_Payload(uint8_t* dat16, uint32_t window, int32_t interval_us, uint8_t tid,
                          uint8_t timer_id, uint8_t attr) {
  memset(dat16, 0, EVENT_PAYLOAD);
  sidecar::put_le32(dat16 + 0, window);
  sidecar::put_le32(dat16 + 4, uint32_t(interval_us));
  dat16[8] = tid;
  dat16[9] = timer_id;
  dat16[10] = attr;
}

inline timer_data Timer_Data_From(const uint8_t* dat16) {
  timer_data t;
  t.WidID = sidecar::get_le32(dat16);
  t.lSend_Time_Interval = int32_t(sidecar::get_le32(dat16 + 4));
  t.ucSend_TID = dat16[8];
  t.ucTimerID = dat16[9];
  t.ucTimerAttr = dat16[10];
  return t;
}
