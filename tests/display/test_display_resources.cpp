// The colour file and the bitmap-font layout.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ctrlmain/display/core/BitmapFont.h"
#include "ctrlmain/display/core/ColorDef.h"
#include "TestUtil.h"

namespace {

TEST(DisplayColorDef, ParsesColoursAndGroups) {
  ColorDef cd;
  int next_pixel = 100;
  auto alloc = [&](uint16_t, uint16_t, uint16_t) { return uint32_t(next_pixel++); };
  const char* text =
      "# comment\n"
      "\n"
      "[Color]\n"
      "Color1=0,0,0\n"
      "Color3=255,128,0\r\n"
      "Color0=1,2,3\n"        // N below 1: skipped
      "Colour4=1,2,3\n"       // not a colour line
      "Color4=256,-1,511\n"   // components modulo 256
      "[4]\n"
      "1=3,3,3,3,3\n"
      "2=1,3,1,3,4\n"
      "0=1,1,1,1,1\n"         // skipped
      "3 1,1,1,1,1\n"         // no '=': skipped
      "[4]\n"
      "2=4,4,4,4,4\n";        // second group 4: a lookup takes the first
  // Parse returns the number of lines it skipped: Color0, Colour4, "0=" and the line without '='.
  // Comments and blank lines are not counted. The alloc callback hands out pixels 100, 101 and
  // 102, in the order the three colours are taken.
  EXPECT_EQ(cd.Parse(text, alloc), 4);
  ASSERT_EQ(cd.colors().size(), 3u);
  // Colour ids are the line's number minus one, so id 2 is Color3. Its 8-bit components are
  // widened by ×257: 255 → 65535 and 128 → 32896.
  const ColorDefColor* c2 = cd.FindColor(2);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->red, 65535);
  EXPECT_EQ(c2->green, 32896);
  EXPECT_EQ(c2->blue, 0);
  // Color4=256,-1,511 taken modulo 256 is 0,255,255, which widens to 0,65535,65535.
  const ColorDefColor* c3 = cd.FindColor(3);
  EXPECT_EQ(c3->red, 0);
  EXPECT_EQ(c3->green, 255 * 257);
  EXPECT_EQ(c3->blue, 255 * 257);
  // In "1=3,3,3,3,3" the element id is 1−1 = 0, and each mode's colour 3 is id 2. So every mode
  // 0..4 yields Color3's pixel.
  for (int m = 0; m < 5; ++m) EXPECT_EQ(cd.GetColor(4, 0, m), c2->pixel);
  // Element "2=1,3,1,3,4" is id 1. Mode 4 reads the fifth number, 4, which is id 3, so the pixel
  // is Color4's.
  EXPECT_EQ(cd.GetColor(4, 1, 4), c3->pixel);  // mode 4 uses the fifth id
  EXPECT_EQ(cd.GetColor(4, 1, 0), cd.FindColor(0)->pixel);
  // Range checks and unknowns give 0.
  EXPECT_EQ(cd.GetColor(4, 0, 5), 0u);
  // Modes outside 0..4, an absent group (5), an absent element (9) and an unknown colour id (77)
  // each return pixel 0.
  EXPECT_EQ(cd.GetColor(4, 0, -1), 0u);
  EXPECT_EQ(cd.GetColor(5, 0, 0), 0u);
  EXPECT_EQ(cd.GetColor(4, 9, 0), 0u);
  EXPECT_EQ(cd.GetColorById(77), 0u);
}

TEST(DisplayColorDef, MissingFileAndLongLines) {
  ColorDef cd;
  // A missing file makes Load return false and leaves the table empty, so lookups give 0.
  EXPECT_FALSE(cd.Load("/nonexistent/ColorDef.txt"));
  EXPECT_TRUE(cd.Empty());
  EXPECT_EQ(cd.GetColor(2, 0, 0), 0u);
  // The 400 trailing spaces must not make the colour line be dropped or split. The parse still
  // yields one colour and one group.
  std::string longline = "Color1=1,2,3" + std::string(400, ' ') + "\n[2]\n1=1,1,1,1,1\n";
  cd.Parse(longline);
  EXPECT_EQ(cd.colors().size(), 1u);
  EXPECT_EQ(cd.groups().size(), 1u);
}

