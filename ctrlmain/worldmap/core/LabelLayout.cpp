/*
 * Places each shown city's name label next to its mark by trying positions outward from the mark
 * in four diagonal directions, keeping the first one whose box and leader line clear the map
 * bounds, every city mark, and every label and leader placed before it.
 * Ind_WorldClock_CityName_Adjust_Calc resets all entries, then runs one Search per shown city in
 * index order. A Search widens its column limit round by round and keeps per-direction progress in
 * col, so each round resumes where the last one stopped. Earlier cities win: the placed array
 * marks the labels that later ones must avoid.
 */
#include "ctrlmain/worldmap/core/LabelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Line {
  double a, b, c;
  bool ok;
};

// Normal form of the line through p and q: (a, b) is the unit normal, and c makes a x + b y + c =
// 0 hold at both points. ok is false only when the two integer points coincide, since any other
// pair is at least 1 apart.
Line Ind_WorldClock_Line_abc(const int p[2], const int q[2]) {
  double dx = q[0] - p[0], dy = q[1] - p[1];
  double n = std::sqrt(dx * dx + dy * dy);
  if (n < std::sqrt(1e-15)) return {0, 0, 0, false};
  return {-dy / n, dx / n, (double(p[0]) * q[1] - double(q[0]) * p[1]) / n, true};
}

struct Box {
  int x0, y0, x1, y1;
};
// Bounds are inclusive, so boxes that only share an edge or a corner count as overlapping.
bool overlap(const Box& a, const Box& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }
Box seg_box(const int16_t p[2], const int16_t q[2]) {
  return {std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]), std::max(p[1], q[1])};
}
Box mark_box(const int16_t m[2]) { return {m[0], m[1], m[0] + kWmMarkSize, m[1] + kWmMarkSize}; }
// The label box runs up from the baseline: x from the left edge to left + width, and y from
// baseline - height to baseline.
Box label_box(const WorldMap_Setting_Disp_Detail& d) {
  return {d.bCityNamePos[0], d.bCityNamePos[1] - d.bCityNameAreaWH[1], d.bCityNamePos[0] + d.bCityNameAreaWH[0],
          d.bCityNamePos[1]};
}

enum Dir { kUpRight = 0, kDownRight = 1, kUpLeft = 2, kDownLeft = 3 };

// State of one city's label search. cand holds the entry being tried and becomes the result only
// when run returns true.
struct Search {
  WorldMap_Sel_Setting_Disp_Info* g;
  const bool* placed;           // labels placed so far (obstacles)
  int self;
  int n;
  int win_w, win_h, row_step;
  // col[dir] is the next column index to try in each direction and survives between shift calls,
  // so a wider limit resumes instead of restarting. row[dir] is the first row tried in each
  // column.
  int col[4] = {0, 0, 0, 0};
  int row[4] = {0, 0, 0, 0};
  WorldMap_Setting_Disp_Detail cand{};

  // Leader from the mark to the label at (x, y).
  void leader(int x, int y) {
    // Example: a mark at (100, 50) with a label at x 110, baseline 40 and width 30 lies to the
    // right, so the end is x 109 and the elbow row 37. The segments go from (102, 50) up to (102,
    // 37) and across to (109, 37).
    const int mx = cand.bMarkPos[0], my = cand.bMarkPos[1], w = cand.bCityNameAreaWH[0];
    const bool right = mx < x;
    // The leader stops one pixel short of the label's near edge and bends three pixels above its
    // baseline.
    const int ex = right ? x - 1 : x + w + 1, ey = y - 3;
    auto& p = cand.bBallonLineXY;
    // Unused points are reset to -1 so that an earlier try leaves no stale segment.
    for (auto& q : p) q[0] = q[1] = -1;
    // A baseline at my + 5 (row 0 of an upward direction) sits level with the mark and gets one
    // horizontal segment at the mark's middle row, starting from its right or left edge.
    if (y == my + 5) {
      p[0][0] = int16_t(right ? mx + 5 : mx);
      p[0][1] = int16_t(my + 2);
      p[1][0] = int16_t(ex);
      p[1][1] = int16_t(my + 2);
      cand.ucNum = 1;
      return;
    }
    // Otherwise a vertical line leaves the mark's middle column, from its bottom edge for a label
    // below or its top edge for one above, then runs across to the label.
    p[0][0] = int16_t(mx + 2);
    p[0][1] = int16_t(y > my + 5 ? my + 5 : my);
    p[1][0] = int16_t(mx + 2);
    p[1][1] = int16_t(ey);
    p[2][0] = int16_t(ex);
    p[2][1] = int16_t(ey);
    cand.ucNum = 2;
  }

