// Decoders of the radio's frames: tables of frames against expected fields.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ctrlmain/display/core/RadioDecode.h"

namespace {

// Each case builds a fresh Fixture. The data table and decoded indicators are value-initialised,
// so every level, mode and flag starts at zero. Any nonzero value a check finds was written by the
// decoder under test.
struct Fixture {
  ZB410Q_DATATABLE dat{};
  IndDecoded dec{};
  DecodeErrs err;
};

// Builds a scope frame: the command byte, mode_bytes mode bytes (only the first one set), the
// samples filled with fill, 20 zero QMB bytes when qmb is set, and one final zero byte.
std::vector<uint8_t> ScopeFrame(uint8_t cmd, uint8_t mode0, int samples, bool qmb, uint8_t fill,
                                int mode_bytes = 2) {
  // Length example: command 0x09 with 249 samples, QMB bytes and 2 mode bytes gives 1 + 2 + 249 +
  // 20 + 1 = 273, the length the QMB test expects.
  std::vector<uint8_t> f(1 + mode_bytes + samples + (qmb ? 20 : 0) + 1, 0);
  f[0] = cmd;
  f[1] = mode0;
  for (int i = 0; i < samples; ++i) f[1 + mode_bytes + i] = fill;
  return f;
}

// Mode byte 1 gives the operating modes, main from the high nibble and sub from the low one. In
// these cases 1, 2, 3, 4, 5, 6 and 7 map to 1, 2, 4, 5, 6, 8 and 9. Mode byte 0 gives the VFO
// states, main from bits 3-2 and sub from bits 1-0, plus one. For 0x06, bits 01 give 2 and bits 10
// give 3.
TEST(DisplayDecode, ModeCodes) {
  struct Case { uint8_t m0, m1; uint8_t op0, op1, vfo0, vfo1; int rc; } cases[] = {
      {0x00, 0x11, 1, 1, 1, 1, 0}, {0x06, 0x23, 2, 4, 2, 3, 0}, {0x09, 0x45, 5, 6, 3, 2, 0},
      {0x00, 0x67, 8, 9, 1, 1, 0}, {0x00, 0x56, 6, 8, 1, 1, 0},
      // bad nibbles and VFO bits 11 keep the old values
      {0x0C, 0x01, 7, 1, 7, 1, 1}, {0x03, 0x80, 7, 7, 1, 7, 1},
  };
  for (const auto& c : cases) {
    Fixture fx;
    // The preset 7 is not a value the decoder produces in these cases. A rejected nibble or VFO
    // pair therefore shows as an unchanged 7, and the routine returns 1.
    memset(fx.dec.ucOpMode, 7, 2);
    memset(fx.dec.ucVfoStat, 7, 2);
    const uint8_t mode[2] = {c.m0, c.m1};
    EXPECT_EQ(Ind_Disp_ModeData_Anl_Routine(mode, &fx.dec, &fx.err), c.rc) << int(c.m0) << " " << int(c.m1);
    EXPECT_EQ(fx.dec.ucOpMode[0], c.op0);
    EXPECT_EQ(fx.dec.ucOpMode[1], c.op1);
    EXPECT_EQ(fx.dec.ucVfoStat[0], c.vfo0);
    EXPECT_EQ(fx.dec.ucVfoStat[1], c.vfo1);
  }
}

// The ok frame stores byte 0x13: bits 5-4 give variant 1 and it yields main VFO mode 4. Bytes 1-4
// hold the main frequency as packed BCD (14 07 40 00 gives 14074000 Hz). Byte 5 0x0B gives sub
// mode 12, and bytes 6-9 (00 70 10 00) give 701000 Hz.
TEST(DisplayDecode, BcdFrequencyBadDigitKeepsOld) {
  Fixture fx;
  const uint8_t ok[10] = {0x13, 0x14, 0x07, 0x40, 0x00, 0x0B, 0x00, 0x70, 0x10, 0x00};
  EXPECT_EQ(Ind_Disp_ChData_Anl_Routine(ok, &fx.dat, &fx.dec, &fx.err), 0);
  EXPECT_EQ(Bcd_ToHz(fx.dat.stDatTbl_DistancBand[0].ucVfo), 14074000u);
  EXPECT_EQ(Bcd_ToHz(fx.dat.stDatTbl_DistancBand[1].ucVfo), 701000u);
  EXPECT_EQ(fx.dat.stDatTbl_DistancBand[0].ucVfoMode, 4);
  EXPECT_EQ(fx.dat.stDatTbl_DistancBand[1].ucVfoMode, 12);
  EXPECT_EQ(fx.dec.ucRadioVariant, 1);  // bits 5-4 = 01

  // A digit of 0xA in the main frequency and a VFO mode 12 on the sub side.
  const uint8_t bad[10] = {0x00, 0x14, 0x0A, 0x40, 0x00, 0x0C, 0x00, 0x70, 0x20, 0x00};
  DecodeErrs e;
  // The second frame reuses the same tables. The main side's bad digit is rejected while the sub
  // frequency still updates to 702000. The sub mode byte 0x0C is refused, keeping 12. Two errors
  // are recorded, the first naming the raw main digits.
  EXPECT_EQ(Ind_Disp_ChData_Anl_Routine(bad, &fx.dat, &fx.dec, &e), 1);
  EXPECT_EQ(Bcd_ToHz(fx.dat.stDatTbl_DistancBand[0].ucVfo), 14074000u);  // old value
  EXPECT_EQ(Bcd_ToHz(fx.dat.stDatTbl_DistancBand[1].ucVfo), 702000u);
  EXPECT_EQ(fx.dat.stDatTbl_DistancBand[1].ucVfoMode, 12);  // kept
  EXPECT_EQ(fx.dec.ucRadioVariant, 0);
  ASSERT_EQ(e.n, 2);
  EXPECT_STREQ(e.msg[0], "140a4000");
}

// Each case sets one flag byte of one receiver and checks one field, addressed by its offset in
// scope_data_tbl. For example, byte 7 at 0x03 gives attenuation 18, at 0x04 gives 24, and 0x05 is
// refused with return 1.
TEST(DisplayDecode, ScopeFlagFields) {
  struct Case {
    int byte; uint8_t v;
    size_t field; uint8_t expect; int rc;
  } cases[] = {
      {0, 0x80, offsetof(scope_data_tbl, ucLockStat), 1, 0},
      {0, 0x00, offsetof(scope_data_tbl, ucLockStat), 2, 0},
      {0, 0x40, offsetof(scope_data_tbl, ucRxTxStat), 1, 0},
      {0, 0x60, offsetof(scope_data_tbl, ucRxTxStat), 3, 0},
      {0, 0x10, offsetof(scope_data_tbl, ucFast), 2, 0},
      {0, 0x08, offsetof(scope_data_tbl, ucDataTx), 2, 0},
      {0, 0x00, offsetof(scope_data_tbl, ucRAnt), 1, 0},
      {0, 0x03, offsetof(scope_data_tbl, ucAnt), 4, 0},
      {1, 0x80, offsetof(scope_data_tbl, ucRfil), 3, 0},
      {1, 0xC0, offsetof(scope_data_tbl, ucRfil), 0x77, 1},
      {1, 0x30, offsetof(scope_data_tbl, ucClar), 4, 0},
      {1, 0x08, offsetof(scope_data_tbl, ucTs), 2, 0},
      {1, 0x04, offsetof(scope_data_tbl, ucPsel), 4, 0},
      {1, 0x05, offsetof(scope_data_tbl, ucPsel), 0x77, 1},
      {2, 0xAB, offsetof(scope_data_tbl, ucUTun), 0xAB, 0},
      {3, 0x5C, offsetof(scope_data_tbl, ucVrf), 0x5C, 0},
      {6, 0x12, offsetof(scope_data_tbl, ucNar), 0x12, 0},
      {7, 0xC0, offsetof(scope_data_tbl, ucRfAmp), 4, 0},
      {7, 0x03, offsetof(scope_data_tbl, ucAtt), 18, 0},
      {7, 0x04, offsetof(scope_data_tbl, ucAtt), 24, 0},
      {7, 0x05, offsetof(scope_data_tbl, ucAtt), 0x77, 1},
      {8, 0xC0, offsetof(scope_data_tbl, ucShift), 0xC0, 0},
      {8, 0x41, offsetof(scope_data_tbl, ucShift), 0x77, 1},
      {9, 0x65, offsetof(scope_data_tbl, ucWidth), 0x25, 0},
  };
  // Every case runs for both receivers. The flag block of receiver rx starts at byte 10 * rx, so
  // receiver 1 reads bytes 10-19.
  for (int rx = 0; rx < 2; ++rx)
    for (const auto& c : cases) {
      Fixture fx;
      auto* t = reinterpret_cast<uint8_t*>(&fx.dat.stDatTbl_DistancBand[rx]);
      // The first 29 bytes of the receiver's table are filled with 0x77, so a refused value reads
      // back as 0x77.
      memset(t, 0x77, 29);
      uint8_t flag[20] = {};
      flag[0] = flag[10] = 0x00;
      flag[7] = flag[17] = 0x00;
      // Only the byte under test is nonzero. Every other flag bit decodes from zero, as the 0x00
      // cases for lock and antenna show (lock 2, antenna 1).
      flag[10 * rx + c.byte] = c.v;
      EXPECT_EQ(Ind_Disp_ScopeFlag1_Anl_Routine(flag, &fx.dat, &fx.err), c.rc) << c.byte << " " << int(c.v);
      EXPECT_EQ(t[c.field], c.expect) << "rx " << rx << " byte " << c.byte << " value " << int(c.v);
    }
}

// Passing the receivers' modes turns on the limit check. Mode 1 accepts 13 (0x0D) but refuses 14.
// Mode 2 with the table bit set accepts 31 but refuses 0x60, which is 32 in table 1. Mode 5 is
// only accepted with table 1. Mode 0 skips the check, so 0x3F stores 63.
TEST(DisplayDecode, BandWidthWithinTheModesLimitAndItsMark) {
  // Flag byte 9: bit 7 not adjustable, bit 6 the check table, bits 5-0 the
  // value, which must be within the limit of the receiver's operating mode.
  const struct { uint8_t mode, b9; int rc; uint8_t width, table, mark; } cases[] = {
      {1, 0x06, 0, 6, 0, BW_INITIAL},  {1, 0x07, 0, 7, 0, BW_CHANGED},  {1, 0x0D, 0, 13, 0, BW_CHANGED},
      {1, 0x0E, 1, 0x77, 0x77, 0xFF},   {2, 0x52, 0, 18, 1, BW_INITIAL}, {2, 0x5F, 0, 31, 1, BW_CHANGED},
      {2, 0x60, 1, 0x77, 0x77, 0xFF},   {4, 0x04, 0, 4, 0, BW_INITIAL},  {4, 0x50, 0, 16, 1, BW_INITIAL},
      {5, 0x01, 1, 0x77, 0x77, 0xFF},   {5, 0x41, 0, 1, 1, BW_INITIAL},  {6, 0x42, 1, 0x77, 0x77, 0xFF},
      {9, 0x8D, 0, 13, 0, BW_FIXED},    {9, 0xCB, 0, 11, 1, BW_FIXED},   {8, 0x3F, 1, 0x77, 0x77, 0xFF},
      {0, 0x3F, 0, 63, 0, BW_INITIAL},  // no mode decoded yet: not checked
  };
  for (const auto& c : cases) {
    for (int rx = 0; rx < 2; ++rx) {
      Fixture fx;
      scope_data_tbl& t = fx.dat.stDatTbl_DistancBand[rx];
      // Width and both table entries start at 0x77, so a refused byte 9 leaves all three
      // untouched.
      t.ucWidth = t.ucBandWidth[0] = t.ucBandWidth[1] = 0x77;
      uint8_t flag[20] = {};
      flag[10 * rx + 9] = c.b9;
      const uint8_t modes[2] = {c.mode, c.mode};
      EXPECT_EQ(Ind_Disp_ScopeFlag1_Anl_Routine(flag, &fx.dat, &fx.err, modes), c.rc)
          << int(c.mode) << " " << std::hex << int(c.b9);
      EXPECT_EQ(t.ucWidth, c.width) << int(c.mode) << " " << std::hex << int(c.b9);
      EXPECT_EQ(t.ucBandWidth[0], c.table);
      // BandWidth_Mark is only checked after an accepted value. In mode 1, width 6 marks
      // BW_INITIAL and 7 marks BW_CHANGED. Bit 7 set in mode 9 marks BW_FIXED whatever the width.
      if (c.rc == 0) {
        EXPECT_EQ(BandWidth_Mark(c.mode, t), c.mark) << int(c.mode) << " " << std::hex << int(c.b9);
      }
    }
  }
  // BandWidth_Check returns null for modes 3 and 10 and for table index 2.
  EXPECT_EQ(BandWidth_Check(3, 0), nullptr);
  EXPECT_EQ(BandWidth_Check(10, 0), nullptr);
  EXPECT_EQ(BandWidth_Check(1, 2), nullptr);
}

// Bits 7-5 of the first mode byte choose the view, and bit 4 picks the sub receiver. Window views
// centre their samples in the SCOPE_POINTS trace: (749 - 375) / 2 = 187, (749 - 249) / 2 = 250 and
// (749 - 75) / 2 = 337.
TEST(DisplayDecode, SamplePlacement) {
  struct Case {
    uint8_t cmd, mode0; int samples; bool qmb; int mode_bytes;
    int rx, first, count;
  } cases[] = {
      {0x03, 0x00, 749, false, 2, 0, 0, 749},    // single main
      {0x03, 0x10, 749, false, 2, 1, 0, 749},    // single sub
      {0x07, 0x20, 749, true, 2, 0, 0, 749},     // 001
      {0x0A, 0x40, 749, true, 3, 0, 0, 749},     // 010, three mode bytes
      {0x06, 0x80, 375, false, 2, 0, 187, 375},  // window 375
      {0x09, 0xA0, 249, true, 2, 0, 250, 249},   // window 249
      {0x0C, 0xD0, 75, true, 3, 1, 337, 75},     // window 75, sub
      {0x03, 0x80, 749, false, 2, 0, 187, 375},  // full frame, window view: its front
  };
  for (const auto& c : cases) {
    Fixture fx;
    auto f = ScopeFrame(c.cmd, c.mode0, c.samples, c.qmb, 0x33, c.mode_bytes);
    ASSERT_EQ(Ind_Disp_DataTable_Set(f.data(), int(f.size()), &fx.dat, &fx.dec, &fx.err), 0)
        << std::hex << int(c.cmd) << " " << int(c.mode0);
    for (int r = 0; r < 2; ++r) {
      const uint8_t* lv = fx.dat.stDatTbl_DistancBand[r].stSpAnaScanDat.ucLevel;
      for (int i = 0; i < SCOPE_POINTS; ++i) {
        // Points outside the window, and the whole other receiver, must stay at the zero the
        // Fixture started with.
        const bool in = r == c.rx && i >= c.first && i < c.first + c.count;
        ASSERT_EQ(lv[i], in ? 0x33 : 0) << std::hex << int(c.cmd) << std::dec << " rx " << r << " point " << i;
      }
    }
  }
}

TEST(DisplayDecode, DualFramesFillMainAndSub) {
  // Dual frames carry 1498 samples: the first 749 go to the main trace and the next 749 to the sub
  // trace. Command 0x05 has no QMB bytes, and 0x0B has three mode bytes.
  for (uint8_t cmd : {uint8_t(0x05), uint8_t(0x08), uint8_t(0x0B)}) {
    Fixture fx;
    const int mb = cmd == 0x0B ? 3 : 2;
    auto f = ScopeFrame(cmd, 0x20, 1498, cmd != 0x05, 0, mb);
    for (int i = 0; i < 749; ++i) { f[1 + mb + i] = 10; f[1 + mb + 749 + i] = 20; }
    ASSERT_EQ(Ind_Disp_DataTable_Set(f.data(), int(f.size()), &fx.dat, &fx.dec, &fx.err), 0);
    EXPECT_EQ(fx.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel[748], 10);
    EXPECT_EQ(fx.dat.stDatTbl_DistancBand[1].stSpAnaScanDat.ucLevel[0], 20);
  }
}

TEST(DisplayDecode, SampleAbove80LeftOut) {
  Fixture fx;
  memset(fx.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel, 5, SCOPE_POINTS);
  auto f = ScopeFrame(0x03, 0x00, 749, false, 80);
  // Offset 3 is the command byte plus two mode bytes, so this makes sample 100 equal 81. That
  // sample is refused and point 100 keeps its old 5, while the other 748 samples of 80 are stored.
  // The routine returns 1 with one error.
  f[3 + 100] = 81;
  EXPECT_EQ(Ind_Disp_DataTable_Set(f.data(), int(f.size()), &fx.dat, &fx.dec, &fx.err), 1);
  const uint8_t* lv = fx.dat.stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel;
  int stored = 0;
  for (int i = 0; i < SCOPE_POINTS; ++i) stored += lv[i] == 80;
  EXPECT_EQ(stored, 748);
  EXPECT_EQ(lv[100], 5);
  EXPECT_EQ(fx.err.total, 1);
  EXPECT_STREQ(fx.err.msg[0], "100:1");
}

// The QMB bytes are read as big-endian 16-bit pairs, two per index. Entry [k][j] starts at byte 4k
// + 2j: [4][1] reads bytes 18 and 19 as 0x1213, and bytes FF FE give -2. Commands 0x0A and above
// also set ucRefKeyShown.
TEST(DisplayDecode, QmbBigEndianFromBehindTheSamples) {
  // Window frames of 249 and 75 samples: QMB bytes right behind the samples,
  // the frame ending there (99 and 100 bytes long, 273 for 249).
  struct Case { uint8_t cmd, mode0; int samples, mode_bytes, len; } cases[] = {
      {0x07, 0x00, 749, 2, 773}, {0x08, 0x20, 1498, 2, 1522}, {0x09, 0x80, 375, 2, 399},
      {0x09, 0xA0, 249, 2, 273}, {0x09, 0xC0, 75, 2, 99},    {0x0A, 0x00, 749, 3, 774},
      {0x0B, 0x20, 1498, 3, 1523}, {0x0C, 0xA0, 249, 3, 274}, {0x0C, 0xC0, 75, 3, 100},
  };
  for (const auto& c : cases) {
    Fixture fx;
    auto f = ScopeFrame(c.cmd, c.mode0, c.samples, true, 1, c.mode_bytes);
    // This confirms the frame builder gives exactly the announced length before the decoder sees
    // it.
    ASSERT_EQ(int(f.size()), c.len);
    uint8_t* q = f.data() + 1 + c.mode_bytes + c.samples;
    for (int i = 0; i < 20; ++i) q[i] = uint8_t(i);
    q[0] = 0xFF; q[1] = 0xFE;  // -2
    // Exactly sized copy so ASan catches any read past the frame.
    std::vector<uint8_t> exact(f.begin(), f.end());
    ASSERT_EQ(Ind_Disp_DataTable_Set(exact.data(), int(exact.size()), &fx.dat, &fx.dec, &fx.err), 0)
        << std::hex << int(c.cmd);
    EXPECT_EQ(fx.dec.siQMB[0][0], -2);
    EXPECT_EQ(fx.dec.siQMB[0][1], 0x0203);
    EXPECT_EQ(fx.dec.siQMB[4][1], 0x1213);
    EXPECT_EQ(fx.dec.ucRefKeyShown, c.cmd >= 0x0A ? 1 : 0);
  }
}

TEST(DisplayDecode, BadScopeFramesRefusedWithoutOverread) {
  std::vector<std::vector<uint8_t>> frames = {
      {0x03, 0x60, 0},                        // 011: no view
      {0x06, 0xE0, 0, 0},                     // 111
      std::vector<uint8_t>(200, 0),           // 0x00 command (not scope) ignored
      ScopeFrame(0x09, 0xC0, 75, false, 1),   // window frame without QMB bytes
  };
  // The third frame is turned into command 0x06 with a 375-sample window view. It holds only 200
  // bytes, so the decoder must refuse it by length.
  frames[2][0] = 0x06;
  frames[2][1] = 0x80;                        // 375 samples announced, 200 bytes held
  int rcs = 0;
  for (auto& f : frames) {
    Fixture fx;
    std::vector<uint8_t> exact(f.begin(), f.end());
    rcs += Ind_Disp_DataTable_Set(exact.data(), int(exact.size()), &fx.dat, &fx.dec, &fx.err);
  }
  // The four malformed frames must add up to a return total of 4.
  EXPECT_EQ(rcs, 4);
}

TEST(DisplayDecode, RotatorDataClamped) {
  Fixture fx;
  // A 16-byte rotator frame whose values go past their limits. The direction 230 is clamped to
  // 225, speed 120 to 100, preset 200 to 180 and memory channel 9 to 8. Memory directions 10 and
  // 255 are kept and 240 becomes 225. Return 1 reports the clamping.
  uint8_t f[16] = {0x40, 0x80 | 0x20 | 0x02, 230, 120, 200, 9, 10, 255, 240};
  EXPECT_EQ(Ind_Disp_DataTable_Set(f, 16, &fx.dat, &fx.dec, &fx.err), 1);
  const auto& r = fx.dat.stDatTbl_Rotator;
  EXPECT_EQ(r.ucMode, 2);
  EXPECT_EQ(r.ucRotatorMode, 2);
  EXPECT_EQ(r.ucBaseDirection, 2);
  EXPECT_EQ(r.ucDirection, 225);
  EXPECT_EQ(r.ucSpeed, 100);
  EXPECT_EQ(r.ucPresetDirection, 180);
  EXPECT_EQ(r.ucMem_Ch_no, 8);
  EXPECT_EQ(r.stMem[0].ucMemDirection, 10);
  EXPECT_EQ(r.stMem[1].ucMemDirection, 255);
  EXPECT_EQ(r.stMem[2].ucMemDirection, 225);
}

}  // namespace
