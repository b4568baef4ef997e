// World map maths: map geometry, zone times, label placement, the XWD
// reader and the shading of the day/night map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctrlmain/worldmap/core/LabelLayout.h"
#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/SunShade.h"
#include "ctrlmain/worldmap/core/SunUtil.h"
#include "ctrlmain/worldmap/core/WorldTime.h"
#include "ctrlmain/worldmap/core/XwdRead.h"

// ---- geometry ----

TEST(MapGeo, LongitudeTable) {
  // Columns map to longitude as follows. Column 371 is 0°, and each 30° step takes 64 to 67
  // columns. Column 764 is +180 and 765 is -180, and columns from 765 on continue the western side
  // up to 792, which equals column 0. Worked: column 763 is 150 + 66·30/67 ≈ 179.55°.
  struct {
    int x;
    double lon;
  } cases[] = {
      {371, 0},           {435, 30},           {502, 60},   {567, 90},       {631, 120},
      {697, 150},         {764, 180},          {763, 150 + 66 * 30.0 / 67},
      {370, -30.0 / 66},  {305, -30},          {238, -60},  {172, -90},      {106, -120},
      {40, -150},         {2, -(150 + 38 * 30.0 / 67)},
      {765, -180},        {792, -(150 + 40 * 30.0 / 67)},   // mended: 150 + (832 - x) * 30 / 67
      {0, -(150 + 40 * 30.0 / 67)}, {1, -(150 + 39 * 30.0 / 67)},
  };
  for (auto c : cases) EXPECT_NEAR(LongConversion(c.x), c.lon, 1e-9) << c.x;
  // no jumps anywhere: neighbouring columns differ by under half a degree,
  // across the date line (764/765) and the seam (791/0) too
  for (int x = 1; x <= 792; ++x) {
    double a = LongConversion(x - 1), b = LongConversion(x);
    double d = std::fabs(b - a);
    if (d > 180) d = 360 - d;
    EXPECT_LT(d, 0.5) << x;
  }
  EXPECT_NEAR(LongConversion(792), LongConversion(0), 1e-9);
  // Long_To_Column inverts LongConversion on every column but 765, which lands on 764 because -180
  // and +180 are one meridian.
  for (int x = 0; x < 792; ++x) EXPECT_EQ(Long_To_Column(LongConversion(x)), x == 765 ? 764 : x) << x;
  // Rows round-trip exactly; latitudes beyond the map are held at rows 0 and 255.
  for (int y = 0; y < 256; ++y) EXPECT_EQ(Lat_To_Row(LatConversion(y)), y);
  EXPECT_EQ(Lat_To_Row(89.0), 0);
  EXPECT_EQ(Lat_To_Row(-80.0), 255);
  char dir[4], val[16];
  // The value text is degrees followed by minutes with three decimals: 35.5° is 35° 30.000'. 0.25°
  // is 15.000' with no degree digits, since the degree part is zero.
  LatLong_Text(35.5, true, dir, sizeof dir, val, sizeof val);
  EXPECT_STREQ(dir, "N");
  EXPECT_STREQ(val, "3530.000");
  LatLong_Text(-0.25, false, dir, sizeof dir, val, sizeof val);
  EXPECT_STREQ(dir, "W");
  EXPECT_STREQ(val, "15.000");
}

// ---- zone times ----

TEST(WorldTime, ZoneTimesAndTexts) {
  // Cases run at 12:30:30 UTC. The fifth offset is -11 h 30 min, giving 01:00:30, shown as 01:00
  // AM. -5 h with DST is -4 h, giving 08:30:30. +14 h gives 02:30 on the next day.
  const int64_t now = 1718800230;   // 2024-06-19 12:30:30 UTC
  struct {
    int32_t offset;
    uint8_t dst_on, mode;
    const char* text;
    uint8_t ampm;
  } cases[] = {
      {9 * 3600, 0, 0, "21:30", 0},
      {9 * 3600, 1, 0, "22:30", 0},
      {0, 0, kTimeShowSec, "12:30:30", 0},
      {0, 0, kTime12h, "00:30", kTimePM},                  // half past noon: 00 PM
      {-12 * 3600 - 1800 + 3600, 0, kTime12h, "01:00", kTimeAM},
      {-12 * 3600, 0, kTime12h, "00:30", kTimeAM},         // half past midnight: 00 AM
      {-5 * 3600, 1, kTime12h | kTimeShowSec, "08:30:30", kTimeAM},
      {14 * 3600, 0, 0, "02:30", 0},
  };
  // Repeated under three host zones, so the results must not depend on the local zone.
  for (const char* tz : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
    setenv("TZ", tz, 1);
    tzset();
    for (auto c : cases) {
      uint8_t dst = c.dst_on ? 0 : 0x80;   // a stale bit is cleared when off
      int64_t zt = Ind_Zonetime_Calc(now, c.offset, &dst, c.dst_on);
      EXPECT_EQ(dst & kDstApplied, c.dst_on ? kDstApplied : 0);
      // Both AM and PM bits go in; the edit keeps only the one that applies, and neither in
      // 24-hour mode.
      uint8_t mode = uint8_t(c.mode | kTimeAM | kTimePM);
      char out[16];
      ASSERT_EQ(Ind_Zone_Localtime_Edit(&mode, zt, out, sizeof out), 0);
      EXPECT_STREQ(out, c.text) << tz << " " << c.offset;
      EXPECT_EQ(mode & (kTimeAM | kTimePM), c.ampm) << c.text;
    }
    char date[32];
    uint8_t dst = 0;
    // +14 h moves the date to the day after the UTC one under every host zone.
    ASSERT_EQ(Ind_Zone_LocalDate_Edit(Ind_Zonetime_Calc(now, 14 * 3600, &dst, 0), date, sizeof date), 0);
    EXPECT_STREQ(date, "2024 / 06 / 20") << tz;
  }
  unsetenv("TZ");
  tzset();
  uint8_t mode = 0;
  char out[16] = "x";
  // A time too far out returns 1 and leaves the buffer untouched.
  EXPECT_EQ(Ind_Zone_Localtime_Edit(&mode, INT64_MAX / 2, out, sizeof out), 1);
  EXPECT_STREQ(out, "x");
}

