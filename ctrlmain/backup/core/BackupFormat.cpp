/*
 * Turns the radio's save frames into card file images and back into load frames, builds the short
 * answer bodies, and maps result codes to message text. It also moves and clamps the file list
 * cursor, checks memory-channel tags and typed file names, and picks the folders for each kind and
 * model. Finally it converts channel numbers, BCD frequencies and the radio's channel lines for
 * display. A menu frame has a one-byte data length after its command byte (header 2 bytes), while
 * a memory-channel frame has a two-byte big-endian length (header 3 bytes).
 */
#include "ctrlmain/backup/core/BackupFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the data length after the command byte: a menu frame takes b[1] alone, while a
// memory-channel frame with 0x01 0x20 gives 288.
size_t announced(BkKind k, const uint8_t* b) {
  return k == BK_MENU ? size_t(b[1]) : (size_t(b[1]) << 8) | b[2];
}
size_t head(BkKind k) { return k == BK_MENU ? 2 : 3; }
uint8_t save_cmd(BkKind k) { return k == BK_MENU ? BK_MENU_SAVE : BK_MEM_SAVE; }
uint8_t load_cmd(BkKind k) { return k == BK_MENU ? BK_MENU_LOAD : BK_MEM_LOAD; }
size_t data_max(BkKind k) { return k == BK_MENU ? BK_MENU_MAX : BK_MEM_MAX; }

struct ModeRow {
  const char* name;
};
// Radio mode codes 0..11.
const ModeRow kModes[] = {{"LSB"},  {"USB"},    {"CW-U"},  {"CW-L"},  {"AM"},    {"FM"},
                          {"FM-N"}, {"RTTY"},   {"RTTY-R"}, {"PKT-L"}, {"PKT-U"}, {"PKT-FM"}};
constexpr int kModeCount = int(sizeof kModes / sizeof kModes[0]);
static_assert(kModeCount == 12);

}  // namespace

// The file image is the frame itself, cut after the announced data, so a memory-channel frame of
// 300 bytes announcing 288 keeps 291. The result is empty on a wrong command byte, a short frame
// or a length above the kind's maximum.
BkBytes Bk_FileFromBlock(BkKind k, const uint8_t* frame, size_t len) {
  if (!frame || len < head(k) || frame[0] != save_cmd(k)) return {};
  const size_t n = announced(k, frame);
  if (n > data_max(k) || len < head(k) + n) return {};
  return BkBytes(frame, frame + head(k) + n);
}

// Unlike Bk_FileFromBlock, the file must end exactly after its announced data; any extra byte
// makes it BK_INVALID_FILE, and 0 means it can be loaded.
uint8_t Bk_CheckFile(BkKind k, const uint8_t* file, size_t size) {
  if (!file || size < head(k) || file[0] != save_cmd(k)) return BK_INVALID_FILE;
  const size_t n = announced(k, file);
  if (n > data_max(k) || size != head(k) + n) return BK_INVALID_FILE;
  return 0;
}

// The load body is the whole checked file with only its command byte changed to the load command,
// or an empty body when the check fails.
BkBytes Bk_LoadBody(BkKind k, const uint8_t* file, size_t size) {
  if (Bk_CheckFile(k, file, size)) return {};
  BkBytes b(file, file + size);
  b[0] = load_cmd(k);
  return b;
}

// The failure body is the load command, a length of 1 (two bytes for memory channels), then the
// code.
BkBytes Bk_LoadFailBody(BkKind k, uint8_t code) {
  if (k == BK_MENU) return {BK_MENU_LOAD, 0x01, code};
  return {BK_MEM_LOAD, 0x00, 0x01, code};
}

BkBytes Bk_SaveAnswerBody(BkKind k, uint8_t code) {
  if (k == BK_MENU) return {BK_MENU_SAVE, 0x01, code};
  return {BK_MEM_SAVE, 0x00, 0x01, code};
}

// A screen flag (1 same name, 2 select file) is reported in place of the card code, and card code
// 2 goes out as 4.
uint8_t Bk_AnswerCode(uint8_t screen_flag, uint8_t fls_code) {
  if (screen_flag) return screen_flag;
  return fls_code == 2 ? 4 : fls_code;
}

// Later tests overwrite earlier ones, so the last match wins. For a save with code 0x84, "CF CARD
// IS NOT READY." gives way to "DISK FULL".
const char* Bk_ErrorMsg(uint8_t code, uint8_t flag, bool save) {
  const char* m = "";
  if ((code & 0x40) && !save) m = "INVALID HOLDER.";
  if ((code & 0x20) && !save) m = "INVALID FILE.";
  if (code & 0x80) m = "CF CARD IS NOT READY.";
  if (code & 0x10) m = "INVALID FILE.";
  if (code & 0x08) m = "INVALID FILE NAME.";
  if (flag == 1) m = "SAME FILE NAME ALREADY EXISTS.";
  if (flag == 2) m = "SELECT FILE AND PRESS FILE KEY.";
  if ((code & 0x04) && save) m = "DISK FULL";
  if ((code & 0x02) && save) m = "ERROR";
  return m;
}

