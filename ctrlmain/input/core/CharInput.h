// The text-entry component's core: a form of rows of fields, each with a
// text, a maximum length, an attribute word and an optional numeric maximum;
// one key at a time edits the focused field or moves the focus.  Pure: the X
// layer (CharacterInput.h) turns an XKeyEvent into an InputKey and draws.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- attribute word ----
constexpr uint32_t ATTR_SELECT = 1u << 31;     // value chosen by the screen, not typed
constexpr uint32_t ATTR_GROUPBTN = 1u << 30;   // group button (with ATTR_SELECT)
constexpr uint32_t ATTR_PRESSED = 1u << 29;    // group button drawn pressed
constexpr uint32_t ATTR_NOUPDOWN = 1u << 28;   // Up and Down ignored (typed field)
constexpr uint32_t ATTR_DIGIT = 1u << 27;
constexpr uint32_t ATTR_UPPER = 1u << 26;
constexpr uint32_t ATTR_LOWER = 1u << 25;
constexpr uint32_t ATTR_SIGN = 1u << 24;       // the sign group in bits 20..23
constexpr uint32_t ATTR_LOGSAFE = 1u << 15;    // text goes to the log files: no ',' or '"'
constexpr uint32_t Attr_SignGroup(uint32_t g) { return ATTR_SIGN | ((g & 0xF) << 20); }
constexpr uint32_t Attr_BtnGroup(uint32_t g) { return (g & 0xF) << 16; }
constexpr uint32_t Attr_SignGroupOf(uint32_t a) { return (a >> 20) & 0xF; }
constexpr uint32_t Attr_BtnGroupOf(uint32_t a) { return (a >> 16) & 0xF; }

// ---- sign groups ----
constexpr int SIGN_GROUPS = 6;
struct InputSignGroup {
  int16_t siSignDataNumMax;
  char cSignData[52];
};
extern const InputSignGroup stInputCtrlSignTbl[SIGN_GROUPS];

// ---- form ----
constexpr int INPUT_ROWS_MAX = 30, INPUT_FIELDS_MAX = 30, INPUT_TEXT_MAX = 64;

struct input_judgment_tbl {
  uint8_t ucInputJudgmentFlag = 1;  // 0: check the limit
  uint8_t ucComparisonFlag = 0;     // 1: compare against the maximum
  double dMaximumValue = 0;
  double dMinimumValue = 0;         // kept; only the maximum is enforced
};

struct field_pos_data {
  int iBackPixmap_src_x = 0, iBackPixmap_src_y = 0;
  unsigned uiBackPixmap_width = 0, uiBackPixmap_height = 0;
  int iWindow_dest_x = 0, iWindow_dest_y = 0;
  int iDrawX_FontBacePoss = 0, iDrawY_FontBacePoss = 0;
};

struct input_field {
  bool has_buffer = true;
  char pcEditString[INPUT_TEXT_MAX] = {};
  uint8_t ucMaxChars = 0;       // maximum number of characters (< INPUT_TEXT_MAX)
  int iMaxPixels = 0;
  uint32_t ulFieldAttr = 0;
  field_pos_data pos;
  input_judgment_tbl judge;
};

struct input_arrow_info {
  uint8_t ucFieldNum = 0;       // fields in the row (1..30)
  uint8_t ucFocusFieldPos = 0;
  input_field field[INPUT_FIELDS_MAX];
};

struct input_internal_setup {
  uint8_t ucPaintFlag = 1;   // redraw every field
  uint8_t ucArrowFlag = 0;   // redraw the focused row's field and its neighbours
  uint8_t ucCursorPos = 0;
  uint8_t ucWordSelectStatFlag = 0;
};

struct input_screen_info {
  uint8_t ucArrowNum = 1;    // rows (1..30)
  uint8_t ucArrowPos = 0;    // focused row
  input_internal_setup setup;
  input_arrow_info arrow[INPUT_ROWS_MAX];
  // Key filter memory: the last real key event (time, key code).
  unsigned long last_time = 0;
  unsigned last_keycode = 0;
};

// ---- keys ----
struct InputKey {
  uint32_t keysym = 0;
  char ch = 0;               // the character the key gives (0 none)
  unsigned long time = 0;    // event time stamp
  unsigned keycode = 0;
  bool synthetic = false;    // sent by a program (time stamps are not real)
};
// Key symbols the component knows (X keysym values).
enum : uint32_t {
  KS_BACKSPACE = 0xFF08, KS_TAB = 0xFF09, KS_RETURN = 0xFF0D, KS_ESCAPE = 0xFF1B, KS_LEFT = 0xFF51,
  KS_UP = 0xFF52, KS_RIGHT = 0xFF53, KS_DOWN = 0xFF54, KS_DELETE = 0xFFFF, KS_LEFT_TAB = 0xFE20,
  KS_KP_DECIMAL = 0xFFAE, KS_KP_0 = 0xFFB0, KS_KP_9 = 0xFFB9,
};

// The character a keypad key stands for (digits and the decimal point), 0 otherwise.
char Input_Keypad_Char(uint32_t keysym);
// Lexical test of one character against a field's attribute word.
bool InputLexicalAnalysis(uint32_t attr, char c);
// Numeric value of a field's text: digits with at most one decimal point and
// an optional leading sign; other characters are skipped.
double InputValidityJudgment(const char* text);
// Whether a field takes the focus on Tab, Up and Down.
bool Input_Focusable(const input_field& f);

// The form's focused field (nullptr when the row or field index is out of range).
input_field* Input_Focused(input_screen_info* form);

// Handles one key press.  Returns 1 when the key was a repeat and nothing was
// done, else 0.  Sets the paint flags for the redraw.
int KeyEventAnl(input_screen_info* form, const InputKey& key);

// Focus and cursor back to the start, everything to be redrawn.
void CharacterInputReset(input_screen_info* form);
