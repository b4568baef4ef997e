// Layout of the scope screens: level columns, polylines, markers and edge
// arrows, the narrow window's clamp, scales, status texts and the scope bytes
// of the status frame.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ctrlmain/scope/core/SpAnaLayout.h"
#include "ctrlmain/scope/core/SpAnaStatus.h"
#include "ctrlmain/scope/core/SpDamage.h"

namespace {

void bcd(uint32_t hz, uint8_t out[4]) {
  for (int i = 3; i >= 0; --i) {
    out[i] = uint8_t((hz % 10) | ((hz / 10 % 10) << 4));
    hz /= 100;
  }
}

struct Fix {
  IndScopeView s{};
  ZB410Q_DATATABLE dat{};
  Fix(uint32_t a, uint32_t b, int span = 5) {
    bcd(a, dat.stDatTbl_DistancBand[0].ucVfo);
    bcd(b, dat.stDatTbl_DistancBand[1].ucVfo);
    s.ucSpan[0] = s.ucSpan[1] = uint8_t(span);
    s.siMarkerOffsetNum[0] = s.siMarkerOffsetNum[1] = 374;
  }
};

const SpMarkItem* find(const SpMarkPlan& p, int kind, int rx) {
  for (int i = 0; i < p.n; ++i)
    if (p.it[i].kind == kind && p.it[i].rx == rx) return &p.it[i];
  return nullptr;
}

// Blocks must cover exactly the columns' pixels, each pixel once, in at most
// one block per column.
TEST(SpAnaLayout, LevelBlocksCoverTheColumnsExactly) {
  uint32_t rnd = 7;
  auto noise = [&](int lo, int span) {
    rnd = rnd * 1103515245u + 12345u;
    return uint8_t(lo + int((rnd >> 16) % unsigned(span)));
  };
  const struct {
    const char* name;
    std::function<uint8_t(int)> level;
  } cases[] = {
      {"nothing", [](int) { return uint8_t(0); }},
      {"full scale", [](int) { return uint8_t(80); }},
      {"above full scale left out", [](int i) { return uint8_t(i % 3 ? 200 : 40); }},
      {"rising", [](int i) { return uint8_t(i * 80 / SCOPE_POINTS); }},
      {"falling", [](int i) { return uint8_t(80 - i * 80 / SCOPE_POINTS); }},
      {"alternating", [](int i) { return uint8_t(i % 2 ? 70 : 3); }},
      {"lone peaks at the edges", [](int i) { return uint8_t(i == 0 || i == SCOPE_POINTS - 1 ? 80 : 0); }},
      {"valleys to nothing", [](int i) { return uint8_t(i % 50 == 0 ? 0 : 30 + i % 7); }},
      {"noise", [&](int) { return noise(8, 6); }},
      {"anything", [&](int) { return noise(0, 81); }},
  };
  for (int geo : {0, 2}) {
    const SpAnaGeom& g = stSpAnaDispBaseInfo[geo];
    for (const auto& c : cases) {
      for (int n : {SCOPE_POINTS, 375, 1}) {
        uint8_t lv[SCOPE_POINTS];
        for (int i = 0; i < SCOPE_POINTS; ++i) lv[i] = c.level(i);
        SpRect cols[SCOPE_POINTS], blocks[SCOPE_POINTS];
        const int nc = SpAna_LevelRects(g, lv, n, 30, cols);
        const int nb = SpAna_LevelBlocks(g, lv, n, 30, blocks);
        EXPECT_LE(nb, n) << c.name;
        std::vector<int> want(800 * 260, 0), got(800 * 260, 0);
        for (int i = 0; i < nc; ++i)
          for (int y = cols[i].y; y < cols[i].y + cols[i].h; ++y) ++want[size_t(y) * 800 + size_t(cols[i].x)];
        for (int i = 0; i < nb; ++i) {
          EXPECT_GT(blocks[i].w * blocks[i].h, 0) << c.name;
          for (int y = blocks[i].y; y < blocks[i].y + blocks[i].h; ++y)
            for (int x = blocks[i].x; x < blocks[i].x + blocks[i].w; ++x) ++got[size_t(y) * 800 + size_t(x)];
        }
        EXPECT_TRUE(want == got) << c.name << " geometry " << geo << " n " << n;
      }
    }
  }
}

// Before a new picture, the last picture's trace boxes are cut where the new
// level columns will cover them: every pixel of the old boxes must still be
// in a box or under the new columns (else a stale pixel would stay), and the
// cut must save something on a noisy trace.  The fewer boxes made for copies
// of their own must still hold every pixel.
TEST(SpDamage, CutUnderKeepsEveryPixelTheNewColumnsDoNotCover) {
  uint32_t rnd = 11;
  auto noise = [&](int lo, int span) {
    rnd = rnd * 1103515245u + 12345u;
    return uint8_t(lo + int((rnd >> 16) % unsigned(span)));
  };
  const struct {
    const char* name;
    std::function<uint8_t(int)> last, next;
  } cases[] = {
      {"noise over noise", [&](int) { return noise(8, 5); }, [&](int) { return noise(8, 5); }},
      {"peak gone", [](int i) { return uint8_t(i > 300 && i < 320 ? 70 : 8); }, [](int) { return uint8_t(8); }},
      {"peak comes", [](int) { return uint8_t(8); }, [](int i) { return uint8_t(i > 300 && i < 320 ? 70 : 8); }},
      // Sharp valleys at nothing: the line's joins reach below the base.
      {"valleys below the base", [](int i) { return uint8_t(i % 2 ? 80 : 0); }, [](int) { return uint8_t(40); }},
      {"nothing after anything", [&](int) { return noise(0, 81); }, [](int) { return uint8_t(0); }},
      {"anything after anything", [&](int) { return noise(0, 81); }, [&](int) { return noise(0, 81); }},
  };
  const SpAnaGeom& g = stSpAnaDispBaseInfo[0];
  for (const auto& c : cases) {
    uint8_t last[SCOPE_POINTS], next[SCOPE_POINTS];
    for (int i = 0; i < SCOPE_POINTS; ++i) last[i] = c.last(i), next[i] = c.next(i);
    SpDamage d;
    int16_t h[SCOPE_POINTS];
    SpAna_LevelHeights(g, last, SCOPE_POINTS, h);
    d.AddColumns(h, SCOPE_POINTS, g.siBaseX, g.siBaseY);
    SpPoint line[SPANA_LINE_POINTS];
    SpAna_Polyline(g, last, line);
    d.AddLine(line, SPANA_LINE_POINTS);
    d.Add(100, 5, 40, 20);  // a text: never cut
    d.Add(100, 5, 40, 20);  // drawn again (the last and the new picture's)
    d.Add(110, 8, 10, 10);  // inside it
    SpDamage cut = d;
    SpAna_LevelHeights(g, next, SCOPE_POINTS, h);
    cut.CutUnder(h, SCOPE_POINTS, g.siBaseX, g.siBaseY);
    constexpr int W = 1024, H = 300;
    std::vector<char> before(W * H, 0), after(W * H, 0);
    auto paint = [&](const SpDamage& dd, std::vector<char>& m) {
      SpRect r[SpDamage::kMaxRects];
      const int n = dd.Rects(r);
      for (int i = 0; i < n; ++i)
        for (int y = std::max(0, int(r[i].y)); y < std::min(H, r[i].y + int(r[i].h)); ++y)
          for (int x = std::max(0, int(r[i].x)); x < std::min(W, r[i].x + int(r[i].w)); ++x) m[size_t(y * W + x)] = 1;
    };
    paint(d, before);
    paint(cut, after);
    {
      // The boxes for copies of their own: fewer, and every pixel kept.
      SpRect a[SpDamage::kMaxRects], b[SpDamage::kMaxRects];
      const int na = cut.Rects(a), nb = cut.CopyRects(b);
      EXPECT_LE(nb, na) << c.name;
      std::vector<char> m(W * H, 0);
      for (int i = 0; i < nb; ++i)
        for (int y = std::max(0, int(b[i].y)); y < std::min(H, b[i].y + int(b[i].h)); ++y)
          for (int x = std::max(0, int(b[i].x)); x < std::min(W, b[i].x + int(b[i].w)); ++x) m[size_t(y * W + x)] = 1;
      long missed = 0;
      for (size_t k = 0; k < m.size(); ++k) missed += after[k] && !m[k];
      EXPECT_EQ(missed, 0) << c.name;
    }
    long lost = 0, saved = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (!before[size_t(y * W + x)] || after[size_t(y * W + x)]) continue;
        const int i = x - g.siBaseX;
        const bool covered = i >= 0 && i < SCOPE_POINTS && h[i] > 0 && y >= g.siBaseY - h[i] && y < g.siBaseY;
        ++(covered ? saved : lost);
      }
    EXPECT_EQ(lost, 0) << c.name;
    if (std::string(c.name) == "noise over noise") {
      EXPECT_GT(saved, 5000) << c.name;
    }
  }
}

