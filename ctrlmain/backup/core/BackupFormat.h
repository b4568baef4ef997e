// Menu backups and memory-channel backups: the card file formats, the frames
// of the exchange with the radio, the checks a card file passes before any
// byte of it goes to the radio, the tags and the channel numbering.  Pure.
//
// Menu file (.mep):     0x34, N, N menu bytes                  (N + 2 bytes)
// Channel file (.mcl):  0x3C, L (16 bits, MSB first), L bytes  (L + 3 bytes)
// Tag file (.mcltag):   99 tags of 13 characters, NUL padded   (1287 bytes)
//
// To the radio:  0x35 N data | 0x35 0x01 code       (menu load / failure)
//                0x34 0x01 code                     (menu save answer)
//                0x3D Lhi Llo data | 0x3D 0x00 0x01 code   (channel load / failure)
//                0x3C 0x00 0x01 code                (channel save answer)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using BkBytes = std::vector<uint8_t>;

constexpr uint8_t BK_MENU_SAVE = 0x34;  // menu block from the radio; first byte of a menu file
constexpr uint8_t BK_MENU_LOAD = 0x35;
constexpr uint8_t BK_MEM_SAVE = 0x3C;   // channel block from the radio; first byte of a channel file
constexpr uint8_t BK_MEM_LOAD = 0x3D;

constexpr int BK_MENU_MAX = 255;        // menu bytes a frame can carry
constexpr int BK_MEM_MAX = 2356;        // channel data bytes a frame can carry
constexpr int BK_MENU_FILE_MAX = BK_MENU_MAX + 2;
constexpr int BK_MEM_FILE_MAX = 5000;   // read buffer for channel files

constexpr int BK_CHANNELS = 99;
constexpr int BK_TAG_CHARS = 13;        // field width, NUL included
constexpr int BK_TAG_MAX = 12;          // characters a tag may hold
constexpr int BK_TAG_FILE = BK_CHANNELS * BK_TAG_CHARS;
static_assert(BK_TAG_FILE == 1287);

enum BkKind : uint8_t { BK_MENU = 0, BK_MEMCH = 1 };

// Result codes shared with the card layer (File_LS); 16 also for a file
// whose content does not pass the checks below.
constexpr uint8_t BK_INVALID_FILE = 16;
constexpr uint8_t BK_BAD_NAME = 8;

// Card file from the radio's block frame (command, length, data; checksum
// optional).  Empty when the frame is not a well-formed block.
BkBytes Bk_FileFromBlock(BkKind k, const uint8_t* frame, size_t len);

// Checks a card file before anything is sent: first byte, announced length
// against the file's size (N + 2, L + 3) and against what one frame carries.
// 0 when sound, else BK_INVALID_FILE.
uint8_t Bk_CheckFile(BkKind k, const uint8_t* file, size_t size);

// Body of the load frame for a file that passed Bk_CheckFile.
BkBytes Bk_LoadBody(BkKind k, const uint8_t* file, size_t size);
BkBytes Bk_LoadFailBody(BkKind k, uint8_t code);
BkBytes Bk_SaveAnswerBody(BkKind k, uint8_t code);

// Answer code: the screen flag (1 same name / overwrite question, 2 select
// file) when set, else the card layer's code with 2 (too many files) as 4.
uint8_t Bk_AnswerCode(uint8_t screen_flag, uint8_t fls_code);

// Message for a result code and screen flag; "" for none.  The last test
// that matches wins; in save mode a missing folder or file is not shown.
const char* Bk_ErrorMsg(uint8_t code, uint8_t screen_flag, bool save);

// File cursor over a list of n names plus the empty slot after them.  The
// overwrite question belongs to one entry: any move drops it.
struct BkCursor {
  uint32_t pos = 0;
  bool overwrite_pending = false;
};
// dir 0 up, 1 down.  Save mode wraps a position beyond the list to 0.
void Bk_CursorMove(BkCursor* c, int dir, uint32_t n, bool save);
// After the list was read again (n names).
void Bk_CursorClamp(BkCursor* c, uint32_t n, bool save);

