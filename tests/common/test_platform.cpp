#include <sys/stat.h>

#include "TestUtil.h"
#include "gtest/gtest.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

TEST(PlatformConf, ParsesKeysCommentsAndDefaults) {
  PlatformConf c;
  EXPECT_TRUE(c.Parse("# comment\n card.mode = device \n\ncard.device=/dev/sdb1 # trailing\nn = 0x10\nbad=12x\n"));
  EXPECT_EQ(c.Get("card.mode"), "device");
  EXPECT_EQ(c.Get("card.device"), "/dev/sdb1");
  EXPECT_EQ(c.Get("missing", "def"), "def");
  EXPECT_EQ(c.GetInt("n", 0), 16);
  EXPECT_EQ(c.GetInt("bad", 7), 7);
  PlatformConf e;
  EXPECT_FALSE(e.Parse("ok = 1\njust words\n= 3\n"));
  EXPECT_NE(e.error().find("line 2"), std::string::npos);
  EXPECT_EQ(e.Get("ok"), "1");
}

TEST(PlatformConf, MissingFileGivesDefaults) {
  testutil::TempDir d;
  PlatformConf c;
  EXPECT_TRUE(c.Load(d.path()));
  EXPECT_EQ(c.Get("card.mode", "directory"), "directory");
  EXPECT_EQ(c.Path("card.dir", "card"), d / "card");
  testutil::WriteFile(d / "Platform.conf", "card.dir = /abs/card\n");
  ASSERT_TRUE(c.Load(d.path()));
  EXPECT_EQ(c.Path("card.dir", "card"), "/abs/card");
}

TEST(CardVolume, DirectoryModeCardPresentOrAbsent) {
  testutil::TempDir d;
  PlatformConf c;
  ASSERT_TRUE(c.Load(d.path()));
  CardVolume v(c);
  EXPECT_EQ(v.Mount(), CardVolume::NO_CARD);
  ASSERT_EQ(mkdir((d / "card").c_str(), 0755), 0);
  {
    CardSession s(v);
    ASSERT_EQ(s.result(), CardVolume::OK);
    EXPECT_EQ(s.root(), d / "card");
    EXPECT_TRUE(v.mounted());
  }
  EXPECT_FALSE(v.mounted());
}

TEST(CardVolume, DeviceModeNeverMountsOverTheWorkingDirectory) {
  testutil::TempDir d;
  testutil::ChDir cd(d.path());
  // A device that exists (any file will do for the check before mounting)
  // with mount points that overlap the working directory: refused before
  // any mount is attempted.
  testutil::WriteFile(d / "fakedev", "");
  for (const std::string& mp : {d.path(), d.path() + "/sub", std::string("/")}) {
    testutil::WriteFile(d / "Platform.conf", "card.mode = device\ncard.device = " + (d / "fakedev") +
                                                 "\ncard.mountpoint = " + mp + "\n");
    PlatformConf c;
    ASSERT_TRUE(c.Load(d.path()));
    CardVolume v(c);
    EXPECT_EQ(v.Mount(), CardVolume::FAILED) << mp;
    EXPECT_NE(v.error().find("refusing"), std::string::npos) << v.error();
    EXPECT_FALSE(v.mounted());
  }
  testutil::WriteFile(d / "Platform.conf", "card.mode = device\ncard.device = /dev/none-such\n");
  PlatformConf c;
  ASSERT_TRUE(c.Load(d.path()));
  CardVolume v(c);
  EXPECT_EQ(v.Mount(), CardVolume::NO_CARD);
}
