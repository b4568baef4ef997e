// The GPS task: a thread of the main program that reads NMEA lines from the
// GPS port, keeps the position, saves it with the user settings when it
// moves, and sets the clock from RMC through the platform clock layer.
//
// Platform.conf:
//   gps.baud      = 4800        port speed
//   gps.set_clock = yes | no    whether the GPS sets the clock
//   gps.retry_ms  = 3000        a missing or unplugged port is tried again
//                               this often (the thread sleeps in between)
//   gps.source    = serial | gpsd
//                               gpsd: positions and time from a gpsd on this
//                               machine (JSON reports on 127.0.0.1), for a
//                               receiver shared between programs
//   gps.gpsd_port = 2947
//   clock.*                     see platform/SysClock.h
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Event.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "common/TaskRuntime.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/gps/Gps_Port.h"
#include "ctrlmain/gps/core/GpsdJson.h"
#include "platform/PlatformConf.h"
#include "platform/SysClock.h"

namespace {

// Error-log positions of this task.
enum : uint8_t {
  POS_GPS_INIT = 0x01,
  POS_GPS_PORT = 0x02,
  POS_GPS_READ = 0x03,
  POS_GPS_LINES = 0x04,
  POS_GPS_CLOCK = 0x05,
  POS_GPS_SAVE = 0x06,
  POS_GPS_CONF = 0x07,
};

struct gps_ctrl_tbl {
  std::string cCurrent;  // working directory
  std::string cData;     // data directory (settings)
  long baud = 4800;
  int retry_ms = 3000;
  bool gpsd = false;
  int gpsd_port = 2947;
  SysClockConf clock;
  pthread_t Gps_tid{};
  bool running = false;
  int stop_pipe[2] = {-1, -1};
  gps_port_table port;
  std::mutex mu;  // guards logic
  GpsLogic logic;
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> clock_sets{0};  // clock settings done (Area A registers its tick again)
  std::atomic<int> ucPortLockFlag{1};
  std::atomic<int> ucWorldMapRTCSetFlag{0};
  std::atomic<int> ucGPSRTCSetFlag{0};
  bool port_reported = false, clock_reported = false, save_reported = false, lines_reported = false;
  Display* dpy = nullptr;
  Window win = 0;
  shmtbl shm{};
  sharedmemorywintbl* dir = nullptr;
};

gps_ctrl_tbl* pGps_Ctrl_Tbl = nullptr;

void GPS_Info_Init(gps_ctrl_tbl* t) {
  // The user settings once they exist (the display manager creates them at
  // the first start), else the factory defaults.
  system_set_tbl s{};
  const bool user = access((t->cData + "/" + USER_SYSTEM_FILE).c_str(), F_OK) == 0;
  if (user ? User_System_Info_Get(t->cData.c_str(), &s) != 0 : System_Set_Info_Get(t->cData.c_str(), &s) != 0)
    return;
  gps_icon_ctrl ic{};
  Gps_Info_FromSettings(s, &t->logic.info, &t->logic.ll, &ic);
  t->logic.ll.ucGPS_LongLatRecv_icon_Flag = 0;  // until this run takes a position
}

bool read_system(gps_ctrl_tbl* t, system_tbl* sys) {
  if (System_Info_Get(t->cCurrent.c_str(), sys) != 0) return false;
  sys->cCurrent[sizeof sys->cCurrent - 1] = 0;
  sys->cGpsPort[sizeof sys->cGpsPort - 1] = 0;
  return true;
}

// Sleeps ms, or less when told to stop; true when told to stop.
bool wait_stop(gps_ctrl_tbl* t, int ms) {
  struct pollfd p {t->stop_pipe[0], POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

void x_register(gps_ctrl_tbl* t, const system_tbl& sys) {
  if (sys.key == 0 || WinTbl_Attach(key_t(sys.key), &t->shm, &t->dir) != 0) {
    t->dir = nullptr;
    return;
  }
  t->dpy = XOpenDisplay(nullptr);
  if (!t->dpy) return;
  t->win = ApiClient_Window_Create(t->dpy);
  if (t->win != None) WinTbl_Register(t->dir, WIN_SLOT_GPS, t->win);
}

void x_close(gps_ctrl_tbl* t) {
  if (t->dpy) {
    if (t->win) XDestroyWindow(t->dpy, t->win);
    XCloseDisplay(t->dpy);
    t->dpy = nullptr;
  }
  if (t->dir) SharedMemIo(SHM_OP_DETACH, &t->shm);
  t->dir = nullptr;
}

// The port failed: logged once per outage.  (The controller is not told: a
// missing receiver leaves the rest of the unit running as it is.)
void report_port(gps_ctrl_tbl* t, uint8_t pos1, int err) {
  if (t->port_reported) return;
  t->port_reported = true;
  Log_Errno(TID_GPS, POS_GPS_PORT, pos1, 0, err);
}

void save_position(gps_ctrl_tbl* t, const gps_info& info, const gps_longlat_setting_data& ll) {
  // Only the GPS sections change; the rest stays as the other writers left it.
  const int rc = User_System_Info_Update(t->cData.c_str(), [&](user_system_tbl& s) {
    gps_info old{};
    gps_longlat_setting_data oll{};
    gps_icon_ctrl ic{};
    Gps_Info_FromSettings(s, &old, &oll, &ic);
    Gps_Info_ToSettings(info, ll, ic, &s);
    return true;
  });
  if (rc != 0 && !t->save_reported) {
    t->save_reported = true;
    Log_Sw(TID_GPS, POS_GPS_SAVE, 0, 0, LOG_ID_FOLLOW, "save");
  } else if (rc == 0) {
    t->save_reported = false;
  }
}

void set_clock(gps_ctrl_tbl* t, time_t fix, int64_t read_ns) {
  t->ucWorldMapRTCSetFlag = 1;
  const struct timespec v = Gps_ClockValue(fix, read_ns, Mono_Us() * 1000);
  const int err = SysClock_Set(t->clock, v, "gps");
  t->ucWorldMapRTCSetFlag = 0;
  if (err == 0) {
    std::lock_guard<std::mutex> g(t->mu);
    Gps_ClockDone(&t->logic, Utc_Now());
    t->clock_sets.fetch_add(1);
    t->clock_reported = false;
  } else if (!t->clock_reported) {  // tried again at the next allowed RMC, reported once
    t->clock_reported = true;
    Log_Errno(TID_GPS, POS_GPS_CLOCK, 0, 0, err);
  }
}

// One line read at read_ns (monotonic).
void handle_line(gps_ctrl_tbl* t, const char* line, size_t n, int64_t read_ns) {
  if (n == 1 && line[0] == '\n') return;  // the LF after a CR read as a line end
  if (t->ucPortLockFlag) {
    if (!t->gpsd) tcflush(t->port.fd, TCIFLUSH);
    return;
  }
  GpsStep st;
  gps_info info;
  gps_longlat_setting_data ll;
  {
    std::lock_guard<std::mutex> g(t->mu);
    t->logic.clock_held = t->ucGPSRTCSetFlag != 0;
    st = Gps_Feed(&t->logic, line, n, read_ns / 1000000, Utc_Now());
    info = t->logic.info;
    ll = t->logic.ll;
  }
  if (st.clock) set_clock(t, st.clock_utc, read_ns);
  if (st.moved) {
    t->generation.fetch_add(1);
    save_position(t, info, ll);
  }
}

// Reads lines until the port fails or the task is told to stop; true on stop.
bool read_port(gps_ctrl_tbl* t) {
  int lines = 0;
  if (const int e = Gps_Line_Check(&t->port, &lines); e != 0 && !t->lines_reported) {
    t->lines_reported = true;  // a port without modem lines (a pty) says so once
    Log_Errno(TID_GPS, POS_GPS_LINES, 0, 0, e);
  }
  char buf[NMEA_MAX_LINE + 1];
  for (;;) {
    struct pollfd p[2] = {{t->port.fd, POLLIN, 0}, {t->stop_pipe[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      report_port(t, 2, errno);
      return false;
    }
    if (p[1].revents) return true;
    const ssize_t n = read(t->port.fd, buf, NMEA_MAX_LINE);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // unplugged or hung up
      report_port(t, 3, n < 0 ? errno : EIO);
      return false;
    }
    t->port_reported = false;
    handle_line(t, buf, size_t(n), Mono_Us() * 1000);
  }
}

// gpsd on this machine: a TCP connection to 127.0.0.1; 0 or an errno.
int gpsd_open(int port, int* fd) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return errno;
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int e = errno;
    close(s);
    return e;
  }
  const size_t n = strlen(GPSD_WATCH);
  if (write(s, GPSD_WATCH, n) != ssize_t(n)) {
    const int e = errno ? errno : EIO;
    close(s);
    return e;
  }
  *fd = s;
  return 0;
}

// Reads gpsd's reports until the connection ends or the task is told to
// stop; true on stop.  Each TPV report goes through the task as an RMC line.
bool read_gpsd(gps_ctrl_tbl* t, int fd) {
  std::vector<char> store(GPSD_MAX_LINE + 1);
  char* buf = store.data();
  const size_t cap = store.size();
  size_t have = 0;
  bool skipping = false;  // inside a report longer than the buffer
  for (;;) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {t->stop_pipe[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      report_port(t, 5, errno);
      return false;
    }
    if (p[1].revents) return true;
    const ssize_t n = read(fd, buf + have, cap - 1 - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      report_port(t, 6, n < 0 ? errno : ECONNRESET);
      return false;
    }
    t->port_reported = false;
    have += size_t(n);
    size_t start = 0;
    for (size_t i = 0; i < have; ++i) {
      if (buf[i] != '\n') continue;
      if (!skipping) {
        GpsdTpv tpv;
        char rmc[160];
        size_t len;
        if (Gpsd_ParseTpv(buf + start, i - start, &tpv) && (len = Gpsd_TpvToRmc(tpv, rmc, sizeof rmc)) > 0)
          handle_line(t, rmc, len, Mono_Us() * 1000);
      }
      skipping = false;
      start = i + 1;
    }
    memmove(buf, buf + start, have - start);
    have -= start;
    if (have == cap - 1) have = 0, skipping = true;  // an overlong report is dropped
  }
}

void* GPS_Main(void* arg) {
  gps_ctrl_tbl* t = static_cast<gps_ctrl_tbl*>(arg);
  system_tbl sys{};
  if (read_system(t, &sys)) x_register(t, sys);
  for (;;) {
    if (t->gpsd) {
      int fd = -1;
      if (const int e = gpsd_open(t->gpsd_port, &fd); e != 0) {
        report_port(t, 4, e);
      } else {
        const bool stop = read_gpsd(t, fd);
        close(fd);
        if (stop) break;
      }
    } else if (!read_system(t, &sys)) {
      report_port(t, 0, ENOENT);
    } else if (sys.cGpsPort[0] == 0) {
      // No receiver configured: nothing to report; System_File is read
      // again at each retry.
    } else if (const int e = Gps_Port_Open(sys.cGpsPort, t->baud, &t->port); e != 0) {
      report_port(t, 1, e);
    } else {
      const bool stop = read_port(t);
      Gps_Port_Close(&t->port);
      if (stop) break;
    }
    if (wait_stop(t, t->retry_ms)) break;
  }
  x_close(t);
  return nullptr;
}

}  // namespace

int GPS_Table_Init(const char* cwd) {
  if (pGps_Ctrl_Tbl) return 0;
  gps_ctrl_tbl* t = new gps_ctrl_tbl;
  t->cCurrent = cwd;
  system_tbl sys{};
  t->cData = read_system(t, &sys) && sys.cCurrent[0] ? sys.cCurrent : cwd;
  PlatformConf pc;
  int bad = pc.Load(cwd) ? 0 : 1;
  t->baud = pc.GetInt("gps.baud", 4800);
  if (Gps_Speed(t->baud) == B0) t->baud = 4800, bad = 1;
  const std::string sc = pc.Get("gps.set_clock", "yes");
  if (sc != "yes" && sc != "no") bad = 1;
  t->logic.set_clock = sc != "no";
  t->retry_ms = int(pc.GetInt("gps.retry_ms", 3000));
  if (t->retry_ms < 100 || t->retry_ms > 60000) t->retry_ms = 3000, bad = 1;
  if (!SysClock_Conf_Load(pc, &t->clock)) bad = 1;
  const std::string src = pc.Get("gps.source", "serial");
  if (src != "serial" && src != "gpsd") bad = 1;
  t->gpsd = src == "gpsd";
  t->gpsd_port = int(pc.GetInt("gps.gpsd_port", 2947));
  if (t->gpsd_port < 1 || t->gpsd_port > 65535) t->gpsd_port = 2947, bad = 1;
  if (bad) Log_Sw(TID_GPS, POS_GPS_CONF, 0, 0, LOG_ID_RANGE, "conf");
  GPS_Info_Init(t);
  pGps_Ctrl_Tbl = t;
  return 0;
}

int GPS_WakeUp(const char* cwd, pthread_t* th) {
  if (!pGps_Ctrl_Tbl && GPS_Table_Init(cwd) != 0) return 1;
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (t->running) return 0;
  t->ucPortLockFlag = 1;  // until the display manager handles a status frame
  if (pipe2(t->stop_pipe, O_CLOEXEC) != 0) return Log_Errno(TID_GPS, POS_GPS_INIT, 0, 0, errno);
  if (const int e = pthread_create(&t->Gps_tid, nullptr, GPS_Main, t); e != 0) {
    close(t->stop_pipe[0]);
    close(t->stop_pipe[1]);
    return Log_Errno(TID_GPS, POS_GPS_INIT, 1, 0, e);
  }
  t->running = true;
  if (th) *th = t->Gps_tid;
  return 0;
}

namespace {
// Ends the thread; the table stays for the other tasks' readers.
void stop_thread(gps_ctrl_tbl* t) {
  if (!t || !t->running) return;
  const char c = 1;
  if (write(t->stop_pipe[1], &c, 1) != 1) Log_Errno(TID_GPS, POS_GPS_INIT, 2, 0, errno);
  pthread_join(t->Gps_tid, nullptr);
  close(t->stop_pipe[0]);
  close(t->stop_pipe[1]);
  t->running = false;
}
}  // namespace

void GPS_Stop() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return;
  stop_thread(t);
  pGps_Ctrl_Tbl = nullptr;
  delete t;
}