TEST(SpAnaLayout, LevelColumnsAndPolyline) {
  uint8_t lv[SCOPE_POINTS] = {};
  lv[0] = 80;
  lv[10] = 1;
  lv[748] = 200;  // never above full scale
  SpRect r[SCOPE_POINTS];
  ASSERT_EQ(SpAna_LevelRects(stSpAnaDispBaseInfo[0], lv, SCOPE_POINTS, 22, r), 3);
  EXPECT_EQ(r[0].x, 22);
  EXPECT_EQ(r[0].y, 252 - 240);
  EXPECT_EQ(r[0].h, 240);
  EXPECT_EQ(r[1].x, 32);
  EXPECT_EQ(r[1].y, 249);
  EXPECT_EQ(r[2].y, 12);
  ASSERT_EQ(SpAna_LevelRects(stSpAnaDispBaseInfo[2], lv, 1, 25, r), 1);
  EXPECT_EQ(r[0].y, 169 - 160);  // dual: 2 pixels per unit
  SpPoint p[SPANA_LINE_POINTS];
  SpAna_Polyline(stSpAnaDispBaseInfo[0], lv, p);
  EXPECT_EQ(p[0].y, 252 - 240 - 1);
  EXPECT_EQ(p[1].y, 251);
  EXPECT_EQ(p[749].x, 22 + 749);
  EXPECT_EQ(p[749].y, p[748].y);
}