TEST(WorldTime, LeapYears) {
  // 0 means a leap year and 1 a common one. The Gregorian century rule makes 2000 leap, and 1900
  // and 2100 common.
  EXPECT_EQ(LeapYear_Check(2000), 0);
  EXPECT_EQ(LeapYear_Check(1900), 1);
  EXPECT_EQ(LeapYear_Check(2001), 1);
  EXPECT_EQ(LeapYear_Check(2024), 0);
  EXPECT_EQ(LeapYear_Check(2100), 1);
  EXPECT_EQ(LocalTime_Leap_Year_Check(951782400), 0);    // 2000-02-29
  EXPECT_EQ(LocalTime_Leap_Year_Check(978307200), 1);    // 2001-01-01
  // The seconds-based check returns -1 when the instant cannot be converted.
  EXPECT_EQ(LocalTime_Leap_Year_Check(INT64_MAX / 4), -1);
}

// ---- labels ----

namespace {

// Inclusive pixel bounds, so a shared edge or corner counts as a hit.
struct Rect {
  int x0, y0, x1, y1;
};
bool hit(Rect a, Rect b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }
// bCityNamePos is the bottom-left corner of the label; the box extends up by the height and right
// by the width.
Rect label(const WorldMap_Setting_Disp_Detail& d) {
  return {d.bCityNamePos[0], d.bCityNamePos[1] - d.bCityNameAreaWH[1], d.bCityNamePos[0] + d.bCityNameAreaWH[0],
          d.bCityNamePos[1]};
}
// Bounding box of leader segment s, from point s to point s+1; a leader with ucNum segments has
// ucNum + 1 points.
Rect seg(const WorldMap_Setting_Disp_Detail& d, int s) {
  auto& p = d.bBallonLineXY;
  return {std::min(p[s][0], p[s + 1][0]), std::min(p[s][1], p[s + 1][1]), std::max(p[s][0], p[s + 1][0]),
          std::max(p[s][1], p[s + 1][1])};
}

// No label touches another label, a mark or another leader line.
void ExpectNoCollisions(const WorldMap_Sel_Setting_Disp_Info& g, const uint8_t* flags, int n) {
  // Labels flagged unplaceable or not shown are skipped. Every other label must lie within 1..799
  // by 1..255, matching the 800 × 256 area given to the layout. It must also not touch any 6 × 6
  // mark box, its own included, nor another placed label or its leader.
  for (int a = 0; a < n; ++a) {
    if (flags[a] & kWmFlagNoPlace || !(flags[a] & kWmFlagShown)) continue;
    const auto& A = g.stDisp_info[a];
    Rect la = label(A);
    EXPECT_GE(la.x0, 1);
    EXPECT_LE(la.x1, 799);
    EXPECT_GE(la.y0, 1);
    EXPECT_LE(la.y1, 255);
    for (int b = 0; b < n; ++b) {
      const auto& B = g.stDisp_info[b];
      Rect mb{B.bMarkPos[0], B.bMarkPos[1], B.bMarkPos[0] + 5, B.bMarkPos[1] + 5};
      EXPECT_FALSE(hit(la, mb)) << a << " label on mark " << b;
      if (b == a || flags[b] & kWmFlagNoPlace || !(flags[b] & kWmFlagShown)) continue;
      EXPECT_FALSE(hit(la, label(B))) << a << " and " << b;
      for (int s = 0; s < B.ucNum; ++s) EXPECT_FALSE(hit(la, seg(B, s))) << a << " on leader of " << b;
    }
  }
}

}  // namespace

TEST(Labels, PlacementRules) {
  WorldMap_Sel_Setting_Disp_Info g{};
  // two cities on one spot, one at the right edge, one at the top, a crowd
  WmLabelCity c[kWmCities] = {{400, 120, 40, 12}, {400, 120, 50, 12}, {780, 100, 60, 12}, {300, 2, 40, 12},
                              {100, 200, 30, 12}, {105, 203, 30, 12}, {110, 198, 30, 12}, {95, 205, 30, 12},
                              {600, 60, 45, 12},  {605, 66, 45, 12},  {610, 54, 45, 12}};
  uint8_t flags[kWmCities];
  for (auto& f : flags) f = 0x81;
  Ind_WorldClock_CityName_Adjust_Calc(&g, flags, kWmCities, c, 13, 800, 256);
  EXPECT_EQ(g.bFontHeight, 11);
  for (int k = 0; k < kWmCities; ++k) EXPECT_FALSE(flags[k] & kWmFlagNoPlace) << k;
  ExpectNoCollisions(g, flags, kWmCities);
  // first label upper right of its mark on the level row, one straight leader
  EXPECT_EQ(g.stDisp_info[0].bCityNamePos[0], 410);
  EXPECT_EQ(g.stDisp_info[0].bCityNamePos[1], 125);
  EXPECT_EQ(g.stDisp_info[0].ucNum, 1);
  // At x 780, a 60-wide label placed to the right would pass column 799.
  EXPECT_LT(g.stDisp_info[2].bCityNamePos[0], 780);   // right edge: label on the left
  // At y 2, a label above the mark would cross row 1.
  EXPECT_GT(g.stDisp_info[3].bCityNamePos[1], 7);     // top: a lower row
}

