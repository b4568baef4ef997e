#include "common/RingBuff.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/Event.h"
#include "common/Log.h"
#include "common/Retry.h"

namespace {
enum : uint8_t { POS0 = 0x01 };
enum : uint8_t { POS_MALLOC = 0x01, POS_WRITE = 0x02, POS_READ = 0x03 };
}  // namespace

int RingBuff_malloc(zb410q_RingBuff** ring) {
  zb410q_RingBuff* r = nullptr;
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
  *ring = r;
  return 0;
}

void RingBuff_free(zb410q_RingBuff* ring) {
  if (!ring) return;
  for (auto& p : ring->pRingBuff) free(p);
  delete ring;
}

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
  if (!r || len <= 0 || len > 0x7FFF || !data) {
    Log_Sw(TID_LOG_RING, POS0, POS_WRITE, 0, LOG_ID_RANGE, "bad length");
    return -1;
  }
  std::lock_guard<std::mutex> g(r->lock);
  int slot = RingBuff_WriteOffset_calc(r);
  if (slot < 0) {
    Log_Sw(TID_LOG_RING, POS0, POS_WRITE, 1, LOG_ID_RANGE, "ring full");
    return -1;
  }
  // A slot still holding unread data would be lost: refuse rather than
  // overwrite (only reachable when readers skip slots).
  if (r->bBuffLen[slot] != 0) {
    Log_Sw(TID_LOG_RING, POS0, POS_WRITE, 2, LOG_ID_RANGE, "slot busy");
    return -1;
  }
  uint8_t* p = nullptr;
  Retry_Alloc([&] {
    p = static_cast<uint8_t*>(malloc(size_t(len)));
    return p != nullptr;
  });
  if (!p) {
    Log_Sw(TID_LOG_RING, POS0, POS_WRITE, 3, LOG_ID_ALLOC, "malloc");
    return -1;
  }
  memcpy(p, data, size_t(len));
  r->pRingBuff[slot] = p;
  r->bBuffLen[slot] = int16_t(len);
  return slot;
}

int RingBuff_Read(zb410q_RingBuff* r, int slot, void* dst, int dst_cap) {
  if (!r || slot < 0 || slot >= RING_SLOTS || !dst) {
    Log_Sw(TID_LOG_RING, POS0, POS_READ, 0, LOG_ID_RANGE, "bad slot");
    return -1;
  }
  std::lock_guard<std::mutex> g(r->lock);
  int len = r->bBuffLen[slot];
  if (len == 0) {
    Log_Sw(TID_LOG_RING, POS0, POS_READ, 1, LOG_ID_RANGE, "empty slot");
    return -2;
  }
  if (len > dst_cap) {
    Log_Sw(TID_LOG_RING, POS0, POS_READ, 2, LOG_ID_RANGE, "too long");
    return -1;
  }
  memcpy(dst, r->pRingBuff[slot], size_t(len));
  free(r->pRingBuff[slot]);
  r->pRingBuff[slot] = nullptr;
  r->bBuffLen[slot] = 0;
  RingBuff_ReadOffset_calc(r);
  return len;
}