// At the end of the controller: the thread ends (it sleeps in poll, so it
// answers at once); the table lives on until the process ends, since the
// display manager's threads may still read the icons.
int GPS_Shutdown_Sync(Display*, Window, zb410q_event*, const char*, pthread_t) {
  stop_thread(pGps_Ctrl_Tbl);
  return 0;
}

GpsIcons GPS_Icon_Flags() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return GpsIcons{};
  std::lock_guard<std::mutex> g(t->mu);
  return Gps_Icons(t->logic, Mono_Ms());
}

gps_info GPS_Info_Get() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return gps_info{};
  std::lock_guard<std::mutex> g(t->mu);
  return t->logic.info;
}

void GPS_Station_Set(double lat, double lon) {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return;
  gps_info info;
  gps_longlat_setting_data ll;
  {
    std::lock_guard<std::mutex> g(t->mu);
    Gps_Info_SetPosition(&t->logic.info, lat, lon);
    info = t->logic.info;
    ll = t->logic.ll;
  }
  t->generation.fetch_add(1);
  save_position(t, info, ll);
}

GpsCounters GPS_Counters() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return GpsCounters{};
  std::lock_guard<std::mutex> g(t->mu);
  return t->logic.n;
}

uint32_t GPS_Position_Generation() { return pGps_Ctrl_Tbl ? pGps_Ctrl_Tbl->generation.load() : 0; }
uint32_t GPS_Clock_Sets() { return pGps_Ctrl_Tbl ? pGps_Ctrl_Tbl->clock_sets.load() : 0; }