TEST(Labels, UnplaceableAndMissingFont) {
  WorldMap_Sel_Setting_Disp_Info g{};
  WmLabelCity c[2] = {{400, 120, 900, 12}, {200, 100, 40, 12}};   // a label wider than the map
  uint8_t flags[2] = {0x81, 0x01};                                // the second not shown
  Ind_WorldClock_CityName_Adjust_Calc(&g, flags, 2, c, 13, 800, 256);
  // A label wider than the map is flagged unplaceable, with width 0 and x -1.
  EXPECT_TRUE(flags[0] & kWmFlagNoPlace);
  EXPECT_EQ(g.stDisp_info[0].bCityNameAreaWH[0], 0);
  EXPECT_EQ(g.stDisp_info[0].bCityNamePos[0], -1);
  EXPECT_FALSE(flags[1] & kWmFlagNoPlace);
  // A city not shown is left at x -1 without the unplaceable flag.
  EXPECT_EQ(g.stDisp_info[1].bCityNamePos[0], -1);
  // no font ascent: the row step stays positive and the layout ends
  uint8_t f2[1] = {0x81};
  WmLabelCity one[1] = {{400, 120, 40, 0}};
  Ind_WorldClock_CityName_Adjust_Calc(&g, f2, 1, one, 0, 800, 256);
  // With zero ascent the font height still comes out at least 1, so the row search advances and
  // ends.
  EXPECT_GE(g.bFontHeight, 1);
}

TEST(Labels, SegmentCrossing) {
  // Each segment is given by its two end points. h0–h1 is horizontal at y 5 from x 0 to 10. v2–v3
  // stops at y 4, one short of it, while v2–v4 ends on h1.
  int h0[2] = {0, 5}, h1[2] = {10, 5}, v0[2] = {5, 0}, v1[2] = {5, 10}, v2[2] = {10, 0}, v3[2] = {10, 4};
  EXPECT_TRUE(Ind_WorldClock_Line_CrossCheck(h0, h1, v0, v1));
  EXPECT_FALSE(Ind_WorldClock_Line_CrossCheck(h0, h1, v2, v3));
  // Identical segments count as not crossing.
  EXPECT_FALSE(Ind_WorldClock_Line_CrossCheck(h0, h1, h0, h1));   // parallel
  EXPECT_TRUE(Ind_WorldClock_Line_CrossCheck(h0, h0, v0, v1));    // a point counts as crossing
  int v4[2] = {10, 5};
  EXPECT_TRUE(Ind_WorldClock_Line_CrossCheck(h0, h1, v2, v4));    // ends included
}

// ---- XWD ----

namespace {

// A 792 × 256 RGB image with each byte set to i·7+1 mod 256, so neighbouring bytes differ and a
// swapped channel or shifted row breaks the comparison.
SunImage Test_Map() {
  SunImage im;
  im.w = 792;
  im.h = 256;
  im.px.resize(792 * 256 * 3);
  for (size_t i = 0; i < im.px.size(); ++i) im.px[i] = uint8_t(i * 7 + 1);
  return im;
}
// Stores v big-endian at word index `word` of an existing string, overwriting in place; the header
// is 25 such words.
void put32(std::string* s, int word, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[size_t(word * 4 + i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

TEST(Xwd, ReadsOurFilesAndXwdOutput) {
  SunImage src = Test_Map();
  std::string f = Xwd_Write(src, "worldmap");
  SunImage out;
  std::string why;
  // The module's own writer output must read back byte for byte at depth 24.
  ASSERT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(f.data()), f.size(), 792, 256, 24, &out, &why), 0) << why;
  EXPECT_EQ(out.px, src.px);
  // xwd's usual output: 32 bits a pixel, LSB first, a window name, a colour
  // map of 256 entries and padded lines
  std::string x(100, '\0');
  const char name[] = "xwdump";
  // Words follow the XWD header order. They are: header size (100 plus the name with its NUL),
  // version 7, ZPixmap format 2, depth, width, height, x offset, byte order 0 (LSB first), bitmap
  // unit, bit order, pad, 32 bits per pixel, 792·4 + 8 bytes per line, TrueColor class 4, the red,
  // green and blue masks, 8 bits per rgb, 256 colour map entries and colours, then the window
  // size, position and border.
  uint32_t h[25] = {100 + sizeof name, 7, 2, 24, 792, 256, 0, 0, 32, 0, 32, 32, 792 * 4 + 8, 4, 0xFF0000, 0xFF00,
                    0xFF, 8, 256, 256, 792, 256, 0, 0, 0};
  for (int i = 0; i < 25; ++i) put32(&x, i, h[i]);
  x.append(name, sizeof name);
  // The colour map holds 256 entries of 12 bytes, which the parser must skip.
  x.append(256 * 12, '\x11');
  for (int y = 0; y < 256; ++y) {
    for (int c = 0; c < 792; ++c) {
      const uint8_t* p = &src.px[(size_t(y) * 792 + size_t(c)) * 3];
      // With masks FF0000, FF00 and FF and LSB-first order, the four bytes of a pixel are blue,
      // green, red and an unused byte.
      x.push_back(char(p[2]));
      x.push_back(char(p[1]));
      x.push_back(char(p[0]));
      x.push_back('\0');
    }
    // 8 padding bytes per row make up the 792·4 + 8 bytes per line.
    x.append(8, '\x55');
  }
  ASSERT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(x.data()), x.size(), 792, 256, 24, &out, &why), 0) << why;
  EXPECT_EQ(out.px, src.px);
  // 16-bit display: converted to the packed layout
  ASSERT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(f.data()), f.size(), 792, 256, 16, &out, &why), 0);
  uint8_t p[3] = {src.px[0], src.px[1], src.px[2]};
  SunLight_BitChange(p);
  EXPECT_EQ(0, memcmp(p, out.px.data(), 3));
}

