// The function-key label tables as data.
#include "ctrlmain/screens/FuncKeyTbl.h"

#include <cstring>

#include "ctrlmain/screens/ScreenMatrix.h"

namespace {
// A blank key: FKey_Place gives it no lines and no position, so its empty text and image 0 are
// never drawn.
constexpr FKeyLabel N{FKL_NONE, {}, {}, 0};
// Arrow labels carry only the image number; FKey_Place centres them on their key with no text
// lines.
constexpr FKeyLabel AD{FKL_ARROW, {}, {}, ARROW_DOWN};
constexpr FKeyLabel AU{FKL_ARROW, {}, {}, ARROW_UP};
constexpr FKeyLabel AL{FKL_ARROW, {}, {}, ARROW_LEFT};
constexpr FKeyLabel AR{FKL_ARROW, {}, {}, ARROW_RIGHT};

// Builds a text label at compile time, copying at most 8 characters of each line and stopping at
// the first terminator. Longer strings are cut, and an 8-character line keeps no terminator, which
// FKey_Line adds. An empty second line leaves line2 all zero, which FKey_Place reads as a one-line
// label; T("  MAP", "  ADD") gives two lines.
constexpr FKeyLabel T(const char* a, const char* b = "") {
  FKeyLabel l{FKL_TEXT, {}, {}, 0};
  for (int i = 0; i < 8 && a[i]; ++i) l.line1[i] = a[i];
  for (int i = 0; i < 8 && b[i]; ++i) l.line2[i] = b[i];
  return l;
}
// The key-8 label that most rows share.
constexpr FKeyLabel DSP = T("DISPLAY");
}  // namespace

// Page-0 rows, picked by (screen - 1) / 100 in Ind_AreaD_Labels: screen 601 gives (600) / 100 = 6,
// the row starting "   SET". Each row holds the eight keys in order, key 8 last.
const FKeyRow stFunc_Key_Tbl[FUNC_KEY_ENTRIES] = {
    {T("  FUNC"), T("  SPAN"), T("   ATT"), T("   A/B"), T("  DUAL"), T("CTR/FIX"), T("  LBWS"), DSP},
    {N, N, N, N, N, N, N, DSP},
    {N, N, N, N, N, N, N, DSP},
    {N, T("[MAIN]"), N, N, N, N, N, DSP},
    {N, T("[SUB]"), N, N, N, N, N, DSP},
    {T("  FUNC"), AD, AU, T("  EDIT"), T("   MAP"), T("  MAP", "  ADD"), T("SAVE /", "LOAD"), DSP},
    {T("   SET"), T("FORMAT"), T("  CITY"), T("  LIST"), T(" TIMER"), N, T("   MAP"), DSP},
    {N, T("  LOAD"), T("  SAVE"), AL, AR, AD, AU, N},
    {N, T("  LOAD"), T("  SAVE"), N, T(" MASK /", "RESTORE"), AD, AU, DSP},
    {T("  ZONE"), T("   CCW"), T("   CW"), T("  MODE"), T("  SLOW"), T("  FAST"), T("   MAP"), DSP},
    {N, T("MARKER"), AL, AR, T(" ERASE"), T("SWR CK"), N, DSP},
    {N, T("[SEND]"), N, N, N, N, N, DSP},
    {N, N, N, T("   MAP", " MODE1"), T("   MAP", " MODE2"), T("   MAP", " MODE3"), T("   LIST"), DSP},
    {N, N, N, N, N, N, N, DSP},
    {N, T("[REMOTE]"), N, N, N, N, N, DSP},
    {N, T("  MODE"), T("SOURCE"), T("  ATT"), N, T(" LEVEL"), T("SWEEP"), DSP},
    {N, N, N, N, N, N, N, DSP},
    {N, N, N, N, N, N, N, N},
};

