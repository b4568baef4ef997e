/*
 * Records which parts of a scope picture need redrawing, as a list of up to kMax boxes plus one
 * merged box per fixed-width column band; overflowing the list marks the whole picture. Filled
 * columns and trace lines are added band by band, and a solid profile records, per column, where
 * the uniform fill under the trace begins. Changed unites two pictures' damage and trims rows
 * where both are the same fill, Unchanged picks the listed boxes that need no redraw, and
 * CopyRects merges bands into as few boxes as pays off.
 */
#include "ctrlmain/scope/core/SpDamage.h"

#include <algorithm>
#include <cstdint>

// Only the counters and flags are reset; n = 0 hides the old boxes and solid_ok = false hides the
// old profile.
void SpDamage::Clear() {
  n = 0;
  all = false;
  solid_ok = false;
  for (Band& b : band) b.used = false;
}

// Empty boxes are ignored, and once all is set nothing more is recorded; the box after kMax
// switches to all instead of being listed.
void SpDamage::Add(int x, int y, int w, int h) {
  if (all || w <= 0 || h <= 0) return;
  // Within the 16-bit range the X protocol carries.
  x = std::clamp(x, -4096, 4096), y = std::clamp(y, -4096, 4096);
  w = std::min(w, 8192), h = std::min(h, 8192);
  if (n == kMax) {
    all = true;
    return;
  }
  r[n++] = {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
}

// The span is clipped to the band area and split at band borders; each part grows its band's
// bounding box.
void SpDamage::AddBanded(int x, int y, int xe, int ye) {
  x = std::max(x, 0), xe = std::min(xe, kBands * kBand);
  y = std::clamp(y, -4096, 4096), ye = std::clamp(ye, -4096, 4096);
  if (x >= xe || y >= ye) return;
  for (int k = x / kBand; k <= (xe - 1) / kBand; ++k) {
    Band& b = band[k];
    const int bx0 = std::max(x, k * kBand), bx1 = std::min(xe, (k + 1) * kBand);
    if (!b.used) {
      b = {bx0, y, bx1, ye, true};
      continue;
    }
    b.x0 = std::min(b.x0, bx0), b.x1 = std::max(b.x1, bx1);
    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, ye);
  }
}

// A fill_key of 0 means no solid profile. Otherwise each column starts at base_y and rises to the
// top of its level. Columns with height 0 or less add no damage.
void SpDamage::AddColumns(const int16_t* heights, int ncols, int x0, int base_y, int fill_key) {
  solid_ok = fill_key != 0;
  if (solid_ok) {
    solid_key = fill_key;
    solid_base = base_y;
    for (int16_t& v : solid) v = int16_t(std::clamp(base_y, -4096, 4096));
    for (int i = 0; i < ncols; ++i)
      if (heights[i] > 0 && x0 + i >= 0 && x0 + i < kCols) solid[x0 + i] = int16_t(std::clamp(base_y - heights[i], -4096, 4096));
  }
  // Per band: the highest top and the first and last column with a level.
  int top[kBands], first[kBands], last[kBands];
  // INT32_MAX marks a band no column has reached yet.
  for (int k = 0; k < kBands; ++k) top[k] = INT32_MAX;
  for (int i = 0; i < ncols; ++i) {
    const int x = x0 + i;
    if (heights[i] <= 0 || x < 0 || x >= kBands * kBand) continue;
    const int k = x / kBand;
    if (top[k] == INT32_MAX) first[k] = x;
    last[k] = x;
    top[k] = std::min(top[k], base_y - heights[i]);
  }
  for (int k = 0; k < kBands; ++k)
    if (top[k] != INT32_MAX) AddBanded(first[k], top[k], last[k] + 1, base_y);
}