// Each entry writes one bad value into one header word of a good file, and every one must be
// refused with -1 and a reason. The words touched are header size, version, format, width, height,
// window size, bits per pixel, bytes per line, visual class, two colour masks, colour count and
// byte order.
TEST(Xwd, RefusesBadHeaders) {
  const std::string good = Xwd_Write(Test_Map(), "worldmap");
  struct {
    int word;
    uint32_t value;
  } bad[] = {
      {0, 99}, {0, 100 + 4096}, {1, 6}, {2, 1}, {4, 791}, {5, 257}, {20, 100000}, {21, 0}, {11, 16}, {11, 8},
      {12, 792 * 3 - 1}, {12, 0xFFFFFFFF}, {13, 3}, {14, 0x1F}, {15, 0xFF0000}, {19, 100000}, {7, 2},
  };
  for (auto b : bad) {
    std::string f = good;
    put32(&f, b.word, b.value);
    SunImage out;
    std::string why;
    EXPECT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(f.data()), f.size(), 792, 256, 24, &out, &why), -1)
        << b.word << "=" << b.value;
    EXPECT_FALSE(why.empty());
  }
  SunImage out;
  std::string why;
  // The file ends one byte short of the pixel data.
  std::string cut = good.substr(0, good.size() - 1);
  EXPECT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), 792, 256, 24, &out, &why), -1);
  std::string noterm = good;
  // The writer's header is 25 × 4 = 100 bytes and "worldmap" has 8 characters, so byte 108 is
  // where the name's NUL sits.
  noterm[100 + 8] = 'x';   // window name without its NUL
  EXPECT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(noterm.data()), noterm.size(), 792, 256, 24, &out, &why), -1);
  // 50 bytes do not hold even the 100-byte header.
  EXPECT_EQ(Xwd_Parse(reinterpret_cast<const uint8_t*>(good.data()), 50, 792, 256, 24, &out, &why), -1);
}

// ---- shading ----

TEST(Shading, PixelScalingLimits) {
  uint8_t p[3] = {10, 100, 200};
  // Scaling by 400 %: 10 × 4 = 40, while 100 and 200 go past 255 and are held there.
  SunLight_ChangeBright_Sub(p, 400, 24);
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
  uint8_t q[3] = {0x80, 0x20, 0xC0};   // white-ish in 24 bits
  q[0] = 255, q[1] = 64, q[2] = 16;
  // As the checks show, BitChange clears q[0] and packs q[1..2] with red in bits 11–15, green in
  // 6–10 and blue in 0–4, leaving bit 5 empty. So 255, 64 and 16 become 31, 8 and 2. At 400 %, red
  // stays 31, green 32 is held at 31, and blue 2 becomes 8.
  SunLight_BitChange(q);
  SunLight_ChangeBright_Sub(q, 400, 16);
  unsigned v = unsigned(q[1]) << 8 | q[2];
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ((v >> 11) & 31, 31u);
  EXPECT_EQ((v >> 6) & 31, 31u);   // 8 * 4 = 32 limited to 31
  EXPECT_EQ(v & 31, 8u);
  EXPECT_EQ(v & 0x20, 0u);         // the gap bit stays clear
  uint8_t r, g, b;
  // Hex pairs are read without regard to case: "fF" is 255, "0a" is 10, and in "9z" the z counts
  // as 0, giving 0x90 = 144.
  SunLight_StoRGB("#fF0a9z", &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 10);
  EXPECT_EQ(b, 9 * 16);
}

TEST(Shading, BandsAndWrap) {
  const int w = 792;
  struct {
    int d, h, q, cls;
  } cases[] = {
      {0, 198, 230, 2},   {198, 198, 230, 2}, {199, 198, 230, 1}, {230, 198, 230, 1}, {231, 198, 230, 0},
      {-198, 198, 230, 1}, {-197, 198, 230, 2}, {-700, 198, 230, 2},   // wraps from the left
      {700, 198, 230, 2},  {580, 198, 230, 1},  {1500, 198, 230, 2}, {0, 0, 0, 0}, {300, 396, 396, 2},
  };
  // d is the column minus the band's centre column, as the later loop passes it. h and q are the
  // row's day and twilight widths. The result is 2 for day, 1 for twilight and 0 for night. Day
  // spans -198 < d ≤ 198, so -198 is twilight. Distances wrap by w: -700 + 792 = 92, 580 − 792 =
  // -212, and 1500 wraps to -84. A width of 396, half the map, makes every column day.
  for (auto c : cases) EXPECT_EQ(SunLight_Class(c.d, c.h, c.q, w), c.cls) << c.d << " " << c.h;

  SunImage src;
  src.w = w;
  src.h = 4;
  src.px.assign(size_t(w) * 4 * 3, 20);
  // Rows 0 and 3 have no band; rows 1 and 2 have day width 10 and twilight 20 around column 5.
  int16_t day[4] = {0, 10, 10, 0}, twi[4] = {0, 20, 20, 0};
  SunImage work;
  SunLight_ChangeBright(src, &work, day, twi, 5, 400, 150);
  auto at = [&](int x, int y) { return work.px[(size_t(y) * w + size_t(x)) * 3]; };
  // Worked: column 5 is the centre, so 20 × 400 % = 80. Column 20 is 15 away, in twilight. Column
  // 789 is 784 away, which wraps to -8, day. Column 785 wraps to -12, twilight.
  EXPECT_EQ(at(5, 1), 80);     // daylight
  EXPECT_EQ(at(20, 1), 50);    // twilight at 250 %
  EXPECT_EQ(at(400, 1), 20);   // night
  EXPECT_EQ(at(789, 1), 80);   // band continues across the left edge
  EXPECT_EQ(at(785, 1), 50);
  // Border rows and columns are never changed, which is why the later loop checks only 1..h-2 and
  // 1..w-2.
  EXPECT_EQ(at(5, 0), 20);     // border rows and columns stay
  EXPECT_EQ(at(0, 1), 20);

  // the pass agrees with the classification and the plain division
  for (int p : {0, 30, 50, 100, 170, 200, 250, 400, 1000})
    for (int v = 0; v < 256; ++v) ASSERT_EQ(SunLight_Scale(uint8_t(v), p), std::min(255, v * p / 100)) << v << " " << p;
  SunImage big;
  big.w = w;
  big.h = 8;
  big.px.assign(size_t(w) * 8 * 3, 100);
  // Row widths include zero, twilight wider than day, and 396 (the whole map). The x0 values
  // include negatives and values past the width, which are normalised to 0..w-1 for the expected
  // class. In both calls the twilight level equals the day percentage minus the last argument: 400
  // − 150 = 250 % and 200 − 50 = 150 %.
  int16_t bd[8] = {0, 0, 5, 100, 396, 390, 200, 0}, bt[8] = {0, 3, 10, 130, 396, 396, 250, 0};
  for (int x0 : {-700, -1, 0, 3, 371, 780, 791, 800, 1500}) {
    SunImage out;
    SunLight_ChangeBright(big, &out, bd, bt, x0, 200, 50);
    for (int y = 1; y < 7; ++y)
      for (int x = 1; x < w - 1; ++x) {
        const int x0m = ((x0 % w) + w) % w;
        const int cls = SunLight_Class(x - x0m, bd[y], bt[y], w);
        ASSERT_EQ(out.px[(size_t(y) * w + size_t(x)) * 3], cls == 2 ? 200 : cls == 1 ? 150 : 100)
            << "x0 " << x0 << " y " << y << " x " << x;
      }
  }

  // The canvas is 4 × 1 and black. CopyImage skips black source pixels, so canvas pixel 0 keeps
  // its 7. Copied at x 3, source pixel 0 is black and skipped, and source pixel 1 would fall at x
  // 4, outside, so canvas pixel 3 stays 0.
  SunImage canvas = SunLight_MakeCampus(4, 1, 24, "#000000");
  SunImage img;
  img.w = 2;
  img.h = 1;
  img.px = {0, 0, 0, 9, 9, 9};
  canvas.px[0] = 7;
  SunLight_CopyImage(img, &canvas, 0, 0);
  EXPECT_EQ(canvas.px[0], 7);   // black does not overwrite
  EXPECT_EQ(canvas.px[3], 9);
  SunLight_CopyImage(img, &canvas, 3, 0);   // clipped at the edge
  EXPECT_EQ(canvas.px[9], 0);
}