// Tags.  A tag is valid when it holds at most 12 printable ASCII characters
// followed by NULs.
bool Bk_TagValid(const char* field13);
// Copies a tag table from a file image; invalid tags become empty.  Returns
// the number of tags dropped, or -1 when the size is not 1287 (table kept).
int Bk_TagsFromFile(const uint8_t* img, size_t size, char tags[BK_CHANNELS][BK_TAG_CHARS]);
// Sets one tag from text; false (tag unchanged) when the text is not valid.
bool Bk_TagSet(char tag[BK_TAG_CHARS], const std::string& text);

// File names typed by the operator: at most BK_NAME_CHARS characters of
// letters, digits, '_' and '-', optionally followed by "." and the
// feature's ident (added when missing); spaces around it are dropped.  ""
// when the text is no sound name (answered as an invalid file name).
constexpr int BK_NAME_CHARS = 20;
std::string Bk_TypedName(const std::string& text, const char* ident);

// Card folders, name stem and ident of a feature for one radio model (0 the
// first, 1 the second).  The tag folder is null for the menu.
struct BkFolders {
  const char* folder;
  const char* tag_folder;
  const char* stem;
  const char* ident;
};
BkFolders Bk_Folders(BkKind k, uint8_t model);

// Channel numbering: consecutive "1-01".."1-99", group "1-01".."1-19",
// "2-01".."5-20".
void Bk_ConsecutiveNo(int ch, char out[8]);
void Bk_GroupNo(int ch, char out[8]);
// Channel index (0..98) of a row from its number text as the radio shows it:
// consecutive or group number, or a plain number 1..99; -1 when none.
int Bk_ChannelIndex(const char* text, size_t n);
// Tag indices of the nine visible rows from the first row's index (wraps
// after channel 99 to channel 1).
void Bk_VisibleTags(int first, int out[9]);

// Our radio's channel data (the L bytes of a channel block): 99 records.
//   0 channel 1..99 (0: empty)   1..4 frequency, 8 BCD digits of Hz
//   5 mode code (radio numbering 0..11)   6..9 repeater   10..12 tone
//   13..17 tone frequency   18..22 spare
constexpr int BK_REC = 23;
constexpr int BK_MEM_DATA = BK_CHANNELS * BK_REC;
static_assert(BK_MEM_DATA <= BK_MEM_MAX);
struct BkChannel {
  int ch = 0;
  uint32_t hz = 0;
  int mode = 0;
  uint8_t rest[BK_REC - 6]{};
};
bool Bk_ChannelDecode(const uint8_t* rec, BkChannel* out);  // false: bad BCD or mode
void Bk_ChannelEncode(const BkChannel& c, uint8_t* rec);
// Radio mode code to its name ("LSB" ...); null for codes outside the table.
const char* Bk_ModeName(int radio_code);
int Bk_ModeFromName(const std::string& name);  // -1 when unknown
// "14.250.000" style text of a frequency in Hz.
std::string Bk_FreqText(uint32_t hz);

// One row of the radio's channel display block (nine entries of 25 bytes):
//   0 flags (0x40 cursor, 0x20 mask restore)  1..4 channel number text
//   5..8 frequency BCD  9 low nibble mode  11..14 repeater  16..18 tone
//   20..24 tone frequency
constexpr int BK_LINE_BYTES = 25;
struct BkLine {
  bool cursor = false, masked = false;
  char no[5]{};
  std::string freq;      // "14.250.000"
  const char* mode = "";  // "" for a code outside the table (ok = false)
  char rpt[5]{}, tone[4]{}, tone_freq[6]{};
  bool ok = true;
};
BkLine Bk_LineDecode(const uint8_t* e);
