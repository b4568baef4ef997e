// The save and load flow of both backups on real card folders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <unistd.h>

#include "backup/BackupTestUtil.h"
#include "ctrlmain/backup/BackupFlow.h"
#include "platform/CardVolume.h"

using namespace bktest;

namespace {

// Each fixture has its own card folder inside a fresh temporary directory. The kind's subfolders
// are not made here, so tests can see whether the flow makes them. Members are destroyed in
// reverse order, so the flow and card are gone before the directory tree is deleted.
struct Fixture {
  TempDir dir;
  PlatformConf conf;
  std::unique_ptr<CardVolume> card;
  BackupFlow flow;
  explicit Fixture(BkKind k, uint8_t model = 0) {
    dir.Sub("card");
    conf.Load(dir.path());
    card = std::make_unique<CardVolume>(conf);
    EXPECT_EQ(flow.Init(k, dir.path().c_str(), card.get(), model), 0);
  }
  bool Has(const std::string& rel) const { return access(Card(rel).c_str(), F_OK) == 0; }
  std::string Card(const std::string& rel) const { return dir.path() + "/card/" + rel; }
};

// A menu frame as the radio sends it: command 0x34, count n, n bytes counting up from seed, then a
// checksum byte, n + 3 bytes in all. The saved file keeps the first n + 2.
BkBytes MenuFrame(int n, uint8_t seed) {
  BkBytes b = {0x34, uint8_t(n)};
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(seed + i));
  b.push_back(0);  // checksum (not looked at here)
  return b;
}
// A channel-memory frame: command 0x3C, a big-endian 16-bit length l, l bytes, then a checksum.
// The saved file keeps l + 3 bytes.
BkBytes MemFrame(int l, uint8_t seed) {
  BkBytes b = {0x3C, uint8_t(l >> 8), uint8_t(l)};
  for (int i = 0; i < l; ++i) b.push_back(uint8_t(seed ^ i));
  b.push_back(0);
  return b;
}

// Answer 0 means written and 1 means asked to overwrite. The question is accepted by a second save
// with the cursor unmoved; moving away and back in between cancels it.
TEST(BackupFlow, MenuSaveNewThenOverwriteNeedsTwoRequests) {
  Fixture f(BK_MENU);
  f.flow.EnterPage(2);
  BkBytes fr = MenuFrame(100, 1);
  f.flow.StoreBlock(fr.data(), fr.size());
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x00}));
  BkBytes file = ReadAll(f.Card("menu/Menu000.mep"));
  ASSERT_EQ(file.size(), 102u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), fr.begin()));

  // The cursor rests on the saved name: the next block only asks.
  BkBytes fr2 = MenuFrame(100, 9);
  f.flow.StoreBlock(fr2.data(), fr2.size());
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x01}));
  EXPECT_EQ(ReadAll(f.Card("menu/Menu000.mep")), file);
  // Moving away and back drops the question.
  f.flow.Cursor(1);
  f.flow.Cursor(0);
  f.flow.StoreBlock(fr2.data(), fr2.size());
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x01}));
  f.flow.StoreBlock(fr2.data(), fr2.size());
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x00}));
  // Offset 2 holds the first data byte, which is the seed, so 9 shows that the second frame
  // replaced the first.
  EXPECT_EQ(ReadAll(f.Card("menu/Menu000.mep"))[2], 9);
}

// A load takes two requests. The first answers 1 and sets a question naming the file; the second
// returns the body.
TEST(BackupFlow, MenuLoadAsksThenSendsTheFile) {
  Fixture f(BK_MENU);
  f.flow.EnterPage(2);
  BkBytes fr = MenuFrame(50, 3);
  f.flow.StoreBlock(fr.data(), fr.size());
  ASSERT_EQ(f.flow.Save()[2], 0);
  f.flow.EnterPage(1);
  EXPECT_EQ(f.flow.Load(), (BkBytes{0x35, 0x01, 0x01}));  // the question
  BkView v;
  f.flow.View(&v);
  EXPECT_NE(std::string(v.question).find("Menu000.mep"), std::string::npos);
  BkBytes body = f.flow.Load();
  // The body is 50 data bytes plus two header bytes, with 0x35 where the frame had 0x34.
  // std::equal runs over the body's length, so the frame's trailing checksum is not compared.
  ASSERT_EQ(body.size(), 52u);
  EXPECT_EQ(body[0], 0x35);
  EXPECT_TRUE(std::equal(body.begin() + 1, body.end(), fr.begin() + 1));
}