// ---- selection list ----

#include "ctrlmain/worldmap/core/WorldPick.h"
#include "ctrlmain/worldmap/core/WorldSel.h"
#include "ctrlmain/worldmap/core/WorldSetup.h"

namespace {

// A city with only name and offset set; the other fields keep WmCity's defaults.
WmCity Named(const char* n, int32_t off = 0) {
  WmCity c;
  snprintf(c.name, sizeof c.name, "%s", n);
  c.offset = off;
  return c;
}

}  // namespace

TEST(Selection, RolesFollowPositions) {
  WmSelection s;
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
  // Position gives the role. Index 0 is the own station (L1), index 1 the target (L2), indexes 2
  // to 7 the six clocks W1..W6, and later entries are plain marks. Add returns 1 once the list is
  // full.
  for (const char* n : names) ASSERT_EQ(WmSel_Add(&s, Named(n)), 0);
  EXPECT_EQ(WmSel_Add(&s, Named("L")), 1);   // an eleventh city is the last
  EXPECT_EQ(s.flags[0] & 0x0F, kSelInUse | kSelOwn);
  EXPECT_EQ(s.flags[1] & 0x0F, kSelInUse | kSelTarget);
  EXPECT_EQ(s.flags[7] & 0x0F, kSelInUse | kSelClock);
  EXPECT_EQ(s.flags[8] & 0x0F, kSelInUse);
  int clocks[kSelClocks];
  EXPECT_EQ(WmSel_Clocks(s, clocks), 6);
  EXPECT_STREQ(WmSel_Role(2), "W1");
  EXPECT_STREQ(WmSel_Role(8), "");

  // L1 is never deleted or moved; deleting L2 makes W1 the new L2
  int cursor = 10;
  EXPECT_EQ(WmSel_Delete(&s, 0, &cursor), 1);
  EXPECT_EQ(WmSel_Move(&s, 0, +1), 1);
  EXPECT_EQ(WmSel_Move(&s, 10, +1), 1);   // the last entry stays last
  s.flags[4] &= uint8_t(~kSelShown);        // "E" not on the map
  // Deleting B shifts everything up: C takes index 1 and with it the L2 role. The other flag bits,
  // such as E's cleared shown bit, travel with their city.
  ASSERT_EQ(WmSel_Delete(&s, 1, &cursor), 0);
  EXPECT_STREQ(s.city[1].name, "C");
  EXPECT_EQ(s.flags[1] & 0x0F, kSelInUse | kSelTarget);
  EXPECT_STREQ(s.city[3].name, "E");
  EXPECT_FALSE(s.flags[3] & kSelShown);     // display bits go with the city
  EXPECT_EQ(s.num, 10);
  EXPECT_EQ(cursor, 9);                     // the cursor stood on the removed last entry
  // two cities of one name: the one at the index goes
  strcpy(s.city[5].name, "SAME");
  strcpy(s.city[6].name, "SAME");
  s.city[6].offset = 77;
  ASSERT_EQ(WmSel_Delete(&s, 5, nullptr), 0);
  EXPECT_STREQ(s.city[5].name, "SAME");
  EXPECT_EQ(s.city[5].offset, 77);
  // moving a city from L2 down makes it W1
  ASSERT_EQ(WmSel_Move(&s, 1, +1), 0);
  EXPECT_STREQ(s.city[2].name, "C");
  EXPECT_EQ(s.flags[2] & 0x0F, kSelInUse | kSelClock);
}

TEST(Selection, BytesRoundTripAndBounds) {
  WmSelection s;
  WmCity c = Named("TOKYO", 32400);
  c.x = 700;
  c.y = 120;
  c.dst_on = 1;
  c.time_mode = 0x22;
  WmSel_Add(&s, c);
  WmSel_Add(&s, Named("NEW YORK", -18000));
  uint8_t b[kSelBytes];
  WmSel_Encode(s, b);
  WmSelection d;
  WmSel_Decode(b, &d);
  EXPECT_EQ(d.num, 2);
  EXPECT_STREQ(d.city[0].name, "TOKYO");
  EXPECT_EQ(d.city[0].offset, 32400);
  EXPECT_EQ(d.city[0].x, 700);
  EXPECT_EQ(d.city[1].offset, -18000);
  EXPECT_EQ(d.flags[0], s.flags[0]);
  // garbage settings: count, offsets, positions and names kept in bounds
  memset(b, 0x7F, sizeof b);
  WmSel_Decode(b, &d);
  EXPECT_EQ(d.num, kSelMax);
  EXPECT_EQ(d.city[3].offset, 0);
  EXPECT_LE(d.city[3].x, 791);
  EXPECT_LE(d.city[3].y, 255);
  EXPECT_EQ(strlen(d.city[3].name), 36u);
  for (char ch : std::string(d.city[3].name)) EXPECT_EQ(ch, '?');
}

