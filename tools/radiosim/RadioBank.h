// radiosim as the radio's side of the menu and memory-channel backups: the
// radio's menu block and memory bank, the frames of the save and load
// exchanges, and the check after a load that the bank received equals the
// one saved.  Pure.
//
// Scenario verbs (BankVerbs.cpp):
//   bank menu|memory gen [SEED]   a generated menu (120 bytes) or memory bank
//                                 (99 channel records of 23 bytes)
//   bank menu|memory FILE         the bank from a file (raw block bytes)
//   save-block menu|memory        send the block (0x34 / 0x3C) as the radio's
//                                 save, wait for the answer; an overwrite
//                                 question (answer 1) is confirmed once
//   load-block menu|memory [ask]  ask for a load (0x35 / 0x3D), confirm the
//                                 unit's question once (not with "ask"),
//                                 take the data sent
//   alter menu|memory             change the bank (as the operator would)
//   check-bank menu|memory        the bank now equals the one last saved?
//   memlist FIRST [CURSOR]        the memory-channel display (0x38) of the bank
// Each verb writes a "BANK ..." line to the log; check-bank ends the run
// with status 4 when the banks differ.
#pragma once
#include <string>

#include "tools/radiosim/RadioFrames.h"

namespace radiosim {

enum BankKind { BANK_MENU = 0, BANK_MEMORY = 1 };
constexpr int BANK_MENU_MAX = 255;
constexpr int BANK_MEMORY_MAX = 2356;
constexpr int BANK_CH_REC = 23;  // ch, 4 BCD bytes of Hz, mode, 17 more bytes

struct RadioBank {
  Bytes data[2];   // current menu block, memory bank
  Bytes saved[2];  // as last sent in a save
};

bool Bank_Kind(const std::string& s, BankKind* k);
Bytes Bank_Generate(BankKind k, uint32_t seed);
// Raw bytes of a file; false when unreadable or longer than a block holds.
bool Bank_FromFile(BankKind k, const std::string& path, Bytes* out);
void Bank_Alter(Bytes* b);

// The radio's save frame (0x34 N data / 0x3C L data, checksum appended) and
// load request (0x35 / 0x3D).
Bytes Bank_SaveFrame(BankKind k, const Bytes& data);
Bytes Bank_LoadRequest(BankKind k);
uint8_t Bank_LoadCmd(BankKind k);
uint8_t Bank_SaveCmd(BankKind k);

// The unit's answer to a save (0x34 0x01 code / 0x3C 0x00 0x01 code): the
// code, or -1 when the frame is not one.
int Bank_SaveAnswer(BankKind k, const Bytes& frame);
// The unit's load frame: 1 data (in *data), 0 a refusal (code in *code),
// -1 not a load frame.  A one-byte menu cannot be told from a refusal and
// counts as one.
int Bank_LoadAnswer(BankKind k, const Bytes& frame, Bytes* data, int* code);

}  // namespace radiosim

namespace radiosim {
// The radio's memory-channel display frame 0x38 (nine rows of 25 bytes)
// for the used channels of the bank from channel `first` on, the row of
// channel `cursor` marked; numbers in groups ("1-19", "2-01" .. "5-20").
Bytes Bank_MemListFrame(const Bytes& bank, int first, int cursor);
}  // namespace radiosim