// The band scope's pages 1 to 7, reached through its rules' sub_keys with sub_key_pages 7; page n
// takes row n - 1.
const FKeyRow stFunc_SpAn_SubKey_Tbl[7] = {
    {T("MKR", "ON/OFF"), AL, AR, T("P.SRCH"), T("  CF"), T("TRACE"), T("EXIT"), DSP},
    {T("  FUNC"), T("  SPAN"), T("   ATT"), T("   A/B"), T("DUAL", "OFF"), T("STATUS"), N, DSP},
    {T("MKR", "ON/OFF"), AL, AR, T("P.SRCH"), T("  CF"), T("TRACE"), T("EXIT"), DSP},
    {N, T("  SPAN"), T("   ATT"), T("   A/B"), AL, AR, T("  LBWS"), DSP},
    {T("MKR", "ON/OFF"), AL, AR, T("P.SRCH"), T("  CF"), T("TRACE"), T("EXIT"), DSP},
    {N, T("  SPAN"), T("   ATT"), T("   A/B"), T("  DUAL"), T("CTR/FIX"), T("REFRESH"), DSP},
    {N, T("  SPAN"), T("   ATT"), T("   A/B"), T("DUAL", "OFF"), T("STATUS"), T("REFRESH"), DSP},
};

const FKeyRow stFunc_LogBook_SubKey_Tbl[12] = {
    {T("  FUNC"), N, N, T(" CHECK"), T("SUMMARY"), T(" CONFIG"), N, DSP},
    {N, AD, AU, N, N, N, N, DSP},
    {N, AD, AU, N, T(" SELECT"), N, N, DSP},
    {N, N, N, T(" RECORD"), T("UN-", "RECORD"), N, T("   EXIT"), DSP},
    {AD, AU, N, T(" SELECT"), T("NAME", "EDIT"), T("SETTING"), T("   EXIT"), DSP},
    {N, N, N, N, T(" RECORD"), T("UN-", "RECORD"), T("   EXIT"), DSP},
    {AD, AU, N, T("  FILE"), T("SAVE /", "LOAD"), T("   GO"), T("   EXIT"), DSP},
    {AD, AU, T(" SELECT"), T("DB EDIT"), N, T(" S-LIST"), T("   EXIT"), DSP},
    {AD, AU, T("   ADD"), T("  OVER", "  WRITE"), T("DB SAVE"), T(" DEF DB"), T("   EXIT"), DSP},
    {AD, AU, N, N, T("  MARK"), T("   DEL"), T("   EXIT"), DSP},
    {N, T("MODE-SEL"), T("  OP-SEL"), AD, AU, T("   RUN"), T("   EXIT"), DSP},
    {AD, AU, AL, AR, T("   ONLY", "   THIS"), T("    ALL", " SELECT"), T("   EXIT"), DSP},
};

const FKeyRow stFunc_WorldMap_SubKey_Tbl[11] = {
    {AD, AU, N, T("  DEL"), T("  UP"), T("  DOWN"), T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), DSP},
    {AD, AU, AL, AR, N, T("LON/LAT"), T("SELECT"), DSP},
    {AD, AU, AL, AR, N, T("SECADJ"), T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), DSP},
    {AD, AU, AL, AR, N, N, T("SELECT"), T(" EXIT")},
    {AD, AU, AL, AR, N, T("GPS"), T("SELECT"), DSP},
};

const FKeyRow stFunc_Menu_SubKey_Tbl[2] = {
    {N, T("CANCEL"), T("   GO"), N, N, AD, AU, N},
    {N, T("CANCEL"), T("   GO"), T("  FILE"), N, AD, AU, N},
};

const FKeyRow stFunc_MemCH_SubKey_Tbl[2] = {
    {N, T("CANCEL"), T("   GO"), N, N, AD, AU, DSP},
    {N, T("CANCEL"), T("   GO"), T("  FILE"), N, AD, AU, DSP},
};