// ---- roles, pick lists and setting pages ----

TEST(Selection, RoleKeys) {
  // L1 A, L2 B, clocks C D E, then F a plain mark (its clock cleared)
  WmSelection s;
  for (const char* n : {"A", "B", "C", "D", "E", "F"}) ASSERT_EQ(WmSel_Add(&s, Named(n)), 0);
  int at = -1;
  // Clearing F's clock leaves it at index 5 with no role.
  ASSERT_EQ(WmSel_ToggleClock(&s, 5, &at), 0);
  EXPECT_EQ(at, 5);
  EXPECT_STREQ(WmSel_RoleOf(s, 5), "");
  struct {
    const char* what;
    int (*op)(WmSelection*, int);
    int entry;
    int rc;
  } refused[] = {
      {"L1 of the own station", WmSel_MakeOwn, 0, 1}, {"L1 of the target", WmSel_MakeOwn, 1, 1},
      {"L1 of a clock", WmSel_MakeOwn, 2, 1},         {"L2 of a clock", WmSel_MakeTarget, 4, 1},
      {"L2 past the list", WmSel_MakeTarget, 6, 1},
  };
  // Each refused call returns 1 and must leave the flags exactly as they were, compared byte for
  // byte.
  for (const auto& c : refused) {
    WmSelection before = s;
    EXPECT_EQ(c.op(&s, c.entry), c.rc) << c.what;
    EXPECT_EQ(memcmp(before.flags, s.flags, sizeof s.flags), 0) << c.what;
  }
  EXPECT_EQ(WmSel_ToggleClock(&s, 1, &at), 1);   // L2 is never a clock
  // F becomes L2: B takes F's place as a plain mark
  s.flags[5] &= uint8_t(~kSelShown);
  // F and B trade places. F's cleared shown bit goes with it to index 1, and B becomes a plain
  // mark.
  ASSERT_EQ(WmSel_MakeTarget(&s, 5), 0);
  EXPECT_STREQ(s.city[1].name, "F");
  EXPECT_FALSE(s.flags[1] & kSelShown);   // display bits go with the city
  EXPECT_STREQ(s.city[5].name, "B");
  EXPECT_EQ(s.flags[5] & 0x0F, kSelInUse);
  // clearing the middle clock keeps the others, renumbered in list order
  ASSERT_EQ(WmSel_ToggleClock(&s, 3, &at), 0);
  EXPECT_STREQ(WmSel_RoleOf(s, 2), "W1");
  EXPECT_STREQ(WmSel_RoleOf(s, 3), "");
  EXPECT_STREQ(WmSel_RoleOf(s, 4), "W2");
  // D set again goes behind the last clock
  ASSERT_EQ(WmSel_ToggleClock(&s, 3, &at), 0);
  EXPECT_EQ(at, 4);
  EXPECT_STREQ(s.city[4].name, "D");
  EXPECT_STREQ(WmSel_RoleOf(s, 4), "W3");
  // deleting a clock by index keeps every other role
  ASSERT_EQ(WmSel_Delete(&s, 2, nullptr), 0);
  EXPECT_STREQ(WmSel_RoleOf(s, 2), "W1");
  EXPECT_STREQ(WmSel_RoleOf(s, 3), "W2");
  EXPECT_STREQ(WmSel_RoleOf(s, 4), "");
  EXPECT_STREQ(s.city[4].name, "B");
  // seven clocks are refused
  WmSelection full;
  for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) WmSel_Add(&full, Named(n));
  // Index 8 would be a seventh clock and is refused, leaving six.
  EXPECT_EQ(WmSel_ToggleClock(&full, 8, &at), 1);
  int idx[kSelClocks];
  EXPECT_EQ(WmSel_Clocks(full, idx), 6);
  // damaged flags from a file: one L1, one L2, at most six clocks
  uint8_t b[kSelBytes];
  WmSel_Encode(full, b);
  // With all flag bytes 0xFF, decode keeps L1 at index 0 only and at most six clocks. Entries past
  // num get zero flags, here index 9 with nine cities.
  memset(b + kSelFlagsAt, 0xFF, kSelMax);
  WmSelection d;
  WmSel_Decode(b, &d);
  EXPECT_EQ(WmSel_Clocks(d, idx), 6);
  for (int i = 1; i < d.num; ++i) EXPECT_FALSE(d.flags[i] & kSelOwn) << i;
  EXPECT_EQ(d.flags[9], 0);
}

