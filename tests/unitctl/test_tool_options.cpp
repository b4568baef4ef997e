// The unit's command-line tools: checked options, usage and exit codes, a
// working directory made whole or not at all, and the checks before a start.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "gtest/gtest.h"

namespace {
// Result of one tool run: the exit code, or -1 when the child did not exit normally, and
// everything it wrote.
struct ToolRun {
  int rc;
  std::string out;  // stdout and stderr
};
// Forks and points the child's stdout and stderr at a mkstemp file, then runs args[0] by path with
// execv (no PATH search); exit 127 means the exec failed. The parent waits, reads the file back
// and removes it. `args` is taken by value because execv needs non-const char* from data().
ToolRun RunTool(std::vector<std::string> args) {
  char tmpl[] = "/tmp/toolout.XXXXXX";
  int fd = mkstemp(tmpl);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Both streams go to one descriptor, so `out` holds messages in the order they were written.
    dup2(fd, 1);
    dup2(fd, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  close(fd);
  ToolRun r{WIFEXITED(st) ? WEXITSTATUS(st) : -1, testutil::ReadFile(tmpl)};
  unlink(tmpl);
  return r;
}
// Sorted names in `dir` without "." and ".."; a directory that cannot be opened gives an empty
// list.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST(ToolOptions, HelpUsageAndCheckedNumbers) {
  testutil::TempDir d;
  const std::string wd = d / "u";
  // Every refused run must exit 2 and name its reason, and --help exits 0. Keys with trailing
  // letters, with no digits, with a sign, zero and 0x80000000 are all refused.
  struct Case {
    std::vector<std::string> args;
    int rc;
    const char* says;
  } cases[] = {
      {{SIDECAR_INIT, "--help"}, 0, "usage: sidecar-init"},
      {{SIDECAR_INIT, wd, "--key", "12abc"}, 2, "--key needs a number"},
      {{SIDECAR_INIT, wd, "--key", "zz"}, 2, "--key needs a number"},
      {{SIDECAR_INIT, wd, "--key", "-5"}, 2, "--key needs a number"},
      {{SIDECAR_INIT, wd, "--key", "0"}, 2, "--key needs a number"},
      {{SIDECAR_INIT, wd, "--key", "0x80000000"}, 2, "--key needs a number"},
      {{SIDECAR_INIT, wd, "--radio"}, 2, "usage"},
      {{SIDECAR_INIT, wd, "--bogus", "1"}, 2, "usage"},
      {{SIDECAR_INIT, wd, wd + "2"}, 2, "more than one"},
      {{SIDECAR_INIT}, 2, "no working directory"},
      {{RADIOSIM, "--help"}, 0, "usage: radiosim"},
      {{RADIOSIM, "--seed", "abc", "x.txt"}, 2, "--seed needs a number"},
      {{RADIOSIM, "--seed", "-1", "x.txt"}, 2, "--seed needs a number"},
      {{RADIOSIM, "--linger", "5ms", "x.txt"}, 2, "--linger needs"},
      {{RADIOSIM, "--fast"}, 2, "no scenario"},
      {{RADIOSIM, "a.txt", "b.txt"}, 2, "one scenario"},
      {{SIDECAR_LOG, "--help"}, 0, "usage: sidecar-log"},
      {{SIDECAR_LOG, "--after", "x", wd}, 2, "--after needs"},
      {{SIDECAR_CHECK, "--help"}, 0, "usage: sidecar-check"},
      {{SIDECAR_CHECK}, 2, "usage"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    std::string cmd;
    for (auto& a : c.args) cmd += a + " ";
    EXPECT_EQ(r.rc, c.rc) << cmd << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << cmd << "\n" << r.out;
  }
  // The refused runs, including those naming `wd`, must not have created it.
  EXPECT_TRUE(Entries(d.path()).empty()) << "refused runs create nothing";
  // A key in hex is taken whole.
  ASSERT_EQ(RunTool({SIDECAR_INIT, "--key", "0x1234abc", wd}).rc, 0);
  // Only checks that sidecar-log does not treat the new directory as a usage error.
  EXPECT_NE(RunTool({SIDECAR_LOG, wd}).rc, 2);
}

TEST(ToolOptions, InitBuildsANewDirectoryWholeOrNotAtAll) {
  testutil::TempDir d;
  const std::string wd = d / "unit";
  // A missing --data folder fails with exit 1 and names the path.
  ToolRun r = RunTool({SIDECAR_INIT, "--data", "/nonexistent", wd});
  EXPECT_EQ(r.rc, 1) << r.out;
  EXPECT_NE(r.out.find("/nonexistent"), std::string::npos) << r.out;
  // Reference data that fails half way: a data folder without the tables.
  testutil::WriteFile(d / "empty-data-marker", "");
  ASSERT_EQ(mkdir((d / "data").c_str(), 0755), 0);
  r = RunTool({SIDECAR_INIT, "--data", d / "data", wd});
  EXPECT_NE(r.rc, 0) << r.out;
  // The half-built directory and any temporary folder must be gone, leaving only the two entries
  // the test made.
  EXPECT_EQ(Entries(d.path()), (std::vector<std::string>{"data", "empty-data-marker"}))
      << "no working directory and no temporary folder are left";
  // A good run leaves only the directory.
  ASSERT_EQ(RunTool({SIDECAR_INIT, wd}).rc, 0);
  auto e = Entries(d.path());
  // The good run added exactly one entry, the working directory.
  EXPECT_EQ(e.size(), 3u);
  EXPECT_EQ(access((wd + "/System_File").c_str(), F_OK), 0);
  // Under a missing parent: refused with the reason.
  r = RunTool({SIDECAR_INIT, d / "no/such/unit"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("No such file"), std::string::npos) << r.out;
}

TEST(ToolOptions, CheckBeforeStartNamesPortsAndSettings) {
  testutil::TempDir d;
  const std::string wd = d / "unit";
  ASSERT_EQ(RunTool({SIDECAR_INIT, "--radio", "/dev/nonexistent-radio", "--gps", "/dev/null", wd}).rc, 0);
  testutil::WriteFile(wd + "/Platform.conf", "card.mode = devcie\ncard.mdoe = device\n");
  ToolRun r = RunTool({SIDECAR_CHECK, wd});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("error: the radio port /dev/nonexistent-radio does not exist"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("warning: Platform.conf line 1: card.mode = \"devcie\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("warning: Platform.conf line 2: unknown key \"card.mdoe\""), std::string::npos) << r.out;
  // The same three findings in the error log, in words, oldest first.
  ToolRun log = RunTool({SIDECAR_LOG, wd});
  EXPECT_EQ(log.rc, 0);
  // The log keeps only the last eleven characters of the port path ("stent-radio"), and the three
  // findings must appear oldest first.
  const size_t radio = log.out.find("radio port missing or unusable: stent-radio");
  const size_t value = log.out.find("Platform.conf line 1: refused value of \"card.mode\"");
  const size_t key = log.out.find("Platform.conf line 2: unknown key \"card.mdoe\"");
  EXPECT_NE(radio, std::string::npos) << log.out;
  EXPECT_LT(radio, value) << log.out;
  EXPECT_LT(value, key) << log.out;
  EXPECT_NE(key, std::string::npos) << log.out;
  // --newest prints the number of the newest record: 3 after the three findings.
  EXPECT_EQ(RunTool({SIDECAR_LOG, "--newest", wd}).out, "3\n");
  // With a port that opens and a clean file: nothing to say.
  ASSERT_EQ(RunTool({SIDECAR_INIT, "--radio", "/dev/null", "--gps", "/dev/null", wd}).rc, 0);
  testutil::WriteFile(wd + "/Platform.conf", "card.mode = directory\n");
  r = RunTool({SIDECAR_CHECK, wd});
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "");
}
