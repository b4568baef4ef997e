// radiosim's side of the backups: its frames and how it reads the unit's.
#include <gtest/gtest.h>

#include "ctrlmain/backup/core/BackupFormat.h"
#include "tools/radiosim/RadioBank.h"

using namespace radiosim;

namespace {

// For both bank kinds, a generated bank goes out as the radio's save frame and becomes the unit's
// file. That file's load body, once framed, must decode back to the same bank. A load failure body
// carries its code (16) through, and a save answer body carries its count (4) through.
TEST(RadioBank, SaveFrameBecomesTheUnitsFileAndLoadBodyComesBack) {
  for (BankKind k : {BANK_MENU, BANK_MEMORY}) {
    const Bytes bank = Bank_Generate(k, 3);
    const Bytes f = Bank_SaveFrame(k, bank);
    const BkKind bk = k == BANK_MENU ? BK_MENU : BK_MEMCH;
    const BkBytes file = Bk_FileFromBlock(bk, f.data(), f.size());
    ASSERT_EQ(Bk_CheckFile(bk, file.data(), file.size()), 0);
    Bytes load = Bk_LoadBody(bk, file.data(), file.size());
    load = Frame(load);
    Bytes got;
    int code = -1;
    ASSERT_EQ(Bank_LoadAnswer(k, load, &got, &code), 1);
    EXPECT_EQ(got, bank);
    EXPECT_EQ(Bank_LoadAnswer(k, Frame(Bk_LoadFailBody(bk, 16)), &got, &code), 0);
    EXPECT_EQ(code, 16);
    EXPECT_EQ(Bank_SaveAnswer(k, Frame(Bk_SaveAnswerBody(bk, 4))), 4);
  }
  // Bank_SaveAnswer reads this frame as -1, where a real save answer body gave its count.
  EXPECT_EQ(Bank_SaveAnswer(BANK_MENU, Frame({0x34, 0x02, 0x00, 0x00})), -1);
}

TEST(RadioBank, ChannelDisplayUsesGroupNumbersTheUnitFinds) {
  const Bytes bank = Bank_Generate(BANK_MEMORY, 11);
  const Bytes f = Bank_MemListFrame(bank, 20, 20);
  ASSERT_EQ(f.size(), 227u);
  // Nine rows follow the frame's first byte, each BK_LINE_BYTES long. Rows whose number starts
  // with a space are blank and skipped.
  for (int r = 0; r < 9; ++r) {
    const BkLine l = Bk_LineDecode(f.data() + 1 + r * BK_LINE_BYTES);
    if (l.no[0] == ' ') continue;
    EXPECT_TRUE(l.ok) << r;
    // The list starts at channel 20, so each index the unit finds from a shown number must be at
    // least 19.
    EXPECT_GE(Bk_ChannelIndex(l.no, 4), 19) << l.no;  // from channel 20 on
  }
}

}  // namespace
