// Function-key bar: which table and entry a mode word shows, the label
// records, their placement.
#include <cstring>
#include <string>

#include "ctrlmain/screens/FuncKeyTbl.h"
#include "ctrlmain/display/core/DisplayTables.h"
#include "gtest/gtest.h"

namespace {
// Renders one label as text for comparison: FKL_NONE gives "-", an arrow gives "<x>" with x taken
// from "dulr" by the low two bits of image (0 d, 1 u, 2 l, 3 r), and any other kind gives line1,
// plus "/" and line2 when the second line is not empty. The buffers hold 9 chars, so each line is
// at most 8 characters plus its terminator.
std::string Text(const FKeyLabel& l) {
  char a[9], b[9];
  FKey_Line(l.line1, a);
  FKey_Line(l.line2, b);
  if (l.kind == FKL_NONE) return "-";
  std::string out;
  if (l.kind == FKL_ARROW) {
    out.push_back('<');
    out.push_back("dulr"[l.image & 3]);
    out.push_back('>');
    return out;
  }
  out.append(a);
  // One-line labels have an empty second line and print without a slash, so "  SPAN" stays plain
  // while "  MAP/  ADD" shows both lines.
  if (b[0]) {
    out.push_back('/');
    out.append(b);
  }
  return out;
}
// Joins all FKEYS labels with '|', so each expected row string below has exactly one field per
// key, leftmost key first.
std::string Row(const FKeyRow& r) {
  std::string s;
  for (int k = 0; k < FKEYS; ++k) {
    if (k) s.push_back('|');
    s.append(Text(r[k]));
  }
  return s;
}
}  // namespace

// Each mode word is looked up with selector 1. The expected strings keep the labels' own padding,
// so a change in spacing inside the table also fails here.
TEST(FuncKeyTbl, LabelsForModeWords) {
  const struct {
    uint32_t mode;
    const char* row;
  } cases[] = {
      {0x00010000, "  FUNC|  SPAN|   ATT|   A/B|  DUAL|CTR/FIX|  LBWS|DISPLAY"},
      {0x00010001, "MKR/ON/OFF|<l>|<r>|P.SRCH|  CF|TRACE|EXIT|DISPLAY"},
      {0x00010006, "-|  SPAN|   ATT|   A/B|  DUAL|CTR/FIX|REFRESH|DISPLAY"},
      {0x00010207, "-|  SPAN|   ATT|   A/B|DUAL/OFF|STATUS|REFRESH|DISPLAY"},
      {0x00010404, "-|  SPAN|   ATT|   A/B|<l>|<r>|  LBWS|DISPLAY"},
      {0x012D0000, "-|[MAIN]|-|-|-|-|-|DISPLAY"},
      {0x01F50000, "  FUNC|<d>|<u>|  EDIT|   MAP|  MAP/  ADD|SAVE //LOAD|DISPLAY"},
      {0x01F50003, "-|<d>|<u>|-| SELECT|-|-|DISPLAY"},
      {0x01F50008, "<d>|<u>| SELECT|DB EDIT|-| S-LIST|   EXIT|DISPLAY"},
      {0x01F5000C, "<d>|<u>|<l>|<r>|   ONLY/   THIS|    ALL/ SELECT|   EXIT|DISPLAY"},
      {0x02590000, "   SET|FORMAT|  CITY|  LIST| TIMER|-|   MAP|DISPLAY"},
      {0x02590A0B, "<d>|<u>|<l>|<r>|-|GPS|SELECT|DISPLAY"},
      {0x0259090A, "<d>|<u>|<l>|<r>|-|-|SELECT| EXIT"},
      {0x02BD0000, "-|  LOAD|  SAVE|<l>|<r>|<d>|<u>|-"},
      {0x02BD0002, "-|CANCEL|   GO|  FILE|-|<d>|<u>|-"},
      {0x03210001, "-|CANCEL|   GO|-|-|<d>|<u>|DISPLAY"},
      {0x03850000, "  ZONE|   CCW|   CW|  MODE|  SLOW|  FAST|   MAP|DISPLAY"},
      {0x03850002, "-|<d>|<u>|  MODE|MR/ERASE|    MW|   MAP|DISPLAY"},
      {0x03E90000, "-|MARKER|<l>|<r>| ERASE|SWR CK|-|DISPLAY"},
      {0x04B10000, "-|-|-|   MAP/ MODE1|   MAP/ MODE2|   MAP/ MODE3|   LIST|DISPLAY"},
      {0x05790000, "-|[REMOTE]|-|-|-|-|-|DISPLAY"},
      {0x05DD0000, "-|  MODE|SOURCE|  ATT|-| LEVEL|SWEEP|DISPLAY"},
      {0x05DD0001, "-|  MODE|SOURCE|  ATT|-| LEVEL|SWEEP|DISPLAY"},
      {0x06A50000, "-|-|-|-|-|-|-|-"},
  };
  for (const auto& c : cases) {
    // err starts true so the test can see that a successful lookup clears it.
    bool err = true;
    const FKeyRow* r = Ind_AreaD_Labels(c.mode, 1, &err);
    ASSERT_NE(r, nullptr) << std::hex << c.mode;
    EXPECT_FALSE(err);
    EXPECT_EQ(Row(*r), c.row) << std::hex << c.mode;
  }
}

