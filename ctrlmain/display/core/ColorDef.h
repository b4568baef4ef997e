// The colour file "ColorDef.txt" and the lookup of a screen element's colour
// in the current colour mode.  Pure: X colour allocation is a callback.
//
// File format (lines up to 255 characters; longer lines are cut):
//   # comment                       skipped, as are empty lines
//   [Color]                         colour section
//   ColorN=r,g,b                    colour id N-1; components mod 256, x257
//   [G]                             element group G (decimal)
//   N=a,b,c,d,e                     element N-1: colour ids a-1..e-1 for modes 0..4
// Lists keep file order; a lookup takes the first match.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int COLOR_MODES = 5;

struct ColorDefColor {
  int32_t id;
  uint16_t red, green, blue;  // 16-bit X components
  uint32_t pixel;             // filled by the allocator
};
struct ColorDefElem {
  int16_t id;
  int16_t color[COLOR_MODES];
};
struct ColorDefGroup {
  int32_t num;
  std::vector<ColorDefElem> elems;
};

class ColorDef {
 public:
  // Parses the text; allocate(r, g, b) gives each colour's pixel (may be null:
  // pixel 0).  Returns the number of lines skipped as malformed.
  int Parse(const std::string& text,
            const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate = nullptr);
  // Reads and parses a file; false when it cannot be read or is not a
  // regular file (the table stays empty).
  bool Load(const std::string& path,
            const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate = nullptr);
  void Clear() { colors_.clear(); groups_.clear(); }
  bool Empty() const { return colors_.empty() && groups_.empty(); }
  // True when the table holds a colour or an element.
  bool Usable() const;
  // Lines skipped as malformed by the last Parse or Load.
  int skipped() const { return skipped_; }

  // The working directory's file, or the shipped one when that cannot be
  // read or holds nothing usable.  Colours are allocated only for the file
  // kept.  which: 0 none usable, 1 own, 2 shipped; own_skipped: lines of the
  // own file skipped (-1 when it could not be read).
  struct Source {
    int which = 0;
    int own_skipped = -1;
  };
  Source LoadOrShipped(const std::string& own, const std::string& shipped,
                       const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate = nullptr);

  // Pixel of the element's colour in the mode; 0 when the mode is out of
  // range or the group, element or colour is unknown.
  uint32_t GetColor(int group, int elem, int mode) const;
  uint32_t GetColorById(int id) const;
  const ColorDefColor* FindColor(int id) const;

  const std::vector<ColorDefColor>& colors() const { return colors_; }
  const std::vector<ColorDefGroup>& groups() const { return groups_; }

 private:
  std::vector<ColorDefColor> colors_;
  std::vector<ColorDefGroup> groups_;
  int skipped_ = 0;
};
