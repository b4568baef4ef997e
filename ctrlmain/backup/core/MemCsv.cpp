/*
 * Converts a channel card file to CSV text and back. MemCsv_FromFile checks the file with
 * Bk_CheckFile, requires exactly 99 records, decodes each with Bk_ChannelDecode and writes one
 * line per used channel. MemCsv_ToFile splits each line with split, checks the numbers with
 * number, and encodes the records into a fresh image. Record bytes the CSV does not carry come
 * from an optional base file. Tags are collected in a local table and reach the caller only when
 * every line passed.
 */
#include "ctrlmain/backup/core/MemCsv.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace {

// Quotes only when the text holds a comma or a quote, doubling each quote: a"b becomes "a""b".
std::string quote(const char* s) {
  const bool need = strpbrk(s, ",\"") != nullptr;
  if (!need) return s;
  std::string o = "\"";
  for (const char* p = s; *p; ++p) {
    if (*p == '"') o += '"';
    o += *p;
  }
  return o + "\"";
}

// Splits one CSV line; false on an unterminated quote.
bool split(const std::string& line, std::vector<std::string>* out) {
  out->clear();
  std::string cur;
  bool q = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (q) {
      // Inside quotes a doubled quote is one literal quote, and a single quote ends the quoting; a
      // quote outside opens quoting even mid-field, so ab"c,d" gives the field abc,d.
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (ch == '"') {
        q = false;
      } else {
        cur += ch;
      }
    } else if (ch == '"') {
      q = true;
    } else if (ch == ',') {
      out->push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (q) return false;
  // The last field is pushed after the loop, so "a," gives two fields and a line with no comma
  // gives one.
  out->push_back(cur);
  return true;
}

// Accepts decimal digits only (no sign or spaces, not empty); the cap of 9 digits keeps x at most
// 999,999,999, within a 32-bit unsigned long.
bool number(const std::string& s, unsigned long max, unsigned long* v) {
  if (s.empty() || s.size() > 9) return false;
  unsigned long x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + unsigned(c - '0');
  }
  if (x > max) return false;
  *v = x;
  return true;
}

}  // namespace

bool MemCsv_FromFile(const BkBytes& file, const char (*tags)[BK_TAG_CHARS], std::string* csv, std::string* err) {
  if (Bk_CheckFile(BK_MEMCH, file.data(), file.size())) {
    *err = "not a channel file (first byte, length or size)";
    return false;
  }
  // Bk_CheckFile has already matched the size to L + 3, so this is the data length L after the
  // 3-byte header.
  const size_t l = file.size() - 3;
  if (l != size_t(BK_MEM_DATA)) {
    *err = "channel data of " + std::to_string(l) + " bytes, not 99 records";
    return false;
  }
  std::string o = "channel,frequency,mode,tag\n";
  for (int i = 0; i < BK_CHANNELS; ++i) {
    BkChannel c;
    // One bad record fails the whole conversion; no partial CSV is returned.
    if (!Bk_ChannelDecode(file.data() + 3 + i * BK_REC, &c)) {
      *err = "record " + std::to_string(i + 1) + ": bad frequency or mode";
      return false;
    }
    // Channel byte 0 marks an empty record, which gets no line.
    if (c.ch == 0) continue;
    // The tag is looked up by the record's channel number, not by its position; an invalid tag
    // prints as empty.
    const char* tag = tags && Bk_TagValid(tags[c.ch - 1]) ? tags[c.ch - 1] : "";
    // The frequency is written as a plain Hz integer, not in the dotted screen form.
    o += std::to_string(c.ch) + "," + std::to_string(c.hz) + "," + Bk_ModeName(c.mode) + "," + quote(tag) + "\n";
  }
  *csv = o;
  return true;
}

bool MemCsv_ToFile(const std::string& csv, const BkBytes& base, BkBytes* file, char (*tags)[BK_TAG_CHARS],
                   std::string* err) {
  const bool have_base = !base.empty();
  // A base must be exactly 2280 bytes: 3 header bytes plus 99 records of 23.
  if (have_base && (Bk_CheckFile(BK_MEMCH, base.data(), base.size()) || base.size() != size_t(BK_MEM_DATA + 3))) {
    *err = "base is not a channel file of 99 records";
    return false;
  }
  // Header for 2277 data bytes: 0x3C, then 2277 >> 8 = 8 and 2277 & 0xFF = 229.
  BkBytes out = {BK_MEM_SAVE, uint8_t(BK_MEM_DATA >> 8), uint8_t(BK_MEM_DATA & 0xFF)};
  // Zero fill leaves every channel missing from the CSV with channel byte 0, that is, empty.
  out.resize(3 + BK_MEM_DATA, 0);
  char t[BK_CHANNELS][BK_TAG_CHARS] = {};
  bool seen[BK_CHANNELS] = {};
  std::istringstream in(csv);
  std::string line;
  int n = 0;
  std::vector<std::string> f;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so "line N" matches the line numbers in a text editor.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    auto bad = [&](const std::string& m) {
      *err = "line " + std::to_string(n) + ": " + m;
      return false;
    };
    if (!split(line, &f)) return bad("unterminated quote");
    // Any 4-field line whose first field is "channel" is skipped as a header, wherever it appears.
    if (f.size() == 4 && f[0] == "channel") continue;  // the header
    if (f.size() != 4) return bad("want channel,frequency,mode,tag");
    unsigned long ch, hz;
    if (!number(f[0], BK_CHANNELS, &ch) || ch == 0) return bad("channel 1..99");
    if (seen[ch - 1]) return bad("channel " + f[0] + " twice");
    if (!number(f[1], 99999999, &hz)) return bad("frequency in Hz (up to 8 digits)");
    const int mode = Bk_ModeFromName(f[2]);
    if (mode < 0) return bad("unknown mode '" + f[2] + "'");
    if (!Bk_TagSet(t[ch - 1], f[3])) return bad("tag: at most 12 printable characters");
    seen[ch - 1] = true;
    BkChannel c;
    // The other fields come from the base record at the same channel; ch, hz and mode are then
    // replaced by the CSV values.
    if (have_base) Bk_ChannelDecode(base.data() + 3 + (ch - 1) * BK_REC, &c);
    c.ch = int(ch);
    c.hz = uint32_t(hz);
    c.mode = mode;
    // The record slot is chosen by channel number, so the order of lines does not matter.
    Bk_ChannelEncode(c, out.data() + 3 + (ch - 1) * BK_REC);
  }
  *file = out;
  if (tags) memcpy(tags, t, sizeof t);
  return true;
}