// Each point is joined to the next, the last to itself. In solid mode the line's pixels are not
// fill, so each column's solid start is pushed below the segment's box.
void SpDamage::AddLine(const SpPoint* pts, int npts) {
  // Each segment's box reaches kLineReach beyond its points; a segment one
  // column wide gives a box that touches at most two bands.
  constexpr int k = kLineReach;
  // Guarantees a one-column segment's box is no wider than a band, hence touches at most two.
  static_assert(2 * kLineReach + 2 <= kBand);
  int y0[kBands], y1[kBands], x0[kBands], x1[kBands];
  for (int b = 0; b < kBands; ++b) y0[b] = INT32_MAX;
  for (int i = 0; i < npts; ++i) {
    const SpPoint& p = pts[i];
    const SpPoint& q = pts[i + 1 < npts ? i + 1 : i];
    const int bx0 = std::min(p.x, q.x) - k, bx1 = std::max(p.x, q.x) + k + 1;
    const int by0 = std::min(p.y, q.y) - k, by1 = std::max(p.y, q.y) + k + 1;
    if (solid_ok)  // the line lies over the fill: solid only below its box
      for (int x = std::max(bx0, 0); x < std::min(bx1, kCols); ++x)
        solid[x] = int16_t(std::clamp(std::max(int(solid[x]), by1), -4096, 4096));
    // Boxes at negative x or wider than a column step go straight to AddBanded; narrow ones are
    // gathered per band and added once at the end.
    if (bx0 < 0 || bx1 - bx0 > 2 * k + 2) {  // not a column step: the general way
      AddBanded(bx0, by0, bx1, by1);
      continue;
    }
    for (int b = bx0 / kBand; b <= (bx1 - 1) / kBand && b < kBands; ++b) {
      const int cx0 = std::max(bx0, b * kBand), cx1 = std::min(bx1, (b + 1) * kBand);
      if (y0[b] == INT32_MAX) {
        y0[b] = by0, y1[b] = by1, x0[b] = cx0, x1[b] = cx1;
      } else {
        y0[b] = std::min(y0[b], by0), y1[b] = std::max(y1[b], by1);
        x0[b] = std::min(x0[b], cx0), x1[b] = std::max(x1[b], cx1);
      }
    }
  }
  for (int b = 0; b < kBands; ++b)
    if (y0[b] != INT32_MAX) AddBanded(x0[b], y0[b], x1[b], y1[b]);
}

// Works only on bands ending at or above base_y. limit(x, y1) is the first row of column x that
// needs no redraw; the band's new bottom is the lowest such row over its columns, and a band
// needing no row is dropped.
template <typename Limit>
void SpDamage::ShortenBands(int base_y, Limit limit) {
  for (Band& b : band) {
    if (!b.used || b.y1 > base_y) continue;
    // The lowest row of the band some column still needs.
    int end = b.y0;
    for (int x = b.x0; x < b.x1 && end < b.y1; ++x) end = std::max(end, std::min(b.y1, limit(x, b.y1)));
    if (end <= b.y0) b.used = false;
    else b.y1 = end;
  }
}

// A column with a level needs rows only above its top; a column without one keeps the band's full
// height.
void SpDamage::CutUnder(const int16_t* heights, int ncols, int x0, int base_y) {
  ShortenBands(base_y, [&](int x, int y1) {
    const int i = x - x0;
    return (i >= 0 && i < ncols && heights[i] > 0) ? base_y - heights[i] : y1;
  });
}

void SpDamage::AddAll(const SpDamage& o) {
  if (o.all) all = true;
  for (int i = 0; i < o.n && !all; ++i) Add(o.r[i].x, o.r[i].y, o.r[i].w, o.r[i].h);
  for (const Band& b : o.band)
    if (b.used) AddBanded(b.x0, b.y0, b.x1, b.y1);
}

// The result holds both pictures' damage. When both have a solid profile with the same key and
// base, each band is cut to the lower of the two fill tops per column, since rows below both are
// the same fill in both pictures. The result carries no profile.
SpDamage SpDamage::Changed(const SpDamage& last, const SpDamage& next) {
  SpDamage u = last;
  u.AddAll(next);
  u.solid_ok = false;
  if (u.all || !last.solid_ok || !next.solid_ok || last.solid_key != next.solid_key ||
      last.solid_base != next.solid_base)
    return u;
  u.ShortenBands(last.solid_base, [&](int x, int) { return int(std::max(last.solid[x], next.solid[x])); });
  return u;
}

namespace {
// Half-open boxes: boxes that only touch at an edge do not meet.
bool meet(int ax0, int ay0, int ax1, int ay1, int bx0, int by0, int bx1, int by1) {
  return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
}
bool meet(const SpRect& a, const SpRect& b) {
  return meet(a.x, a.y, a.x + int(a.w), a.y + int(a.h), b.x, b.y, b.x + int(b.w), b.y + int(b.h));
}
}  // namespace

