// Where the band-scope screens put things: geometry records, level columns,
// the average and peak polylines, markers, scales, the narrow window, the
// status texts and the colour sets.  Pure functions of the scope picture, so
// the drawing code stays a thin loop over their results (and the layout is
// testable without X).
#pragma once
#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"

// zb410q_spana_dispbaseinfo: 0, 1 single screen; 2, 3 dual screen; 4 spare.
struct SpAnaGeom {
  uint8_t uc_dB;
  int16_t siBaseX, siBaseY, siAreaWidth, siAreaHeight, siMarkerLineFromY, siMarkerLineToY;
};
extern const SpAnaGeom stSpAnaDispBaseInfo[5];
inline int SpAna_PxPerLevel(const SpAnaGeom& g) { return g.siAreaHeight / g.uc_dB; }

struct SpRect { int16_t x, y; uint16_t w, h; };
struct SpPoint { int16_t x, y; };

// Level columns of points [0, n) of `level` with point i at x0 + i; a level
// of 0 gives no column.  Returns the number of rectangles written to out[n].
int SpAna_LevelRects(const SpAnaGeom& g, const uint8_t* level, int n, int x0, SpRect* out);
// The same pixels as SpAna_LevelRects in fewer rows: the columns' union cut
// into rectangles that do not overlap, each as wide as the columns under it
// allow (neighbouring columns share their common height).  At most n
// rectangles; filling them draws what filling the columns draws.
int SpAna_LevelBlocks(const SpAnaGeom& g, const uint8_t* level, int n, int x0, SpRect* out);
// The same from the columns' heights in pixels (SpAna_LevelHeights), which
// stand on base_y.
void SpAna_LevelHeights(const SpAnaGeom& g, const uint8_t* level, int n, int16_t* heights);
int SpAna_HeightBlocks(const int16_t* heights, int n, int x0, int base_y, SpRect* out);
// Average or peak polyline: 750 points, point 749 repeats the y of 748.
constexpr int SPANA_LINE_POINTS = 750;
void SpAna_Polyline(const SpAnaGeom& g, const uint8_t* level, SpPoint out[SPANA_LINE_POINTS]);

// Marker items of one drawing, in drawing order.
enum SpMarkKind : uint8_t {
  MK_RED_LINE,    // the radio's marker line (1 wide)
  MK_LINE,        // a receiver's solid line
  MK_DASH,        // the other receiver's dashed line
  MK_TAG,         // receiver tag
  MK_ARROW_L,     // other receiver off the left edge
  MK_ARROW_R,     // off the right edge
};
struct SpMarkItem {
  uint8_t kind;
  uint8_t rx;     // receiver the item belongs to (0 A, 1 B)
  int16_t x, y;
  uint16_t w, h;  // the area the item covers
};
struct SpMarkPlan {
  int n = 0;
  SpMarkItem it[8];
  void Add(uint8_t kind, int rx, int x, int y, int w, int h) {
    if (n < 8) it[n++] = {kind, uint8_t(rx), int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
  }
};
// Single screen of trace t (pixmap coordinates).  update: the marker-only
// update, which in centre mode also draws the own tag at (394, 0) and the own
// line at 399.
SpMarkPlan SpAna_Single_Markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t,
                                bool update = false);
// Dual screen half of trace t (coordinates of its 800 x 176 pixmap).
SpMarkPlan SpAna_Dual_Markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t);

// Narrow window: kind from the top three bits of the scope mode byte.
struct SpWindow {
  int n = 0;       // points shown (0: unknown kind, nothing is drawn)
  int h = 0;       // half width
  int first = 0;   // first trace index shown
  int x = 0;       // left column of the window (pixmap)
  const char* label = "";
};
SpWindow SpAna_Window(uint8_t mode0, int16_t offset);
// The window picture's own tags and the other receiver's marker.  The own
// tag is drawn at (391, 0) and again at (394, 0) by the incremental update
// that follows every drawing; update: that update alone moving the other
// receiver's marker, whose edge arrows then sit at 773 and 16.
SpMarkPlan SpAna_Window_Markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t, const SpWindow& w,
                                bool update = false);

// Dual-screen marker columns (397 + b centre mode, 22 + b fixed), -1/-2 off the edges.
int Ind_AreaBC_SpAna_Dual_MarkerTag2X_CTR(const uint8_t* centre_bcd, const uint8_t* marker_bcd, int span);
int Ind_AreaBC_SpAna_Dual_MarkerTag2X_FIX(const uint8_t* start_bcd, const uint8_t* marker_bcd, int span);

// Scale of one picture: four ticks and four labels.
struct SpScale {
  int tick_x[4];
  int tick_y0, tick_y1;
  ScaleLabel label[4];
};
SpScale SpAna_Scale(const IndScopeView& s, int t, bool dual);

// Texts.
struct SpText {
  int x = 0, y = 0;
  char text[32] = {};
};
// Status strip (Area B): mode, receiver, span, attenuator, marker frequency.
// Codes outside the tables leave their text empty and count in *errors.
struct SpStrip {
  int background;  // 0 plain, 1 narrow window, 2 fixed mode
  SpText mode, rx, span, att, freq;
};
SpStrip SpAna_Strip(const IndScopeView& s, uint32_t screen_mode, int* errors);
// Dual status window of trace t.
struct SpDualStatus {
  int background;  // 0 plain, 2 fixed mode
  SpText type, span, att, freq;
};
SpDualStatus SpAna_DualStatus(const IndScopeView& s, int t, int* errors);
// Marker frequency read-outs: strip "1 4.  1 9 5.  0 0 0 MHz" (shift 14 without
// a leading digit), dual "14.195.000 MHz" (shift 9).
void SpAna_FreqText_Strip(const uint8_t bcd[4], char out[32], int* shift);
void SpAna_FreqText_Dual(const uint8_t bcd[4], char out[32], int* shift);

// Colour sets A..E by the display colour type 0..4 (nullptr outside).
struct SpColourSet {
  const char* line;     // average and peak lines
  uint32_t level_rgb;   // level column
};
const SpColourSet* SpAna_ColourSet(int colour_type);
// Status strip sets: colour type 2 -> A, 3 and 4 -> B, 0 and 1 -> C.
const char* SpAna_StripRxColour(int colour_type);
const char* SpAna_DualStatusColour(int colour_type);

// Texts of the out-of-range information (fixed mode, receiver outside).
struct SpInfo {
  int n = 0;
  SpText t[3];
};
SpInfo SpAna_FixInfo(uint8_t arrow_flag, bool dual);

// Which drawing a redraw request needs: a full picture, or only the markers
// moved since the last full picture (same trace data, span and settings).
bool SpAna_MarkersOnly(const IndScopeView& last, const IndScopeView& now, bool dual);
