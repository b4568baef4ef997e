/*
 * Writes and reads the canonical 44-byte PCM WAV header. Util_InitWavFileHeader fills a
 * tabWAVHEADER from the format and data length. Wav_Header_Put serializes it little-endian at
 * fixed offsets. Wav_Parse walks the RIFF chunks of a buffered file start until it meets the data
 * chunk.
 */
#include "common/Wav.h"

#include <cstring>

using sidecar::get_le16;
using sidecar::get_le32;
using sidecar::put_le16;
using sidecar::put_le32;

void Util_InitWavFileHeader(tabWAVHEADER* h, bool stereo, bool bits16, int rate, uint64_t data) {
  // The clamp comes before nSize = data + 36 is computed, so both size fields use the capped
  // value.
  if (data > WAV_MAX_DATA) data = WAV_MAX_DATA;
  const uint16_t ch = stereo ? 2 : 1;
  // Bytes per frame: stereo 16-bit gives 4, so 44100 Hz gives nBytePerSec 176400.
  const uint16_t bps = uint16_t(ch * (bits16 ? 2 : 1));
  memcpy(h->szRiff, "RIFF", 4);
  h->nSize = uint32_t(data + 36);
  memcpy(h->szWave, "WAVE", 4);
  memcpy(h->szFmt, "fmt ", 4);
  h->nFmtSize = 16;
  h->nFormat = 1;
  h->nChannels = ch;
  h->nSampleRate = uint32_t(rate);
  h->nBytePerSec = uint32_t(rate) * bps;
  h->nBytePerSample = bps;
  h->nBitPerSample = bits16 ? 16 : 8;
  memcpy(h->szData, "data", 4);
  h->nDataSize = uint32_t(data);
}

void Wav_Header_Put(const tabWAVHEADER& h, uint8_t* o) {
  memcpy(o + 0, h.szRiff, 4);
  put_le32(o + 4, h.nSize);
  memcpy(o + 8, h.szWave, 4);
  memcpy(o + 12, h.szFmt, 4);
  put_le32(o + 16, h.nFmtSize);
  put_le16(o + 20, h.nFormat);
  put_le16(o + 22, h.nChannels);
  put_le32(o + 24, h.nSampleRate);
  put_le32(o + 28, h.nBytePerSec);
  put_le16(o + 32, h.nBytePerSample);
  put_le16(o + 34, h.nBitPerSample);
  memcpy(o + 36, h.szData, 4);
  put_le32(o + 40, h.nDataSize);
}

bool Wav_Parse(const uint8_t* p, size_t n, uint64_t file_size, WavInfo* out) {
  if (n < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return false;
  bool have_fmt = false;
  WavInfo w;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint32_t len = get_le32(p + pos + 4);
    const uint8_t* id = p + pos;
    const size_t body = pos + 8;
    if (memcmp(id, "fmt ", 4) == 0) {
      // Only uncompressed PCM (format 1) is accepted, with 1 or 2 channels, 8 or 16 bits, and
      // 1000..384000 Hz.
      if (len < 16 || body + 16 > n) return false;
      const uint16_t fmt = get_le16(p + body);
      w.channels = get_le16(p + body + 2);
      w.rate = int(get_le32(p + body + 4));
      w.bits = get_le16(p + body + 14);
      if (fmt != 1 || (w.channels != 1 && w.channels != 2) || (w.bits != 8 && w.bits != 16) ||
          w.rate < 1000 || w.rate > 384000)
        return false;
      have_fmt = true;
    } else if (memcmp(id, "data", 4) == 0) {
      // A data chunk before fmt is rejected, because the frame size needed for trimming is
      // unknown.
      if (!have_fmt) return false;
      w.data_offset = body;
      const uint64_t avail = file_size > body ? file_size - body : 0;
      // The declared length is cut to what the file really holds. For example, len 1000, file_size
      // 544 and body 44 give 500.
      w.data_bytes = len < avail ? len : avail;
      // A recorder that died before finishing its header leaves 0 here.
      if (len == 0) w.data_bytes = avail;
      const uint64_t frame = uint64_t(w.channels) * (w.bits / 8);
      // Trims to whole frames. With 16-bit stereo (frame 4), 501 bytes becomes 500.
      w.data_bytes -= w.data_bytes % frame;
      *out = w;
      return true;
    }
    // Chunks are padded to even length. A 25-byte chunk at pos 36 puts the next one at 70. Skipped
    // chunks must lie inside the buffer; the data body need not.
    const uint64_t next = uint64_t(body) + len + (len & 1);
    if (next > n) return false;
    pos = size_t(next);
  }
  return false;
}
