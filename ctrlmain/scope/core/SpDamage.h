// Where a scope picture differs from the background image it was drawn on.
// A full picture starts from its background; when the pixmap still holds the
// last picture drawn over the same background, only where that picture
// differed needs the background back, and only where the last or the new
// picture differ needs copying to the window.  The boxes are generous (they
// may cover unchanged pixels) but never miss a drawn pixel.
//
// The trace is kept per band of columns (one box per band, from the highest
// pixel the trace reaches there to its lowest), so that the boxes stay few
// and side by side: a clip made of many overlapping boxes costs the X server
// more than the pixels it saves.
#pragma once
#include "ctrlmain/scope/core/SpAnaLayout.h"

struct SpDamage {
  static constexpr int kMax = 64;  // listed boxes (texts, images, ticks)
  static constexpr int kBand = 32;
  static constexpr int kBands = 1024 / kBand;
  // Pixels a width-1 polyline may reach beyond its points: mitred joins
  // (sharper joins are bevelled) and the pixel grid.
  static constexpr int kLineReach = 8;
  static constexpr int kMaxRects = kMax + kBands;

  SpRect r[kMax];
  int n = 0;
  bool all = false;  // too many to list: the whole picture
  struct Band {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    bool used;
  } band[kBands]{};
  // Per column, the row from which down to solid_base the picture shows
  // only level fill (solid_base: none); kept from the level columns on, so
  // a line drawn before them (which they cover) does not count.
  static constexpr int kCols = kBands * kBand;
  int16_t solid[kCols]{};
  bool solid_ok = false;
  int solid_key = 0, solid_base = 0;

  void Clear();
  // One drawn box, listed; empty boxes are left out.
  void Add(int x, int y, int w, int h);
  // Level columns standing on base_y with these heights (column i at
  // x0 + i), kept per band.  fill_key names the fill they were drawn with
  // (0: unknown); below a column's top and the line drawn after it, two
  // pictures with the same fill show the same pixels.
  void AddColumns(const int16_t* heights, int ncols, int x0, int base_y, int fill_key = 0);
  // A polyline of width 1 through pts, kept per band.
  void AddLine(const SpPoint* pts, int npts);
  // Before a new picture whose level columns (heights, column i at x0 + i,
  // standing on base_y) are drawn over this one: the trace bands no longer
  // reach down into what those columns will cover, since the columns' fill
  // is opaque and replaces whatever lies under it.  Bands the line took
  // below base_y keep their boxes.
  void CutUnder(const int16_t* heights, int ncols, int x0, int base_y);
  // Everything o holds (the whole picture when o is whole).
  void AddAll(const SpDamage& o);
  // Where two pictures drawn over the same background may differ: the boxes
  // of both, less the rows where both show only level fill of the same kind.
  static SpDamage Changed(const SpDamage& last, const SpDamage& next);
  // Of the listed boxes of the last picture, those whose pixels a new
  // picture with the same listed items (texts, ticks, images, in the same
  // order) would leave as they are: boxes that neither picture's trace
  // (last's bands, trace's bands) nor any other box left out of this set
  // reaches.  Into out[kMax]; their count (0 when last is whole).
  static int Unchanged(const SpDamage& last, const SpDamage& trace, SpRect* out);
  // Leaves out the listed boxes equal to one of boxes[0..n).
  void DropListed(const SpRect* boxes, int nboxes);
  // The listed boxes and the bands' boxes into out[kMaxRects]; their count.
  int Rects(SpRect* out) const;
  // The same pixels (and maybe some more) as fewer boxes, for copies of
  // their own: neighbouring bands joined while one box costs less than two
  // (a copy costs about as much as kCopyCost pixels), listed boxes that
  // repeat or lie inside another box left out.  Into out[kMaxRects].
  static constexpr int kCopyCost = 1024;
  int CopyRects(SpRect* out) const;

 private:
  void AddBanded(int x, int y, int xe, int ye);  // [x, xe) x [y, ye)
  // Bands lying above base_y end at the lowest row some column x still
  // needs (limit(x, band's end)); a band no column needs goes.
  template <typename Limit>
  void ShortenBands(int base_y, Limit limit);
};
