// Temperature and SWR: the radio's message decoded into one record, the
// band table of the sweep, and where the meters' markers and the sweep graph
// go.  Pure; the screen's drawing is in ctrlmain/tempswr.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int TEMPSWR_MSG_BYTES = 61;   // command code + 60
constexpr int TEMPSWR_SWEEP_POINTS = 50;
constexpr int TEMPSWR_BANDS = 12;
constexpr uint8_t TEMPSWR_NO_POINT = 255;
constexpr uint8_t TEMPSWR_NO_MARKER = 255;
constexpr uint8_t TEMPSWR_TXF_VALID = 8;

struct TempSwrBand {
  uint32_t start, end, step, steps;
};
extern const TempSwrBand tblTempSwrFRange[TEMPSWR_BANDS];

struct TempSwrRec {
  uint8_t vdd = 0, bias = 0, temp = 0, swr = 0;
  uint8_t txf_flag = 0;
  uint32_t txf = 18000000;
  uint8_t band = 1;
  uint8_t marker = 0;
  uint8_t sweep[TEMPSWR_SWEEP_POINTS] = {};
  uint8_t vdd_scale = 0;  // 0: 50 V meter, 1: 13.8 V meter
};

void Ind_TempSwr_data_Init(TempSwrRec* r);
// Decodes the 60 bytes after the command code.  A frequency with a digit
// that is not BCD keeps the old frequency.
void Ind_Temp_AnalyzeCommandData(const uint8_t* payload60, TempSwrRec* r);

// Meter marker columns (integer arithmetic, rounding down).
struct TempSwrMeters {
  int vdd, bias, temp, swr;
};
TempSwrMeters TempSwr_MeterColumns(const TempSwrRec& r);

// The sweep graph of the record's band; empty (band 0) when nothing is drawn.
struct TempSwrGraph {
  bool drawn = false;
  std::vector<int> grid_x;                 // dashed verticals
  std::vector<std::pair<int, int>> points; // sweep points (x, y)
  bool txf = false;
  int txf_x = 0, txf_label_x = 0;
  bool marker = false;
  int marker_x = 0;
  bool marker_label = false;
  int marker_label_x = 0, marker_label_y = 0;
  std::string start_text, end_text;        // "%d.%03d" MHz.kHz
};
TempSwrGraph TempSwr_Graph(const TempSwrRec& r);
// Column of a sweep index in a band (64-bit arithmetic: j x step x 700 does
// not fit 32 bits on the 6 m band).
int TempSwr_Column(const TempSwrBand& b, uint32_t j);
