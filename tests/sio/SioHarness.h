// Plays the serial link's peers over the real event bus: a working directory
// with System_File, a pseudo-terminal as the radio's port, the process
// directory with the controller (slot 1), display manager (slot 2) and timer
// service (slot 5) as windows of this process, the two rings, and the
// Sio_Main thread itself.
#pragma once
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Event_Com.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "common/TimerProto.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/sio/Sio.h"

// Owns everything Start creates: the temporary directory, the shared window table, the X display
// and windows, the optional timer child, the rings and the thread. The destructor releases them
// after stopping the thread. master and slave stay -1 when a port override is used, and running
// guards Stop against joining a thread that was never made.
struct SioHarness {
  std::string dir;
  key_t key = 0;
  int master = -1, slave = -1;
  std::string port;
  Display* dpy = nullptr;
  Window ctrl = None, ind = None, timer = None;
  shmtbl shm{};
  sharedmemorywintbl* tbl = nullptr;
  pthread_t th{};
  bool running = false;
  std::string old_cwd;

  // One client message taken off the bus: the window it was sent to and the event bytes copied
  // from its data.
  struct Got {
    Window win;
    zb410q_event ev;
  };

  // port_override: a device path instead of a fresh pty.
  pid_t timer_pid = -1;

  // timer_bin: run this timer service program instead of playing slot 5.
  // Which step of Start failed (source line and errno), for the test's message.
  std::string why;
  // Records the line and the current errno and returns false, so "return Failed(__LINE__)" ends
  // Start. It must follow the failing call directly, or errno may already have changed.
  bool Failed(int line) {
    why = "SioHarness.h:" + std::to_string(line) + " errno " + std::to_string(errno);
    return false;
  }