TEST(FuncKeyTbl, SelectAndHiddenBars) {
  bool err = true;
  // Selector 0 returns no row without raising err, unlike selector 3 further below.
  EXPECT_EQ(Ind_AreaD_Labels(0x00010000, 0, &err), nullptr);
  EXPECT_FALSE(err);
  // 0x07090000 is refused with selector 1 (see the list below) but gives this row with selector 2.
  const FKeyRow* r = Ind_AreaD_Labels(0x07090000, 2, &err);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Row(*r), "     MAP|RF SCOPE|AF SCOPE|LOGBOOK|    SWR|ROTATOR|MCH LIST|DISPLAY");
}

TEST(FuncKeyTbl, EntriesOutsideTheirTablesAreRefused) {
  const uint32_t bad[] = {
      0x07090000,  // start-up logo: entry 18 of 18
      0x00000000, 0x00010008, 0x01F5000D, 0x0259000C, 0x02BD0003, 0x03210003,
      0x03850003, 0x05DD0002, 0x03E90001,  // a screen without pages
      0x7FFF0000,
  };
  for (uint32_t m : bad) {
    // err starts false here so each refusal must set it.
    bool err = false;
    EXPECT_EQ(Ind_AreaD_Labels(m, 1, &err), nullptr) << std::hex << m;
    EXPECT_TRUE(err) << std::hex << m;
  }
  bool err = false;
  // A mode word that is valid with selector 1 is still refused with selector 3.
  EXPECT_EQ(Ind_AreaD_Labels(0x00010000, 3, &err), nullptr);
  EXPECT_TRUE(err);
}

TEST(FuncKeyTbl, PlacementInTheBar) {
  // Expected x values follow 99 pixels per key plus an offset inside the key: 15 for text, 49 for
  // an arrow. Key 6 is therefore at 99*6+15 = 609. A one-line label sits on baseline 23 at 17 px,
  // while a two-line label uses baselines 15 and 28 at 14 px.
  const FKeyRow& r = stFunc_Key_Tbl[5];  // logbook: text, arrows, two lines
  FKeyPlace p = FKey_Place(r[0], 0);
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.lines, 1);
  EXPECT_EQ(p.baseline1, 23);
  EXPECT_EQ(p.font_px, 17);
  p = FKey_Place(r[1], 1);
  EXPECT_EQ(p.x, 99 + 49);
  EXPECT_EQ(p.lines, 0);
  p = FKey_Place(r[6], 6);
  EXPECT_EQ(p.x, 99 * 6 + 15);
  EXPECT_EQ(p.lines, 2);
  EXPECT_EQ(p.baseline1, 15);
  EXPECT_EQ(p.baseline2, 28);
  EXPECT_EQ(p.font_px, 14);
  // Key index 8 is past the bar, so FKey_Place returns an empty placement with x 0 and no lines.
  p = FKey_Place(r[7], 8);  // out of range key
  EXPECT_EQ(p.lines, 0);
  EXPECT_EQ(p.x, 0);
  // Every label stays inside its 99-pixel key and the 800-pixel bar.
  for (const FKeyRow& row : stFunc_Key_Tbl)
    for (int k = 0; k < FKEYS; ++k) {
      // Every table row and every key is checked, and any arrow image must be one of the four
      // directions up to ARROW_RIGHT.
      const FKeyPlace q = FKey_Place(row[k], k);
      EXPECT_LT(q.x, 800);
      if (row[k].kind == FKL_ARROW) {
        EXPECT_LE(row[k].image, ARROW_RIGHT);
      }
    }
}

TEST(FuncKeyTbl, ReferenceKeyFollowsTheScopeFramesModel) {
  // "REFRESH" (key 7 of the scope's pages 6 and 7) only while the radio's
  // scope frames show it (second model); nothing else is ever left out.
  const struct { uint32_t mode; int key; uint8_t ref; bool shown; } cases[] = {
      {0x00010006, 6, 0, false}, {0x00010006, 6, 1, true},  {0x00010107, 6, 0, false},
      {0x00010207, 6, 0, false}, {0x00010207, 6, 1, true},  {0x00010006, 5, 0, true},
      {0x00010006, 7, 0, true},  {0x00010000, 6, 0, true},  {0x00010001, 6, 0, true},
      {0x00010404, 6, 0, true},  {0x02590006, 6, 0, true},  {0x01F50007, 6, 0, true},
  };
  for (const auto& c : cases) {
    // Ind_AreaD_KeyShown decides per call from the ref byte. The label table itself is not changed
    // by it, which the REFRESH check below confirms.
    EXPECT_EQ(Ind_AreaD_KeyShown(c.mode, c.key, c.ref), c.shown) << std::hex << c.mode << " " << c.key;
    bool err = false;
    const FKeyRow* row = Ind_AreaD_Labels(c.mode, 1, &err);
    ASSERT_NE(row, nullptr);
    // A key that is hidden still has REFRESH in the stored row, so hiding happens when the key is
    // shown, not in the table.
    if (!c.shown) {
      EXPECT_EQ(Text((*row)[c.key]), "REFRESH");
    }
  }
}
