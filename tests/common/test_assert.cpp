// gtest first: X11 headers define None and other macros that clash with it.
#include "gtest/gtest.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "TestUtil.h"
#include "common/Assertion.h"
#include "common/Log.h"

// The crash handler reports the breadcrumb with async-signal-safe calls only,
// then lets the fault end the process as a SIGSEGV.
TEST(CrashHandler, ReportsBreadcrumbAndDiesBySegv) {
  testutil::TempDir d;
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(pipefd[1], STDERR_FILENO);
    if (chdir(d.c_str()) != 0) _exit(3);
    Assert_Handler_Vect();
    ASSERT_MARK(0x50, 0x12, 0x34);
    raise(SIGSEGV);
    _exit(0);  // not reached: the default action ends the process
  }
  close(pipefd[1]);
  std::string err;
  char buf[512];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) err.append(buf, size_t(n));
  close(pipefd[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_NE(err.find("[assert_handler(11)]Segmentation fault\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[assert_handler]File="), std::string::npos);
  EXPECT_NE(err.find("test_assert.cpp FuncName=TestBody About_Line="), std::string::npos) << err;
  std::string log = testutil::ReadFile(d / "Errlog.txt");
  ASSERT_EQ(log.size(), size_t(2 * LOG_LINE));
  EXPECT_EQ(log.substr(0, 2), "1 ");
  EXPECT_EQ(log.substr(LOG_LINE + 27, 25), " SW     50-4e-123400     ");
}
