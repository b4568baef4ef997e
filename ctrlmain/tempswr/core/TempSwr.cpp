/*
 * Decodes the 60-byte temperature/SWR message into a TempSwrRec. It also turns a record into pixel
 * positions: the meter cursor columns, and for the record's band the sweep graph's grid, points,
 * transmit-frequency line, marker and band-edge texts. Nothing here draws; TempSwrDraw reads these
 * results.
 */
#include "ctrlmain/tempswr/core/TempSwr.h"

#include <cstdio>

const TempSwrBand tblTempSwrFRange[TEMPSWR_BANDS] = {
    {0, 0, 0, 0},
    {1800000, 2000000, 10000, 21},
    {3500000, 4000000, 10000, 51},
    {5000000, 5500000, 10000, 51},
    {7000000, 7500000, 10000, 51},
    {10000000, 10500000, 10000, 51},
    {14000000, 14500000, 10000, 51},
    {18000000, 18500000, 10000, 51},
    {21000000, 21500000, 10000, 51},
    {24500000, 25000000, 10000, 51},
    {28000000, 30000000, 100000, 21},
    {50000000, 54000000, 100000, 41},
};

void Ind_TempSwr_data_Init(TempSwrRec* r) {
  *r = TempSwrRec{};
  r->band = 1;
  r->txf = 18000000;
}

void Ind_Temp_AnalyzeCommandData(const uint8_t* p, TempSwrRec* r) {
  // p[0] VDD, [1] bias, [2] temperature, [3] SWR, [4] flags, [5..8] BCD Hz,
  // [9] marker + 1, [10..59] sweep.
  r->vdd = p[0] > 240 ? 240 : p[0];
  r->bias = p[1] > 250 ? 250 : p[1];
  r->temp = p[2] > 250 ? 250 : p[2];
  r->swr = p[3] > 240 ? 240 : p[3];
  const uint8_t f = p[4];
  r->vdd_scale = (f >> 2) & 1;
  r->txf_flag = (f & 0x08) ? TEMPSWR_TXF_VALID : 0;
  // The band is the flag byte's high nibble. A byte of 192 or more (nibble 12 to 15) has no table
  // entry and gives band 0.
  r->band = f >= 192 ? 0 : uint8_t(f >> 4);
  if (r->band >= TEMPSWR_BANDS) r->band = 0;
  uint32_t hz = 0;
  bool bcd = true;
  // Reads eight BCD digits, most significant first: bytes 0x18 0x07 0x45 0x00 give 18074500 Hz.
  for (int i = 0; i < 4; ++i) {
    const uint8_t hi = p[5 + i] >> 4, lo = p[5 + i] & 0x0F;
    if (hi > 9 || lo > 9) bcd = false;
    hz = hz * 100 + hi * 10 + lo;
  }
  if (bcd) r->txf = hz;
  // A 0 byte means no marker; n means sweep index n - 1.
  r->marker = p[9] == 0 ? TEMPSWR_NO_MARKER : uint8_t(p[9] - 1);
  for (int i = 0; i < TEMPSWR_SWEEP_POINTS; ++i) {
    const uint8_t v = p[10 + i];
    // 0xF1..0xFE read as the top of the scale, while 0xFF passes through unchanged as the no-point
    // value.
    r->sweep[i] = (v >= 0xF1 && v <= 0xFE) ? 240 : v;
  }
}

TempSwrMeters TempSwr_MeterColumns(const TempSwrRec& r) {
  // Integer division rounds down: bias 125 gives 251 + 500 / 10 = 301, and SWR 45 gives 622 + 22 =
  // 644.
  return TempSwrMeters{51 + r.vdd / 2, 251 + (4 * r.bias) / 10, 442 + (4 * r.temp) / 10, 622 + r.swr / 2};
}

int TempSwr_Column(const TempSwrBand& b, uint32_t j) {
  const uint64_t span = uint64_t(b.end) - b.start;
  // Band 0's zero span returns the left edge instead of dividing by zero. On the 6 m band, j = 20
  // gives 20 × 100000 × 700 / 4000000 = 350, so column 396.
  if (span == 0) return 46;
  return 46 + int(uint64_t(j) * b.step * 700 / span);
}

TempSwrGraph TempSwr_Graph(const TempSwrRec& r) {
  TempSwrGraph g;
  if (r.band == 0 || r.band >= TEMPSWR_BANDS) return g;
  const TempSwrBand& b = tblTempSwrFRange[r.band];
  g.drawn = true;
  // Draws interior verticals only, indices 1..steps-2: a 21-step band gets 19 dashed lines.
  for (uint32_t i = 1; i + 2 <= b.steps; ++i) g.grid_x.push_back(TempSwr_Column(b, i));
  // steps - 1 points: 20 on a 21-step band, 50 on a 51-step band.
  const uint32_t n = b.steps - 1 < TEMPSWR_SWEEP_POINTS ? b.steps - 1 : TEMPSWR_SWEEP_POINTS;
  for (uint32_t j = 0; j < n; ++j)
    if (r.sweep[j] != TEMPSWR_NO_POINT) g.points.push_back({TempSwr_Column(b, j), 243 - r.sweep[j]});
  if (r.txf_flag == TEMPSWR_TXF_VALID && r.txf >= b.start && r.txf <= b.end) {
    g.txf = true;
    g.txf_x = 46 + int(uint64_t(r.txf - b.start) * 700 / (uint64_t(b.end) - b.start));
    // The label goes right of the line in the left half of the plot, and 35 pixels to its left
    // otherwise.
    g.txf_label_x = g.txf_x <= 350 ? g.txf_x + 5 : g.txf_x - 35;
  }
  // A marker index beyond the sweep is not drawn (it would index past the
  // 50 points).
  if (r.marker != TEMPSWR_NO_MARKER && r.marker < n) {
    g.marker = true;
    g.marker_x = TempSwr_Column(b, r.marker);
    const uint8_t v = r.sweep[r.marker];
    if (v != TEMPSWR_NO_POINT) {
      g.marker_label = true;
      // The sweep point sits at y 243 - v. For v below 121 the label baseline is 5 pixels above it
      // (v 100: point 143, label 138); otherwise it is 17 pixels below.
      g.marker_label_y = 260 - v - (v < 121 ? 22 : 0);
      g.marker_label_x = g.marker_x <= 350 ? g.marker_x + 5 : g.marker_x - 67;
    }
  }
  char t[32];
  // Band edges print as MHz with three kHz digits: 1800000 gives "1.800" and 28000000 gives
  // "28.000".
  snprintf(t, sizeof t, "%u.%03u", b.start / 1000000, (b.start / 1000) % 1000);
  g.start_text = t;
  snprintf(t, sizeof t, "%u.%03u", b.end / 1000000, (b.end / 1000) % 1000);
  g.end_text = t;
  return g;
}
