// OSS capture: the unit's sound card line input through "/dev/dsp", source
// and gain through "/dev/mixer".  The driver may grant another rate or channel
// count than asked; the ioctls write back what it chose.
#include <fcntl.h>
#include <linux/soundcard.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Audio.h"

namespace {

// Captures 16-bit little-endian samples from the dsp device and sets source and gain through the
// mixer when it could be opened. Read returns -1 until Open has succeeded, and any failed step in
// Open closes both descriptors through Fail.
class OssSource final : public AudioSource {
 public:
  OssSource(std::string dsp, std::string mixer) : dsp_(std::move(dsp)), mixer_(std::move(mixer)) {}
  ~OssSource() override { Close(); }

  bool Open(const AudioFormat& want, AudioFormat* got, std::string* err) override {
    Close();
    dsp_fd_ = open(dsp_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (dsp_fd_ < 0) return Fail(err, "open " + dsp_);
    // When the mixer cannot be opened, mixer_fd_ stays -1 and both mixer setters then return true
    // without doing anything.
    mixer_fd_ = open(mixer_.c_str(), O_RDWR | O_CLOEXEC);  // optional: gain and source
    int fmt = AFMT_S16_LE, ch = want.channels, rate = want.rate;
    if (ioctl(dsp_fd_, SNDCTL_DSP_RESET, nullptr) < 0) return Fail(err, "SNDCTL_DSP_RESET");
    // SETFMT and CHANNELS write back what the driver granted, so these checks test the granted
    // values, and fmt_ keeps them for the caller and for Read's frame size.
    if (ioctl(dsp_fd_, SNDCTL_DSP_SETFMT, &fmt) < 0 || fmt != AFMT_S16_LE)
      return Fail(err, "16-bit format refused");
    if (ioctl(dsp_fd_, SNDCTL_DSP_CHANNELS, &ch) < 0 || ch < 1 || ch > 2)
      return Fail(err, "SNDCTL_DSP_CHANNELS");
    if (ioctl(dsp_fd_, SNDCTL_DSP_SPEED, &rate) < 0 || rate < 1000) return Fail(err, "SNDCTL_DSP_SPEED");
    fmt_.bits = 16;
    fmt_.channels = ch;
    fmt_.rate = rate;
    *got = fmt_;
    return true;
  }

  ssize_t Read(void* buf, size_t n, int timeout_ms) override {
    if (dsp_fd_ < 0) return -1;
    const size_t fb = size_t(fmt_.frame_bytes());
    // Keep whole frames: bytes of a partial frame wait for the next read.
    size_t have = carry_len_;
    uint8_t* out = static_cast<uint8_t*>(buf);
    // A buffer smaller than one frame could not return a whole frame, so nothing is read.
    if (n < fb) return 0;
    // Leftover bytes go first so that frames stay aligned. If poll then times out they are still
    // in carry_ and are copied again on the next call.
    memcpy(out, carry_, have);
    pollfd p{dsp_fd_, POLLIN, 0};
    const int pr = poll(&p, 1, timeout_ms);
    if (pr < 0) return errno == EINTR ? 0 : -1;
    if (pr == 0) return 0;
    const ssize_t r = read(dsp_fd_, out + have, n - have);
    if (r < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    have += size_t(r);
    // Example: with 4-byte frames and have = 10, whole = 8 is returned and the last 2 bytes move
    // to carry_.
    const size_t whole = have - have % fb;
    carry_len_ = have - whole;
    memcpy(carry_, out + whole, carry_len_);
    return ssize_t(whole);
  }

  bool SetRecordSource(int channel, std::string* err) override {
    if (mixer_fd_ < 0) return true;
    // The mixer can accept the write but choose other sources, so the mask is read back and must
    // be exactly this one bit.
    int mask = 1 << channel, back = 0;
    if (ioctl(mixer_fd_, SOUND_MIXER_WRITE_RECSRC, &mask) < 0 ||
        ioctl(mixer_fd_, SOUND_MIXER_READ_RECSRC, &back) < 0 || back != (1 << channel)) {
      if (err) *err = "mixer refused recording source " + std::to_string(channel);
      return false;
    }
    return true;
  }
  bool SetInputGain(int percent, std::string* err) override {
    if (mixer_fd_ < 0) return true;
    // The low byte holds the left level and the next byte the right, so 75 becomes 75 | 75 << 8 =
    // 19275.
    int v = percent | (percent << 8);
    if (ioctl(mixer_fd_, MIXER_WRITE(SOUND_MIXER_IGAIN), &v) < 0) {
      if (err) *err = std::string("mixer input gain: ") + strerror(errno);
      return false;
    }
    return true;
  }

  void Close() override {
    if (dsp_fd_ >= 0) close(dsp_fd_);
    if (mixer_fd_ >= 0) close(mixer_fd_);
    dsp_fd_ = mixer_fd_ = -1;
    carry_len_ = 0;
  }
  const char* Kind() const override { return "oss"; }

 private:
  // The message is built from errno before Close, because close can change errno.
  bool Fail(std::string* err, const std::string& what) {
    if (err) *err = "OSS " + what + ": " + strerror(errno);
    Close();
    return false;
  }
  std::string dsp_, mixer_;
  int dsp_fd_ = -1, mixer_fd_ = -1;
  AudioFormat fmt_;
  uint8_t carry_[8] = {};
  size_t carry_len_ = 0;
};

}  // namespace

std::unique_ptr<AudioSource> Audio_CreateOss(const std::string& dsp, const std::string& mixer) {
  return std::make_unique<OssSource>(dsp, mixer);
}