TEST(SpAnaLayout, SingleMarkersCentreMode) {
  // 250 kHz span: 1000 Hz per 3 pixels.  B 50 kHz above A: column 396 + 150.
  Fix f(14100000, 14150000);
  SpMarkPlan p = SpAna_Single_Markers(f.s, f.dat, 0);
  ASSERT_NE(find(p, MK_DASH, 1), nullptr);
  EXPECT_EQ(find(p, MK_DASH, 1)->x, 546);
  EXPECT_EQ(find(p, MK_TAG, 1)->x, 541);
  EXPECT_EQ(find(p, MK_LINE, 0)->x, 396);
  EXPECT_EQ(find(p, MK_TAG, 0)->x, 391);
  EXPECT_EQ(find(p, MK_RED_LINE, 0), nullptr);  // marker off
  // Red marker line at 22 + offset, never at the centre offset 374.
  f.s.ucMarkerStat[0] = 1;
  f.s.siMarkerOffsetNum[0] = 100;
  EXPECT_EQ(find(SpAna_Single_Markers(f.s, f.dat, 0), MK_RED_LINE, 0)->x, 122);
  f.s.siMarkerOffsetNum[0] = 374;
  EXPECT_EQ(find(SpAna_Single_Markers(f.s, f.dat, 0), MK_RED_LINE, 0), nullptr);
  // Exactly 374 columns to the side is drawn; one more is the edge arrow.
  Fix g(14100000, 14100000 + 374000 / 3 + 0, 5);
  bcd(14100000 + 124666, g.dat.stDatTbl_DistancBand[1].ucVfo);  // b = 373.998
  EXPECT_NE(find(SpAna_Single_Markers(g.s, g.dat, 0), MK_DASH, 1), nullptr);
  bcd(14100000 + 125334, g.dat.stDatTbl_DistancBand[1].ucVfo);  // b = 376
  SpMarkPlan q = SpAna_Single_Markers(g.s, g.dat, 0);
  EXPECT_EQ(find(q, MK_DASH, 1), nullptr);
  ASSERT_NE(find(q, MK_ARROW_R, 1), nullptr);
  EXPECT_EQ(find(q, MK_ARROW_R, 1)->x, 770);
  bcd(14100000 - 125334, g.dat.stDatTbl_DistancBand[1].ucVfo);
  EXPECT_EQ(find(SpAna_Single_Markers(g.s, g.dat, 0), MK_ARROW_L, 1)->x, 13);
  // On the VFO-B screen the roles swap.
  EXPECT_EQ(find(SpAna_Single_Markers(g.s, g.dat, 1), MK_ARROW_R, 0)->x, 770);
}