  bool Start(const char* port_override = nullptr, const char* timer_bin = nullptr) {
    // The counter is static, so each Start in a process gets a new low byte in the key. Bits 8 to
    // 23 come from the pid. For example, pid 0x1234 on the first Start gives 0x53123401, so
    // harnesses in one process and parallel test processes use different shared-memory keys.
    static int counter = 0;
    char tmpl[] = "/tmp/sio_test_XXXXXX";
    if (!mkdtemp(tmpl)) return Failed(__LINE__);
    dir = tmpl;
    char cwd[512];
    // The old directory is kept for the destructor. If getcwd fails, old_cwd stays empty and no
    // chdir back is attempted.
    if (getcwd(cwd, sizeof cwd)) old_cwd = cwd;
    if (chdir(dir.c_str()) != 0) return Failed(__LINE__);
    key = key_t(0x53000000 | ((getpid() & 0xFFFF) << 8) | (++counter & 0xFF));
    if (port_override) {
      port = port_override;
    } else {
      char name[64];
      if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return Failed(__LINE__);
      port = name;
      struct termios t;
      // The slave is put in raw mode so the line discipline neither echoes nor translates the
      // frame bytes. The master is made non-blocking because Write and ReadPort loop and poll
      // instead of blocking.
      tcgetattr(slave, &t);
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    // The file records the key, the working directory and the port name, and it is written before
    // the thread starts.
    system_tbl sys{};
    memcpy(sys.cTident, "SYSTEM", 6);
    sys.key = key;
    sidecar::copy_field(sys.cCurrent, sizeof sys.cCurrent, dir.c_str());
    sidecar::copy_field(sys.cSioPort, sizeof sys.cSioPort, port.c_str());
    uint8_t img[SYSTEM_FILE_SIZE];
    File_header_Create(img);
    memcpy(img + HEADER_SIZE, &sys, sizeof sys);
    if (System_File_Write(dir.c_str(), img) != 0) return Failed(__LINE__);
    if (WinTbl_Attach(key, &shm, &tbl) != 0) return Failed(__LINE__);
    // The table is zeroed so every slot reads 0 until it is registered. The wait for the timer
    // slot below depends on this.
    memset(tbl, 0, sizeof *tbl);
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return Failed(__LINE__);
    ctrl = ApiClient_Window_Create(dpy);
    ind = ApiClient_Window_Create(dpy);
    timer = ApiClient_Window_Create(dpy);
    WinTbl_Register(tbl, WIN_SLOT_CTRL, ctrl);
    WinTbl_Register(tbl, WIN_SLOT_IND, ind);
    // When a timer program is given, slot 5 is left for that program to register itself.
    if (!timer_bin) WinTbl_Register(tbl, WIN_SLOT_TIMER, timer);
    // XSync flushes the window creations to the server, so the windows exist before anyone sends
    // events to them.
    XSync(dpy, False);
    if (timer_bin) {
      timer_pid = fork();
      if (timer_pid == 0) {
        const char* argv[] = {timer_bin, nullptr};
        execv(timer_bin, const_cast<char**>(argv));
        // If execv fails, the child exits with 127, and the parent's wait then runs out after 20 s
        // and Start fails.
        _exit(127);
      }
      int64_t end = Mono_Ms() + 20000;
      while (WinTbl_Window(tbl, WIN_SLOT_TIMER) == 0 && Mono_Ms() < end) usleep(10000);
      if (WinTbl_Window(tbl, WIN_SLOT_TIMER) == 0) return Failed(__LINE__);
    }
    // The rings are globals that the thread and the harness share; Fetch and SendBody use them.
    // They must exist before the thread starts.
    if (RingBuff_malloc(&pstSendRing) != 0 || RingBuff_malloc(&pstRecvRing) != 0) return Failed(__LINE__);
    // The thread is started last, and running is set only once it exists, so Stop and the
    // destructor never join a thread that was not created.
    if (pthread_create(&th, nullptr, Sio_Main_Impl, nullptr) != 0) return Failed(__LINE__);
    running = true;
    return true;
  }

  // Waits for a bus event that pred accepts; the others are kept in seen.
  std::vector<Got> seen;
  // First drains every queued X event: non-client events are dropped, and client messages pred
  // rejects are appended to seen for later checks. Then it polls the X connection for the
  // remaining time. It returns false once the time is used up, though a timeout of 0 still drains
  // the queue once.
  bool Wait(const std::function<bool(const Got&)>& pred, int timeout_ms, Got* out = nullptr) {
    int64_t end = Mono_Ms() + timeout_ms;
    for (;;) {
      while (XPending(dpy)) {
        XEvent xev;
        XNextEvent(dpy, &xev);
        if (xev.type != ClientMessage) continue;
        Got g{xev.xclient.window, {}};
        memcpy(&g.ev, xev.xclient.data.b, EVENT_SIZE);
        if (pred(g)) {
          if (out) *out = g;
          return true;
        }
        seen.push_back(g);
      }
      int64_t left = end - Mono_Ms();
      if (left <= 0) return false;
      struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, int(left));
    }
  }
  bool WaitFor(Window w, uint8_t eid, int timeout_ms, Got* out = nullptr) {
    return Wait([&](const Got& g) { return g.win == w && g.ev.ucEid == eid; }, timeout_ms, out);
  }

  // Reads 0 until the thread under test has registered its window in the table.
  Window SioWindow() const { return Window(WinTbl_Window(tbl, WIN_SLOT_SIO)); }

  // The event goes to the thread's window with sid as the sender. A missing payload is sent as
  // zeros, and the sequence number starts at 0 on each call.
  void Send(uint8_t eid, uint8_t sid, const uint8_t* dat16 = nullptr) {
    uint8_t zero[EVENT_PAYLOAD] = {};
    uint8_t seq = 0;
    ApiClient_Event_Send(dpy, SioWindow(), eid, &seq, TID_SIO, sid, dat16 ? dat16 : zero);
  }
  void SendBody(const std::vector<uint8_t>& body, uint8_t sid = TID_IND) {
    uint8_t dat[EVENT_PAYLOAD];
    // Set_Send_Data_To_Event fills the payload from the body through the send ring, so the ring
    // must have been allocated by Start.
    Set_Send_Data_To_Event(int(body.size()), body.data(), dat, pstSendRing);
    Send(EV_SEND_REQ, sid, dat);
  }
  void Tick() {
    uint8_t dat[EVENT_PAYLOAD];
    // Plays the timer service: a timeout for the serial task's timer id, addressed to the thread's
    // window and sent with TID_TIMER as the sender.
    Timer_Payload(dat, uint32_t(SioWindow()), SIO_TICK_US, TID_SIO, SIO_TIMER_ID, SIO_TIMER_ATTR);
    Send(EV_TIMEOUT, TID_TIMER, dat);
  }

