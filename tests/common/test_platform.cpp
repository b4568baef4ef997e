/*
 * Tests PlatformConf, the key = value reader for a working directory's Platform.conf, and
 * CardVolume, which gives access to the card as either a folder or a device to mount. Parse trims
 * spaces and drops comments and blank lines. Get, GetInt and Path fall back to the caller's
 * default for missing or refused values. Check reports warnings by line. CardSession ties a mount
 * to a scope, and device mode refuses mount points that overlap the working directory.
 */
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "TestUtil.h"
#include "gtest/gtest.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

TEST(PlatformConf, ParsesKeysCommentsAndDefaults) {
  PlatformConf c;
  // Leading spaces and a trailing "# ..." are removed. "0x10" reads as 16, and "12x" does not
  // parse, so GetInt gives the default 7.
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
  // Load succeeds with no Platform.conf. Path resolves a relative value against the loaded
  // directory and keeps an absolute one as written.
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
  // Before the card folder exists, Mount reports NO_CARD.
  EXPECT_EQ(v.Mount(), CardVolume::NO_CARD);
  ASSERT_EQ(mkdir((d / "card").c_str(), 0755), 0);
  {
    // The session mounts when it is built and unmounts when the scope ends, as mounted() shows
    // after the block.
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
  // These are the directory itself, a folder inside it, and root. Each must fail with "refusing"
  // and leave nothing mounted.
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
  // A device path that does not exist gives NO_CARD rather than FAILED.
  EXPECT_EQ(v.Mount(), CardVolume::NO_CARD);
}

TEST(PlatformConf, UnknownKeysAndRefusedValuesWarnOnceAndReadAsDefault) {
  PlatformConf c;
  c.Parse(
      "card.mode = devcie\n"     // 1: not a choice
      "card.mdoe = device\n"     // 2: unknown key
      "trace.recv = 2\n"         // 3: out of range
      "trace.recv = 1\n"         // 4: the last one counts
      "test.time_scale = 0\n"    // 5: not above 0
      "power.vt = chvt\n"        // 6: fine
      "just words\n"             // 7: not key = value
      "card.dir =\n");           // 8: empty path
  auto w = c.Check();
  std::vector<std::pair<int, int>> got;
  for (auto& x : w) got.push_back({x.line, int(x.kind)});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, PlatformConfWarning::BAD_VALUE},
                                                    {2, PlatformConfWarning::UNKNOWN_KEY},
                                                    {5, PlatformConfWarning::BAD_VALUE},
                                                    {7, PlatformConfWarning::BAD_LINE},
                                                    {8, PlatformConfWarning::BAD_VALUE}}));
  ASSERT_FALSE(w.empty());
  EXPECT_NE(w[0].text.find("line 1: card.mode = \"devcie\" is not one of directory,device"), std::string::npos)
      << w[0].text;
  // A refused value is dropped, so Has is false and Get returns the default.
  EXPECT_EQ(c.Get("card.mode", "directory"), "directory");
  EXPECT_FALSE(c.Has("card.mode"));
  EXPECT_EQ(c.GetInt("trace.recv", 0), 1);
  EXPECT_EQ(c.Get("test.time_scale"), "");
  EXPECT_EQ(c.Get("power.vt", "ioctl"), "chvt");
  // The empty card.dir is refused, and the default "card" resolves against "." because nothing was
  // loaded from a directory.
  EXPECT_EQ(c.Path("card.dir", "card"), "./card");
  // Keys the table does not know are still read as written.
  EXPECT_EQ(c.Get("card.mdoe"), "device");
  // Every key of a fresh working directory's file is known.
  PlatformConf fresh;
  // These are the keys a freshly made working directory's file holds. Check must find nothing in
  // them.
  fresh.Parse("card.mode = directory\ncard.dir = card\nversion.file = v\ntest.time_scale = 0.05\n");
  EXPECT_TRUE(fresh.Check().empty());
}
