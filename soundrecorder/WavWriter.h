// A WAV file being recorded: opened truncated, written with a valid header
// from the start and brought up to date about once a second, so that even a
// recorder that dies leaves a playable file of all but its last second.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class WavWriter {
 public:
  ~WavWriter() { Finish(); }
  // false with a message when the file cannot be created.
  bool Open(const std::string& path, int channels, int rate, std::string* err);
  // Appends whole frames; false (and the file closed) on a write error.
  bool Append(const void* data, size_t n, std::string* err);
  // Rewrites the header with the sizes so far.
  bool UpdateHeader();
  // Final header, fsync, close.  Safe to call twice.
  bool Finish();
  bool is_open() const { return fd_ >= 0; }
  uint64_t data_bytes() const { return data_; }

 private:
  int fd_ = -1;
  int channels_ = 2;
  int rate_ = 8000;
  uint64_t data_ = 0;
};