// Each file is written straight into the kind's folder, so only its content can cause the refusal
// with code 16.
TEST(BackupFlow, BadCardFilesAreRefusedWithoutData) {
  struct Case {
    const char* what;
    BkKind k;
    const char* rel;
    BkBytes file;
  };
  BkBytes menu_trunc = MenuFrame(50, 0);
  menu_trunc.resize(30);
  BkBytes menu_long = MenuFrame(50, 0);  // 52 bytes plus the checksum byte
  // The count byte here reads 0x34, that is 52. So 400 bytes is far from the 54 it announces, and
  // beyond the 257 bytes any one-byte count allows.
  BkBytes menu_huge(400, 0x34);
  BkBytes mem_trunc = MemFrame(300, 0);
  mem_trunc.resize(200);
  BkBytes mem_long = MemFrame(300, 0);
  // With the checksum removed the frame is self-consistent, so only the length above BK_MEM_MAX
  // can cause the refusal.
  BkBytes mem_over = MemFrame(BK_MEM_MAX + 10, 0);
  mem_over.pop_back();
  BkBytes mem_huge(6000, 0x3C);
  const Case cases[] = {
      {"menu truncated", BK_MENU, "menu/Menu000.mep", menu_trunc},
      {"menu over-long", BK_MENU, "menu/Menu000.mep", menu_long},
      {"menu beyond the buffer", BK_MENU, "menu/Menu000.mep", menu_huge},
      {"mem truncated", BK_MEMCH, "memCh/MemCh000.mcl", mem_trunc},
      {"mem over-long", BK_MEMCH, "memCh/MemCh000.mcl", mem_long},
      {"mem beyond the frame", BK_MEMCH, "memCh/MemCh000.mcl", mem_over},
      {"mem beyond the buffer", BK_MEMCH, "memCh/MemCh000.mcl", mem_huge},
  };
  for (const Case& c : cases) {
    Fixture f(c.k);
    // The fixture makes only the card folder, so the kind's folder is made here before the file is
    // written.
    f.dir.Sub(c.k == BK_MENU ? "card/menu" : "card/memCh");
    WriteAll(f.Card(c.rel), c.file);
    f.flow.EnterPage(1);
    const BkBytes want = Bk_LoadFailBody(c.k, 16);
    EXPECT_EQ(f.flow.Load(), want) << c.what;
    EXPECT_EQ(f.flow.Load(), want) << c.what;  // no question: never any data
  }
}

// Tags set before the save go to a separate tag file of 1287 = 99 × 13 bytes. Changing a tag
// afterwards and loading brings the saved tags back.
TEST(BackupFlow, MemorySaveWritesTagsAndChannelsAndLoadRestoresTags) {
  Fixture f(BK_MEMCH);
  Bk_TagSet(f.flow.tags()[0], "HOME");
  Bk_TagSet(f.flow.tags()[98], "LAST");
  f.flow.EnterPage(2);
  BkBytes fr = MemFrame(BK_MEM_DATA, 0x5A);
  f.flow.StoreBlock(fr.data(), fr.size());
  // The memory answer carries a two-byte count 0x0001 before the code, where the menu answer has a
  // one-byte count.
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x3C, 0x00, 0x01, 0x00}));
  EXPECT_EQ(ReadAll(f.Card("memCh/MemCh000.mcl")).size(), size_t(BK_MEM_DATA + 3));
  EXPECT_EQ(ReadAll(f.Card("memChTag/MemCh000.mcltag")).size(), 1287u);

  Bk_TagSet(f.flow.tags()[0], "CHANGED");
  f.flow.EnterPage(1);
  f.flow.Load();
  BkBytes body = f.flow.Load();
  ASSERT_EQ(body.size(), size_t(BK_MEM_DATA + 3));
  EXPECT_EQ(body[0], 0x3D);
  EXPECT_TRUE(std::equal(body.begin() + 1, body.end(), fr.begin() + 1));
  EXPECT_STREQ(f.flow.tags()[0], "HOME");
  EXPECT_STREQ(f.flow.tags()[98], "LAST");
}

