// Ring buffer for payloads larger than the 12 bytes an event carries inline.
// One ring per direction lives in the main program: the event carries only the
// slot number.  Slots are allocated by the writer and freed by the reader.
#pragma once
#include <cstdint>
#include <mutex>

constexpr int RING_SLOTS = 2048;

struct zb410q_RingBuff {
  int16_t bWriteOffset;             // last slot written; -1 when never written
  int16_t bReadOffset;              // read position; -1 at start
  int16_t bBuffLen[RING_SLOTS];     // data length held by each slot; 0 = empty
  uint8_t* pRingBuff[RING_SLOTS];   // heap copy of each slot's data
  // Several threads write the send ring and another reads it: every operation
  // runs under this lock, so a slot is seen only once its data is complete.
  std::mutex lock;
};

int RingBuff_malloc(zb410q_RingBuff** ring);
void RingBuff_free(zb410q_RingBuff* ring);
// Returns the slot number 0..2047, or -1 (full or allocation failure).
int RingBuff_Write(zb410q_RingBuff* ring, int len, const void* data);
// Returns the length read, -2 when the slot is empty, -1 on a bad slot.
// dst must hold at least the slot's length; dst_cap bounds the copy.
int RingBuff_Read(zb410q_RingBuff* ring, int slot, void* dst, int dst_cap = 0x7FFF);
// Offset steps (callers hold ring->lock; exposed for tests).
int RingBuff_WriteOffset_calc(zb410q_RingBuff* ring);
int RingBuff_ReadOffset_calc(zb410q_RingBuff* ring);