// Colour components accept any signed 32-bit value, taken modulo 256. Colour and group numbers
// beyond 32 bits are refused. Element numbers and their colour numbers must stay at or below
// 32767, so that number−1 fits a 16-bit id.
TEST(DisplayColorDef, OutOfRangeValuesAreSkippedNotOverflowed) {
  // Each line alone: skipped (1) or taken (0); none may overflow.
  const struct { const char* line; int skipped; size_t colours, elems; } cases[] = {
      {"Color1=-2147483648,0,0", 0, 1, 0},        // components modulo 256: any 32-bit value
      {"Color1=2147483647,-1,7", 0, 1, 0},
      {"Color1=2147483648,0,0", 1, 0, 0},         // beyond 32 bits
      {"Color1=99999999999999999999,0,0", 1, 0, 0},
      {"Color-2147483648=1,2,3", 1, 0, 0},
      {"Color2147483647=1,2,3", 0, 1, 0},
      {"Color2147483648=1,2,3", 1, 0, 0},
      {"Color1=1,2", 1, 0, 0},
      {"Color1=1,,2,3", 1, 0, 0},
      {"[2]\n1=-2147483648,1,1,1,1", 1, 0, 0},  // colour numbers are 16-bit ids + 1
      {"[2]\n1=1,1,1,1,32768", 1, 0, 0},
      {"[2]\n1=0,1,1,1,1", 1, 0, 0},
      {"[2]\n32767=32767,1,1,1,1", 0, 0, 1},
      {"[2]\n32768=1,1,1,1,1", 1, 0, 0},
      {"[2]\n-2147483648=1,1,1,1,1", 1, 0, 0},
      {"[-2147483648]\n1=1,1,1,1,1", 0, 0, 1},
      {"[2147483648]\n1=1,1,1,1,1", 2, 0, 0},    // bad group: its lines fall outside any group
      {"[2]\n1 = 3 , 3 , 3 , 3 , 3", 0, 0, 1},
  };
  // Each case gets a fresh ColorDef, so skipped() and the table sizes reflect that one line alone.
  // For "[2147483648]" both the bad header and its element line are counted.
  for (const auto& c : cases) {
    ColorDef cd;
    EXPECT_EQ(cd.Parse(c.line), c.skipped) << c.line;
    EXPECT_EQ(cd.skipped(), c.skipped) << c.line;
    EXPECT_EQ(cd.colors().size(), c.colours) << c.line;
    size_t elems = 0;
    for (const auto& g : cd.groups()) elems += g.elems.size();
    EXPECT_EQ(elems, c.elems) << c.line;
  }
  ColorDef cd;
  // Modulo 256 traced: −2147483648 is a multiple of 256, giving 0. −1 gives 255, which widens to
  // 65535. 256 gives 0.
  cd.Parse("Color1=-2147483648,-1,256");
  EXPECT_EQ(cd.colors()[0].red, 0);
  EXPECT_EQ(cd.colors()[0].green, 255 * 257);
  EXPECT_EQ(cd.colors()[0].blue, 0);
}

// LoadOrShipped reports which file it kept: 1 is the own file, 2 the shipped one, 0 neither. An
// own file that yields no colour falls back to the shipped file. own_skipped is −1 when the own
// path could not be read as a file at all (missing, directory or FIFO).
TEST(DisplayColorDef, UnusableOwnFileFallsBackToTheShippedOne) {
  testutil::TempDir wd{"colordef"};
  const std::string shipped = std::string(SIDECAR_ASSETS_DIR) + "/ColorDef.txt";
  const std::string own = wd.path() + "/ColorDef.txt";
  ColorDef ref;
  ASSERT_TRUE(ref.Load(shipped));
  const struct { const char* name; const char* text; int which, skipped; } cases[] = {
      {"empty", "", 2, 0},
      {"comments", "# nothing\n\n", 2, 0},
      {"garbage", "\x01\x02garbage\nColor=1\n[x]\n", 2, 3},
      {"group only", "[4]\n", 2, 0},
      {"one colour", "Color1=1,2,3\nnonsense\n", 1, 1},
      {"missing", nullptr, 2, -1},
      {"directory", nullptr, 2, -1},
      {"fifo", nullptr, 2, -1},
  };
  for (const auto& c : cases) {
    // The previous case may have left a file, a FIFO or a directory at the path. Both removals run
    // so that each case starts from nothing there.
    std::remove(own.c_str());
    rmdir(own.c_str());
    if (c.text) testutil::WriteFile(own, c.text);
    if (std::string(c.name) == "directory") {
      ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    }
    if (std::string(c.name) == "fifo") {
      ASSERT_EQ(mkfifo(own.c_str(), 0644), 0);
    }
    ColorDef cd;
    int allocs = 0;
    auto alloc = [&](uint16_t, uint16_t, uint16_t) { return uint32_t(++allocs); };
    const ColorDef::Source src = cd.LoadOrShipped(own, shipped, alloc);
    EXPECT_EQ(src.which, c.which) << c.name;
    EXPECT_EQ(src.own_skipped, c.skipped) << c.name;
    // Pixels are allocated only for the table finally kept. A rejected own file must allocate
    // none.
    EXPECT_EQ(size_t(allocs), cd.colors().size()) << c.name;  // only the file kept
    EXPECT_EQ(cd.colors().size(), c.which == 2 ? ref.colors().size() : 1u) << c.name;
  }
  // Neither file usable: an empty table, every lookup 0.
  ColorDef cd;
  // With both paths missing, the result is an empty table and every lookup returns 0.
  EXPECT_EQ(cd.LoadOrShipped(wd.path() + "/none", wd.path() + "/none2").which, 0);
  EXPECT_TRUE(cd.Empty());
  std::remove(own.c_str());
  rmdir(own.c_str());
}

