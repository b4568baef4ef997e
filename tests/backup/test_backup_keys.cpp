// Keys typed into the backup screens: the new file name on a save page and
// the tag of the radio's cursor row on the channel list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ctrlmain/backup/BackupScreen.h"

namespace {

InputKey Ch(char c) {
  InputKey k;
  k.keysym = uint8_t(c);
  k.ch = c;
  k.synthetic = true;
  return k;
}
InputKey Sym(uint32_t s) {
  InputKey k;
  k.keysym = s;
  k.synthetic = true;
  return k;
}

void Type(BackupShared* sh, int row, const std::string& text) {
  for (char c : text) Backup_TagKey(sh, row, Ch(c));
}

TEST(BackupKeys, TagOfTheCursorRowIsTypedAndChecked) {
  struct Case {
    const char* what;
    int row;            // the radio's cursor row (-1 none)
    std::string typed;
    uint32_t extra;     // a key after the text (0 none)
    const char* want;   // tag of the row's channel afterwards
    bool changed;
  };
  const Case cases[] = {
      {"plain", 2, "HOME", 0, "HOME", true},
      {"twelve at most", 0, "ABCDEFGHIJKLMN", 0, "ABCDEFGHIJKL", true},
      {"backspace", 4, "DXX", KS_BACKSPACE, "DX", true},
      {"no cursor row", -1, "HOME", 0, "", false},
      {"control characters refused", 1, "\x01\x1b", 0, "", false},
  };
  for (const Case& c : cases) {
    BackupShared sh;
    sh.view.page = 0;
    // The rows show channels 95..99, 1..4.
    for (int r = 0; r < 9; ++r) sh.tag_idx[r] = (94 + r) % BK_CHANNELS;
    Type(&sh, c.row, c.typed);
    if (c.extra) Backup_TagKey(&sh, c.row, Sym(c.extra));
    const int ch = c.row >= 0 ? sh.tag_idx[c.row] : 0;
    EXPECT_STREQ(sh.all_tags[ch], c.want) << c.what;
    EXPECT_EQ(sh.tags_changed, c.changed) << c.what;
    // Only that channel's tag changed.
    for (int i = 0; i < BK_CHANNELS; ++i) {
      if (i == ch) continue;
      EXPECT_STREQ(sh.all_tags[i], "") << c.what << " channel " << i + 1;
    }
  }
}

TEST(BackupKeys, RadioKeysAndOtherPagesAreNotTyped) {
  BackupShared sh;
  sh.view.page = 0;
  for (uint32_t s : {uint32_t(KS_UP), uint32_t(KS_DOWN), uint32_t(KS_TAB), uint32_t(KS_RETURN)})
    EXPECT_FALSE(Backup_TagKey(&sh, 3, Sym(s))) << s;
  sh.view.page = 1;
  EXPECT_FALSE(Backup_TagKey(&sh, 3, Ch('A')));
  EXPECT_FALSE(sh.tags_changed);
  // The name field takes keys only while the save page's new-name slot is chosen.
  sh.view.page = 2;
  sh.view.name_entry = false;
  EXPECT_FALSE(Backup_NameKey(&sh, Ch('A')));
}

TEST(BackupKeys, NameFieldHoldsTwentyCharacters) {
  BackupShared sh;
  sh.view.page = 2;
  sh.view.name_entry = true;
  sh.name_open = true;
  input_screen_info& f = sh.name_form;
  f.ucArrowNum = 1;
  f.arrow[0].ucFieldNum = 1;
  f.arrow[0].field[0].ucMaxChars = BK_NAME_CHARS;
  f.arrow[0].field[0].ulFieldAttr = BK_FIELD_ATTR;
  for (char c : std::string("Contest_2026-abcdefghijk")) EXPECT_TRUE(Backup_NameKey(&sh, Ch(c)));
  EXPECT_STREQ(f.arrow[0].field[0].pcEditString, "Contest_2026-abcdefg");
  EXPECT_FALSE(Backup_NameKey(&sh, Sym(KS_DOWN)));
  EXPECT_EQ(Bk_TypedName(f.arrow[0].field[0].pcEditString, "mep"), "Contest_2026-abcdefg.mep");
}

}  // namespace

namespace {

// While a load's data is with the radio, the redraws for the radio's
// exchange frames keep the panel's last full picture; anything else (a key,
// a tick after another frame, another page, no transfer, a panel another
// screen drew over) draws the panel whole.
TEST(BackupPanel, ExchangeFramesKeepThePanelOnlyDuringATransfer) {
  struct Case {
    const char* what;
    bool drawn;       // the panel's full picture is in the area's pixmap
    bool left;        // another screen drew over it since
    bool transfer;
    uint8_t page, cmd;
    bool keeps;
  };
  const Case cases[] = {
      {"load request during the transfer", true, false, true, 1, 0x3D, true},
      {"channel block during the transfer", true, false, true, 1, 0x3C, true},
      {"no transfer", true, false, false, 1, 0x3D, false},
      {"a status frame", true, false, true, 1, 0x02, false},
      {"a key or a tick", true, false, true, 1, 0x00, false},
      {"menu frames", true, false, true, 1, 0x35, false},
      {"channel list page", true, false, true, 0, 0x3D, false},
      {"nothing drawn yet", false, false, true, 1, 0x3D, false},
      {"another screen drew", true, true, true, 1, 0x3D, false},
  };
  for (const Case& c : cases) {
    void* st = nullptr;
    if (c.drawn) Backup_PanelDrawn(&st, true);
    if (c.left) Backup_AreaLeave(st, ScreenAreaCtx{});
    BkView v;
    v.transfer = c.transfer;
    v.page = c.page;
    v.cmd = c.cmd;
    EXPECT_EQ(Backup_KeepsPanel(&st, v), c.keeps) << c.what;
    Backup_AreaTerm(&st, nullptr);
    EXPECT_EQ(st, nullptr);
  }
}

}  // namespace
