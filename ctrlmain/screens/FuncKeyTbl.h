// Function-key bar (Area D): the label tables and where each label goes.
#pragma once
#include <cstdint>

// One label record (18 bytes): kind, two lines of 8 characters, image number.
struct FKeyLabel {
  uint8_t kind;      // 0 nothing, 1 text, 2 arrow image
  char line1[8];     // not terminated when 8 characters long
  char line2[8];     // empty: one line
  uint8_t image;     // kind 2: 0 down, 1 up, 2 left, 3 right
};
static_assert(sizeof(FKeyLabel) == 18);

enum : uint8_t { FKL_NONE = 0, FKL_TEXT = 1, FKL_ARROW = 2 };
enum : uint8_t { ARROW_DOWN = 0, ARROW_UP = 1, ARROW_LEFT = 2, ARROW_RIGHT = 3 };
constexpr int FKEYS = 8;
constexpr int FUNC_KEY_ENTRIES = 18;

using FKeyRow = FKeyLabel[FKEYS];
extern const FKeyRow stFunc_Key_Tbl[FUNC_KEY_ENTRIES];
extern const FKeyRow stFunc_SpAn_SubKey_Tbl[7];
extern const FKeyRow stFunc_LogBook_SubKey_Tbl[12];
extern const FKeyRow stFunc_WorldMap_SubKey_Tbl[11];
extern const FKeyRow stFunc_Menu_SubKey_Tbl[2];
extern const FKeyRow stFunc_MemCH_SubKey_Tbl[2];
extern const FKeyRow stFunc_Rotator_SubKey_Tbl[2];
extern const FKeyRow stFunc_Af_SubKey_Tbl[1];
extern const FKeyRow stSelectFunc_Key_Tbl[1];

// The eight labels for a mode word and function-display flag (0 hidden,
// 1 keys of the screen and page, 2 function select).  Page byte 0 takes entry
// (screen - 1) / 100 of stFunc_Key_Tbl, page n >= 1 entry n - 1 of the
// screen's own table.  Returns null for flag 0, and null with *err set when
// the entry is outside its table (the start-up logo 0x709 would ask for entry
// 18 of an 18-entry table) or the screen has no pages.
const FKeyRow* Ind_AreaD_Labels(uint32_t mode, uint8_t flag, bool* err);

// False for the reference key ("REFRESH", key 7 on the band scope's pages
// 6 and 7) while the radio's scope frames hide it (first-model frames).
bool Ind_AreaD_KeyShown(uint32_t mode, int key, uint8_t ref_key_shown);

// Where a label is drawn in the 800 x 32 bar.
struct FKeyPlace {
  int x;           // text: left edge; arrow: centre
  int lines;       // text lines (0 for none or arrow)
  int baseline1;   // first line
  int baseline2;   // second line
  int font_px;     // helvetica bold 17 for one line, 14 for two
};
FKeyPlace FKey_Place(const FKeyLabel& l, int key);
// Text of a line as a C string (at most 8 characters).
void FKey_Line(const char line[8], char out[9]);
