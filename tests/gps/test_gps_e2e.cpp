// End to end: gpssim plays a capture on a pty at 4800 baud; the GPS task
// finds the port in System_File, reads it, and stores what the golden output
// says: the position in User_System_File, the clock settings in the clock
// layer's record (never applied to this machine), the reception icon while
// sentences come and not after.  The receiver is then unplugged (gpssim
// ends): the task reports it once and keeps waiting without spinning.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "common/Clock.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/gps/Gps.h"
#include "tools/gpssim/Capture.h"

extern char** environ;

namespace {

void WriteSystemFile(const std::string& dir) {
  system_tbl sys{};
  memcpy(sys.cTident, "SYSTEM", 6);
  snprintf(sys.cCurrent, sizeof sys.cCurrent, "%s", dir.c_str());
  uint8_t img[SYSTEM_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &sys, sizeof sys);
  ASSERT_EQ(System_File_Write(dir.c_str(), img), 0);
  user_system_tbl us{};
  ASSERT_EQ(User_System_Info_Put(dir.c_str(), &us), 0);
}

std::vector<std::string> Lines(const std::string& text, const std::string& word) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l.find(word) != std::string::npos) out.push_back(l);
  return out;
}

double CpuSeconds() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST(GpsE2e, GpssimCaptureGivesTheGoldenPositionClockAndIcon) {
  testutil::TempDir d("gpse2e");
  testutil::ChDir cd(d.path());
  WriteSystemFile(d.path());
  testutil::WriteFile(d / "Platform.conf", "gps.retry_ms = 200\nclock.record = clock_set.log\n");

  const std::string capture = std::string(GPS_CAPTURES) + "/talkers.nmea";
  std::vector<gpssim::TimedLine> lines;
  std::string err;
  ASSERT_TRUE(gpssim::Capture_Load(capture, 4800, &lines, &err));
  const std::string golden = gpssim::Capture_Golden(lines, 1767225600, true);

  ASSERT_EQ(GPS_Table_Init(d.c_str()), 0);
  pthread_t th{};
  ASSERT_EQ(GPS_WakeUp(d.c_str(), &th), 0);
  EXPECT_EQ(get_GPS_PortLockStat(), 1);
  GPS_Rejume_UnLock_Port();  // the display manager's first status frame

  const double cpu0 = CpuSeconds();
  const std::string sysdir = d.path();
  const char* argv[] = {GPSSIM, "--system-file", sysdir.c_str(), "--lead", "800", "--linger", "300",
                        capture.c_str(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, GPSSIM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  bool icon_seen = false;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    icon_seen |= GPS_Icon_Flags().recv == 1;
    usleep(50000);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(icon_seen);
  EXPECT_EQ(GPS_Icon_Flags().pos, 1) << testutil::ReadFile(d / "Errlog.txt");

  // Reception icon off more than 5 s after the last sentence.
  const int64_t t0 = Mono_Ms();
  while (GPS_Icon_Flags().recv == 1 && Mono_Ms() - t0 < 10000) usleep(100000);
  EXPECT_EQ(GPS_Icon_Flags().recv, 0);
  EXPECT_LT(CpuSeconds() - cpu0, 1.0) << "the unplugged port is retried without spinning";

  // Position: the last POS line of the golden output, saved in the settings.
  const auto pos = Lines(golden, " POS ");
  ASSERT_FALSE(pos.empty());
  user_system_tbl us{};
  ASSERT_EQ(User_System_Info_Get(d.c_str(), &us), 0);
  gps_info info{};
  gps_longlat_setting_data ll{};
  gps_icon_ctrl ic{};
  Gps_Info_FromSettings(us, &info, &ll, &ic);
  EXPECT_EQ(pos.back().substr(pos.back().find(" POS ") + 5),
            std::string(info.ucLatitude) + " " + info.ucLongitude);
  EXPECT_EQ(ll.ucGPS_LongLatRecv_icon_Flag, 1);

  // Clock: as many settings as the golden output, each the fix time plus the
  // short delay between reading the line and setting.
  const auto want = Lines(golden, " CLOCK ");
  const auto got = Lines(testutil::ReadFile(d / "clock_set.log"), "SET ");
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string w = want[i].substr(want[i].find(" CLOCK ") + 7);
    std::istringstream in(got[i]);
    std::string set, value, stamp, who;
    in >> set >> value >> stamp >> who;
    struct tm tm {};
    ASSERT_NE(strptime(w.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr);
    const double fix = double(timegm(&tm));
    EXPECT_GE(atof(value.c_str()), fix);
    EXPECT_LT(atof(value.c_str()), fix + 2.0) << got[i];
    EXPECT_EQ(who, "gps");
  }
  EXPECT_GT(GPS_Counters().sentences, 0u);
  EXPECT_EQ(GPS_Counters().bad_checksum, 0u);
  GPS_Stop();
  // The pty went away: logged once, not on every retry.
  const auto errlog = testutil::ReadFile(d / "Errlog.txt");
  EXPECT_LE(Lines(errlog, "d0").size(), 3u) << errlog;
}