TEST(SpAnaLayout, SingleMarkersFixedMode) {
  Fix f(14100000, 14150000);
  f.s.ucSpanaFixFlag = 1;
  bcd(14000000, f.s.ucMarkerVfo[0]);
  f.s.siMarkerOffsetNum[0] = 300;
  SpMarkPlan p = SpAna_Single_Markers(f.s, f.dat, 0);
  EXPECT_EQ(find(p, MK_DASH, 1)->x, 21 + 450);  // 150 kHz above the start
  EXPECT_EQ(find(p, MK_LINE, 0)->x, 321);
  EXPECT_EQ(find(p, MK_TAG, 0)->x, 316);
  f.s.ucFixModeArrowFlag[0] = 17;  // receiver out of range: no own marker
  p = SpAna_Single_Markers(f.s, f.dat, 0);
  EXPECT_EQ(find(p, MK_LINE, 0), nullptr);
  const SpInfo in = SpAna_FixInfo(17, false);
  ASSERT_EQ(in.n, 2);
  EXPECT_STREQ(in.t[0].text, "RCV Freq is out of range.");
  EXPECT_STREQ(in.t[1].text, "<<<");
  EXPECT_EQ(SpAna_FixInfo(19, true).n, 3);
  EXPECT_EQ(SpAna_FixInfo(19, true).t[0].y, 130);
  EXPECT_EQ(SpAna_FixInfo(0, false).n, 0);
}

TEST(SpAnaLayout, DualMarkersAndScale) {
  Fix f(14100000, 14150000);
  SpMarkPlan p = SpAna_Dual_Markers(f.s, f.dat, 0);
  EXPECT_EQ(find(p, MK_DASH, 1)->x, 399 + 150);
  EXPECT_EQ(find(p, MK_TAG, 1)->x, 399 + 150 - 4);
  EXPECT_EQ(find(p, MK_TAG, 1)->y, 1);
  EXPECT_EQ(find(p, MK_LINE, 0)->x, 399);
  EXPECT_EQ(find(p, MK_LINE, 0)->h, 160);
  const SpScale sc = SpAna_Scale(f.s, 0, true);
  EXPECT_EQ(sc.tick_x[0], 99);
  EXPECT_EQ(sc.tick_x[3], 699);
  EXPECT_EQ(sc.label[0].text, "-100k");
  EXPECT_EQ(sc.label[0].y, 20);
  f.s.ucSpanaFixFlag = 1;
  bcd(14050000, f.s.ucMarkerVfo[0]);
  const SpScale fx = SpAna_Scale(f.s, 0, false);
  EXPECT_EQ(fx.tick_x[0], 171);
  EXPECT_EQ(fx.label[0].text, "14.100");
  EXPECT_EQ(fx.label[0].x, 155);
}

