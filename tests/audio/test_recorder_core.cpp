// The recorder's own rules: keys, cycles, gain limits, waveform rows, names,
// and the file it leaves behind.
#include <gtest/gtest.h>

#include <cstring>

#include "TestUtil.h"
#include "common/Wav.h"
#include "soundrecorder/RecorderCore.h"
#include "soundrecorder/WavWriter.h"

using namespace rec;

TEST(RecorderCore, KeysCyclesAndLimits) {
  EXPECT_EQ(Rec_KeyAction(24), RecAction::Terminate);
  EXPECT_EQ(Rec_KeyAction(27), RecAction::ToggleRecord);
  EXPECT_EQ(Rec_KeyAction(39), RecAction::NextRate);
  EXPECT_EQ(Rec_KeyAction(25), RecAction::Nothing);
  int r = 8000;
  for (int want : {11025, 22050, 44100, 48000, 8000}) EXPECT_EQ(r = Rec_NextRate(r), want);
  EXPECT_EQ(Rec_NextRate(12345), 8000);  // a granted odd rate starts the cycle again
  EXPECT_EQ(Rec_NextInput(INPUT_LINE), INPUT_MIC);
  EXPECT_EQ(Rec_NextInput(INPUT_CD), INPUT_LINE);
  EXPECT_EQ(Rec_Gain(100, true), 100);
  EXPECT_EQ(Rec_Gain(0, false), 0);
  EXPECT_EQ(Rec_Gain(50, true), 55);
  EXPECT_EQ(Rec_StatusLine(false, 8000, INPUT_LINE, 100, false),
            "R: Start  Q: Exit  Sample: 8000 Ch: Line Gain:100 Src: Main");
  EXPECT_EQ(Rec_InfoLine(true, 22050 * 65, 22050, -12.4), "REC 00:01:05  LEVEL -12 dBFS");
  EXPECT_EQ(Rec_FileName(0, 0), "rec-19700101-000000.wav");
  EXPECT_EQ(Rec_FileName(86399, 2), "rec-19700101-235959-2.wav");
}

TEST(RecorderCore, WaveformTakesTheChosenChannelOfAtMost512Frames) {
  std::vector<int16_t> s(1024 * 2);
  for (size_t i = 0; i < 1024; ++i) {
    s[2 * i] = 16384;       // left
    s[2 * i + 1] = -32768;  // right
  }
  double v[1024];
  EXPECT_EQ(Rec_Channel(s.data(), 1024, 2, 0, v), 512);
  EXPECT_DOUBLE_EQ(v[0], 0.5);
  EXPECT_DOUBLE_EQ(v[600], 0.0);
  EXPECT_EQ(Rec_Channel(s.data(), 10, 2, 1, v), 10);
  EXPECT_DOUBLE_EQ(v[9], -1.0);
  EXPECT_EQ(Rec_Channel(s.data(), 10, 1, 1, v), 10);  // mono: the only channel
  EXPECT_EQ(Rec_WaveY(0.0), 128);
  EXPECT_EQ(Rec_WaveY(0.5), 192);
  EXPECT_EQ(Rec_WaveY(-1.0), 1);  // 128 + trunc(-127.5)
  EXPECT_EQ(Rec_WaveY(1.0), 255);  // clamped to the area
  EXPECT_EQ(Rec_PeakDbfs(s.data(), 0), -96.0);
  EXPECT_NEAR(Rec_PeakDbfs(s.data(), 1), -6.02, 0.01);
}

TEST(RecorderCore, WavFileIsTruncatedAndItsHeaderAlwaysTellsTheData) {
  testutil::TempDir dir("rec");
  const std::string path = dir / "x.wav";
  testutil::WriteFile(path, std::string(100000, 'z'));  // an older, longer file
  WavWriter w;
  std::string err;
  ASSERT_TRUE(w.Open(path, 2, 22050, &err)) << err;
  std::string block(4000, '\x01');
  ASSERT_TRUE(w.Append(block.data(), block.size(), &err));
  // Before the end the header already describes a valid (empty) file and,
  // once updated, the data so far.
  ASSERT_TRUE(w.UpdateHeader());
  std::string f = testutil::ReadFile(path);
  ASSERT_EQ(f.size(), 4044u);
  WavInfo info;
  ASSERT_TRUE(Wav_Parse(reinterpret_cast<const uint8_t*>(f.data()), f.size(), f.size(), &info));
  EXPECT_EQ(info.data_bytes, 4000u);
  ASSERT_TRUE(w.Append(block.data(), 400, &err));
  ASSERT_TRUE(w.Finish());
  f = testutil::ReadFile(path);
  ASSERT_EQ(f.size(), 4444u);
  uint32_t size, data;
  memcpy(&size, f.data() + 4, 4);
  memcpy(&data, f.data() + 40, 4);
  EXPECT_EQ(size, 4400u + 36);
  EXPECT_EQ(data, 4400u);
}