// In save mode, n names give positions 0..n, with n being the empty slot; n = 0 leaves only the
// slot. A position left beyond the end after the list shrank is reset first instead of moved. Any
// real move clears overwrite_pending, so a question asked for one file is not answered for
// another.
void Bk_CursorMove(BkCursor* c, int dir, uint32_t n, bool save) {
  const uint32_t old = c->pos;
  // The empty slot after the last name is a position in save mode only.
  const uint32_t last = save ? n : (n ? n - 1 : 0);
  if (c->pos > last) c->pos = save ? 0 : last;
  else if (dir == 0 && c->pos > 0) --c->pos;
  else if (dir == 1 && c->pos < last) ++c->pos;
  if (c->pos != old) c->overwrite_pending = false;
}

void Bk_CursorClamp(BkCursor* c, uint32_t n, bool save) {
  const uint32_t last = save ? n : (n ? n - 1 : 0);
  if (c->pos > last) {
    c->pos = save ? 0 : last;
    c->overwrite_pending = false;
  }
}

// A valid field holds at most BK_TAG_MAX printable ASCII characters, and every byte after the text
// is zero.
bool Bk_TagValid(const char* f) {
  int len = 0;
  while (len < BK_TAG_CHARS && f[len]) ++len;
  if (len > BK_TAG_MAX) return false;
  for (int i = 0; i < len; ++i)
    if (uint8_t(f[i]) < 0x20 || uint8_t(f[i]) > 0x7E) return false;
  for (int i = len; i < BK_TAG_CHARS; ++i)
    if (f[i]) return false;
  return true;
}

// Returns -1 without touching tags when the image size is not BK_TAG_FILE. Otherwise it returns
// how many fields failed the check and were zeroed.
int Bk_TagsFromFile(const uint8_t* img, size_t size, char tags[BK_CHANNELS][BK_TAG_CHARS]) {
  if (!img || size != size_t(BK_TAG_FILE)) return -1;
  int dropped = 0;
  for (int i = 0; i < BK_CHANNELS; ++i) {
    const char* f = reinterpret_cast<const char*>(img + i * BK_TAG_CHARS);
    if (Bk_TagValid(f)) {
      memcpy(tags[i], f, BK_TAG_CHARS);
    } else {
      memset(tags[i], 0, BK_TAG_CHARS);
      ++dropped;
    }
  }
  return dropped;
}

// The text is copied into a zeroed field so the padding passes Bk_TagValid; too long or
// unprintable text leaves the tag as it was.
bool Bk_TagSet(char tag[BK_TAG_CHARS], const std::string& text) {
  char f[BK_TAG_CHARS] = {};
  if (text.size() > size_t(BK_TAG_MAX)) return false;
  memcpy(f, text.data(), text.size());
  if (!Bk_TagValid(f)) return false;
  memcpy(tag, f, BK_TAG_CHARS);
  return true;
}

// Trims spaces, drops the extension if it was typed, checks the stem and appends "." plus ident.
// With ident "mep", " Rig_1.mep " becomes "Rig_1.mep". An empty result means the name is refused.
std::string Bk_TypedName(const std::string& text, const char* ident) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string name = text.substr(b, e - b);
  const std::string ext = std::string(".") + (ident ? ident : "");
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  if (name.empty() || name.size() > size_t(BK_NAME_CHARS)) return "";
  for (const char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    if (!ok) return "";
  }
  return name + ext;
}

BkFolders Bk_Folders(BkKind k, uint8_t model) {
  if (k == BK_MENU) return model ? BkFolders{"/menu2/", nullptr, "Menu", "med"} : BkFolders{"/menu/", nullptr, "Menu", "mep"};
  return model ? BkFolders{"/memCh2/", "/memChTag2/", "MemCh", "mcd"} : BkFolders{"/memCh/", "/memChTag/", "MemCh", "mcl"};
}

void Bk_ConsecutiveNo(int ch, char out[8]) {
  if (ch < 1 || ch > BK_CHANNELS) ch = 1;
  snprintf(out, 8, "1-%02d", ch);
}

// Channels 1..19 form group 1 and every further 20 channels form a group: 20 gives "2-01" and 45
// gives "3-06". Out-of-range channels print as channel 1.
void Bk_GroupNo(int ch, char out[8]) {
  if (ch < 1 || ch > BK_CHANNELS) ch = 1;
  if (ch < 20) snprintf(out, 8, "1-%02d", ch);
  else snprintf(out, 8, "%d-%02d", (ch - 20) / 20 + 2, (ch - 20) % 20 + 1);
}

