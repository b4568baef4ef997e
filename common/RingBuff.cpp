#include "common/RingBuff.h"

#include <cstring>
#include <new>

#include "common/Event.h"
#include "common/Log.h"
#include "common/Retry.h"

namespace {
// Error-log positions of the ring (task TID_LOG_RING).
enum : uint8_t { POS0 = 0x01 };
enum : uint8_t { POS_MALLOC = 0x01, POS_WRITE = 0x02, POS_READ = 0x03 };
enum : uint8_t { SUB_W_LENGTH = 0, SUB_W_FULL = 1, SUB_W_BUSY = 2, SUB_W_NO_BLOCK = 3 };
enum : uint8_t { SUB_R_SLOT = 0, SUB_R_EMPTY = 1, SUB_R_TOO_LONG = 2 };

// Empties a slot and gives back its large block (caller holds the lock).
void release(zb410q_RingBuff* r, int slot) {
  const int16_t big = r->bLargeOf[slot];
  if (big >= 0 && r->bLargeFreeCount < RING_LARGE_BLOCKS) r->bLargeFree[r->bLargeFreeCount++] = big;
  r->bLargeOf[slot] = -1;
  r->pRingBuff[slot] = nullptr;
  r->bBuffLen[slot] = 0;
}
}  // namespace

int RingBuff_malloc(zb410q_RingBuff** ring) {
  zb410q_RingBuff* r = nullptr;
  // Once, at start: the blocks are not touched here, only the bookkeeping.
  Retry_Alloc([&] {
    r = new (std::nothrow) zb410q_RingBuff;
    return r != nullptr;
  });
  if (!r) {
    Log_Sw(TID_LOG_RING, POS0, POS_MALLOC, 0, LOG_ID_ALLOC, "malloc");
    return 1;
  }
  r->bWriteOffset = -1;
  r->bReadOffset = -1;
  memset(r->bBuffLen, 0, sizeof r->bBuffLen);
  for (auto& p : r->pRingBuff) p = nullptr;
  for (auto& b : r->bLargeOf) b = -1;
  for (int i = 0; i < RING_LARGE_BLOCKS; ++i) r->bLargeFree[i] = int16_t(RING_LARGE_BLOCKS - 1 - i);
  r->bLargeFreeCount = RING_LARGE_BLOCKS;
  r->ulDropped = 0;
  *ring = r;
  return 0;
}

void RingBuff_free(zb410q_RingBuff* ring) { delete ring; }

int RingBuff_WriteOffset_calc(zb410q_RingBuff* r) {
  if (r->bWriteOffset == RING_SLOTS - 1) {
    if (r->bReadOffset == 0) return -1;
    r->bWriteOffset = 0;
  } else {
    if (r->bReadOffset == r->bWriteOffset + 1) return -1;
    r->bWriteOffset = int16_t(r->bWriteOffset + 1);
    if (r->bReadOffset == -1) r->bReadOffset = r->bWriteOffset;
  }
  return r->bWriteOffset;
}

int RingBuff_ReadOffset_calc(zb410q_RingBuff* r) {
  if (r->bReadOffset == r->bWriteOffset) return r->bReadOffset;
  if (r->bReadOffset == RING_SLOTS - 1)
    r->bReadOffset = 0;
  else
    r->bReadOffset = int16_t(r->bReadOffset + 1);
  return r->bReadOffset;
}

int RingBuff_Write(zb410q_RingBuff* r, int len, const void* data) {
  if (!r || len <= 0 || len > RING_LARGE_BYTES || !data) {
    if (r) {
      std::lock_guard<std::mutex> g(r->lock);
      ++r->ulDropped;
    }
    Log_Sw(TID_LOG_RING, POS0, POS_WRITE, SUB_W_LENGTH, LOG_ID_RANGE, "bad length");
    return -1;
  }
  int slot = -1;
  uint8_t sub = 0;
  {
    std::lock_guard<std::mutex> g(r->lock);
    const int16_t w0 = r->bWriteOffset, r0 = r->bReadOffset;
    slot = RingBuff_WriteOffset_calc(r);
    if (slot < 0) {
      sub = SUB_W_FULL;
    } else if (r->bBuffLen[slot] != 0) {
      // A slot still holding unread data would be lost: refuse rather than
      // overwrite (only reachable when readers skip slots).
      sub = SUB_W_BUSY;
    } else if (len > RING_SLOT_BYTES && r->bLargeFreeCount == 0) {
      sub = SUB_W_NO_BLOCK;
    }
    if (sub != 0) {
      // Nothing was stored: the offsets stay as they were.
      r->bWriteOffset = w0;
      r->bReadOffset = r0;
      ++r->ulDropped;
      slot = -1;
    } else {
      uint8_t* block = r->ucSlotBlock[slot];
      if (len > RING_SLOT_BYTES) {
        const int16_t big = r->bLargeFree[--r->bLargeFreeCount];
        r->bLargeOf[slot] = big;
        block = r->ucLargeBlock[big];
      }
      memcpy(block, data, size_t(len));
      r->pRingBuff[slot] = block;
      r->bBuffLen[slot] = int16_t(len);
    }
  }
  if (slot < 0) {
    // Logged outside the lock: the log is a file write.
    Log_Sw(TID_LOG_RING, POS0, POS_WRITE, sub, LOG_ID_RANGE,
           sub == SUB_W_FULL ? "ring full" : sub == SUB_W_BUSY ? "slot busy" : "no block");
  }
  return slot;
}

int RingBuff_Read(zb410q_RingBuff* r, int slot, void* dst, int dst_cap) {
  if (!r || slot < 0 || slot >= RING_SLOTS || !dst) {
    Log_Sw(TID_LOG_RING, POS0, POS_READ, SUB_R_SLOT, LOG_ID_RANGE, "bad slot");
    return -1;
  }
  int len = 0;
  {
    std::lock_guard<std::mutex> g(r->lock);
    len = r->bBuffLen[slot];
    if (len > 0 && len <= dst_cap) memcpy(dst, r->pRingBuff[slot], size_t(len));
    if (len > dst_cap) ++r->ulDropped;
    if (len > 0) {
      // Freed on every outcome: a payload too long for the reader is dropped,
      // never left to fill the ring.
      release(r, slot);
      RingBuff_ReadOffset_calc(r);
    }
  }
  if (len == 0) {
    Log_Sw(TID_LOG_RING, POS0, POS_READ, SUB_R_EMPTY, LOG_ID_RANGE, "empty slot");
    return -2;
  }
  if (len > dst_cap) {
    Log_Sw(TID_LOG_RING, POS0, POS_READ, SUB_R_TOO_LONG, LOG_ID_RANGE, "too long");
    return -1;
  }
  return len;
}