TEST(SpAnaLayout, NarrowWindowClamp) {
  const struct { uint8_t mode; int16_t off; int n, x; } cases[] = {
      {0x80, 374, 375, 22 + 374 - 187}, {0x80, 0, 375, 22}, {0x80, 748, 375, 22 + 561 - 187},
      {0xA0, 10, 249, 22}, {0xA0, 700, 249, 22 + 624 - 124}, {0xC0, 400, 75, 22 + 400 - 37},
      {0xC5, 748, 75, 22 + 711 - 37}, {0x60, 374, 0, 0}, {0xE0, 374, 0, 0}, {0x00, 374, 0, 0},
  };
  for (const auto& c : cases) {
    const SpWindow w = SpAna_Window(c.mode, c.off);
    EXPECT_EQ(w.n, c.n) << std::hex << int(c.mode);
    EXPECT_EQ(w.x, c.x) << std::hex << int(c.mode) << " " << std::dec << c.off;
    if (w.n) {
      EXPECT_EQ(w.first, (749 - w.n) / 2);
      EXPECT_GE(w.x, 22);
      EXPECT_LE(w.x + w.n, 22 + 749);
    }
  }
  // Unknown kind: no markers either.
  Fix f(14100000, 14150000);
  EXPECT_EQ(SpAna_Window_Markers(f.s, f.dat, 0, SpAna_Window(0x60, 374)).n, 0);
}

TEST(SpAnaLayout, StatusStripTexts) {
  IndScopeView s{};
  s.ucDispType[0] = DISP_AVERAGE;
  s.ucSpan[0] = 1;
  s.ucAttBand[0] = 2;
  s.ucMarkerStat[0] = 1;
  bcd(14195000, s.ucMarkerVfo[0]);
  int err = 0;
  SpStrip st = SpAna_Strip(s, 0x00010000, &err);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(st.mode.text, "  AVERAGE  ");
  EXPECT_STREQ(st.rx.text, " VFO-A ");
  EXPECT_STREQ(st.span.text, "2500 kHz");
  EXPECT_EQ(st.span.x, 236);
  EXPECT_STREQ(st.att.text, "10 dB");
  EXPECT_EQ(st.att.x, 346);
  EXPECT_STREQ(st.freq.text, "1 4.  1 9 5.  0 0 0 MHz");
  EXPECT_EQ(st.freq.x, 459);
  bcd(7050000, s.ucMarkerVfo[0]);
  st = SpAna_Strip(s, 0x00010000, &err);
  EXPECT_STREQ(st.freq.text, "7.  0 5 0.  0 0 0 MHz");
  EXPECT_EQ(st.freq.x, 459 + 14);
  // Bad codes leave the text out and are counted.
  s.ucDispType[1] = 3;
  s.ucSpan[1] = 12;
  s.ucAttBand[1] = 7;
  err = 0;
  st = SpAna_Strip(s, 0x00010100, &err);
  EXPECT_EQ(err, 3);
  EXPECT_STREQ(st.mode.text, "");
  EXPECT_STREQ(st.rx.text, " VFO-B ");
  EXPECT_STREQ(st.freq.text, "");  // marker off on B
  // Narrow window: label from the mode byte, narrow-window background.
  s.ucScopeMode0 = 0xA0;
  err = 0;
  st = SpAna_Strip(s, 0x00010400, &err);
  EXPECT_STREQ(st.mode.text, "  LBWS-2   ");
  EXPECT_EQ(st.background, 1);
  EXPECT_EQ(SpAna_Span(7).divisor, 300);
  EXPECT_STREQ(SpAna_Span(3).row[0], "-300k");
}

