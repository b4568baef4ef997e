// Ring buffer for payloads larger than the 12 bytes an event carries inline.
// One ring per direction lives in the main program: the event carries only the
// slot number.  Slots are taken by the writer and freed by the reader.
//
// All memory is allocated once with the ring: every slot owns a block of
// RING_SLOT_BYTES, and a payload longer than that borrows one of
// RING_LARGE_BLOCKS shared blocks of RING_LARGE_BYTES.  Writing and reading
// therefore never allocate and never sleep: a full ring (or no free large
// block) is reported at once (logged, -1, counted in ulDropped) and the
// caller drops the payload.  A read frees the slot whatever its outcome.
#pragma once
#include <cstdint>
#include <mutex>

constexpr int RING_SLOTS = 2048;
constexpr int RING_SLOT_BYTES = 1024;     // each slot's own block (status and scope frames fit)
constexpr int RING_LARGE_BLOCKS = 32;     // shared blocks for longer payloads
constexpr int RING_LARGE_BYTES = 16384;   // the longest payload a ring carries

struct zb410q_RingBuff {
  int16_t bWriteOffset;             // last slot written; -1 when never written
  int16_t bReadOffset;              // read position; -1 at start
  int16_t bBuffLen[RING_SLOTS];     // data length held by each slot; 0 = empty
  uint8_t* pRingBuff[RING_SLOTS];   // each slot's data (own or large block); null when empty
  int16_t bLargeOf[RING_SLOTS];     // large block lent to the slot; -1 none
  int16_t bLargeFree[RING_LARGE_BLOCKS];  // stack of free large blocks
  int16_t bLargeFreeCount;
  uint32_t ulDropped;               // payloads refused (full ring, no large block, too long)
  // Several threads write the send ring and another reads it: every operation
  // runs under this lock, so a slot is seen only once its data is complete.
  // Nothing under it waits: the work is a bounded copy.
  std::mutex lock;
  uint8_t ucSlotBlock[RING_SLOTS][RING_SLOT_BYTES];
  uint8_t ucLargeBlock[RING_LARGE_BLOCKS][RING_LARGE_BYTES];
};

int RingBuff_malloc(zb410q_RingBuff** ring);
void RingBuff_free(zb410q_RingBuff* ring);
// Returns the slot number 0..2047, or -1 (full, no large block, bad length).
int RingBuff_Write(zb410q_RingBuff* ring, int len, const void* data);
// Returns the length read, -2 when the slot is empty, -1 on a bad slot or a
// payload longer than dst_cap (the slot is freed and its payload dropped).
int RingBuff_Read(zb410q_RingBuff* ring, int slot, void* dst, int dst_cap = 0x7FFF);
// Offset steps (callers hold ring->lock; exposed for tests).
int RingBuff_WriteOffset_calc(zb410q_RingBuff* ring);
int RingBuff_ReadOffset_calc(zb410q_RingBuff* ring);
