/*
 * Runs the audio scope's sampling thread and its block event. Ind_Af_StartSampling allocates the
 * ring and starts a thread that reads the configured audio source, turns each read into stereo
 * 16-bit frames and copies them into ctrl.ring under ring_lock. After each read the thread sends
 * Area C's window an event giving the ring offset, byte count and error. Ind_Af_StopSampling
 * clears the flag, joins the thread and frees the buffers under the same lock.
 */
#include "ctrlmain/audio/Ind_Af.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/ClientEvent.h"
#include "common/Event.h"
#include "common/Packed.h"
#include "platform/Audio.h"
#include "platform/PlatformConf.h"

using namespace af;

void Ind_Af_Block_Put(const AfBlock& b, uint8_t* d) {
  // Unused payload bytes are zero; negative values travel as their 32-bit two's complement.
  memset(d, 0, EVENT_PAYLOAD);
  sidecar::put_le32(d, uint32_t(b.offset));
  sidecar::put_le32(d + 4, uint32_t(b.bytes));
  sidecar::put_le32(d + 8, uint32_t(b.error));
}

AfBlock Ind_Af_Block_Get(const uint8_t* d) {
  return AfBlock{int32_t(sidecar::get_le32(d)), int32_t(sidecar::get_le32(d + 4)), int32_t(sidecar::get_le32(d + 8))};
}

namespace {

// Bounds both a read and the pause after a failed read, and so how long a stop waits.
constexpr int READ_TIMEOUT_MS = 100;

void Send(Display* dpy, Window w, const AfBlock& b) {
  uint8_t dat[EVENT_PAYLOAD];
  Ind_Af_Block_Put(b, dat);
  const uint8_t seq = 0;
  ApiClient_Event_Send(dpy, w, EV_AF_BLOCK, &seq, TID_AREA_C, TID_AF_SAMPLING, dat);
}

// Converts what the source delivered into the ring's stereo 16-bit frames
// (a mono source feeds both channels).
size_t ToStereo(const uint8_t* in, size_t n, int channels, uint8_t* out) {
  if (channels == 2) {
    memcpy(out, in, n);
    return n;
  }
  // Mono: each 2-byte sample goes to both channels, so 6 bytes give 3 frames of 12 bytes; an odd
  // last byte is dropped.
  const size_t frames = n / 2;
  for (size_t i = 0; i < frames; ++i) {
    memcpy(out + 4 * i, in + 2 * i, 2);
    memcpy(out + 4 * i + 2, in + 2 * i, 2);
  }
  return frames * 4;
}

void Ind_Af_SamplingProc(IndAfSampler* s) {
  // Its own connection, separate from Area C's, sends the block events from this thread.
  Display* dpy = XOpenDisplay(s->display_name.empty() ? nullptr : s->display_name.c_str());
  if (!dpy) return;
  PlatformConf conf;
  conf.Load(s->dir);
  std::string err;
  std::unique_ptr<AudioSource> src = Audio_Create(conf, &err);
  AudioFormat want, got;
  want.rate = int(AF_RATE);
  want.channels = 2;
  if (!src || !src->Open(want, &got, &err)) {
    printf("[SoundRecorder] Open /dev/dsp failed.\n");
    fprintf(stderr, "audio scope: %s\n", err.c_str());
    // Area C hears of the failure through a block with an error and no bytes.
    Send(dpy, s->area_c, AfBlock{0, 0, AF_ERR_OPEN});
    XCloseDisplay(dpy);
    return;
  }
  // The granted format, which may differ from the one asked for.
  s->rate = got.rate;
  s->channels = got.channels;
  std::vector<uint8_t> in(AF_BLOCK_BYTES), frames(AF_BLOCK_BYTES);
  int write_offset = 0;
  while (s->sampling) {
    // Never more than fits before the end of the ring; a mono source reads
    // half as many bytes for the same frames.
    const int room = Ind_Af_ReadLimit(write_offset);
    // Example: with room 4096, a stereo source is asked 4096 bytes, a mono one 2048, which
    // ToStereo doubles back to 4096.
    const size_t ask = size_t(got.channels == 2 ? room : room / 2);
    const ssize_t n = src->Read(in.data(), ask, READ_TIMEOUT_MS);
    if (n < 0) {
      // A failing device: keep the offset inside the ring and say so.
      Send(dpy, s->area_c, AfBlock{write_offset, 0, AF_ERR_NODATA});
      struct timespec ts{0, READ_TIMEOUT_MS * 1000000L};
      nanosleep(&ts, nullptr);
      continue;
    }
    // A timeout yields nothing; the loop re-checks the flag.
    if (n == 0) continue;
    const size_t bytes = ToStereo(in.data(), size_t(n), got.channels, frames.data());
    {
      std::lock_guard<std::mutex> g(s->ring_lock);
      // Written only while the buffers are allocated.
      if (s->ctrl.ring.size() == size_t(AF_RING_BYTES)) memcpy(s->ctrl.ring.data() + write_offset, frames.data(), bytes);
    }
    Send(dpy, s->area_c, AfBlock{write_offset, int32_t(bytes), AF_ERR_NONE});
    ++s->ctrl.block_counter;
    // The read limit keeps a block inside the ring, so the offset returns to 0 exactly at the end.
    write_offset = int((size_t(write_offset) + bytes) % size_t(AF_RING_BYTES));
  }
  src->Close();
  XCloseDisplay(dpy);
}

}  // namespace

// Buffers are made under the lock and the strings copied before the thread starts, since the
// thread reads them; a failed start clears the flag and returns 1.
int Ind_Af_StartSampling(IndAfSampler* s, const char* display_name, Window area_c, const char* dir) {
  if (s->sampling) return 0;
  {
    std::lock_guard<std::mutex> g(s->ring_lock);
    Ind_Af_Buffers_Alloc(&s->ctrl);
  }
  s->area_c = area_c;
  s->dir = dir ? dir : ".";
  s->display_name = display_name ? display_name : "";
  s->sampling = true;
  try {
    s->thread = std::thread(Ind_Af_SamplingProc, s);
  } catch (...) {
    s->sampling = false;
    return 1;
  }
  return 0;
}

int Ind_Af_StopSampling(IndAfSampler* s) {
  // No thread means nothing to stop.
  if (!s->thread.joinable()) return 0;
  s->sampling = false;
  s->thread.join();
  std::lock_guard<std::mutex> g(s->ring_lock);
  // After this a queued block finds the wrong ring size and is skipped.
  Ind_Af_Buffers_Free(&s->ctrl);
  return 0;
}
