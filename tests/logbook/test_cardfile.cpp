// File_LS on real folders: list, propose, save, load, delete, names, a card
// that is missing, and a full card (a small tmpfs when we may mount one, and
// the layer's fault injection everywhere).  Also the file screen's save and
// load flows on top of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogFileFlow.h"
#include "ctrlmain/logbook/LogIni.h"
#include "logbook/LogTestUtil.h"
#include "platform/CardVolume.h"

using namespace logtest;

namespace {

struct Fixture {
  TempDir dir;
  PlatformConf conf;
  std::unique_ptr<CardVolume> card;
  zb410q_file_ls_info_tbl t{};
  std::unique_ptr<zb410q_filelist_tbl> list{new zb410q_filelist_tbl};
  Fixture() {
    dir.Sub("card");
    conf.Load(dir.path());
    card = std::make_unique<CardVolume>(conf);
    File_LS_MakeFileInfoTbl(1, "/LogBookExt/", "Log", "adi", "/dev/sda1", "", "vfat", &t,
                            dir.path().c_str(), card.get());
  }
  std::string Folder() const { return dir.path() + "/card/LogBookExt"; }
  uint8_t Save(const char* name, const std::string& data) {
    uint8_t code = 0xFF;
    File_LS_Save_ProvideFunc(&code, name, data.data(), data.size(), &t);
    return code;
  }
};

TEST(FileLS, ListProposeSaveLoadDelete) {
  Fixture f;
  uint8_t code;
  // No folder yet: list fails with the holder code; proposing gives 000.
  EXPECT_EQ(File_LS_Get_FileList(&code, &f.t, f.list.get()), 1);
  EXPECT_EQ(code, FLS_FOLDER);
  char name[246];
  ASSERT_EQ(File_LS_Get_FileName(name, "Log", "adi", f.list.get()), 0);
  EXPECT_STREQ(name, "Log000.adi");
  EXPECT_EQ(f.Save("Log001.adi", "one"), FLS_OK);
  struct stat st;
  ASSERT_EQ(stat(f.Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(File_LS_Get_FileList(&code, &f.t, f.list.get()), 0);
  EXPECT_EQ(f.list->ulFileListNum, 1u);
  ASSERT_EQ(File_LS_Get_FileName(name, "Log", "adi", f.list.get()), 0);
  EXPECT_STREQ(name, "Log000.adi");
  EXPECT_EQ(f.Save("Log000.adi", "zero"), FLS_OK);
  File_LS_Get_FileList(&code, &f.t, f.list.get());
  File_LS_Get_FileName(name, "Log", "adi", f.list.get());
  EXPECT_STREQ(name, "Log002.adi");
  // Overwrite replaces whole; loads check sizes.
  EXPECT_EQ(f.Save("Log000.adi", "replaced"), FLS_OK);
  char buf[16] = {};
  size_t len = 0;
  EXPECT_EQ(File_LS_Load_Func(&code, sizeof buf, "Log000.adi", buf, &len, &f.t), 0);
  EXPECT_EQ(std::string(buf, len), "replaced");
  EXPECT_EQ(File_LS_Load_Func(&code, 4, "Log000.adi", buf, &len, &f.t), 1);
  EXPECT_EQ(code, FLS_SHORT);
  EXPECT_EQ(File_LS_Load_ProvideFunc(&code, "Log001.adi", buf, 4, &f.t), 1);
  EXPECT_EQ(code, FLS_SHORT);
  EXPECT_EQ(File_LS_Load_Func_1(&code, 0, "Log001.adi", nullptr, nullptr, &f.t), 0);
  EXPECT_EQ(File_LS_Del(&code, 0, "Log001.adi", 0, &f.t), 0);
  EXPECT_EQ(File_LS_Load_ProvideFunc_1(&code, "Log001.adi", nullptr, 0, &f.t), 1);
  EXPECT_EQ(code, FLS_OPEN);
  EXPECT_EQ(File_LS_Del(&code, 0, "Log001.adi", 0, &f.t), 1);
  // Nothing temporary is left behind or listed.
  File_LS_Get_FileList(&code, &f.t, f.list.get());
  EXPECT_EQ(f.list->ulFileListNum, 1u);
  // No card: 128 and nothing written.
  Dir_Remove_Files(f.Folder().c_str());
  rmdir(f.Folder().c_str());
  rmdir((f.dir.path() + "/card").c_str());
  EXPECT_EQ(f.Save("Log003.adi", "x"), FLS_MOUNT);
  EXPECT_EQ(File_LS_Get_FileList(&code, &f.t, f.list.get()), 1);
  EXPECT_EQ(code, FLS_MOUNT);
  EXPECT_EQ(LogBook_File_MsgText(Ind_AreaB_LogBook_File_Disp_ErrorMSG(code, true, true)),
            std::string("              CF CARD IS NOT READY."));
}

TEST(FileLS, NamesAreRefusedOrSavedExactlyAndRunNothing) {
  Fixture f;
  std::string n245(245, 'a'), n246(246, 'a');
  struct Case {
    std::string name;
    uint8_t code;
  } cases[] = {
      {"", FLS_BAD_NAME},          {"../escape.adi", FLS_BAD_NAME}, {"a/b.adi", FLS_BAD_NAME},
      {".hidden.adi", FLS_BAD_NAME}, {"tab\t.adi", FLS_BAD_NAME},    {n246, FLS_BAD_NAME},
      {n245, FLS_OK},              {"a;touch pwned.adi", FLS_OK},   {"$(touch pwned).adi", FLS_OK},
      {"with space.adi", FLS_OK},  {"`id`.adi", FLS_OK},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(f.Save(k.name.c_str(), "data"), k.code) << k.name;
    if (k.code == FLS_OK) {
      EXPECT_EQ(ReadFile(f.Folder() + "/" + k.name), "data") << k.name;
    }
  }
  EXPECT_NE(access((f.dir.path() + "/escape.adi").c_str(), F_OK), 0);
  EXPECT_NE(access("pwned", F_OK), 0);
  EXPECT_NE(access((f.Folder() + "/pwned").c_str(), F_OK), 0);
  // The logbook's own names hold at most 20 characters and a known extension.
  EXPECT_EQ(LogBook_File_CheckSaveName("12345678901234567.adi"), FLS_BAD_NAME);
  EXPECT_EQ(LogBook_File_CheckSaveName("1234567890123456.adi"), FLS_OK);
  EXPECT_EQ(LogBook_File_CheckSaveName("Log001.ADI"), FLS_BAD_NAME);
  EXPECT_EQ(LogBook_File_CheckSaveName("a;b $(c) ../d"), FLS_BAD_NAME);
}

void ExpectDiskFullKeepsOldFile(Fixture& f) {
  std::string old(3000, 'o');
  ASSERT_EQ(f.Save("Log000.adi", old), FLS_OK);
  std::string big(200000, 'n');
  EXPECT_EQ(f.Save("Log000.adi", big), FLS_DISK_FULL);
  EXPECT_EQ(ReadFile(f.Folder() + "/Log000.adi"), old);
  uint8_t code;
  File_LS_Get_FileList(&code, &f.t, f.list.get());
  EXPECT_EQ(f.list->ulFileListNum, 1u);  // no temporary file left
  EXPECT_EQ(LogBook_File_MsgText(Ind_AreaB_LogBook_File_Disp_ErrorMSG(FLS_DISK_FULL, true, true)),
            std::string("                         DISK FULL"));
}

TEST(FileLS, DiskFullOnASmallTmpfsKeepsTheOldFile) {
  Fixture f;
  std::string mp = f.dir.path() + "/card";
  if (mount("sidecar-test", mp.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "); fault injection covers it";
  ExpectDiskFullKeepsOldFile(f);
  umount2(mp.c_str(), MNT_DETACH);
}

TEST(FileLS, DiskFullByFaultInjectionKeepsTheOldFile) {
  struct Case {
    long fail_after, free_bytes;
  } cases[] = {{-1, 100000}, {1000, -1}, {0, -1}};
  for (const Case& k : cases) {
    Fixture f;
    std::string old(3000, 'o');
    ASSERT_EQ(f.Save("Log000.adi", old), FLS_OK);
    File_LS_Fault_Set(k.fail_after, k.free_bytes);
    EXPECT_EQ(f.Save("Log000.adi", std::string(200000, 'n')), FLS_DISK_FULL);
    File_LS_Fault_Set(-1, -1);
    EXPECT_EQ(ReadFile(f.Folder() + "/Log000.adi"), old);
    uint8_t code;
    File_LS_Get_FileList(&code, &f.t, f.list.get());
    EXPECT_EQ(f.list->ulFileListNum, 1u);
  }
}

// The file screen: save with the overwrite question, load, messages.
TEST(LogFileFlow, SaveAsksBeforeOverwritingAndLoadReplacesTheLog) {
  Fixture f;
  zb410q_config_info cfg{};
  auto c = NewCtrl(&cfg);
  FillList(&c->stList, 3);
  LogBook_FileScreen fs{};
  ASSERT_EQ(LogBook_File_Init(&fs, f.dir.path().c_str(), f.card.get()), 0);
  zb410q_file_ls_info_tbl ini{};
  LogBook_Ini_MakeTbl(&ini, f.dir.path().c_str());
  LogBook_FileContext ctx{c.get(), &ini, nullptr, FMT_ADIF, {1700000000, 0}};
  LogBook_File_ToggleLoadSave(&fs);  // SAVE
  LogBook_File_Refresh(&fs);
  char proposed[246];
  ASSERT_EQ(LogBook_File_ProposeName(&fs, FMT_CSV, proposed), 0);
  EXPECT_STREQ(proposed, "Log000.csv");
  // Typing: execute in name-entry mode does nothing.
  LogBook_File_FileKey(&fs);
  EXPECT_EQ(LogBook_File_Execute(&fs, &ctx, proposed).msg, LFM_SELECT_FILE);
  LogBook_File_FileKey(&fs);
  auto r = LogBook_File_Execute(&fs, &ctx, proposed);
  EXPECT_TRUE(r.saved);
  EXPECT_STREQ(c->stList.cName, "Log000.csv");
  struct stat st;
  ASSERT_EQ(stat((f.Folder() + "/Log000.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1700000000);
  // The same name typed again: asked first, saved on the second execute.
  fs.cursor = fs.list->ulFileListNum;
  c->stList.ulCount = 2;
  r = LogBook_File_Execute(&fs, &ctx, "Log000.csv");
  EXPECT_EQ(r.msg, LFM_SAME_NAME);
  EXPECT_FALSE(r.saved);
  // Over a listed file: "ARE YOU SURE TO OVER WRITE?" then saved.
  fs.cursor = 0;
  fs.pending = false;
  r = LogBook_File_Execute(&fs, &ctx, nullptr);
  EXPECT_EQ(r.msg, LFM_OVERWRITE);
  EXPECT_STREQ(LogBook_File_MsgText(r.msg), "ARE YOU SURE TO OVER WRITE?");
  r = LogBook_File_Execute(&fs, &ctx, nullptr);
  EXPECT_TRUE(r.saved);
  // Bad names are refused.
  fs.cursor = fs.list->ulFileListNum;
  EXPECT_EQ(LogBook_File_Execute(&fs, &ctx, "").msg, LFM_INVALID_NAME);
  EXPECT_EQ(LogBook_File_Execute(&fs, &ctx, "../x.adi").msg, LFM_INVALID_NAME);

  // LOAD: the file's two records replace the log; LogBookInit.ini follows.
  LogBook_File_ToggleLoadSave(&fs);
  FillList(&c->stList, 7);
  fs.cursor = 0;
  r = LogBook_File_Execute(&fs, &ctx, nullptr);
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(c->stList.ulCount, 2u);
  EXPECT_EQ(ReadFile(f.dir.path() + "/LogBookINI/LogBookInit.ini").size(), 29u + 2 * 228u);
  // A file with no record, a broken-off load, an unknown extension: unchanged.
  WriteFile(f.Folder() + "/empty.adi", "nothing here");
  WriteFile(f.Folder() + "/Log009.ADI", "<call:4>W1AW<eor>");
  LogBook_File_Refresh(&fs);
  for (uint32_t i = 0; i < fs.list->ulFileListNum; ++i) {
    std::string n = fs.list->cFileName[i];
    if (n == "Log000.csv") continue;
    fs.cursor = i;
    r = LogBook_File_Execute(&fs, &ctx, nullptr);
    EXPECT_FALSE(r.loaded) << n;
    EXPECT_EQ(r.msg, LFM_WENT_WRONG) << n;
    EXPECT_EQ(c->stList.ulCount, 2u) << n;
  }
  c->ucFileLoadBreak = 1;
  for (uint32_t i = 0; i < fs.list->ulFileListNum; ++i)
    if (std::string(fs.list->cFileName[i]) == "Log000.csv") fs.cursor = i;
  FillList(&c->stList, 5);
  EXPECT_FALSE(LogBook_File_Execute(&fs, &ctx, nullptr).loaded);
  EXPECT_EQ(c->stList.ulCount, 5u);
  LogBook_File_Free(&fs);
}

}  // namespace

namespace {

// Temporary files of interrupted saves: stale ones are removed when the
// folder is listed or saved to, none counts toward the limit, and the limit
// refuses a save only when the folder holds more than 15000 entries.
TEST(FileLS, LimitCountsOnlyRealFilesAndStaleTemporariesGo) {
  Fixture f;
  std::string folder = f.Folder();
  mkdir(folder.c_str(), 0755);
  for (int i = 0; i < FLS_MAX_ENTRIES - 1; ++i) {
    int fd = open((folder + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (int i = 0; i < 3; ++i) {
    std::string p = folder + "/.sctmpold" + std::to_string(i);
    WriteFile(p, "half");
    utimensat(AT_FDCWD, p.c_str(), old, 0);
  }
  WriteFile(folder + "/.sctmpnow000", "being written");
  // 14999 files: the 15000th is saved, and a new name to 15001 entries too
  // (the folder then held exactly 15000: not more).
  EXPECT_EQ(f.Save("Log000.adi", "x"), FLS_OK);
  EXPECT_NE(access((folder + "/.sctmpold0").c_str(), F_OK), 0) << "stale temporary file removed";
  EXPECT_EQ(access((folder + "/.sctmpnow000").c_str(), F_OK), 0) << "a fresh one is left alone";
  EXPECT_EQ(f.Save("Log001.adi", "x"), FLS_OK);
  // Now 15001 entries: refused, except over a file that exists.
  EXPECT_EQ(f.Save("Log002.adi", "x"), FLS_TOO_MANY);
  EXPECT_EQ(f.Save("Log000.adi", "again"), FLS_OK);
  // Listing sweeps too, and never lists temporary files.
  std::string p = folder + "/.sctmpold9";
  WriteFile(p, "half");
  utimensat(AT_FDCWD, p.c_str(), old, 0);
  uint8_t code;
  File_LS_Get_FileList(&code, &f.t, f.list.get());
  EXPECT_EQ(f.list->ulFileListNum, uint32_t(FLS_MAX_ENTRIES));
  EXPECT_NE(access(p.c_str(), F_OK), 0);
}

// A FIFO, a link or a folder named like a log: never listed, never waited
// on, refused on load.
TEST(FileLS, OnlyPlainFilesAreListedAndLoaded) {
  Fixture f;
  ASSERT_EQ(f.Save("Log000.adi", "<call:4>W1AW<eor>"), FLS_OK);
  std::string folder = f.Folder();
  ASSERT_EQ(mkfifo((folder + "/Log001.adi").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/etc/passwd", (folder + "/Log002.adi").c_str()), 0);
  mkdir((folder + "/Log003.adi").c_str(), 0755);
  uint8_t code;
  File_LS_Get_FileList(&code, &f.t, f.list.get());
  ASSERT_EQ(f.list->ulFileListNum, 1u);
  EXPECT_STREQ(f.list->cFileName[0], "Log000.adi");
  char buf[64];
  size_t len = 0;
  for (const char* n : {"Log001.adi", "Log002.adi", "Log003.adi"}) {
    EXPECT_EQ(File_LS_Load_Func(&code, sizeof buf, n, buf, &len, &f.t), 1) << n;
    EXPECT_EQ(code, FLS_OPEN) << n;
    EXPECT_EQ(File_LS_Load_ProvideFunc(&code, n, buf, 4, &f.t), 1) << n;
  }
}

std::string FixtureText(const std::string& name) {
  return ReadFile(std::string(SIDECAR_SOURCE_DIR) + "/tests/logbook/fixtures/" + name);
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
  return s;
}

TEST(CardVolume, MountInfoLinesAreParsed) {
  auto m = MountInfo_Parse(FixtureText("mountinfo_card.txt"));
  ASSERT_EQ(m.size(), 5u);  // malformed lines and placeholders (no absolute path) skipped
  EXPECT_EQ(m[0].mount_point, "/");
  EXPECT_EQ(m[0].fstype, "ext4");
  EXPECT_EQ(m[0].source, "/dev/sda2");
  EXPECT_EQ(m[2].mount_point, "/media/my card");
  EXPECT_EQ(m[2].source, "/dev/sdb1");
  // Optional fields before the separator; the top of two mounts wins.
  const MountEntry* a = MountInfo_Find(m, "/mnt/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->source, "/dev/sdd1");
  EXPECT_EQ(MountInfo_Find(m, "/media"), nullptr);
}

// The device mode never mounts on a folder that is not dedicated to the card
// and never takes over what someone else mounted.  Nothing is mounted here:
// each case is refused before mount(2), or (the last) mount(2) fails on a
// plain file that is no block device.
TEST(CardVolume, MountPointMustBeAnEmptyDedicatedFolder) {
  TempDir dir;
  std::string dev = dir.path() + "/fake-device";
  WriteFile(dev, "not a file system");
  std::string ours = dir.Sub("ours"), other = dir.Sub("other"), full = dir.Sub("full"),
              fresh = dir.Sub("fresh"), work = dir.Sub("work");
  WriteFile(full + "/keep.txt", "mine");
  std::string info = dir.path() + "/mountinfo";
  WriteFile(info, Replace(Replace(Replace(FixtureText("mountinfo_card.txt"), "@MP_OTHER@", other), "@MP_OURS@", ours),
                          "@DEV@", dev));
  struct Case {
    std::string mountpoint;
    CardVolume::Result result;
    std::string error;
  } cases[] = {
      {"/", CardVolume::FAILED, "refusing mount point /"},
      {work, CardVolume::FAILED, "overlaps the working directory"},
      {work + "/card", CardVolume::FAILED, "overlaps the working directory"},
      {dir.path(), CardVolume::FAILED, "overlaps the working directory"},
      {"/etc", CardVolume::FAILED, "not an empty directory"},
      {full, CardVolume::FAILED, "not an empty directory"},
      {other, CardVolume::FAILED, "already holds tmpfs"},
      {ours, CardVolume::OK, ""},  // the card's own device already there: used as found
      {fresh, CardVolume::FAILED, "mount " + dev},
  };
  for (const Case& k : cases) {
    PlatformConf conf;
    conf.Load(work);
    ASSERT_TRUE(conf.Parse("card.mode = device\ncard.device = " + dev + "\ncard.mountpoint = " + k.mountpoint + "\n"));
    CardVolume v(conf);
    v.SetMountInfoPath(info);
    EXPECT_EQ(v.Mount(), k.result) << k.mountpoint << ": " << v.error();
    EXPECT_NE(v.error().find(k.error), std::string::npos) << k.mountpoint << ": " << v.error();
    // Found mounted, left mounted: releasing it unmounts nothing.
    EXPECT_EQ(v.Unmount(), CardVolume::OK) << k.mountpoint;
  }
  EXPECT_EQ(ReadFile(full + "/keep.txt"), "mine");
  EXPECT_EQ(CardVolume_MountPointProblem("relative/dir", "/w", true), "refusing mount point relative/dir: not an absolute path");
  EXPECT_EQ(CardVolume_MountPointProblem("/media/card", "/w", true), "");
  EXPECT_NE(CardVolume_MountPointProblem("/w/sub", "/w", true), "");
  EXPECT_NE(CardVolume_MountPointProblem("/", "/w", true), "");
}

}  // namespace

namespace {

// A file with more QSOs than the log holds loads its first 5000 and says so.
TEST(LogFileFlow, LoadingMoreThan5000QsosSaysSo) {
  Fixture f;
  zb410q_config_info cfg{};
  auto c = NewCtrl(&cfg);
  LogBook_FileScreen fs{};
  ASSERT_EQ(LogBook_File_Init(&fs, f.dir.path().c_str(), f.card.get()), 0);
  LogBook_FileContext ctx{c.get(), nullptr, nullptr, FMT_ADIF, {1700000000, 0}};
  std::string big = "<eoh>\r\n";
  for (int i = 0; i < 5002; ++i) big += "<call:4>W1AW<qso_date:8>20241102<eor>\r\n";
  ASSERT_EQ(f.Save("big.adi", big), FLS_OK);
  ASSERT_EQ(f.Save("small.adi", "<eoh><call:4>W1AW<eor>"), FLS_OK);
  LogBook_File_Refresh(&fs);
  for (uint32_t i = 0; i < fs.list->ulFileListNum; ++i) {
    std::string n = fs.list->cFileName[i];
    fs.cursor = i;
    auto r = LogBook_File_Execute(&fs, &ctx, nullptr);
    EXPECT_TRUE(r.loaded) << n;
    EXPECT_EQ(r.msg, n == "big.adi" ? LFM_TRUNCATED : LFM_NONE) << n;
    EXPECT_EQ(c->stList.ulCount, n == "big.adi" ? 5000u : 1u) << n;
  }
  EXPECT_STREQ(LogBook_File_MsgText(LFM_TRUNCATED), "  FIRST 5000 QSOS LOADED, REST SKIPPED.");
  LogBook_File_Free(&fs);
}

}  // namespace

namespace {

bool MountedAt(const std::string& path) {
  auto m = MountInfo_Parse(ReadFile("/proc/self/mountinfo"));
  return MountInfo_Find(m, path) != nullptr;
}

// The whole cycle in an explicit tmpfs (the device path is only the mount's
// source name; tmpfs reads no device): mounted at the resolved folder,
// unmounted at exactly that folder even when the configured path is pointed
// elsewhere meanwhile, and never unmounted when something else was mounted
// on top.  Skipped where mounting is not allowed.
TEST(CardVolume, UnmountsExactlyWhatItMounted) {
  TempDir dir;
  std::string dev = dir.path() + "/card-source";
  WriteFile(dev, "");
  std::string a = dir.Sub("a"), b = dir.Sub("b"), work = dir.Sub("work");
  std::string link = dir.path() + "/mp";
  ASSERT_EQ(symlink(a.c_str(), link.c_str()), 0);
  WriteFile(work + "/Platform.conf",
            "card.mode = device\ncard.device = " + dev + "\ncard.fstype = tmpfs\ncard.mountpoint = " + link + "\n");
  PlatformConf conf;
  ASSERT_TRUE(conf.Load(work));
  CardVolume v(conf);
  CardVolume::Result r = v.Mount();
  if (r != CardVolume::OK) GTEST_SKIP() << "cannot mount a tmpfs here: " << v.error();
  EXPECT_TRUE(MountedAt(a));
  WriteFile(v.root() + "/on-card.txt", "x");
  EXPECT_EQ(access((a + "/on-card.txt").c_str(), F_OK), 0);
  // The configured path now names another folder: the unmount still takes a.
  unlink(link.c_str());
  ASSERT_EQ(symlink(b.c_str(), link.c_str()), 0);
  EXPECT_EQ(v.Unmount(), CardVolume::OK) << v.error();
  EXPECT_FALSE(MountedAt(a));
  EXPECT_NE(access((a + "/on-card.txt").c_str(), F_OK), 0);
  // Something else mounted on top of the card: left alone, reported.
  ASSERT_EQ(v.Mount(), CardVolume::OK) << v.error();
  EXPECT_TRUE(MountedAt(b));
  ASSERT_EQ(mount("other", b.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k"), 0);
  EXPECT_EQ(v.Unmount(), CardVolume::FAILED);
  EXPECT_NE(v.error().find("no longer mounted"), std::string::npos) << v.error();
  EXPECT_TRUE(MountedAt(b));
  umount2(b.c_str(), MNT_DETACH);
  umount2(b.c_str(), MNT_DETACH);
  EXPECT_FALSE(MountedAt(b));
}

}  // namespace
