/*
 * Writes PCM data to a WAV file by position. The header fills the first WAV_HEADER_BYTES, and each
 * block goes in with pwrite just after the data so far, so header rewrites and data writes never
 * depend on the file offset. data_ counts the bytes written and feeds every header, and Finish
 * writes the last header, syncs and closes.
 */
#include "soundrecorder/WavWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Wav.h"

bool WavWriter::Open(const std::string& path, int channels, int rate, std::string* err) {
  // Any file still open is finished first, so Open can be called once per recording.
  Finish();
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0) {
    if (err) *err = "cannot create " + path + ": " + strerror(errno);
    return false;
  }
  channels_ = channels;
  rate_ = rate;
  data_ = 0;
  if (!UpdateHeader()) {
    if (err) *err = "cannot write " + path + ": " + strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool WavWriter::Append(const void* p, size_t n, std::string* err) {
  if (fd_ < 0) return false;
  // A block that would push the data past the WAV size limit is refused, and the file is closed
  // with its header at the current size.
  if (data_ + n > WAV_MAX_DATA) {
    if (err) *err = "WAV file full (4 GB)";
    Finish();
    return false;
  }
  const uint8_t* b = static_cast<const uint8_t*>(p);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd_, b + done, n - done, off_t(WAV_HEADER_BYTES + data_ + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (err) *err = std::string("recording write failed: ") + strerror(errno);
      // Bytes already written are counted so that the final header covers them.
      data_ += done;
      Finish();
      return false;
    }
    done += size_t(w);
  }
  data_ += n;
  return true;
}

bool WavWriter::UpdateHeader() {
  if (fd_ < 0) return false;
  tabWAVHEADER h;
  // The header is built from channels_, rate_ and data_ as they stand at this call.
  Util_InitWavFileHeader(&h, channels_ == 2, true, rate_, data_);
  uint8_t raw[WAV_HEADER_BYTES];
  Wav_Header_Put(h, raw);
  return pwrite(fd_, raw, sizeof raw, 0) == ssize_t(sizeof raw);
}

bool WavWriter::Finish() {
  if (fd_ < 0) return true;
  bool ok = UpdateHeader();
  // Each step runs even after an earlier one failed, and the result is false if any failed. fd_ is
  // cleared regardless, so a second call returns true.
  ok = fsync(fd_) == 0 && ok;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}