const FKeyRow stFunc_Rotator_SubKey_Tbl[2] = {
    {N, T("   CCW"), T("   CW"), T("  MODE"), T("  START"), N, T("   MAP"), DSP},
    {N, AD, AU, T("  MODE"), T("MR/ERASE"), T("    MW"), T("   MAP"), DSP},
};

const FKeyRow stFunc_Af_SubKey_Tbl[1] = {
    {N, T("  MODE"), T("SOURCE"), T("  ATT"), N, T(" LEVEL"), T("SWEEP"), DSP},
};

const FKeyRow stSelectFunc_Key_Tbl[1] = {
    {T("     MAP"), T("RF SCOPE"), T("AF SCOPE"), T("LOGBOOK"), T("    SWR"), T("ROTATOR"),
     T("MCH LIST"), DSP},
};

// Clears *err first, so every non-null return and the hidden case leave it false.
const FKeyRow* Ind_AreaD_Labels(uint32_t mode, uint8_t flag, bool* err) {
  *err = false;
  if (flag == 0) return nullptr;
  if (flag == 2) return &stSelectFunc_Key_Tbl[0];
  // Any flag other than 0, 1 or 2 is refused with *err set.
  if (flag != 1) {
    *err = true;
    return nullptr;
  }
  // The low byte of the mode word is the page; 0 is the screen's main page.
  const uint32_t screen = Screen_No(mode), page = mode & 0xFF;
  if (page == 0) {
    // Screen 0 would make (screen - 1) wrap around as unsigned, so it is refused first.
    if (screen == 0) {
      *err = true;
      return nullptr;
    }
    const uint32_t entry = (screen - 1) / 100;
    if (entry >= uint32_t(FUNC_KEY_ENTRIES)) {
      *err = true;
      return nullptr;
    }
    return &stFunc_Key_Tbl[entry];
  }
  // A screen without rules, or without a table of its own, takes only page 0.
  const ScreenRules* r = Screen_Rules(mode);
  const FKeyRow* tbl = r ? r->sub_keys : nullptr;
  const uint32_t n = r ? r->sub_key_pages : 0;
  // Pages run from 1 to sub_key_pages: for the band scope, page 7 gives row 6 and page 8 is
  // refused.
  if (!tbl || page > n) {
    *err = true;
    return nullptr;
  }
  return &tbl[page - 1];
}

bool Ind_AreaD_KeyShown(uint32_t mode, int key, uint8_t ref_key_shown) {
  const uint32_t page = mode & 0xFF;
  const ScreenRules* r = Screen_Rules(mode);
  // Key 6 counted from zero is the seventh key. Only screens whose rules set ref_key, on pages 6
  // and 7, can hide it; everywhere else every key is shown.
  if (r && r->ref_key && (page == 6 || page == 7) && key == 6) return ref_key_shown != 0;
  return true;
}

FKeyPlace FKey_Place(const FKeyLabel& l, int key) {
  FKeyPlace p{0, 0, 0, 0, 0};
  if (key < 0 || key >= FKEYS) return p;
  if (l.kind == FKL_ARROW) {
    // Keys are 99 pixels apart. An arrow is centred 49 pixels in, so key 3's arrow sits at x =
    // 346, while a text label on key 3 starts at x = 312.
    p.x = 99 * key + 49;
    p.baseline1 = 16;  // vertical centre of the 32-pixel bar
    return p;
  }
  if (l.kind != FKL_TEXT) return p;
  p.x = 99 * key + 15;
  // A non-empty second line switches to two smaller lines so that both fit the 32-pixel bar.
  if (l.line2[0]) {
    p.lines = 2;
    p.baseline1 = 15;
    p.baseline2 = 28;
    p.font_px = 14;
  } else {
    p.lines = 1;
    p.baseline1 = 23;
    p.font_px = 17;
  }
  return p;
}

void FKey_Line(const char line[8], char out[9]) {
  // All 8 bytes are copied; out[8] terminates a line that fills all eight, and a shorter line
  // already ends at its own zero.
  memcpy(out, line, 8);
  out[8] = 0;
}
