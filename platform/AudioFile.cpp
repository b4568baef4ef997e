// File source: a WAV file (its own format) or raw signed 16-bit stereo at
// 22050 Hz, handed out no faster than real time on the monotonic clock.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/Wav.h"
#include "platform/Audio.h"

namespace {

int64_t mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class FileSource final : public AudioSource {
 public:
  FileSource(std::string path, bool loop) : path_(std::move(path)), loop_(loop) {}
  ~FileSource() override { Close(); }

  bool Open(const AudioFormat& want, AudioFormat* got, std::string* err) override {
    Close();
    fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (err) *err = "cannot open audio file '" + path_ + "': " + (fd_ < 0 ? strerror(errno) : "not a regular file");
      Close();
      return false;
    }
    uint8_t head[4096];
    const ssize_t n = pread(fd_, head, sizeof head, 0);
    WavInfo w;
    if (n >= 12 && memcmp(head, "RIFF", 4) == 0) {
      if (!Wav_Parse(head, size_t(n), uint64_t(st.st_size), &w)) {
        if (err) *err = "audio file '" + path_ + "' is not a PCM WAV file this unit can read";
        Close();
        return false;
      }
      fmt_.rate = w.rate;
      fmt_.channels = w.channels;
      fmt_.bits = w.bits;
      start_ = off_t(w.data_offset);
      end_ = off_t(w.data_offset + w.data_bytes);
    } else {
      fmt_ = AudioFormat{};  // raw: 22050 Hz, stereo, 16 bits
      (void)want;
      start_ = 0;
      end_ = st.st_size - st.st_size % fmt_.frame_bytes();
    }
    if (end_ <= start_) {
      if (err) *err = "audio file '" + path_ + "' holds no samples";
      Close();
      return false;
    }
    pos_ = start_;
    t0_ = mono_ns();
    handed_ = 0;
    *got = fmt_;
    return true;
  }

  ssize_t Read(void* buf, size_t n, int timeout_ms) override {
    if (fd_ < 0) return -1;
    const int fb = fmt_.frame_bytes();
    n -= n % size_t(fb);
    if (n == 0) return 0;
    // Like a sound card read: wait until the whole request is due, or until
    // the time-out, then hand out what is due.
    const int64_t deadline = mono_ns() + int64_t(timeout_ms) * 1000000;
    const uint64_t want_frames = n / size_t(fb);
    uint64_t due;
    for (;;) {
      const int64_t now = mono_ns();
      due = uint64_t((now - t0_) / 1000) * uint64_t(fmt_.rate) / 1000000;
      if (due >= handed_ + want_frames) break;
      if (now >= deadline) {
        if (due > handed_) break;
        return 0;
      }
      const int64_t next = t0_ + int64_t((handed_ + want_frames) * 1000000000ull / uint64_t(fmt_.rate));
      const int64_t wake = std::min(next, deadline);
      timespec ts{time_t(wake / 1000000000), long(wake % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    }
    size_t want = std::min<uint64_t>(n / size_t(fb), due - handed_) * size_t(fb);
    size_t done = 0;
    while (done < want) {
      if (pos_ >= end_) {
        if (!loop_) break;
        pos_ = start_;
      }
      const size_t chunk = std::min<size_t>(want - done, size_t(end_ - pos_));
      const ssize_t r = pread(fd_, static_cast<uint8_t*>(buf) + done, chunk, pos_);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return done ? ssize_t(done) : -1;
      done += size_t(r);
      pos_ += r;
    }
    done -= done % size_t(fb);
    handed_ += done / size_t(fb);
    if (done == 0 && !loop_) {
      // The end of a file that is not looped: nothing more, ever; behave like
      // a quiet line (time-out) so readers keep their rhythm.
      timespec ts{timeout_ms / 1000, long(timeout_ms % 1000) * 1000000};
      nanosleep(&ts, nullptr);
    }
    return ssize_t(done);
  }

  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  const char* Kind() const override { return "file"; }

 private:
  std::string path_;
  bool loop_;
  int fd_ = -1;
  AudioFormat fmt_;
  off_t start_ = 0, end_ = 0, pos_ = 0;
  int64_t t0_ = 0;
  uint64_t handed_ = 0;  // frames handed out since Open
};

}  // namespace

std::unique_ptr<AudioSource> Audio_CreateFile(const std::string& path, bool loop) {
  return std::make_unique<FileSource>(path, loop);
}
