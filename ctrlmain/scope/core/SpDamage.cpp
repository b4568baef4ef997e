#include "ctrlmain/scope/core/SpDamage.h"

#include <algorithm>
#include <climits>

namespace {

// Bounding boxes per band of columns, by the box's left edge.
struct Bands {
  static constexpr int kCount = 1024 / SpDamage::kBand;
  int x0[kCount], y0[kCount], x1[kCount], y1[kCount];
  bool used[kCount] = {};

  void Add(int x, int y, int xe, int ye) {  // [x, xe) x [y, ye)
    const int b = std::clamp(x, 0, 1023) / SpDamage::kBand;
    if (!used[b]) {
      used[b] = true;
      x0[b] = x, y0[b] = y, x1[b] = xe, y1[b] = ye;
      return;
    }
    x0[b] = std::min(x0[b], x), y0[b] = std::min(y0[b], y);
    x1[b] = std::max(x1[b], xe), y1[b] = std::max(y1[b], ye);
  }
  void Emit(SpDamage* d) const {
    for (int b = 0; b < kCount; ++b)
      if (used[b]) d->Add(x0[b], y0[b], x1[b] - x0[b], y1[b] - y0[b]);
  }
};

}  // namespace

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

void SpDamage::AddColumns(const SpRect* cols, int ncols) {
  Bands b;
  for (int i = 0; i < ncols; ++i)
    if (cols[i].w && cols[i].h) b.Add(cols[i].x, cols[i].y, cols[i].x + cols[i].w, cols[i].y + cols[i].h);
  b.Emit(this);
}

void SpDamage::AddLine(const SpPoint* pts, int npts) {
  Bands b;
  constexpr int k = kLineReach;
  for (int i = 0; i < npts; ++i) {
    const SpPoint& p = pts[i];
    const SpPoint& q = pts[i + 1 < npts ? i + 1 : i];
    b.Add(std::min(p.x, q.x) - k, std::min(p.y, q.y) - k, std::max(p.x, q.x) + k + 1, std::max(p.y, q.y) + k + 1);
  }
  b.Emit(this);
}

void SpDamage::AddAll(const SpDamage& o) {
  if (o.all) all = true;
  for (int i = 0; i < o.n && !all; ++i) Add(o.r[i].x, o.r[i].y, o.r[i].w, o.r[i].h);
}