// While one block is waiting for its save, a second block is dropped: the file holds seed 0, not
// 50.
TEST(BackupFlow, BlockWithoutPendingSaveIsIgnoredAndMissingCardAnswers) {
  Fixture f(BK_MENU);
  f.flow.EnterPage(2);
  BkBytes fr = MenuFrame(10, 0);
  f.flow.StoreBlock(fr.data(), fr.size());
  BkBytes other = MenuFrame(10, 50);
  f.flow.StoreBlock(other.data(), other.size());  // already one buffered
  ASSERT_EQ(f.flow.Save()[2], 0);
  EXPECT_EQ(ReadAll(f.Card("menu/Menu000.mep"))[2], 0);
  // Pull the card: save and load answer "not ready".
  rmdir(f.Card("menu").c_str());
  // rmdir removes only empty folders, so the file goes first, then the menu folder, then the card
  // folder itself.
  unlink(f.Card("menu/Menu000.mep").c_str());
  rmdir(f.Card("menu").c_str());
  rmdir((f.dir.path() + "/card").c_str());
  f.flow.EnterPage(2);
  f.flow.StoreBlock(fr.data(), fr.size());
  // Bit 0x80 of the answer code marks a card that is not ready, as with code 129.
  EXPECT_EQ(f.flow.Save()[2] & 0x80, 0x80);
}

// A valid name is written under the kind's folder with its ident added and becomes the cursor's
// row. A refused name answers BK_BAD_NAME, shows a message and leaves even the folder unmade.
TEST(BackupFlow, TypedNamesAreCheckedBeforeTheSave) {
  struct Case {
    BkKind k;
    const char* typed;
    const char* file;  // written, or null: refused with 8, nothing written
  };
  const Case cases[] = {
      {BK_MENU, "Contest", "menu/Contest.mep"},
      {BK_MENU, "Field_Day.mep", "menu/Field_Day.mep"},
      {BK_MENU, "../escape", nullptr},
      {BK_MENU, "much_too_long_a_name_x", nullptr},
      {BK_MEMCH, "Portable", "memCh/Portable.mcl"},
      {BK_MEMCH, "bad name", nullptr},
  };
  for (const Case& c : cases) {
    Fixture f(c.k);
    f.flow.EnterPage(2);
    const BkBytes fr = c.k == BK_MENU ? MenuFrame(20, 1) : MemFrame(BK_MEM_DATA, 1);
    f.flow.StoreBlock(fr.data(), fr.size());
    f.flow.SetNewName(c.typed);
    const BkBytes answer = f.flow.Save();
    EXPECT_EQ(answer.back(), c.file ? 0 : BK_BAD_NAME) << c.typed;
    if (c.file) {
      EXPECT_EQ(ReadAll(f.Card(c.file)).size(), fr.size() - 1) << c.typed;
      if (c.k == BK_MEMCH) {
        // c.file + 6 skips memCh/. The tag file is the channel file's name plus tag, kept in
        // memChTag.
        EXPECT_TRUE(f.Has(std::string("memChTag/") + (c.file + 6) + "tag")) << c.typed;
      }
      BkView v;
      f.flow.View(&v);
      // names holds only the visible rows starting at index first, so pos - first picks the
      // cursor's row. The + 5 or + 6 strips menu/ or memCh/.
      EXPECT_STREQ(v.names[v.pos - v.first], c.file + (c.k == BK_MENU ? 5 : 6)) << c.typed;
    } else {
      BkView v;
      f.flow.View(&v);
      EXPECT_STREQ(v.msg, "INVALID FILE NAME.") << c.typed;
      EXPECT_FALSE(f.Has(c.k == BK_MENU ? "menu" : "memCh")) << c.typed;
    }
  }
}

