// The save and load flow of both backups on real card folders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "backup/BackupTestUtil.h"
#include "ctrlmain/backup/BackupFlow.h"
#include "platform/CardVolume.h"

using namespace bktest;

namespace {

struct Fixture {
  TempDir dir;
  PlatformConf conf;
  std::unique_ptr<CardVolume> card;
  BackupFlow flow;
  explicit Fixture(BkKind k) {
    dir.Sub("card");
    conf.Load(dir.path());
    card = std::make_unique<CardVolume>(conf);
    EXPECT_EQ(flow.Init(k, dir.path().c_str(), card.get()), 0);
  }
  std::string Card(const std::string& rel) const { return dir.path() + "/card/" + rel; }
};

BkBytes MenuFrame(int n, uint8_t seed) {
  BkBytes b = {0x34, uint8_t(n)};
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(seed + i));
  b.push_back(0);  // checksum (not looked at here)
  return b;
}
BkBytes MemFrame(int l, uint8_t seed) {
  BkBytes b = {0x3C, uint8_t(l >> 8), uint8_t(l)};
  for (int i = 0; i < l; ++i) b.push_back(uint8_t(seed ^ i));
  b.push_back(0);
  return b;
}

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
  EXPECT_EQ(ReadAll(f.Card("menu/Menu000.mep"))[2], 9);
}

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
  ASSERT_EQ(body.size(), 52u);
  EXPECT_EQ(body[0], 0x35);
  EXPECT_TRUE(std::equal(body.begin() + 1, body.end(), fr.begin() + 1));
}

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
  BkBytes menu_huge(400, 0x34);
  BkBytes mem_trunc = MemFrame(300, 0);
  mem_trunc.resize(200);
  BkBytes mem_long = MemFrame(300, 0);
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
    f.dir.Sub(c.k == BK_MENU ? "card/menu" : "card/memCh");
    WriteAll(f.Card(c.rel), c.file);
    f.flow.EnterPage(1);
    const BkBytes want = Bk_LoadFailBody(c.k, 16);
    EXPECT_EQ(f.flow.Load(), want) << c.what;
    EXPECT_EQ(f.flow.Load(), want) << c.what;  // no question: never any data
  }
}

TEST(BackupFlow, MemorySaveWritesTagsAndChannelsAndLoadRestoresTags) {
  Fixture f(BK_MEMCH);
  Bk_TagSet(f.flow.tags()[0], "HOME");
  Bk_TagSet(f.flow.tags()[98], "LAST");
  f.flow.EnterPage(2);
  BkBytes fr = MemFrame(BK_MEM_DATA, 0x5A);
  f.flow.StoreBlock(fr.data(), fr.size());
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
  unlink(f.Card("menu/Menu000.mep").c_str());
  rmdir(f.Card("menu").c_str());
  rmdir((f.dir.path() + "/card").c_str());
  f.flow.EnterPage(2);
  f.flow.StoreBlock(fr.data(), fr.size());
  EXPECT_EQ(f.flow.Save()[2] & 0x80, 0x80);
}

}  // namespace