  // Frame carried by a receive indication.
  std::vector<uint8_t> Fetch(const zb410q_event& ev) {
    // The buffer is sized to SIO_RECV_BUFF and cut to the length returned. Any failure returns an
    // empty vector.
    std::vector<uint8_t> b(SIO_RECV_BUFF);
    int len = 0;
    if (Get_Recv_Data_To_Buff(ev.ucDat, pstRecvRing, &len, b.data(), int(b.size())) != 0) return {};
    b.resize(size_t(len));
    return b;
  }

  void Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = write(master, bytes.data() + done, bytes.size() - done);
      // The master is non-blocking, so a full pty returns 0 or -1. The loop then sleeps 1 ms and
      // retries until every byte is written, with no time limit.
      if (w > 0) done += size_t(w);
      else usleep(1000);
    }
  }
  // Reads what the unit wrote to the port, until n bytes or the time-out.
  std::vector<uint8_t> ReadPort(size_t n, int timeout_ms) {
    std::vector<uint8_t> out;
    int64_t end = Mono_Ms() + timeout_ms;
    while (out.size() < n && Mono_Ms() < end) {
      struct pollfd p = {master, POLLIN, 0};
      // Each pass waits at most 50 ms. A read with no data returns -1 and is ignored. One read may
      // take up to 4096 bytes, so the result can be longer than n.
      poll(&p, 1, 50);
      uint8_t b[4096];
      ssize_t r = read(master, b, sizeof b);
      if (r > 0) out.insert(out.end(), b, b + r);
    }
    return out;
  }

  // Stops the task; returns its result (or -1 when it did not answer).
  long Stop() {
    long res = -1;
    if (running) {
      // The terminate request is sent as the controller, and the answer is expected at the
      // controller's window within 20 s. Only after the answer is the thread joined, and its
      // return pointer is turned into the result. With no answer the process aborts instead of
      // joining. When nothing is running, -1 is returned.
      Send(EV_TERM_REQ, TID_CTRL);
      bool answered = WaitFor(ctrl, EV_TERM_ANS, 20000);
      void* r = nullptr;
      if (answered) {
        pthread_join(th, &r);
        res = long(reinterpret_cast<uintptr_t>(r));
      } else {
        fprintf(stderr, "Sio_Main did not answer the termination request\n");
        abort();
      }
      running = false;
    }
    return res;
  }

  ~SioHarness() {
    // The thread is stopped first so it no longer uses the display, table, rings or port when they
    // are released below.
    Stop();
    if (timer_pid > 0) {
      // The timer service takes its termination request from the display manager.
      uint8_t zero[EVENT_PAYLOAD] = {};
      uint8_t seq = 0;
      ApiClient_Event_Send(dpy, Window(WinTbl_Window(tbl, WIN_SLOT_TIMER)), EV_TERM_REQ, &seq,
                           TID_TIMER, TID_IND, zero);
      int st;
      // Waits up to 500 x 10 ms for the timer child to exit, then kills it and reaps it.
      for (int i = 0; i < 500 && waitpid(timer_pid, &st, WNOHANG) == 0; ++i) usleep(10000);
      if (waitpid(timer_pid, &st, WNOHANG) == 0) {
        kill(timer_pid, SIGKILL);
        waitpid(timer_pid, &st, 0);
      }
    }
    if (dpy) XCloseDisplay(dpy);
    if (tbl) {
      SharedMemIo(SHM_OP_DETACH, &shm);
      SharedMemIo(SHM_OP_REMOVE, &shm);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    if (pstSendRing) RingBuff_free(pstSendRing);
    if (pstRecvRing) RingBuff_free(pstRecvRing);
    // The globals are reset to null so a later harness allocates fresh rings and never frees these
    // twice.
    pstSendRing = pstRecvRing = nullptr;
    if (!old_cwd.empty() && chdir(old_cwd.c_str()) != 0) perror("chdir");
    if (!dir.empty()) {
      // The directory is removed through the shell, and a failure is only reported.
      std::string cmd = "rm -rf '" + dir + "'";
      if (system(cmd.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
    }
  }
};

// Appends the block check byte computed over the body, giving a complete frame.
inline std::vector<uint8_t> SioFrameOf(std::vector<uint8_t> body) {
  body.push_back(Sio_BCC(body.data(), int(body.size())));
  return body;
}