TEST(SpAnaLayout, DualStatusUsesOwnMarkerBit) {
  IndScopeView s{};
  s.ucMarkerStat[0] = 0;
  s.ucMarkerStat[1] = 1;
  bcd(14195000, s.ucMarkerVfo[1]);
  s.ucDispType[1] = 16;
  s.ucSpan[1] = 9;
  int err = 0;
  SpDualStatus b = SpAna_DualStatus(s, 1, &err);
  EXPECT_STREQ(b.freq.text, "14.195.000 MHz");
  EXPECT_STREQ(b.type.text, "  NORMAL   ");  // the radio's type 16 reads NORMAL
  EXPECT_EQ(b.type.x, 150);
  EXPECT_EQ(b.type.y, 45);
  EXPECT_EQ(b.span.x, 104);
  EXPECT_STREQ(SpAna_DualStatus(s, 0, &err).freq.text, "");
  EXPECT_EQ(err, 0);
}

TEST(SpAnaLayout, ColourSets) {
  EXPECT_EQ(SpAna_ColourSet(0)->level_rgb, 0x7B93C3u);
  EXPECT_STREQ(SpAna_ColourSet(4)->line, "orange");
  EXPECT_EQ(SpAna_ColourSet(5), nullptr);
  EXPECT_EQ(SpAna_ColourSet(-1), nullptr);
  EXPECT_STREQ(SpAna_StripRxColour(3), "red2");
  EXPECT_STREQ(SpAna_DualStatusColour(1), "orange");
}

TEST(SpAnaStatus, ScopeFlagBytes) {
  zb410q_ind_spana_tbl s{};
  uint8_t f[12] = {};
  f[0] = 0x5 << 4 | 1 << 2 | 2 | 1;  // span 5, att 1, marker, fixed
  f[1] = 2 << 5 | 1 << 3 | 1;        // AVERAGE, below the range, offset bit 8
  f[2] = 0x2C;                       // offset 0x12C = 300
  f[3] = 0x14; f[4] = 0x19; f[5] = 0x50;
  f[6] = 0x9 << 4;
  f[7] = 5 << 5;
  char err[12] = {};
  EXPECT_EQ(Ind_Disp_SpAna_Func_Anl_Routine(f, s, err), 0);
  EXPECT_EQ(s.ucSpanaFixFlag, 1);
  EXPECT_EQ(s.ucSpan[0], 5);
  EXPECT_EQ(s.ucAttBand[0], 1);
  EXPECT_EQ(s.ucMarkerStat[0], 1);
  EXPECT_EQ(s.ucDispType[0], DISP_AVERAGE);
  EXPECT_EQ(s.ucFixModeArrowFlag[0], 17);
  EXPECT_EQ(s.siMarkerOffsetNum[0], 300);
  EXPECT_EQ(0, memcmp(s.ucMarkerVfo[0], "\x14\x19\x50\x00", 4));
  EXPECT_EQ(s.ucDispType[1], 16);
  EXPECT_EQ(s.ucSpan[1], 9);
  // The marker key's state (2, hidden) survives while the radio offers a marker.
  s.ucMarkerStat[0] = 2;
  Ind_Disp_SpAna_Func_Anl_Routine(f, s, err);
  EXPECT_EQ(s.ucMarkerStat[0], 2);
  // Bad values keep the old ones.
  f[0] = 0xA0;   // span 10
  f[1] = 7 << 5 | 3;
  f[2] = 0xFF;   // offset 1023
  f[3] = 0x1A;
  EXPECT_EQ(Ind_Disp_SpAna_Func_Anl_Routine(f, s, err), 4);
  EXPECT_STREQ(err, "a0");
  EXPECT_EQ(s.ucSpan[0], 5);
  EXPECT_EQ(s.ucDispType[0], DISP_AVERAGE);
  EXPECT_EQ(s.siMarkerOffsetNum[0], 300);
  EXPECT_EQ(s.ucMarkerStat[0], 0);  // marker withdrawn
}

