// The 44-byte RIFF/WAVE PCM header, little-endian on disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/Packed.h"

SIDECAR_PACKED_BEGIN
struct tabWAVHEADER {
  char szRiff[4];          // "RIFF"
  uint32_t nSize;          // data bytes + 36
  char szWave[4];          // "WAVE"
  char szFmt[4];           // "fmt "
  uint32_t nFmtSize;       // 16
  uint16_t nFormat;        // 1 = PCM
  uint16_t nChannels;
  uint32_t nSampleRate;
  uint32_t nBytePerSec;    // rate x bytes per sample
  uint16_t nBytePerSample; // channels x bytes per channel sample
  uint16_t nBitPerSample;
  char szData[4];          // "data"
  uint32_t nDataSize;
};
SIDECAR_PACKED_END
static_assert(sizeof(tabWAVHEADER) == 44);
SIDECAR_OFFSET(tabWAVHEADER, nSize, 4);
SIDECAR_OFFSET(tabWAVHEADER, nFmtSize, 16);
SIDECAR_OFFSET(tabWAVHEADER, nChannels, 22);
SIDECAR_OFFSET(tabWAVHEADER, nSampleRate, 24);
SIDECAR_OFFSET(tabWAVHEADER, nBytePerSec, 28);
SIDECAR_OFFSET(tabWAVHEADER, nBytePerSample, 32);
SIDECAR_OFFSET(tabWAVHEADER, nBitPerSample, 34);
SIDECAR_OFFSET(tabWAVHEADER, nDataSize, 40);

constexpr size_t WAV_HEADER_BYTES = 44;
// The largest data size a header can describe (nSize = data + 36 fits 32 bits).
constexpr uint64_t WAV_MAX_DATA = 0xFFFFFFFFull - 36;

// Header for `channels` (1 or 2) of 16- or 8-bit samples at `rate`, with the
// given data size (clamped to WAV_MAX_DATA).
void Util_InitWavFileHeader(tabWAVHEADER* h, bool stereo, bool bits16, int rate, uint64_t data_bytes);
// Serialises field by field into 44 bytes.
void Wav_Header_Put(const tabWAVHEADER& h, uint8_t* out44);

// What a WAV file's header says about its PCM data.
struct WavInfo {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  uint64_t data_offset = 0;  // first sample byte
  uint64_t data_bytes = 0;   // bytes of samples present (clamped to the file)
};
// Parses a RIFF/WAVE file image (at least its first chunks): walks the chunks
// to "fmt " and "data", accepts PCM of 8 or 16 bits, 1 or 2 channels, a rate
// of 1000..384000.  file_size is the whole file's length.  false: not a file
// this program can read.
bool Wav_Parse(const uint8_t* p, size_t n, uint64_t file_size, WavInfo* out);