// Reads up to 7 characters, stopping at a space or NUL. A "d-dd" text is matched against every
// group number, then every consecutive number; plain digits are a 1-based channel. Returns the
// 0-based index, or -1.
int Bk_ChannelIndex(const char* text, size_t n) {
  if (!text || n == 0) return -1;
  char t[8] = {};
  size_t len = 0;
  while (len < n && len < 7 && text[len] && text[len] != ' ') {
    t[len] = text[len];
    ++len;
  }
  if (len == 0) return -1;
  if (len == 4 && t[1] == '-') {
    // Group numbers first ("2-01" is channel 20); within group 1 both
    // numberings agree, and "1-20".."1-99" exist only as consecutive ones.
    char g[8], c[8];
    for (int ch = 1; ch <= BK_CHANNELS; ++ch) {
      Bk_GroupNo(ch, g);
      if (memcmp(g, t, 4) == 0) return ch - 1;
    }
    for (int ch = 1; ch <= BK_CHANNELS; ++ch) {
      Bk_ConsecutiveNo(ch, c);
      if (memcmp(c, t, 4) == 0) return ch - 1;
    }
    return -1;
  }
  int v = 0;
  for (size_t i = 0; i < len; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
    v = v * 10 + (t[i] - '0');
  }
  return v >= 1 && v <= BK_CHANNELS ? v - 1 : -1;
}

// The nine rows wrap past the last channel back to channel 0.
void Bk_VisibleTags(int first, int out[9]) {
  if (first < 0 || first >= BK_CHANNELS) first = 0;
  for (int i = 0; i < 9; ++i) out[i] = (first + i) % BK_CHANNELS;
}

// Bytes 1..4 carry two BCD digits each, most significant first: 0x14 0x07 0x40 0x00 gives 14074000
// Hz. A non-decimal nibble, an unknown mode or a channel above BK_CHANNELS rejects the record.
bool Bk_ChannelDecode(const uint8_t* r, BkChannel* out) {
  uint32_t hz = 0;
  for (int i = 1; i <= 4; ++i) {
    const int hi = r[i] >> 4, lo = r[i] & 0x0F;
    if (hi > 9 || lo > 9) return false;
    hz = hz * 100 + uint32_t(hi * 10 + lo);
  }
  if (r[5] >= kModeCount || r[0] > BK_CHANNELS) return false;
  out->ch = r[0];
  out->hz = hz;
  out->mode = r[5];
  memcpy(out->rest, r + 6, sizeof out->rest);
  return true;
}

void Bk_ChannelEncode(const BkChannel& c, uint8_t* r) {
  r[0] = uint8_t(c.ch);
  // Only eight digits fit the four BCD bytes, so higher digits are dropped.
  uint32_t hz = c.hz % 100000000u;
  for (int i = 4; i >= 1; --i) {
    const uint32_t two = hz % 100;
    hz /= 100;
    r[i] = uint8_t(((two / 10) << 4) | (two % 10));
  }
  r[5] = uint8_t(c.mode);
  memcpy(r + 6, c.rest, sizeof c.rest);
}

const char* Bk_ModeName(int code) { return code >= 0 && code < kModeCount ? kModes[code].name : nullptr; }

int Bk_ModeFromName(const std::string& name) {
  for (int i = 0; i < kModeCount; ++i)
    if (name == kModes[i].name) return i;
  return -1;
}

// 14074000 becomes "14.074.000".
std::string Bk_FreqText(uint32_t hz) {
  char b[24];
  snprintf(b, sizeof b, "%u.%03u.%03u", unsigned(hz / 1000000), unsigned(hz / 1000 % 1000), unsigned(hz % 1000));
  return b;
}

namespace {
// Writes n characters and a terminator, so out needs n + 1 bytes.
void text(char* out, const uint8_t* in, int n) {
  for (int i = 0; i < n; ++i) {
    const uint8_t ch = in[i];
    // "~" shows as "u" (micro); anything unprintable as a space.
    out[i] = ch == '~' ? 'u' : (ch >= 0x20 && ch < 0x7F ? char(ch) : ' ');
  }
  out[n] = 0;
}
}  // namespace

// The frequency nibbles are printed in hex so the BCD digits appear as they are: 0x14 0x07 0x40
// 0x00 reads "14.074.000". The line is not ok when the mode nibble is above 11.
BkLine Bk_LineDecode(const uint8_t* e) {
  BkLine l;
  l.cursor = e[0] & 0x40;
  l.masked = e[0] & 0x20;
  text(l.no, e + 1, 4);
  char f[24];
  snprintf(f, sizeof f, "%x.%02x%x.%x%02x", unsigned(e[5]), unsigned(e[6]), unsigned(e[7] >> 4), unsigned(e[7] & 15),
           unsigned(e[8]));
  l.freq = f;
  const char* m = Bk_ModeName(e[9] & 0x0F);
  l.ok = m != nullptr;
  l.mode = m ? m : "";
  text(l.rpt, e + 11, 4);
  text(l.tone, e + 16, 3);
  text(l.tone_freq, e + 20, 5);
  return l;
}