TEST(DisplayColorDef, ShippedFileHasTheScreensGroups) {
  ColorDef cd;
  ASSERT_TRUE(cd.Load(std::string(SIDECAR_ASSETS_DIR) + "/ColorDef.txt"));
  // The screens need groups 2, 4 and 5 with element ids 0..8, 0..14 and 0..4. Every element must
  // name a defined colour in each of the COLOR_MODES modes.
  const struct { int group, elems; } need[] = {{2, 9}, {4, 15}, {5, 5}};
  for (const auto& n : need)
    for (int e = 0; e < n.elems; ++e)
      for (int m = 0; m < COLOR_MODES; ++m) {
        bool found = false;
        for (const auto& g : cd.groups())
          if (g.num == n.group)
            for (const auto& el : g.elems)
              if (el.id == e) found = cd.FindColor(el.color[m]) != nullptr;
        EXPECT_TRUE(found) << "group " << n.group << " element " << e << " mode " << m;
      }
}

// Titles of several words are laid out whole: a space moves the pen on.
TEST(DisplayBitmapFont, SpacesKeepTheWholeTitle) {
  struct Case {
    int font;
    const char* text;
    int placed;
    int last_x;  // left edge of the last glyph
  };
  // Label glyphs advance the pen by their width (14 for these letters); a space advances it 8 and
  // places nothing. "A B1C" stops at the '1', which FONT_LABEL lacks. A last_x of −1 skips the
  // position check.
  const Case cases[] = {
      {FONT_LABEL, "LOG BOOK", 7, 14 * 3 + 8 + 14 * 3},
      {FONT_LABEL, "CALLSIGN REPETITION CHECKLIST", 27, -1},
      {FONT_LABEL, "  A", 1, 16},
      {FONT_LABEL, "A B1C", 2, 14 + 8},
      {FONT_METER, "12 V", 3, 2 + 6 + 4},
  };
  for (const Case& c : cases) {
    GlyphPlace g[64];
    const int n = BitmapFont_Layout(c.font, c.text, 0, g, 64);
    EXPECT_EQ(n, c.placed) << c.text;
    if (c.last_x >= 0 && n > 0) {
      EXPECT_EQ(g[n - 1].x, c.last_x) << c.text;
    }
    for (int i = 1; i < n; ++i) EXPECT_GT(g[i].x, g[i - 1].x) << c.text;
  }
}

TEST(DisplayBitmapFont, Layout) {
  GlyphPlace g[16];
  // The pen starts at x = 10. '/' is 8 wide, so C sits at 10+14+14+8.
  EXPECT_EQ(BitmapFont_Layout(FONT_LABEL, "AB/C", 10, g, 16), 4);
  EXPECT_EQ(g[3].x, 10 + 14 + 14 + 8);
  EXPECT_EQ(g[2].offset, 350);
  EXPECT_EQ(g[2].width, 8);
  EXPECT_EQ(BitmapFont_Layout(FONT_LABEL, "A1", 0, g, 16), 1);
  EXPECT_EQ(BitmapFont_Layout(FONT_LABEL, "IJK", 0, g, 16), 3);
  EXPECT_EQ(g[0].offset, 112);
  EXPECT_EQ(g[1].offset, 116);
  EXPECT_EQ(g[2].offset, 126);
  // Meter widths traced: '1' 2, '2' 6, '.' 2, '5' 6, 'V' 6 and '%' 8. Their sum gives C's left
  // edge.
  EXPECT_EQ(BitmapFont_Layout(FONT_METER, "12.5V%C", 0, g, 16), 7);
  EXPECT_EQ(g[6].offset, 88);
  EXPECT_EQ(g[6].x, 2 + 6 + 2 + 6 + 6 + 8);
  // Layout places no more glyphs than the output array's capacity, here 4.
  EXPECT_EQ(BitmapFont_Layout(FONT_LABEL, "ABCDEFGHIJ", 0, g, 4), 4);  // bounded
  // An unknown font number places nothing, and BitmapFont_Get returns null for numbers outside the
  // table.
  EXPECT_EQ(BitmapFont_Layout(7, "A", 0, g, 16), 0);
  EXPECT_EQ(BitmapFont_Get(3), nullptr);

  EXPECT_EQ(BitmapFont_Get(-1), nullptr);
  // Every glyph lies inside its strip.
  for (int f = 0; f < FONT_COUNT; ++f) {
    const BitmapFontDesc* d = BitmapFont_Get(f);
    // Each glyph's offset plus width stays within strip_w, so copying a glyph never reads past its
    // strip.
    for (int i = 0; i < d->count; ++i) EXPECT_LE(d->offset[i] + d->width[i], d->strip_w);
  }
}

}  // namespace
