// The audio sources of the platform layer on real parts: the file source
// (WAV and raw, looping, whole frames) and ALSA capture through alsa-lib's
// file plugin reading a prepared input file (no sound hardware needed).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "common/Wav.h"
#include "platform/Audio.h"
#include "platform/PlatformConf.h"

namespace {

std::string Samples(int frames, int channels) {
  std::string s;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int16_t v = int16_t((i * 37 + c * 1000) % 30000 - 15000);
      s.append(reinterpret_cast<const char*>(&v), 2);
    }
  return s;
}

std::string WavFile(int channels, int rate, const std::string& data) {
  tabWAVHEADER h;
  Util_InitWavFileHeader(&h, channels == 2, true, rate, data.size());
  uint8_t b[44];
  Wav_Header_Put(h, b);
  return std::string(reinterpret_cast<char*>(b), 44) + data;
}

// Reads until `bytes` were delivered (bounded number of calls).
std::string ReadAll(AudioSource& s, size_t bytes, size_t chunk) {
  std::string out;
  std::vector<uint8_t> buf(chunk);
  for (int i = 0; i < 2000 && out.size() < bytes; ++i) {
    const ssize_t n = s.Read(buf.data(), std::min(chunk, bytes - out.size()), 200);
    if (n < 0) break;
    out.append(reinterpret_cast<char*>(buf.data()), size_t(n));
  }
  return out;
}

}  // namespace

TEST(AudioSource, FileSourceHandsOutTheWavSamplesInOrderAndLoops) {
  testutil::TempDir dir("audio");
  const std::string data = Samples(2205, 1);  // 0.1 s mono at 22050
  testutil::WriteFile(dir / "tone.wav", WavFile(1, 22050, data));
  PlatformConf conf;
  ASSERT_TRUE(conf.Parse("audio.source = file\naudio.file = " + (dir / "tone.wav") + "\n"));
  std::string err;
  auto src = Audio_Create(conf, &err);
  ASSERT_TRUE(src) << err;
  AudioFormat want, got;
  ASSERT_TRUE(src->Open(want, &got, &err)) << err;
  EXPECT_EQ(got.channels, 1);  // the file's own format, not the one asked for
  EXPECT_EQ(got.rate, 22050);
  // An odd read size still yields whole frames.
  const std::string out = ReadAll(*src, data.size() * 2, 1001);
  ASSERT_EQ(out.size(), data.size() * 2);
  EXPECT_EQ(out.substr(0, data.size()), data);
  EXPECT_EQ(out.substr(data.size()), data);
}

TEST(AudioSource, FileSourceRefusesWhatItCannotPlay) {
  testutil::TempDir dir("audio");
  testutil::WriteFile(dir / "empty.wav", WavFile(2, 8000, ""));
  testutil::WriteFile(dir / "bad.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16));
  for (const std::string name : {"missing.wav", "empty.wav", "bad.wav", ""}) {
    auto src = Audio_CreateFile(name.empty() ? dir.path() : dir / name, true);
    AudioFormat got;
    std::string err;
    EXPECT_FALSE(src->Open(AudioFormat{}, &got, &err)) << name;
    EXPECT_FALSE(err.empty()) << name;
  }
  // An unknown source is a Platform.conf warning and the default (OSS) is used.
  PlatformConf conf;
  ASSERT_TRUE(conf.Parse("audio.source = pulse\n"));
  EXPECT_FALSE(conf.Check().empty());
  std::string err;
  auto oss = Audio_Create(conf, &err);
  ASSERT_TRUE(oss);
  EXPECT_STREQ(oss->Kind(), "oss");
}

TEST(AudioSource, AlsaCaptureThroughTheFilePlugin) {
  testutil::TempDir home("alsahome");
  const std::string data = Samples(4410, 2);
  testutil::WriteFile(home / "in.raw", data);
  testutil::WriteFile(home / ".asoundrc",
                      "pcm.sidecar_capture {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
                      "  infile \"" + (home / "in.raw") + "\"\n  format \"raw\"\n}\n");
  const char* old = getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", home.c_str(), 1);
  auto src = Audio_CreateAlsa("sidecar_capture");
  AudioFormat want, got;
  want.rate = 22050;
  std::string err;
  const bool opened = src->Open(want, &got, &err);
  std::string out;
  if (opened) out = ReadAll(*src, data.size(), 2048);
  src->Close();
  if (old) setenv("HOME", saved.c_str(), 1);
  ASSERT_TRUE(opened) << err;
  EXPECT_EQ(got.channels, 2);
  EXPECT_EQ(got.bits, 16);
  EXPECT_GT(got.rate, 0);
  ASSERT_EQ(out.size(), data.size());
  EXPECT_EQ(out, data);
}
