/*
 * Builds the audio source that audio.source names, each kind with its own key defaults; an unknown
 * kind gives nullptr and, when err is given, a message.
 */
#include "platform/Audio.h"

#include "platform/PlatformConf.h"

std::unique_ptr<AudioSource> Audio_Create(const PlatformConf& conf, std::string* err) {
  const std::string kind = conf.Get("audio.source", "oss");
  if (kind == "oss")
    return Audio_CreateOss(conf.Get("audio.device", "/dev/dsp"), conf.Get("audio.mixer", "/dev/mixer"));
  if (kind == "alsa") return Audio_CreateAlsa(conf.Get("audio.device", "default"));
  if (kind == "file") {
    const std::string loop = conf.Get("audio.loop", "yes");
    // Any loop value except "no" loops.
    return Audio_CreateFile(conf.Path("audio.file", ""), loop != "no");
  }
  if (err) *err = "audio.source '" + kind + "' is not oss, alsa or file";
  return nullptr;
}
