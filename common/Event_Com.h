// Placing and fetching payloads: up to 12 bytes inline in the event, larger
// ones through a ring buffer slot whose number travels in the event.
#pragma once
#include <cstdint>

#include "common/Event.h"
#include "common/RingBuff.h"

int Set_Send_Data_To_Event(int len, const uint8_t* data, uint8_t* payload16, zb410q_RingBuff* ring);
int Set_Recv_Data_To_Event(int len, const uint8_t* data, uint8_t* payload16, zb410q_RingBuff* ring);
// dst_cap bounds the copy into dst; a payload longer than it is refused.
int Get_Send_Data_To_Buff(const uint8_t* payload16, zb410q_RingBuff* ring, int* out_len,
                          uint8_t* dst, int dst_cap);
int Get_Recv_Data_To_Buff(const uint8_t* payload16, zb410q_RingBuff* ring, int* out_len,
                          uint8_t* dst, int dst_cap);
