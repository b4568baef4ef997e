// Sound input behind one small interface.  On the unit the line input is read
// through OSS ("/dev/dsp" with "/dev/mixer"); desktops and boards of today use
// ALSA; tests and the demo play a WAV or raw file paced in real time.
//
// Platform.conf:
//   audio.source = oss | alsa | file      (default oss)
//   audio.device = /dev/dsp | ALSA name   (default /dev/dsp, or "default")
//   audio.mixer  = /dev/mixer             (oss only)
//   audio.file   = path of a .wav or raw file (file source)
//   audio.loop   = yes | no               (file source: start again at the end)
//
// Every source reports the format the driver actually granted; callers use
// that, never the one they asked for.  Reads wait at most their time-out, so a
// thread reading samples can always be stopped.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

class PlatformConf;

struct AudioFormat {
  int rate = 22050;
  int channels = 2;
  int bits = 16;  // signed little-endian; 8 is unsigned
  int frame_bytes() const { return channels * (bits / 8); }
};

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Opens the device and asks for `want`; *got is what was granted.
  // false with a message in *err.
  virtual bool Open(const AudioFormat& want, AudioFormat* got, std::string* err) = 0;
  // Up to n bytes, whole frames only, waiting at most timeout_ms.  Returns the
  // bytes read (0: nothing within the time-out), or -1 on a device error.
  virtual ssize_t Read(void* buf, size_t n, int timeout_ms) = 0;
  virtual void Close() = 0;
  // Mixer controls: the recording source (OSS channel number: 6 line, 7 mic,
  // 8 CD) and the input gain in percent for both sides.  Sources without a
  // mixer accept them and do nothing.  false with a message on failure.
  virtual bool SetRecordSource(int channel, std::string* err) { (void)channel; (void)err; return true; }
  virtual bool SetInputGain(int percent, std::string* err) { (void)percent; (void)err; return true; }
  virtual const char* Kind() const = 0;
};

// The source Platform.conf names; nullptr with a message for an unknown kind.
std::unique_ptr<AudioSource> Audio_Create(const PlatformConf& conf, std::string* err);
std::unique_ptr<AudioSource> Audio_CreateOss(const std::string& dsp, const std::string& mixer);
std::unique_ptr<AudioSource> Audio_CreateAlsa(const std::string& name);
std::unique_ptr<AudioSource> Audio_CreateFile(const std::string& path, bool loop);