  // 0 free, 1 taken, -1 the direction leaves the window.
  int label_check(int x, int y) {
    const int w = cand.bCityNameAreaWH[0], h = cand.bCityNameAreaWH[1];
    // A label wholly off the window horizontally returns -1, which closes the direction; one
    // merely past the map bounds only rejects this spot.
    if (x >= win_w || x + w <= 0) return -1;
    if (x < kWmMapMinX || x + w > kWmMapMaxX || y - h < kWmMapMinY || y > kWmMapMaxY) return 1;
    Box me{x, y - h, x + w, y};
    for (int k = 0; k < n; ++k) {
      const auto& o = g->stDisp_info[k];
      // Every city's mark is an obstacle, including the searching city's own mark and the marks of
      // unplaced cities; labels and leaders count only for cities already placed.
      if (overlap(me, mark_box(o.bMarkPos))) return 1;
      if (k == self || !placed[k]) continue;
      if (overlap(me, label_box(o))) return 1;
      // ucNum segments use ucNum + 1 points, so s + 1 stays within the three points while ucNum is
      // at most 2.
      for (int s = 0; s < o.ucNum; ++s)
        if (overlap(me, seg_box(o.bBallonLineXY[s], o.bBallonLineXY[s + 1]))) return 1;
    }
    return 0;
  }

  bool leader_check() {
    for (int s = 0; s < cand.ucNum; ++s) {
      Box l = seg_box(cand.bBallonLineXY[s], cand.bBallonLineXY[s + 1]);
      for (int k = 0; k < n; ++k) {
        const auto& o = g->stDisp_info[k];
        bool same_mark = o.bMarkPos[0] == cand.bMarkPos[0] && o.bMarkPos[1] == cand.bMarkPos[1];
        // A mark at exactly the candidate's mark position is skipped, so a duplicate city does not
        // stop the leader from leaving its own mark.
        if (k != self && !same_mark && overlap(l, mark_box(o.bMarkPos))) return false;
        if (k == self || !placed[k]) continue;
        if (overlap(l, label_box(o))) return false;
        for (int t = 0; t < o.ucNum; ++t) {
          int a0[2] = {cand.bBallonLineXY[s][0], cand.bBallonLineXY[s][1]};
          int a1[2] = {cand.bBallonLineXY[s + 1][0], cand.bBallonLineXY[s + 1][1]};
          int b0[2] = {o.bBallonLineXY[t][0], o.bBallonLineXY[t][1]};
          int b1[2] = {o.bBallonLineXY[t + 1][0], o.bBallonLineXY[t + 1][1]};
          // This call finds only perpendicular crossings; a leader lying along another leader on
          // the same line is not rejected here.
          if (Ind_WorldClock_Line_CrossCheck(a0, a1, b0, b1)) return false;
        }
      }
    }
    return true;
  }

  // 0 placed, 1 nothing within the limit, -1 direction closed.
  int shift(int dir, int limit) {
    const bool right = dir == kUpRight || dir == kDownRight;
    const bool up = dir == kUpRight || dir == kUpLeft;
    const int mx = cand.bMarkPos[0], my = cand.bMarkPos[1], w = cand.bCityNameAreaWH[0];
    // Column indexes step 10 pixels outward: rightward labels start 10 pixels right of the mark's
    // position, and leftward ones end 5 pixels left of it.
    while (col[dir] < limit) {
      const int i = col[dir];
      const int x = right ? mx + 10 + 10 * i : mx - w - 5 - 10 * i;
      if (x >= win_w || x + w <= 0) return -1;
      for (int j = row[dir];; ++j) {
        // Upward rows start at baseline my + 5 (j 0) and downward rows at my + 5 + row_step.
        // Reaching the window's top or bottom ends the column and moves on to the next one.
        const int y = up ? my + 5 - j * row_step : my + 5 + (j + 1) * row_step;
        if (up ? y < 1 : y >= win_h) break;
        int c = label_check(x, y);
        if (c < 0) return -1;
        // A taken spot, or a leader that hits something, moves the search to the next row of the
        // same column.
        if (c > 0) continue;
        leader(x, y);
        if (!leader_check()) continue;
        cand.bCityNamePos[0] = int16_t(x);
        cand.bCityNamePos[1] = int16_t(y);
        return 0;
      }
      ++col[dir];
    }
    return 1;
  }