// FileKey toggles. The first press puts the cursor on the empty new-name slot with the key held. A
// save then answers 2 and writes nothing until a second press releases the key.
TEST(BackupFlow, SaveWhileTheFileKeyIsDownAsksForIt) {
  Fixture f(BK_MENU);
  f.flow.EnterPage(2);
  BkBytes fr = MenuFrame(30, 2);
  f.flow.StoreBlock(fr.data(), fr.size());
  ASSERT_EQ(f.flow.Save()[2], 0);  // Menu000.mep; the cursor rests on it
  f.flow.FileKey();                // typing: the cursor on the empty slot
  BkView v;
  f.flow.View(&v);
  EXPECT_TRUE(v.name_entry);
  EXPECT_TRUE(v.file_key);
  EXPECT_EQ(v.pos, v.n);
  f.flow.StoreBlock(fr.data(), fr.size());
  f.flow.SetNewName("Second");
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x02}));
  f.flow.View(&v);
  EXPECT_STREQ(v.msg, "SELECT FILE AND PRESS FILE KEY.");
  EXPECT_FALSE(f.Has("menu/Second.mep"));
  // The radio sends its block again after the answer; the key released,
  // the name stands.
  f.flow.FileKey();
  f.flow.StoreBlock(fr.data(), fr.size());
  f.flow.SetNewName("Second");
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x00}));
  EXPECT_TRUE(f.Has("menu/Second.mep"));
  // 32 = 30 + 2: Menu000.mep still holds the first frame, because the new name made a new file.
  EXPECT_EQ(ReadAll(f.Card("menu/Menu000.mep")).size(), 32u);
  // The same name typed again: told it is taken; the next request writes over.
  f.flow.FileKey();
  f.flow.FileKey();
  BkBytes fr2 = MenuFrame(8, 9);
  f.flow.StoreBlock(fr2.data(), fr2.size());
  f.flow.SetNewName("Second");
  // A typed name that already exists is handled like the cursor resting on it. The first request
  // answers 1 and the repeated one writes, 10 = 8 + 2 bytes.
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x01}));
  f.flow.View(&v);
  EXPECT_STREQ(v.msg, "SAME FILE NAME ALREADY EXISTS.");
  EXPECT_EQ(ReadAll(f.Card("menu/Second.mep")).size(), 32u);
  f.flow.StoreBlock(fr2.data(), fr2.size());
  f.flow.SetNewName("Second");
  EXPECT_EQ(f.flow.Save(), (BkBytes{0x34, 0x01, 0x00}));
  EXPECT_EQ(ReadAll(f.Card("menu/Second.mep")).size(), 10u);
}

