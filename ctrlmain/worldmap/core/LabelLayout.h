// Placement of the city labels on the world map: each shown city gets a
// label beside its 5x5 mark, joined by a leader line of one or two
// segments, so that labels, marks and leader lines do not run into each
// other.  Pure: text sizes come in measured.
#pragma once
#include <cstdint>

constexpr int kWmCities = 11;
constexpr uint8_t kWmFlagShown = 0x80;
constexpr uint8_t kWmFlagNoPlace = 0x40;
constexpr int kWmMarkSize = 5;
// Corner bounds of a label on the map.
constexpr int kWmMapMinX = 1, kWmMapMaxX = 799, kWmMapMinY = 1, kWmMapMaxY = 255;

struct WorldMap_Setting_Disp_Detail {
  int16_t bMarkPos[2];
  int16_t bCityNamePos[2];      // x left edge, y baseline; -1, -1 when not placed
  int16_t bCityNameAreaWH[2];
  uint8_t ucNum;                // leader segments 0..2
  int16_t bBallonLineXY[3][2];
};

struct WorldMap_Sel_Setting_Disp_Info {
  uint8_t ucMarkUpdate;
  uint8_t ucNum;
  int16_t bFontHeight;          // row step: font ascent - 2
  WorldMap_Setting_Disp_Detail stDisp_info[kWmCities];
};

struct WmLabelCity {
  int16_t x, y;                 // mark position
  int16_t w, h;                 // measured name: width, ascent + 1
};

// Lays out the labels of n cities (at most kWmCities) in index order; the
// flag bytes get bit 6 for a city whose label found no place.  win_w and
// win_h are the Area C window's size (a search direction closes beyond it).
void Ind_WorldClock_CityName_Adjust_Calc(WorldMap_Sel_Setting_Disp_Info* g, uint8_t* flags, int n,
                                          const WmLabelCity* cities, int font_ascent, int win_w, int win_h);

// Crossing of two horizontal/vertical segments, ends included; segments
// shorter than 1e-7 count as crossing, parallel ones never cross.
bool Ind_WorldClock_Line_CrossCheck(const int a0[2], const int a1[2], const int b0[2], const int b1[2]);