void GPS_Suspend_Lock_Port() {
  if (pGps_Ctrl_Tbl) pGps_Ctrl_Tbl->ucPortLockFlag = 1;
}
void GPS_Rejume_UnLock_Port() {
  if (pGps_Ctrl_Tbl) pGps_Ctrl_Tbl->ucPortLockFlag = 0;
}
int get_GPS_PortLockStat() { return pGps_Ctrl_Tbl ? pGps_Ctrl_Tbl->ucPortLockFlag.load() : 1; }

int get_RecvPermittionOfGPSLongLat() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return 1;
  std::lock_guard<std::mutex> g(t->mu);
  return t->logic.ll.ucGPS_LongLatRecvFlag;
}
void set_RecvPermittionOfGPSLongLat(int v) {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t || (v != 0 && v != 1)) return;
  std::lock_guard<std::mutex> g(t->mu);
  t->logic.ll.ucGPS_LongLatRecvFlag = uint8_t(v);
}
int get_GPS_RTCSetCtrlFlagStat() { return pGps_Ctrl_Tbl ? pGps_Ctrl_Tbl->ucGPSRTCSetFlag.load() : 0; }
void set_GPS_RTCSetCtrlFlag(int v) {
  if (pGps_Ctrl_Tbl) pGps_Ctrl_Tbl->ucGPSRTCSetFlag = v ? 1 : 0;
}
int get_WorldMap_RTCSetCtrlFlagStat() {
  return pGps_Ctrl_Tbl ? pGps_Ctrl_Tbl->ucWorldMapRTCSetFlag.load() : 0;
}
void GPS_Suspend_Init() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return;
  std::lock_guard<std::mutex> g(t->mu);
  t->logic.ucPosSentence = NMEA_NONE;
  t->logic.lPosMono = -1;
}
void GPS_DateTime_Suspend() {
  gps_ctrl_tbl* t = pGps_Ctrl_Tbl;
  if (!t) return;
  std::lock_guard<std::mutex> g(t->mu);
  t->logic.lLastResetTime = 0;
}