TEST(Pick, ListsFromDamagedTables) {
  auto r = std::make_unique<WmRefData>();
  // A zone count of 200 is held to EARTH_ZONE_MAX entries, and a name with no terminator comes
  // back as all 24 characters.
  r->zones.ucEarth_Zone_Num = 200;   // more than the table holds
  snprintf(r->zones.ucEarth_Zone_Name[2], 24, "Europe");
  memset(r->zones.ucEarth_Zone_Name[3], 'x', 24);   // no terminator
  r->countries.bNum = 2;
  snprintf(r->countries.stData[1].ucCountry_name, 36, "France");
  r->zone_countries.stData[2].ucCountry_Num = 255;   // more than a zone holds
  memset(r->zone_countries.stData[2].ucCountry_No, 7, EARTH_ZONE_COUNTRY_MAX);   // past the country count
  r->zone_countries.stData[2].ucCountry_No[0] = 1;
  r->cities.stData[1].ucCityNum = 3;
  const struct {
    const char* name;
    uint8_t county, offset;
  } cities[] = {{"Paris", 0, 1}, {"Lyon", 1, 1}, {"Nowhere", 255, 99}};
  for (int i = 0; i < 3; ++i) {
    auto& c = r->cities.stData[1].stCity[i];
    snprintf(c.ucCity_name, 36, "%s", cities[i].name);
    c.ucCityIdent = cities[i].county;
    c.ucGMToffset = cities[i].offset;
    c.bMapPosX = 2000;   // off the map
  }
  r->counties.stData[1].ucCountyNum = 2;
  snprintf(r->counties.stData[1].stCounty[0].ucCounty_name, 24, "Ile-de-France");
  snprintf(r->counties.stData[1].stCounty[1].ucCounty_name, 24, "Rhone");
  r->offsets.ucNum = 2;
  r->offsets.bOffset[1] = 3600;
  r->offsets.ucDSTflag[1] = 1;
  std::vector<WmPickItem> v;
  WmPick_Zones(*r, nullptr, &v);
  ASSERT_EQ(v.size(), size_t(EARTH_ZONE_MAX));
  EXPECT_EQ(strlen(v[3].name), 24u);
  // The filter ignores case: "EUR" finds only "Europe" at index 2.
  WmPick_Zones(*r, "EUR", &v);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].index, 2);
  // Zone 2 claims 255 countries, all numbered 7 except the first, and 7 lies past the count of 2.
  // Only country 1 is listed; zone 9 gives nothing.
  WmPick_Countries(*r, 2, "", &v);
  ASSERT_EQ(v.size(), 1u);   // country 7 is not in the table
  WmPick_Countries(*r, 9, "", &v);
  EXPECT_TRUE(v.empty());
  WmPick_Counties(*r, 1, nullptr, &v);
  // The first county entry is kPickAllCities, followed by the two counties.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].index, kPickAllCities);
  EXPECT_STREQ(v[2].name, "Rhone");
  // County 1 keeps Lyon only. Across all counties, the filter "o" keeps Lyon and Nowhere but not
  // Paris.
  WmPick_Cities(*r, 1, 1, nullptr, &v);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_STREQ(v[0].name, "Lyon");
  WmPick_Cities(*r, 1, kPickAllCities, "o", &v);
  EXPECT_EQ(v.size(), 2u);   // Lyon, Nowhere
  WmCity c;
  // For Paris, offset entry 1 gives 3600 and its DST flag, and x 2000 is held at the last column,
  // 791. For Nowhere, offset entry 99 is past the table and gives 0, and its county 255 is kept.
  // City 3 and country 5 do not exist.
  ASSERT_TRUE(WmPick_City(*r, 2, 1, 0, &c));
  EXPECT_EQ(c.offset, 3600);
  EXPECT_EQ(c.county, 0);
  EXPECT_EQ(c.x, 791);
  EXPECT_TRUE(WmPick_CityKeepsSummerTime(*r, 1, 0));
  ASSERT_TRUE(WmPick_City(*r, 2, 1, 2, &c));
  EXPECT_EQ(c.offset, 0);    // an offset index past the table
  EXPECT_EQ(c.county, 0xFF);
  EXPECT_FALSE(WmPick_City(*r, 2, 1, 3, &c));
  EXPECT_FALSE(WmPick_City(*r, 2, 5, 0, &c));
  // the cursor on three columns of eight
  const struct {
    int cur, n;
    WmPickKey k;
    int want;
  } moves[] = {{0, 30, PICK_UP, 29}, {29, 30, PICK_DOWN, 0}, {3, 30, PICK_RIGHT, 11}, {27, 30, PICK_RIGHT, 29},
               {5, 30, PICK_LEFT, 0}, {40, 30, PICK_DOWN, 0}, {0, 0, PICK_DOWN, 0}};
  // The index runs down columns of eight. Right adds 8 and stops at the last entry (27 → 29), and
  // left from below 8 goes to 0. Up and down wrap, and a cursor past the list or an empty list
  // gives 0.
  for (const auto& m : moves) EXPECT_EQ(WmPick_Move(m.cur, m.n, m.k), m.want) << m.cur << " " << m.k;
}

TEST(Setup, TimerCountsOnTheMonotonicClock) {
  // The default is 3:00. DOWN twice steps the minutes to 1:00, RIGHT moves to the seconds, and
  // DOWN wraps 00 to 59: 1:59 = 119 000 ms.
  WmTimer t;                      // 3:00
  WmTimer_Key(&t, WMK_DOWN, 0);
  WmTimer_Key(&t, WMK_DOWN, 0);   // 1:00
  WmTimer_Key(&t, WMK_RIGHT, 0);
  WmTimer_Key(&t, WMK_DOWN, 0);   // 1:59
  EXPECT_EQ(WmTimer_Left(t, 0), 119000);
  WmTimer_Key(&t, WMK_SELECT, 1000);
  // UP while running does not change the set time. At 61 000 ms, 60 s have passed, leaving 59 000.
  WmTimer_Key(&t, WMK_UP, 1000);  // set time stays while counting
  EXPECT_EQ(WmTimer_Left(t, 61000), 59000);
  WmTimer_Key(&t, WMK_SELECT, 61000);   // pause
  // Paused time does not count, so 59 000 ms remain at 500 000.
  EXPECT_EQ(WmTimer_Left(t, 500000), 59000);
  WmTimer_Key(&t, WMK_SELECT, 500000);
  // Resumed at 500 000 with 59 000 ms left, it ends at exactly 559 000.
  EXPECT_FALSE(WmTimer_Done(t, 558999));
  EXPECT_TRUE(WmTimer_Done(t, 559000));
  EXPECT_EQ(WmTimer_Left(t, 900000), 0);
  // SELECT after the end stops the timer and restores the set time.
  WmTimer_Key(&t, WMK_SELECT, 900000);  // back to the set time
  EXPECT_FALSE(t.running);
  EXPECT_EQ(WmTimer_Left(t, 900000), 119000);
}

