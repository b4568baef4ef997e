// ALSA capture through alsa-lib: interleaved signed 16-bit little-endian,
// rate and channels as near to the request as the device allows, read back.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <vector>

#include "platform/Audio.h"

namespace {

// The PCM is opened non-blocking, so Read waits in poll with its time-out rather than inside
// snd_pcm_readi.
class AlsaSource final : public AudioSource {
 public:
  explicit AlsaSource(std::string name) : name_(std::move(name)) {}
  ~AlsaSource() override { Close(); }

  bool Open(const AudioFormat& want, AudioFormat* got, std::string* err) override {
    // Any earlier handle is closed first, so Open may be called again on the same source.
    Close();
    int rc = snd_pcm_open(&pcm_, name_.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (rc < 0) return Fail(err, "open", rc);
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    // Both are in/out: the _near calls replace them with the nearest value the device supports.
    unsigned rate = unsigned(want.rate);
    unsigned ch = unsigned(want.channels);
    if ((rc = snd_pcm_hw_params_any(pcm_, hw)) < 0) return Fail(err, "hw_params_any", rc);
    if ((rc = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
      return Fail(err, "access", rc);
    if ((rc = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE)) < 0)
      return Fail(err, "format S16_LE", rc);
    if ((rc = snd_pcm_hw_params_set_channels_near(pcm_, hw, &ch)) < 0) return Fail(err, "channels", rc);
    if ((rc = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr)) < 0) return Fail(err, "rate", rc);
    if ((rc = snd_pcm_hw_params(pcm_, hw)) < 0) return Fail(err, "hw_params", rc);
    // What the device granted, read back from the installed parameters.
    snd_pcm_hw_params_get_channels(hw, &ch);
    int dir = 0;
    snd_pcm_hw_params_get_rate(hw, &rate, &dir);
    // Only mono or stereo is accepted; fmt_ then gives frame_bytes, e.g. 2 channels × 2 bytes = 4.
    if (ch < 1 || ch > 2) return Fail(err, "channels granted", -EINVAL);
    fmt_.rate = int(rate);
    fmt_.channels = int(ch);
    fmt_.bits = 16;
    if ((rc = snd_pcm_prepare(pcm_)) < 0) return Fail(err, "prepare", rc);
    if ((rc = snd_pcm_start(pcm_)) < 0 && rc != -EBADFD) return Fail(err, "start", rc);
    *got = fmt_;
    return true;
  }

  ssize_t Read(void* buf, size_t n, int timeout_ms) override {
    if (!pcm_) return -1;
    // E.g. n = 1000 with 4-byte frames reads 250 frames; a request below one frame returns 0
    // without touching the device.
    const snd_pcm_uframes_t frames = n / size_t(fmt_.frame_bytes());
    if (frames == 0) return 0;
    // At most two tries: a wait or a recovery followed by one more read; if that also yields
    // nothing, the result is 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
      snd_pcm_sframes_t r = snd_pcm_readi(pcm_, buf, frames);
      if (r > 0) return ssize_t(r) * fmt_.frame_bytes();
      if (r == -EAGAIN || r == 0) {
        int count = snd_pcm_poll_descriptors_count(pcm_);
        if (count <= 0) return -1;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        snd_pcm_poll_descriptors(pcm_, fds.data(), unsigned(count));
        const int pr = poll(fds.data(), fds.size(), timeout_ms);
        // A poll time-out or poll error both report 0, as nothing arrived within the time-out.
        if (pr <= 0) return 0;
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds.data(), unsigned(count), &revents);
        if (revents & POLLERR) {
          // POLLERR is treated as an overrun and recovered before the next read.
          if (snd_pcm_recover(pcm_, -EPIPE, 1) < 0) return -1;
        }
        continue;
      }
      // Overrun or suspend: recover once and read again.
      if (snd_pcm_recover(pcm_, int(r), 1) < 0) return -1;
      // snd_pcm_recover leaves the stream prepared, and a prepared capture stream does not run
      // until it is started.
      snd_pcm_start(pcm_);
    }
    return 0;
  }

  void Close() override {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  const char* Kind() const override { return "alsa"; }

 private:
  bool Fail(std::string* err, const char* what, int rc) {
    // Fail also closes the handle, so a failed Open leaves pcm_ null and Read then returns -1.
    if (err) *err = "ALSA '" + name_ + "' " + what + ": " + snd_strerror(rc);
    Close();
    return false;
  }
  std::string name_;
  snd_pcm_t* pcm_ = nullptr;
  AudioFormat fmt_;
};

}  // namespace

std::unique_ptr<AudioSource> Audio_CreateAlsa(const std::string& name) {
  return std::make_unique<AlsaSource>(name);
}
