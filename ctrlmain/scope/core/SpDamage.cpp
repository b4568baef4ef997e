#include "ctrlmain/scope/core/SpDamage.h"

#include <algorithm>

void SpDamage::Clear() {
  n = 0;
  all = false;
  for (Band& b : band) b.used = false;
}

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

void SpDamage::AddBlocks(const SpRect* blocks, int nb) {
  for (int i = 0; i < nb; ++i)
    AddBanded(blocks[i].x, blocks[i].y, blocks[i].x + blocks[i].w, blocks[i].y + blocks[i].h);
}

void SpDamage::AddLine(const SpPoint* pts, int npts) {
  constexpr int k = kLineReach;
  for (int i = 0; i < npts; ++i) {
    const SpPoint& p = pts[i];
    const SpPoint& q = pts[i + 1 < npts ? i + 1 : i];
    AddBanded(std::min(p.x, q.x) - k, std::min(p.y, q.y) - k, std::max(p.x, q.x) + k + 1, std::max(p.y, q.y) + k + 1);
  }
}

void SpDamage::AddAll(const SpDamage& o) {
  if (o.all) all = true;
  for (int i = 0; i < o.n && !all; ++i) Add(o.r[i].x, o.r[i].y, o.r[i].w, o.r[i].h);
  for (const Band& b : o.band)
    if (b.used) AddBanded(b.x0, b.y0, b.x1, b.y1);
}

int SpDamage::Rects(SpRect* out) const {
  int m = 0;
  for (int i = 0; i < n; ++i) out[m++] = r[i];
  for (const Band& b : band)
    if (b.used) out[m++] = {int16_t(b.x0), int16_t(b.y0), uint16_t(b.x1 - b.x0), uint16_t(b.y1 - b.y0)};
  return m;
}
