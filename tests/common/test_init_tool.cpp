/*
 * Runs the init tool (SIDECAR_INIT) as a child process and checks the working directory it makes.
 * The system table it writes reads back through System_Info_Get with the given ports, the resolved
 * path and a positive key, and the expected files and folders exist. A second run keeps an edited
 * Platform.conf, and a second directory gets a different key. Values too long to store, and a call
 * with no directory, make it exit nonzero.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "common/System_File.h"
#include "gtest/gtest.h"

namespace {
// Forks and silences the child's stdout and stderr through /dev/null before exec. It returns the
// exit status, 127 if execv fails, and -1 if the child ended without exiting (by a signal).
int RunTool(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
}  // namespace

TEST(InitTool, CreatesAWorkingDirectory) {
  testutil::TempDir d;
  std::string wd = d / "unit";
  ASSERT_EQ(RunTool({SIDECAR_INIT, wd, "--radio", "/dev/pts/7", "--gps", "/dev/ttyUSB0"}), 0);
  system_tbl sys;
  ASSERT_EQ(System_Info_Get(wd.c_str(), &sys), 0);
  EXPECT_STREQ(sys.cSioPort, "/dev/pts/7");
  EXPECT_STREQ(sys.cGpsPort, "/dev/ttyUSB0");
  char real[4096];
  // cCurrent holds the directory's fully resolved path, not the path as it was passed.
  ASSERT_TRUE(realpath(wd.c_str(), real));
  EXPECT_STREQ(sys.cCurrent, real);
  EXPECT_GT(sys.key, 0);
  system_set_tbl def;
  EXPECT_EQ(System_Set_Info_Get(sys.cCurrent, &def), 0);
  for (const char* f : {"Platform.conf", "ColorDef.txt", "card", "LogBook", "LogBookINI"})
    EXPECT_EQ(access((wd + "/" + f).c_str(), F_OK), 0) << f;

  // Another directory gets another key; a second init keeps Platform.conf.
  testutil::WriteFile(wd + "/Platform.conf", "card.dir = elsewhere\n");
  ASSERT_EQ(RunTool({SIDECAR_INIT, wd}), 0);
  EXPECT_EQ(testutil::ReadFile(wd + "/Platform.conf"), "card.dir = elsewhere\n");
  std::string wd2 = d / "unit2";
  ASSERT_EQ(RunTool({SIDECAR_INIT, wd2}), 0);
  system_tbl sys2;
  ASSERT_EQ(System_Info_Get(wd2.c_str(), &sys2), 0);
  EXPECT_NE(sys.key, sys2.key);
}

TEST(InitTool, RefusesWhatWouldNotFit) {
  testutil::TempDir d;
  // A 30-character port name and a path padded past 120 characters must both be refused.
  EXPECT_NE(RunTool({SIDECAR_INIT, d / "u", "--radio", std::string(30, 'r')}), 0);
  std::string deep = d.path();
  while (deep.size() < 120) deep += "/dddddddddd";
  EXPECT_NE(RunTool({SIDECAR_INIT, deep}), 0);
  EXPECT_NE(RunTool({SIDECAR_INIT}), 0);
}