  bool run() {
    // Bit dir of open stays set while that direction can still reach the window; all four
    // directions (15) start open.
    unsigned open = 15;
    int limit = 1;
    while (open) {
      for (int dir = 0; dir < 4; ++dir) {
        if (!(open & (1u << dir))) continue;
        int r = shift(dir, limit);
        if (r == 0) return true;
        if (r < 0) open &= ~(1u << dir);
        // Clears the position and segment count a failed direction may have left in cand before
        // the next direction is tried.
        cand.bCityNamePos[0] = cand.bCityNamePos[1] = -1;
        cand.ucNum = 0;
      }
      // Limits run 1, 4, 7 and so on. While down-left is still open, the search gives up after the
      // round with limit 7, that is column indexes 0 to 6. Once it is closed, rounds go on until
      // the limit passes 4 * (win_w + 1000) or every direction closes.
      const bool lower_left_open = open & (1u << kDownLeft);
      limit += 3;
      if (lower_left_open && limit > 7) return false;
      if (limit > 4 * (win_w + 1000)) return false;   // every column tried
    }
    return false;
  }
};

}  // namespace

bool Ind_WorldClock_Line_CrossCheck(const int a0[2], const int a1[2], const int b0[2], const int b1[2]) {
  Line l1 = Ind_WorldClock_Line_abc(a0, a1), l2 = Ind_WorldClock_Line_abc(b0, b1);
  // A zero-length segment counts as crossing anything.
  if (!l1.ok || !l2.ok) return true;
  double det = l1.a * l2.b - l2.a * l1.b;
  // Parallel lines, collinear ones included, are reported as not crossing.
  if (std::fabs(det) < 1e-15) return false;
  // the lines are a x + b y + c = 0
  double px = (l2.c * l1.b - l1.c * l2.b) / det, py = (l2.a * l1.c - l1.a * l2.c) / det;
  const bool ah = a0[1] == a1[1], av = a0[0] == a1[0], bh = b0[1] == b1[1], bv = b0[0] == b1[0];
  // Only a horizontal segment against a vertical one is tested further; any other pair returns
  // false. Example: (0, 5)-(10, 5) against (3, 0)-(3, 8) meets at (3, 5), inside both, so the
  // result is true.
  if (!((ah && bv) || (av && bh))) return false;
  // The 1e-9 tolerance keeps exactly touching end points from being lost to rounding.
  auto within = [](double v, int e0, int e1) { return v >= std::min(e0, e1) - 1e-9 && v <= std::max(e0, e1) + 1e-9; };
  return within(px, a0[0], a1[0]) && within(py, a0[1], a1[1]) && within(px, b0[0], b1[0]) && within(py, b0[1], b1[1]);
}

void Ind_WorldClock_CityName_Adjust_Calc(WorldMap_Sel_Setting_Disp_Info* g, uint8_t* flags, int n,
                                          const WmLabelCity* cities, int font_ascent, int win_w, int win_h) {
  // n beyond kWmCities is cut to the array size; flags and cities must hold at least n entries.
  n = std::clamp(n, 0, kWmCities);
  // A missing font gives no ascent: keep a row step of at least one line
  // so the row search always advances.
  g->bFontHeight = int16_t(std::max(1, font_ascent - 2));
  g->ucNum = uint8_t(n);
  g->ucMarkUpdate = 0;
  // Only labels placed in this call, which all have lower indexes, become obstacles for later
  // cities.
  bool placed[kWmCities] = {};
  for (int k = 0; k < kWmCities; ++k) {
    auto& d = g->stDisp_info[k];
    memset(&d, 0, sizeof d);
    // Entries past n get a mark at -100, -100, off the map. Every entry is reset, so nothing from
    // an earlier layout remains.
    d.bMarkPos[0] = k < n ? cities[k].x : int16_t(-100);
    d.bMarkPos[1] = k < n ? cities[k].y : int16_t(-100);
    d.bCityNamePos[0] = d.bCityNamePos[1] = -1;
    for (auto& q : d.bBallonLineXY) q[0] = q[1] = -1;
  }
  for (int k = 0; k < n; ++k) {
    // A city without the shown bit keeps its reset entry and its flag byte unchanged.
    if (!(flags[k] & kWmFlagShown)) continue;
    Search s{g, placed, k, n, win_w, win_h, g->bFontHeight};
    s.cand = g->stDisp_info[k];
    s.cand.bCityNameAreaWH[0] = cities[k].w;
    s.cand.bCityNameAreaWH[1] = cities[k].h;
    // NoPlace is set before the search and cleared only on success, so a city that fails keeps it.
    flags[k] = uint8_t(flags[k] | kWmFlagNoPlace);
    if (s.run()) {
      flags[k] = uint8_t(flags[k] & ~kWmFlagNoPlace);
      g->stDisp_info[k] = s.cand;
      placed[k] = true;
    } else {
      auto& d = g->stDisp_info[k];
      // A failed label gets zero size and no leader, and its position stays -1, -1.
      d.bCityNameAreaWH[0] = d.bCityNameAreaWH[1] = 0;
      d.ucNum = 0;
    }
  }
}
