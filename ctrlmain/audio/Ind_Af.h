// Audio sampling for the audio scope: a thread reads the audio source of
// Platform.conf (audio.source) into the control record's ring and tells the
// Area C window of each block with the block event (event id 0 from 0xC0).
#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/Event.h"
#include "ctrlmain/audio/core/IndAf.h"

// Errors carried by the block event: 1..7 device set-up, 8 a read gave nothing.
enum : int32_t { AF_ERR_NONE = 0, AF_ERR_OPEN = 1, AF_ERR_FORMAT = 5, AF_ERR_NODATA = 8 };

// Payload of the block event: three little-endian int32 values.
struct AfBlock {
  int32_t offset;  // ring byte offset where the block was written
  int32_t bytes;   // bytes read
  int32_t error;
};
void Ind_Af_Block_Put(const AfBlock& b, uint8_t* dat16);
AfBlock Ind_Af_Block_Get(const uint8_t* dat16);

struct IndAfSampler {
  af::IndAfCtrl ctrl;
  std::mutex ring_lock;           // the ring between the sampling thread and Area C
  std::atomic<bool> sampling{false};
  std::thread thread;
  Window area_c = 0;
  std::string dir;                // working directory (Platform.conf)
  std::string display_name;       // X display of the unit
  int rate = 22050, channels = 2; // what the source granted
};

// Starts sampling into s (buffers and tables made anew).  0 started, 1 not.
int Ind_Af_StartSampling(IndAfSampler* s, const char* display_name, Window area_c, const char* dir);
// Stops and joins the thread (it leaves its read within 100 ms) and frees
// the buffers.  0.
int Ind_Af_StopSampling(IndAfSampler* s);
inline bool Ind_Af_IsSampling(const IndAfSampler* s) { return s->sampling; }
