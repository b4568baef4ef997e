// WAV header layout and the reader used by the file source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Wav.h"

// The expected bytes follow from the arguments. Stereo 16-bit gives 2 × 2 = 4 bytes per sample
// frame, and 22050 × 4 = 88200 bytes per second. The RIFF size field comes out as the 1000
// declared data bytes plus the 36 header bytes after that field.
TEST(Wav, HeaderBytesForStereo16) {
  tabWAVHEADER h;
  Util_InitWavFileHeader(&h, true, true, 22050, 1000);
  uint8_t b[44];
  Wav_Header_Put(h, b);
  const uint8_t want[44] = {'R', 'I', 'F', 'F', 0x0C, 0x04, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            16, 0, 0, 0, 1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 0x01, 0,
                            4, 0, 16, 0, 'd', 'a', 't', 'a', 0xE8, 0x03, 0, 0};
  EXPECT_EQ(0, memcmp(b, want, 44));
  // Mono 8-bit has one byte per frame, so the byte rate equals the 8000 Hz sample rate.
  Util_InitWavFileHeader(&h, false, false, 8000, 10);  // mono 8-bit
  EXPECT_EQ(h.nChannels, 1);
  EXPECT_EQ(h.nBytePerSec, 8000u);
  EXPECT_EQ(h.nBytePerSample, 1);
  EXPECT_EQ(h.nBitPerSample, 8);
}

namespace {
// The header declares one data length and the body carries another, filled with 0x11, so the
// parser's handling of a wrong length can be checked.
std::vector<uint8_t> MakeWav(int ch, int rate, int bits, uint32_t declared, size_t actual, bool extra_chunk) {
  tabWAVHEADER h;
  Util_InitWavFileHeader(&h, ch == 2, bits == 16, rate, declared);
  std::vector<uint8_t> f(44);
  Wav_Header_Put(h, f.data());
  if (extra_chunk) {  // a LIST chunk of odd length between fmt and data
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the data chunk's header starts in the 44-byte header, so the 12 bytes
    // land between fmt and data. The chunk's length of 3 is followed by one pad byte.
    f.insert(f.begin() + 36, list.begin(), list.end());
  }
  f.resize(f.size() + actual, 0x11);
  return f;
}
}  // namespace

// In the expected lengths, 4000 declared over 402 present gives 400, a whole number of 4-byte
// stereo frames. A declared 0 gives the 80 bytes actually present.
TEST(Wav, ParseCases) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
    uint64_t bytes;
  } cases[] = {
      {"plain", MakeWav(2, 22050, 16, 400, 400, false), true, 400},
      {"chunk before data", MakeWav(1, 8000, 16, 100, 100, true), true, 100},
      {"data shorter than declared", MakeWav(2, 44100, 16, 4000, 402, false), true, 400},
      {"header never finished", MakeWav(2, 8000, 16, 0, 80, false), true, 80},
      {"8-bit mono", MakeWav(1, 11025, 8, 7, 7, false), true, 7},
      {"rate 0", MakeWav(2, 0, 16, 4, 4, false), false, 0},
      {"too short", std::vector<uint8_t>{'R', 'I', 'F', 'F'}, false, 0},
  };
  for (auto& c : cases) {
    WavInfo w;
    const bool ok = Wav_Parse(c.file.data(), c.file.size(), c.file.size(), &w);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (ok) {
      EXPECT_EQ(w.data_bytes, c.bytes) << c.what;
    }
  }
  std::vector<uint8_t> f = MakeWav(2, 22050, 16, 4, 4, false);
  f[20] = 3;  // IEEE float: not PCM
  WavInfo w;
  EXPECT_FALSE(Wav_Parse(f.data(), f.size(), f.size(), &w));
  f = MakeWav(2, 22050, 16, 4, 4, false);
  // Offsets 40 to 43 hold the data length; with only 4 bytes present, the parsed length is still
  // 4.
  f[40] = 0xFF, f[41] = 0xFF, f[42] = 0xFF, f[43] = 0xFF;  // absurd data length
  ASSERT_TRUE(Wav_Parse(f.data(), f.size(), f.size(), &w));
  EXPECT_EQ(w.data_bytes, 4u);
}
