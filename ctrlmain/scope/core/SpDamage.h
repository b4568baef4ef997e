// Where a scope picture differs from the background image it was drawn on.
// A full picture starts from its background; when the pixmap still holds the
// last picture drawn over the same background, only where that picture
// differed needs the background back, and only where the last or the new
// picture differ needs copying to the window.  The rectangles are generous
// (they may overlap and cover unchanged pixels) but never miss a drawn pixel.
#pragma once
#include "ctrlmain/scope/core/SpAnaLayout.h"

struct SpDamage {
  static constexpr int kMax = 160;
  // Columns per band of a trace: one rectangle per band, from the highest
  // pixel the trace reaches there down to its lowest.
  static constexpr int kBand = 16;
  // Pixels a width-1 polyline may reach beyond its points: mitred joins
  // (sharper joins are bevelled) and the pixel grid.
  static constexpr int kLineReach = 8;

  SpRect r[kMax];
  int n = 0;
  bool all = false;  // too many to list: the whole picture

  void Clear() {
    n = 0;
    all = false;
  }
  // One drawn box; empty boxes are left out.
  void Add(int x, int y, int w, int h);
  // Level columns (1 wide each), banded.
  void AddColumns(const SpRect* cols, int ncols);
  // A polyline of width 1 through pts, banded.
  void AddLine(const SpPoint* pts, int npts);
  // Every rectangle of o (the whole picture when o is whole).
  void AddAll(const SpDamage& o);
};
