// Temperature and SWR: decoding of the radio's message and where the meter
// markers and the sweep graph go.
#include <gtest/gtest.h>

#include <cstring>

#include "ctrlmain/tempswr/core/TempSwr.h"

namespace {
struct Msg {
  uint8_t b[60] = {};
  Msg& Set(int i, uint8_t v) { b[i] = v; return *this; }
};
}  // namespace

TEST(TempSwr, DecodeClampsAndFlags) {
  TempSwrRec r;
  Ind_TempSwr_data_Init(&r);
  EXPECT_EQ(r.band, 1);
  EXPECT_EQ(r.txf, 18000000u);
  Msg m;
  m.Set(0, 255).Set(1, 251).Set(2, 99).Set(3, 241).Set(4, 0x6C);  // band 6, TX valid, 13.8 V scale
  m.Set(5, 0x14).Set(6, 0x07).Set(7, 0x40).Set(8, 0x00).Set(9, 3);
  m.Set(10, 0xF1).Set(11, 0xFE).Set(12, 0xFF).Set(13, 0xF0);
  Ind_Temp_AnalyzeCommandData(m.b, &r);
  EXPECT_EQ(r.vdd, 240);
  EXPECT_EQ(r.bias, 250);
  EXPECT_EQ(r.temp, 99);
  EXPECT_EQ(r.swr, 240);
  EXPECT_EQ(r.band, 6);
  EXPECT_EQ(r.txf_flag, TEMPSWR_TXF_VALID);
  EXPECT_EQ(r.vdd_scale, 1);
  EXPECT_EQ(r.txf, 14074000u);
  EXPECT_EQ(r.marker, 2);
  EXPECT_EQ(r.sweep[0], 240);
  EXPECT_EQ(r.sweep[1], 240);
  EXPECT_EQ(r.sweep[2], TEMPSWR_NO_POINT);
  EXPECT_EQ(r.sweep[3], 0xF0);
  // A flags byte of 0xC0 or more selects no band; marker byte 0 is no marker;
  // a frequency that is not BCD keeps the old one.
  m.Set(4, 0xC8).Set(9, 0).Set(5, 0x1A);
  Ind_Temp_AnalyzeCommandData(m.b, &r);
  EXPECT_EQ(r.band, 0);
  EXPECT_EQ(r.marker, TEMPSWR_NO_MARKER);
  EXPECT_EQ(r.txf, 14074000u);
  EXPECT_FALSE(TempSwr_Graph(r).drawn);
}

TEST(TempSwr, MetersAndGraph) {
  TempSwrRec r;
  Ind_TempSwr_data_Init(&r);
  r.vdd = 201, r.bias = 99, r.temp = 250, r.swr = 240;
  const TempSwrMeters m = TempSwr_MeterColumns(r);
  EXPECT_EQ(m.vdd, 151);
  EXPECT_EQ(m.bias, 290);
  EXPECT_EQ(m.temp, 542);
  EXPECT_EQ(m.swr, 742);

  struct Case {
    uint8_t band;
    size_t points, grid;
    const char* start;
    const char* end;
  } cases[] = {{1, 20, 19, "1.800", "2.000"}, {6, 50, 49, "14.000", "14.500"}, {11, 40, 39, "50.000", "54.000"}};
  for (const auto& c : cases) {
    r.band = c.band;
    memset(r.sweep, 100, sizeof r.sweep);
    const TempSwrGraph g = TempSwr_Graph(r);
    ASSERT_TRUE(g.drawn);
    EXPECT_EQ(g.points.size(), c.points) << int(c.band);
    EXPECT_EQ(g.grid_x.size(), c.grid) << int(c.band);
    EXPECT_EQ(g.start_text, c.start);
    EXPECT_EQ(g.end_text, c.end);
    EXPECT_EQ(g.points.front().first, 46);
    EXPECT_LE(g.points.back().first, 746);
    EXPECT_EQ(g.points.front().second, 143);
  }
  // 6 m: 39 x 100 kHz x 700 passes 32 bits; the column still lands inside.
  EXPECT_EQ(TempSwr_Column(tblTempSwrFRange[11], 39), 46 + 682);
  // A missing point is left out; the marker label rises above a low point.
  r.band = 6;
  r.sweep[5] = TEMPSWR_NO_POINT;
  r.sweep[7] = 20;
  r.marker = 7;
  r.txf_flag = TEMPSWR_TXF_VALID;
  r.txf = 14400000;
  TempSwrGraph g = TempSwr_Graph(r);
  EXPECT_EQ(g.points.size(), 49u);
  EXPECT_TRUE(g.marker_label);
  EXPECT_EQ(g.marker_label_y, 260 - 20 - 22);
  EXPECT_EQ(g.marker_label_x, g.marker_x + 5);
  EXPECT_TRUE(g.txf);
  EXPECT_EQ(g.txf_x, 46 + 560);
  EXPECT_EQ(g.txf_label_x, g.txf_x - 35);
  // A marker index past the points, or a TX frequency outside the band, is not drawn.
  r.marker = 60;
  r.txf = 7000000;
  g = TempSwr_Graph(r);
  EXPECT_FALSE(g.marker);
  EXPECT_FALSE(g.txf);
}
