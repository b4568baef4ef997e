/*
 * Builds and reads the bytes of the menu and memory backups: bank contents from a seeded generator
 * or a file, the framed save and load messages, the parsing of the unit's replies, and the
 * memory-channel display frame. A memory bank is a run of BANK_CH_REC-byte channel records, with
 * channel n at offset (n-1)*BANK_CH_REC and a zero first byte marking an empty channel.
 * Bank_Generate writes that layout and Bank_MemListFrame reads it. The functions work only on the
 * values passed in and keep no state.
 */
#include "tools/radiosim/RadioBank.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace radiosim {

bool Bank_Kind(const std::string& s, BankKind* k) {
  if (s == "menu") *k = BANK_MENU;
  else if (s == "memory") *k = BANK_MEMORY;
  else return false;
  return true;
}

Bytes Bank_Generate(BankKind k, uint32_t seed) {
  // The same seed and kind always give the same bytes; each next() steps a linear congruential
  // generator and returns its upper 16 bits.
  uint32_t r = seed * 2654435761u + 1;
  auto next = [&r]() {
    r = r * 1103515245u + 12345u;
    return r >> 16;
  };
  Bytes b;
  if (k == BANK_MENU) {
    for (int i = 0; i < 120; ++i) b.push_back(uint8_t(next()));
    return b;
  }
  for (int ch = 1; ch <= 99; ++ch) {
    uint8_t rec[BANK_CH_REC] = {};
    // A draw that is a multiple of 5 leaves the record all zero, which the display treats as an
    // unused channel.
    if (next() % 5 != 0) {  // some channels stay empty
      rec[0] = uint8_t(ch);
      // Frequency in whole kHz from 1.8 MHz up, e.g. a draw of 100 gives 1900000 Hz.
      uint32_t hz = 1800000 + (next() % 28000) * 1000;
      // Packs two decimal digits per byte, most significant in rec[1]: 1900000 becomes 01 90 00
      // 00.
      for (int i = 4; i >= 1; --i) {
        const uint32_t two = hz % 100;
        hz /= 100;
        rec[i] = uint8_t(((two / 10) << 4) | (two % 10));
      }
      rec[5] = uint8_t(next() % 12);
      for (int i = 6; i < BANK_CH_REC; ++i) rec[i] = uint8_t(next());
    }
    b.insert(b.end(), rec, rec + BANK_CH_REC);
  }
  return b;
}

bool Bank_FromFile(BankKind k, const std::string& path, Bytes* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Files longer than the block's limit are refused; shorter or empty ones are accepted as they
  // are.
  if (b.size() > size_t(k == BANK_MENU ? BANK_MENU_MAX : BANK_MEMORY_MAX)) return false;
  *out = b;
  return true;
}

void Bank_Alter(Bytes* b) {
  // Flips bits in every seventh byte from index 0, so any non-empty bank changes and check-bank
  // then reports a difference.
  for (size_t i = 0; i < b->size(); i += 7) (*b)[i] = uint8_t((*b)[i] ^ 0x5A);
}

uint8_t Bank_LoadCmd(BankKind k) { return k == BANK_MENU ? 0x35 : 0x3D; }
uint8_t Bank_SaveCmd(BankKind k) { return k == BANK_MENU ? 0x34 : 0x3C; }

Bytes Bank_SaveFrame(BankKind k, const Bytes& data) {
  Bytes b = {Bank_SaveCmd(k)};
  if (k == BANK_MENU) {
    // The menu length is one byte and the memory length two bytes, high byte first.
    b.push_back(uint8_t(data.size()));
  } else {
    b.push_back(uint8_t(data.size() >> 8));
    b.push_back(uint8_t(data.size()));
  }
  b.insert(b.end(), data.begin(), data.end());
  return Frame(b);
}

Bytes Bank_LoadRequest(BankKind k) { return Frame({Bank_LoadCmd(k)}); }

int Bank_SaveAnswer(BankKind k, const Bytes& f) {
  if (k == BANK_MENU) {
    // Only an exact 4-byte frame counts: command, a length of 1, the code, and the checksum.
    if (f.size() == 4 && f[0] == 0x34 && f[1] == 0x01) return f[2];
  } else if (f.size() == 5 && f[0] == 0x3C && f[1] == 0x00 && f[2] == 0x01) {
    return f[3];
  }
  return -1;
}

int Bank_LoadAnswer(BankKind k, const Bytes& f, Bytes* data, int* code) {
  if (f.empty() || f[0] != Bank_LoadCmd(k)) return -1;
  // The header is the command byte plus the one- or two-byte length; the frame must be exactly
  // header, n data bytes and the checksum.
  const size_t head = k == BANK_MENU ? 2 : 3;
  if (f.size() < head + 1) return -1;
  const size_t n = k == BANK_MENU ? f[1] : (size_t(f[1]) << 8) | f[2];
  if (f.size() != head + n + 1) return -1;
  // n of 1 is taken as the unit's answer code; with n = 0 the loaded data is empty.
  if (n == 1) {
    *code = f[head];
    return 0;
  }
  // Drops the header and the trailing checksum.
  data->assign(f.begin() + long(head), f.end() - 1);
  return 1;
}

}  // namespace radiosim

namespace radiosim {

Bytes Bank_MemListFrame(const Bytes& bank, int first, int cursor) {
  // One command byte plus nine 25-byte rows, all blank-filled, so rows past the used channels stay
  // spaces.
  Bytes b(1 + 9 * 25, ' ');
  b[0] = 0x38;
  int row = 0;
  for (int i = 0; i < 99 && row < 9; ++i) {
    // Walks the channels cyclically from first, e.g. first 98 visits 98, 99, 1, 2 and so on, until
    // nine used ones are listed or all 99 have been visited.
    const int ch = (first - 1 + i) % 99 + 1;
    const size_t off = size_t(ch - 1) * BANK_CH_REC;
    if (off + BANK_CH_REC > bank.size() || bank[off] == 0) continue;
    uint8_t* e = &b[1 + size_t(row) * 25];
    e[0] = ch == cursor ? 0x40 : 0x00;
    char no[8];
    // Channel 5 shows as "1-05", channel 20 as "2-01" and channel 45 as "3-06".
    if (ch < 20) snprintf(no, sizeof no, "1-%02d", ch);
    else snprintf(no, sizeof no, "%d-%02d", (ch - 20) / 20 + 2, (ch - 20) % 20 + 1);
    memcpy(e + 1, no, 4);
    // The four stored BCD frequency bytes, then the low nibble of the mode byte.
    memcpy(e + 5, &bank[off + 1], 4);
    e[9] = bank[off + 5] & 0x0F;
    // Every third channel gets a tone marker; the others leave those columns blank.
    memcpy(e + 20, ch % 3 ? "     " : " 88.5", 5);
    memcpy(e + 16, ch % 3 ? "   " : "TON", 3);
    ++row;
  }
  return Frame(b);
}

}  // namespace radiosim