// Returns 0 when either picture is marked all. The loop below repeats until no kept box meets a
// redrawn one, so the result never overlaps a redrawn box.
int SpDamage::Unchanged(const SpDamage& last, const SpDamage& trace, SpRect* out) {
  if (last.all || trace.all) return 0;
  bool keep[kMax];
  for (int i = 0; i < last.n; ++i) {
    const SpRect& r = last.r[i];
    keep[i] = r.w > 0 && r.h > 0;
    for (const SpDamage* d : {&last, &trace})
      for (const Band& b : d->band)
        if (keep[i] && b.used && meet(r.x, r.y, r.x + int(r.w), r.y + int(r.h), b.x0, b.y0, b.x1, b.y1)) keep[i] = false;
  }
  // A box redrawn over part of a kept one would leave that part without the
  // kept box's pixels: the kept box is redrawn too, until none meets.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < last.n; ++i)
      for (int j = 0; j < last.n && keep[i]; ++j)
        if (!keep[j] && meet(last.r[i], last.r[j])) keep[i] = false, changed = true;
  }
  int m = 0;
  for (int i = 0; i < last.n; ++i)
    if (keep[i]) out[m++] = last.r[i];
  return m;
}

// Removes list boxes exactly equal to any given box, keeping the order of the rest.
void SpDamage::DropListed(const SpRect* boxes, int nboxes) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    bool drop = false;
    for (int k = 0; k < nboxes && !drop; ++k)
      drop = boxes[k].x == r[i].x && boxes[k].y == r[i].y && boxes[k].w == r[i].w && boxes[k].h == r[i].h;
    if (!drop) r[m++] = r[i];
  }
  n = m;
}

// out must hold n boxes plus one per used band.
int SpDamage::Rects(SpRect* out) const {
  int m = 0;
  for (int i = 0; i < n; ++i) out[m++] = r[i];
  for (const Band& b : band)
    if (b.used) out[m++] = {int16_t(b.x0), int16_t(b.y0), uint16_t(b.x1 - b.x0), uint16_t(b.y1 - b.y0)};
  return m;
}

// Two bands of 100 px each whose joined box is 250 px are joined when 250 <= 200 + kCopyCost, that
// is when kCopyCost is at least 50.
int SpDamage::CopyRects(SpRect* out) const {
  struct Box {
    int x0, y0, x1, y1;
    long area() const { return long(x1 - x0) * (y1 - y0); }
    bool inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
  };
  Box box[kMaxRects];
  int m = 0;
  // Bands left to right, joined while one box for all of them costs no more
  // than a box for each.
  long parts = 0;  // pixels of the bands in the open box
  int count = 0;   // and their number
  for (const Band& b : band) {
    if (!b.used) continue;
    const Box nb{b.x0, b.y0, b.x1, b.y1};
    if (m > 0) {
      Box& cur = box[m - 1];
      const Box j{std::min(cur.x0, nb.x0), std::min(cur.y0, nb.y0), std::max(cur.x1, nb.x1), std::max(cur.y1, nb.y1)};
      if (j.area() <= parts + nb.area() + long(count) * kCopyCost) {
        cur = j;
        parts += nb.area();
        ++count;
        continue;
      }
    }
    box[m++] = nb;
    parts = nb.area();
    count = 1;
  }
  // A list box inside a band box or inside a later list box is not copied separately.
  for (int i = 0; i < n; ++i) {
    const Box lb{r[i].x, r[i].y, r[i].x + int(r[i].w), r[i].y + int(r[i].h)};
    bool covered = false;
    for (int k = 0; k < m && !covered; ++k) covered = lb.inside(box[k]);
    // A later listed box holding this one takes its place.
    for (int k = i + 1; k < n && !covered; ++k) {
      const Box ob{r[k].x, r[k].y, r[k].x + int(r[k].w), r[k].y + int(r[k].h)};
      covered = lb.inside(ob);
    }
    if (!covered) box[m++] = lb;
  }
  for (int i = 0; i < m; ++i)
    out[i] = {int16_t(box[i].x0), int16_t(box[i].y0), uint16_t(box[i].x1 - box[i].x0), uint16_t(box[i].y1 - box[i].y0)};
  return m;
}