TEST(Setup, LocalTimeRows) {
  WmCity c = Named("X", 14 * 3600);
  int row = 0;
  // +14:00 is the upper bound; LEFT steps down by 900 s, a quarter hour.
  EXPECT_FALSE(WmLocal_Key(&c, &row, WMK_RIGHT));   // +14:00 is the last
  EXPECT_TRUE(WmLocal_Key(&c, &row, WMK_LEFT));
  EXPECT_EQ(c.offset, 14 * 3600 - 900);
  // UP from row 0 wraps to row 3, where RIGHT turns on seconds.
  WmLocal_Key(&c, &row, WMK_UP);                     // round to the seconds row
  EXPECT_EQ(row, 3);
  EXPECT_TRUE(WmLocal_Key(&c, &row, WMK_RIGHT));
  EXPECT_TRUE(c.time_mode & kTimeShowSec);
  row = 1;
  c.dst_on = 1;
  c.dst_flag = kDstApplied;
  // On row 1, RIGHT switches DST off and clears kDstApplied in dst_flag.
  EXPECT_TRUE(WmLocal_Key(&c, &row, WMK_RIGHT));
  EXPECT_EQ(c.dst_on, 0);
  EXPECT_EQ(c.dst_flag & kDstApplied, 0);            // the DST bit cleared with it
}

TEST(Setup, PositionAndDateForm) {
  const int64_t now = 1709208000;   // 2024-02-29 12:00:00 UTC
  // The cases use field 1 and 2 for latitude degrees and minutes, 4 for longitude degrees, 6 for
  // year, 7 month, 8 day and 9 hour. 951782400 from the leap-year test plus 12 h gives 951825600.
  struct {
    const char* what;
    int field;
    const char* text;
    bool ok;
    int64_t t;
  } cases[] = {
      {"as filled", -1, "", true, now},
      {"29 February of a common year", 6, "2023", false, 0},
      {"29 February 2000", 6, "2000", true, 951825600},
      {"29 February 2100", 6, "2100", false, 0},
      {"30 February", 8, "30", false, 0},
      {"month 13", 7, "13", false, 0},
      {"latitude minutes typed", 2, "30", true, now},
      {"latitude beyond the map", 1, "86", false, 0},
      {"longitude 180 and minutes", 4, "180", false, 0},
      {"hour 24", 9, "24", false, 0},
  };
  for (const auto& c : cases) {
    input_screen_info f;
    WmLatLon_Init(&f, 35.5, 139.75, now);
    // Only one field is overwritten, so the others keep their initial values. "longitude 180"
    // keeps the 45 minutes from 139.75° and goes past 180°, and a changed year or day must still
    // form a valid date.
    if (c.field >= 0) snprintf(f.arrow[0].field[c.field].pcEditString, INPUT_TEXT_MAX, "%s", c.text);
    double lat = 0, lon = 0;
    int64_t t = 0;
    const char* why = nullptr;
    EXPECT_EQ(WmLatLon_Read(f, &lat, &lon, &t, &why), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_STRNE(why, "") << c.what;
      continue;
    }
    EXPECT_EQ(t, c.t) << c.what;
    EXPECT_NEAR(lon, 139.75, 1e-9) << c.what;
  }
  // the radio's keys: right to the next field, down counts, N/S flips
  input_screen_info f;
  // -33.9 and -70.65 fill S and W; 0.65° is 39 minutes.
  WmLatLon_Init(&f, -33.9, -70.65, now);
  const input_screen_info entry = f;
  EXPECT_STREQ(f.arrow[0].field[0].pcEditString, "S");
  EXPECT_STREQ(f.arrow[0].field[3].pcEditString, "W");
  EXPECT_STREQ(f.arrow[0].field[5].pcEditString, "39");
  WmLatLon_Step(&f, WMK_LEFT);
  EXPECT_TRUE(WmLatLon_Step(&f, WMK_UP));
  EXPECT_STREQ(f.arrow[0].field[0].pcEditString, "N");
  // Flipping N/S alone is a position change, not a time edit.
  EXPECT_FALSE(WmLatLon_TimeEdited(f, entry));   // the position alone
  for (int i = 0; i < 5; ++i) WmLatLon_Step(&f, WMK_LEFT);   // round to the month
  EXPECT_EQ(f.arrow[0].ucFocusFieldPos, 7);
  WmLatLon_Step(&f, WMK_DOWN);
  WmLatLon_Step(&f, WMK_DOWN);
  // DOWN on the month steps 02 to 01 and then wraps to 12.
  EXPECT_STREQ(f.arrow[0].field[7].pcEditString, "12");    // 02 -> 01 -> 12
  EXPECT_TRUE(WmLatLon_TimeEdited(f, entry));
  double lat, lon;
  int64_t t;
  const char* why;
  ASSERT_TRUE(WmLatLon_Read(f, &lat, &lon, &t, &why)) << why;
  EXPECT_EQ(t, 1735473600);   // 2024-12-29 12:00 UTC
  // The flip to N makes the latitude positive, and 39 minutes give 70.65° west back exactly.
  EXPECT_NEAR(lat, 33.9, 0.01);
  EXPECT_NEAR(lon, -(70 + 39 / 60.0), 1e-9);
}

TEST(Setup, PointsOfTheSelection) {
  WmSelection s;
  double lat, lon;
  // With no cities, entry 1 has no point.
  EXPECT_FALSE(WmSel_Point(s, 1, &lat, &lon));
  WmCity a = Named("A"), b = Named("B");
  // B's stored position is two columns and two rows short of the point. Two columns are about 0.9°
  // of longitude, more than the 0.3° tolerance, so WmSel_Point must add the two back.
  b.x = int16_t(Long_To_Column(-74.0) - 2);
  b.y = int16_t(Lat_To_Row(40.7) - 2);
  WmSel_Add(&s, a);
  WmSel_Add(&s, b);
  ASSERT_TRUE(WmSel_Point(s, 1, &lat, &lon));
  EXPECT_NEAR(lat, 40.7, 0.4);
  EXPECT_NEAR(lon, -74.0, 0.3);
}