TEST(SpAnaStatus, MarkersOnlyDecision) {
  IndScopeView a{}, b{};
  EXPECT_TRUE(SpAna_MarkersOnly(a, b, false));
  b.siMarkerOffsetNum[0] = 12;
  b.ucMarkerStat[1] = 1;
  EXPECT_TRUE(SpAna_MarkersOnly(a, b, false));
  b.trace_seq = 1;
  EXPECT_FALSE(SpAna_MarkersOnly(a, b, false));
  b = a;
  b.ucSpan[1] = 3;
  EXPECT_FALSE(SpAna_MarkersOnly(a, b, false));
  b = a;
  b.ucStatusWin[0] = 2;
  EXPECT_TRUE(SpAna_MarkersOnly(a, b, false));
  EXPECT_FALSE(SpAna_MarkersOnly(a, b, true));
}

}  // namespace

namespace {
// Columns of the items of a kind and receiver, in plan order.
std::vector<int> xs(const SpMarkPlan& p, int kind, int rx) {
  std::vector<int> v;
  for (int i = 0; i < p.n; ++i)
    if (p.it[i].kind == kind && p.it[i].rx == rx) v.push_back(p.it[i].x);
  return v;
}
}  // namespace

TEST(SpAnaLayout, MarkerOnlyUpdatePositions) {
  using V = std::vector<int>;
  // Single screen, centre mode: the marker-only update draws the own tag
  // again at (394, 0) and the own line at 399; fixed mode has no such extra.
  Fix f(14100000, 14150000);
  EXPECT_EQ(xs(SpAna_Single_Markers(f.s, f.dat, 0), MK_TAG, 0), V{391});
  EXPECT_EQ(xs(SpAna_Single_Markers(f.s, f.dat, 0), MK_LINE, 0), V{396});
  const SpMarkPlan u = SpAna_Single_Markers(f.s, f.dat, 0, true);
  EXPECT_EQ(xs(u, MK_TAG, 0), (V{391, 394}));
  EXPECT_EQ(xs(u, MK_LINE, 0), (V{396, 399}));
  for (int i = 0; i < u.n; ++i)
    if (u.it[i].kind == MK_TAG && u.it[i].rx == 0) {
      EXPECT_EQ(u.it[i].y, 0);
    }
  Fix fx(14100000, 14150000);
  fx.s.ucSpanaFixFlag = 1;
  bcd(14000000, fx.s.ucMarkerVfo[0]);
  fx.s.siMarkerOffsetNum[0] = 100;
  EXPECT_EQ(xs(SpAna_Single_Markers(fx.s, fx.dat, 0, true), MK_LINE, 0), V{121});
  // Narrow window: the own tag at 391 and, by the update that follows every
  // drawing, at 394; the update alone puts the edge arrows at 773 and 16.
  const SpWindow w = SpAna_Window(0x80, 374);
  EXPECT_EQ(xs(SpAna_Window_Markers(f.s, f.dat, 0, w), MK_TAG, 0), (V{391, 394}));
  Fix g(14100000, 14100000);
  bcd(14100000 + 125334, g.dat.stDatTbl_DistancBand[1].ucVfo);  // off the right edge
  EXPECT_EQ(xs(SpAna_Window_Markers(g.s, g.dat, 0, w), MK_ARROW_R, 1), V{770});
  EXPECT_EQ(xs(SpAna_Window_Markers(g.s, g.dat, 0, w, true), MK_ARROW_R, 1), V{773});
  bcd(14100000 - 125334, g.dat.stDatTbl_DistancBand[1].ucVfo);  // off the left edge
  EXPECT_EQ(xs(SpAna_Window_Markers(g.s, g.dat, 0, w), MK_ARROW_L, 1), V{13});
  EXPECT_EQ(xs(SpAna_Window_Markers(g.s, g.dat, 0, w, true), MK_ARROW_L, 1), V{16});
}
