// End to end: gpssim plays a capture on a pty at 4800 baud; the GPS task
// finds the port in System_File, reads it, and stores what the golden output
// says: the position in User_System_File, the clock settings in the clock
// layer's record (never applied to this machine), the reception icon while
// sentences come and not after.  The receiver is then unplugged (gpssim
// ends): the task reports it once and keeps waiting without spinning.
// Then the same from a gpsd.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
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

// gps.source = gpsd: the task connects to a gpsd on 127.0.0.1 (here a
// listening socket of the test), asks for JSON reports and takes the TPV
// reports' position and time like RMC sentences.
TEST(GpsE2e, GpsdReportsGiveThePositionAndClock) {
  testutil::TempDir d("gpsd");
  testutil::ChDir cd(d.path());
  WriteSystemFile(d.path());
  const int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(ls, 0);
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(ls, 1), 0);
  socklen_t al = sizeof a;
  ASSERT_EQ(getsockname(ls, reinterpret_cast<sockaddr*>(&a), &al), 0);
  testutil::WriteFile(d / "Platform.conf", "gps.source = gpsd\ngps.gpsd_port = " + std::to_string(ntohs(a.sin_port)) +
                                               "\ngps.retry_ms = 200\n");
  ASSERT_EQ(GPS_Table_Init(d.c_str()), 0);
  ASSERT_EQ(GPS_WakeUp(d.c_str(), nullptr), 0);
  GPS_Rejume_UnLock_Port();
  struct pollfd p {ls, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  const int c = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(c, 0);
  char req[128] = {};
  struct pollfd q {c, POLLIN, 0};
  ASSERT_EQ(poll(&q, 1, 5000), 1);
  ASSERT_GT(read(c, req, sizeof req - 1), 0);
  EXPECT_NE(std::string(req).find("?WATCH={\"enable\":true,\"json\":true}"), std::string::npos);
  const std::string reports =
      "{\"class\":\"VERSION\",\"release\":\"3.25\"}\n"
      "{\"class\":\"SKY\",\"satellites\":[{\"PRN\":2,\"used\":true}]}\n"
      "{\"class\":\"TPV\",\"mode\":1,\"time\":\"2026-03-14T12:35:16.000Z\"}\n"
      "{\"class\":\"TPV\",\"mode\":3,\"time\":\"2026-03-14T12:35:17.000Z\",\"lat\":51.502057,\"lon\":-0.126127}\n";
  ASSERT_EQ(write(c, reports.data(), reports.size()), ssize_t(reports.size()));
  const int64_t t0 = Mono_Ms();
  while (GPS_Info_Get().ucLatitude[0] == 0 && Mono_Ms() - t0 < 5000) usleep(20000);
  const gps_info g = GPS_Info_Get();
  EXPECT_STREQ(g.ucLatitude, "5130.1234,N");
  EXPECT_STREQ(g.ucLongitude, "00007.5676,W");
  EXPECT_EQ(GPS_Icon_Flags().pos, 1);
  close(c);
  GPS_Stop();
  close(ls);
  const auto got = Lines(testutil::ReadFile(d / "clock_set.log"), "SET ");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("2026-03-14T12:35:1"), std::string::npos) << got[0];
}