// Each model has its own folders and idents, so a well-formed file belonging to the other model
// must be neither listed nor loaded.
TEST(BackupFlow, SecondModelUsesItsOwnFolders) {
  struct Case {
    BkKind k;
    uint8_t model;
    const char* file;
    const char* tag_file;
    const char* other;  // the other model's file, never listed
  };
  const Case cases[] = {
      {BK_MENU, 0, "menu/Menu000.mep", nullptr, "menu2/Menu000.med"},
      {BK_MENU, 1, "menu2/Menu000.med", nullptr, "menu/Menu000.mep"},
      {BK_MEMCH, 0, "memCh/MemCh000.mcl", "memChTag/MemCh000.mcltag", "memCh2/MemCh000.mcd"},
      {BK_MEMCH, 1, "memCh2/MemCh000.mcd", "memChTag2/MemCh000.mcdtag", "memCh/MemCh000.mcl"},
  };
  for (const Case& c : cases) {
    Fixture f(c.k, c.model);
    EXPECT_EQ(f.flow.model(), c.model);
    // A sound file of the other model sits in its folder.
    const BkBytes fr = c.k == BK_MENU ? MenuFrame(40, 3) : MemFrame(BK_MEM_DATA, 3);
    const std::string other_dir = std::string(c.other).substr(0, std::string(c.other).find('/'));
    f.dir.Sub("card/" + other_dir);
    // The file is written without the checksum, so it is well formed and only its folder and ident
    // can keep it off the list.
    WriteAll(f.Card(c.other), BkBytes(fr.begin(), fr.end() - 1));
    f.flow.EnterPage(1);
    BkView v;
    f.flow.View(&v);
    EXPECT_EQ(v.n, 0u) << c.file;
    f.flow.EnterPage(2);
    f.flow.StoreBlock(fr.data(), fr.size());
    EXPECT_EQ(f.flow.Save().back(), 0) << c.file;
    EXPECT_EQ(ReadAll(f.Card(c.file)).size(), fr.size() - 1) << c.file;
    if (c.tag_file) {
      EXPECT_EQ(ReadAll(f.Card(c.tag_file)).size(), 1287u) << c.file;
    }
    // The load page lists and loads the model's own file.
    f.flow.EnterPage(1);
    f.flow.View(&v);
    ASSERT_EQ(v.n, 1u) << c.file;
    EXPECT_STREQ(v.names[0], strrchr(c.file, '/') + 1);
    f.flow.Load();
    const BkBytes body = f.flow.Load();
    ASSERT_EQ(body.size(), fr.size() - 1) << c.file;
    EXPECT_TRUE(std::equal(body.begin() + 1, body.end(), fr.begin() + 1)) << c.file;
    EXPECT_TRUE(f.flow.transfer());
  }
}

// transfer stays on after a completed load until card mode is left, another page is entered or a
// load is refused.
TEST(BackupFlow, TransferEndsWhenALoadFailsOrCardModeIsLeft) {
  Fixture f(BK_MENU);
  f.flow.EnterPage(2);
  BkBytes fr = MenuFrame(12, 4);
  f.flow.StoreBlock(fr.data(), fr.size());
  ASSERT_EQ(f.flow.Save()[2], 0);
  f.flow.EnterPage(1);
  f.flow.Load();
  f.flow.Load();
  EXPECT_TRUE(f.flow.transfer());
  f.flow.LeaveCardMode();
  EXPECT_FALSE(f.flow.transfer());
  // Loaded again; the next request's question is not hidden by the notice.
  f.flow.Load();
  f.flow.Load();
  ASSERT_TRUE(f.flow.transfer());
  // With the transfer still on, a new load request asks again, and the view hides the transfer
  // notice while the question is open. The body that follows is 14 = 12 + 2 bytes.
  EXPECT_EQ(f.flow.Load(), (BkBytes{0x35, 0x01, 0x01}));
  BkView v;
  f.flow.View(&v);
  EXPECT_FALSE(v.transfer);
  EXPECT_NE(v.question[0], 0);
  EXPECT_EQ(f.flow.Load().size(), 14u);
  ASSERT_TRUE(f.flow.transfer());
  // Another page ends it.
  f.flow.EnterPage(2);
  EXPECT_FALSE(f.flow.transfer());
  f.flow.EnterPage(1);
  f.flow.Load();
  f.flow.Load();
  ASSERT_TRUE(f.flow.transfer());
  // The file is spoiled: the refused load ends it.
  WriteAll(f.Card("menu/Menu000.mep"), BkBytes{0x34, 50, 1, 2});
  // A 4-byte file announcing 50 bytes fails the check before any question is asked, so it answers
  // 16 at once.
  EXPECT_EQ(f.flow.Load(), (BkBytes{0x35, 0x01, 16}));
  EXPECT_FALSE(f.flow.transfer());
}

}  // namespace
