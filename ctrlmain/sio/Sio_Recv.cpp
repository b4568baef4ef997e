// Sio_Recv: owns the port's input.  One poll loop waits on the port, the pipe
// from Sio_Main, the time-out of the frame being received and, while the port
// is lost, the next attempt to open it again; bytes go through
// the frame cutter and each complete frame is sent to Sio_Main as a receive
// indication (inline up to 12 bytes, else through the receive ring).  No
// signal handler takes part: every X call and file write happens here, in
// ordinary thread context.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/Clock.h"
#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/SDebug.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/sio/Sio.h"
#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/sio/Sio_Matrix.h"

namespace {
zb410q_log stSioRecv_Log;

int send_main(Display* dpy, uint8_t eid, const uint8_t* dat16) {
  uint8_t zero[EVENT_PAYLOAD] = {};
  uint8_t seq = 0;
  return ApiClient_Event_Send(dpy, Window(stSioctrltbl.SioMain_Frame_Info.win.load()), eid, &seq,
                              TID_SIO, TID_SIO_RECV, dat16 ? dat16 : zero);
}

// Keeps the port open: a port lost to a hang-up or a failed reset is tried
// again every 500 ms, quietly after the first report.
class RecvPort {
 public:
  static constexpr int64_t kRetryMs = 500;
  explicit RecvPort(sdebug_tbl* trace) : trace_(trace) {}

  // Port reset after a framing or checksum error.
  void Reset(int64_t now) {
    if (Serial_Close_Open(&stSiotbl) == 0) return;
    Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 3, LOG_ID_FOLLOW, "reopen", &stSioRecv_Log);
    Closed(now);
  }
  // The far end hung up or the device went away.
  void Lost(int64_t now) {
    Sio_Port_Drop(&stSiotbl);
    Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 4, LOG_ID_FOLLOW, "hang-up", &stSioRecv_Log);
    SDebug(trace_, "Port lost");
    Closed(now);
  }
  // Called on every turn of the loop while the port is closed.
  void Retry(int64_t now) {
    if (stSiotbl.fd >= 0 || now < next_try_) return;
    if (Sio_Port_Reopen(&stSiotbl, false) == 0) {
      SDebug(trace_, "Port back");
      return;
    }
    next_try_ = now + kRetryMs;
  }
  // When the next attempt is due, or -1 while the port is open.
  int64_t NextTry() const { return stSiotbl.fd >= 0 ? -1 : next_try_; }

 private:
  void Closed(int64_t now) { next_try_ = now + kRetryMs; }
  sdebug_tbl* trace_;
  int64_t next_try_ = 0;
};

class RecvSink : public SioCutterSink {
 public:
  RecvSink(Display* dpy, RecvPort* port) : dpy_(dpy), port_(port) {}

  void Sio_Frame(const uint8_t* frame, int len) override {
    Sio_PowerLoss_Frame(frame[0], SuspendTimeOutCnt, ucNowLoadingFlag);
    uint8_t dat[EVENT_PAYLOAD];
    if (Set_Recv_Data_To_Event(len, frame, dat, pstRecvRing) != 0) {
      Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 2, 0, LOG_ID_FOLLOW, "recv ring", &stSioRecv_Log);
      return;
    }
    if (send_main(dpy_, EV_RECV_IND, dat) != 0)
      Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 2, 1, LOG_ID_FOLLOW, "recv ind", &stSioRecv_Log);
    ++frames;
  }

  void Sio_Fault(SioFault f, uint8_t a, uint8_t b) override {
    char msg[12];
    switch (f) {
      case SioFault::Timeout:
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 0, SIO_ID_TIMEOUT, "timeout", &stSioRecv_Log);
        flush();
        break;
      case SioFault::Framing:
        snprintf(msg, sizeof msg, "%02x", a);
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 1, SIO_ID_FRAME, msg, &stSioRecv_Log);
        flush();
        port_->Reset(now);
        break;
      case SioFault::Checksum:
        snprintf(msg, sizeof msg, "%02x:%02x", a, b);
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 2, SIO_ID_FRAME, msg, &stSioRecv_Log);
        flush();
        port_->Reset(now);
        break;
      case SioFault::LineError:
        port_->Reset(now);
        break;
    }
  }

  int64_t now = 0;  // time of the bytes being fed
  uint64_t frames = 0;  // complete frames handed on

 private:
  void flush() {
    if (stSiotbl.fd >= 0) tcflush(stSiotbl.fd, TCIFLUSH);
  }
  Display* dpy_;
  RecvPort* port_;
};

// Reads one 20-byte record; false when none could be read whole.
bool read_record(int fd, zb410q_event* ev) {
  uint8_t* p = reinterpret_cast<uint8_t*>(ev);
  int got = 0;
  while (got < EVENT_SIZE) {
    ssize_t r = read(fd, p + got, size_t(EVENT_SIZE - got));
    if (r > 0) {
      got += int(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
  return true;
}

// Batched reading.  A wake-up for every few bytes the port delivers costs
// more than the frame itself, so once the cutter knows the length of the
// frame being received, the loop leaves the port alone for the line time of
// the bytes still missing (115200 baud, 10 bits a byte) plus a little slack,
// then takes everything that arrived in one go.  The time-outs keep their
// meaning: such a wait only starts when bytes have just arrived (a wake-up by
// the port itself, or the end of a wait that completed a frame with the next
// one's head behind it), ends kGuardUs before the earliest time-out the
// cutter has armed, and is never followed by another one for the same frame
// without a wake-up by the port in between; from its end to the time-out every
// byte is taken as it comes, so a frame complete in the port before its
// time-out is never dropped, and one that is not is.  On a stream of frames
// back to back that is one wake-up per frame.  Bytes are stamped with the time they
// are read, as always, except that those found at the end of a wait count as
// read at its planned end (a late wake-up of this thread must not make them
// late).  When the radio keeps the line rate that is at most the slack after
// they came; when it stalled within the wait, the quiet gap is counted from
// the wait's end.
constexpr double kByteUs = 1e6 / 11520.0;
constexpr int32_t kBatchMinBytes = 24;  // below this, waiting saves nothing
constexpr int64_t kBatchSlackUs = 2000;  // deliveries in chunks, scheduling
constexpr int64_t kGuardUs = 2000;
constexpr int64_t kBatchMinUs = 1000;
// A wake-up this much later than planned is the machine's doing, not the
// radio's (timer slack and scheduling stay well below it).
constexpr int64_t kLateUs = 2000;

// End of a batched wait that may start at now_us, or -1 for none.
int64_t batch_end(const SioCutter& c, int64_t now_us) {
  int32_t miss = c.Missing();
  int64_t d = c.Deadline();
  if (miss < kBatchMinBytes || d < 0) return -1;
  int64_t end = now_us + int64_t(double(miss) * kByteUs) + kBatchSlackUs;
  end = std::min(end, d * 1000 - kGuardUs);
  return end - now_us >= kBatchMinUs ? end : -1;
}

constexpr int kMaxReadsPerWake = 64;  // 16 KB: the receive buffer

// Takes what the port holds, one read of up to 255 bytes at a time, into the
// cutter.  false when the port hung up (and was dropped).  hup: poll reported
// a hang-up or an error on the port.  at_most: for the end of a batched wait,
// its planned end (ms): the bytes found were in the port by then unless this
// thread woke late, and a late wake-up must not turn a frame that came in
// time into a time-out; -1 otherwise.
bool drain_port(SioCutter* cutter, RecvSink* sink, RecvPort* port, sdebug_tbl* trace, bool hup,
                int64_t at_most) {
  uint8_t chunk[SIO_READ_CHUNK];
  // Time this thread spends away from the port between two reads of one turn
  // (handing frames on over the X connection, or not running at all) is not
  // the radio's either.
  int64_t prev_read_us = -1;
  auto away = [cutter](int64_t from_us, int64_t to_us) {
    if (from_us >= 0 && to_us - from_us > kLateUs) cutter->Postpone((to_us - from_us) / 1000);
  };
  for (int i = 0; i < kMaxReadsPerWake && stSiotbl.fd >= 0; ++i) {
    ssize_t n = read(stSiotbl.fd, chunk, sizeof chunk);
    const int64_t read_us = Mono_Us();
    away(prev_read_us, read_us);
    prev_read_us = read_us;
    int64_t now = read_us / 1000;
    if (at_most >= 0) now = std::min(now, at_most);
    if (n > 0) {
      const char* what = nullptr;
      bool line = Serial_icount_Get_Check(&stSiotbl, &what) != 0;
      if (line) {
        char cap[32];
        snprintf(cap, sizeof cap, "Line %s", what ? what : "?");
        SDebug(trace, cap);
      }
      sink->now = now;
      cutter->Feed(chunk, int(n), now, *sink, line);
      if (n < ssize_t(sizeof chunk)) {
        away(read_us, Mono_Us());
        return true;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !(hup && i == 0)) return true;
    // End of file or an error: the far end hung up (a pty whose master
    // closed, a USB adapter unplugged).  The port is opened again later.
    cutter->Reset();
    port->Lost(now);
    return false;
  }
  return true;
}

void Sio_R_MainLoop(Display* dpy, sdebug_tbl* trace) {
  auto cutter = std::make_unique<SioCutter>();
  RecvPort port(trace);
  RecvSink sink(dpy, &port);
  const int pipe_rd = stSioctrltbl.sio_pipe[0];
  int64_t batch_until_us = -1;  // a batched wait is running until then
  for (;;) {
    int64_t now_us = Mono_Us();
    bool suspended = ucSuspendDoneFlag.load() != 0;
    if (!suspended) port.Retry(now_us / 1000);
    bool port_open = !suspended && stSiotbl.fd >= 0;
    if (!port_open) batch_until_us = -1;
    bool batch = batch_until_us >= 0;
    struct pollfd fds[2] = {{pipe_rd, POLLIN, 0}, {port_open && !batch ? stSiotbl.fd : -1, POLLIN, 0}};
    int64_t wake_us = -1;
    auto sooner = [&](int64_t t) {
      if (t >= 0 && (wake_us < 0 || t < wake_us)) wake_us = t;
    };
    if (batch) sooner(batch_until_us);
    int64_t d = cutter->Deadline();
    if (d >= 0) sooner(d * 1000);
    if (suspended) sooner(now_us + 50000);  // the flag is looked at again
    else if (int64_t t = port.NextTry(); t >= 0) sooner(t * 1000);
    struct timespec ts{}, *tsp = nullptr;
    if (wake_us >= 0) {
      int64_t left = std::max<int64_t>(0, wake_us - now_us);
      ts.tv_sec = time_t(left / 1000000);
      ts.tv_nsec = long(left % 1000000) * 1000;
      tsp = &ts;
    }
    int r = ppoll(fds, 2, tsp, nullptr);
    if (r < 0 && errno != EINTR) {
      Log_Errno(TID_SIO_RECV, SIO_POS_RECV, 1, 0, errno, &stSioRecv_Log);
      usleep(10 * 1000);
    }
    now_us = Mono_Us();
    // Woken later than planned: the machine kept this thread from running
    // (the bytes were in the port, nobody read them).  That time is not held
    // against the frame being received; its bytes are then stamped as read.
    const bool late = wake_us >= 0 && now_us - wake_us > kLateUs;
    if (late) cutter->Postpone((now_us - wake_us) / 1000);
    // While the unit is suspended the bytes stay in the port.
    if (ucSuspendDoneFlag.load() == 0 && stSiotbl.fd >= 0) {
      short ev = !batch && r > 0 ? fds[1].revents : 0;
      bool woke = (ev & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
      bool batch_done = batch && now_us >= batch_until_us;
      if (woke || batch_done) {
        bool hup = (ev & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        int64_t at_most = batch_done && !late ? batch_until_us / 1000 : -1;
        batch_until_us = -1;
        const uint64_t frames_before = sink.frames;
        // A frame completed at the end of a wait, with the next one's head
        // behind it, is as good a sign of flowing bytes as a wake-up by the
        // port: the next frame is waited for in one go too.
        if (drain_port(cutter.get(), &sink, &port, trace, hup, at_most) &&
            (woke || sink.frames != frames_before))
          batch_until_us = batch_end(*cutter, Mono_Us());
      }
    }
    if (cutter->Poll(Mono_Ms(), sink)) batch_until_us = -1;
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
      zb410q_event ev;
      if (!read_record(pipe_rd, &ev)) {
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 1, 1, LOG_ID_FOLLOW, "pipe", &stSioRecv_Log);
        usleep(10 * 1000);
        continue;
      }
      if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_SIO) break;
      // A frame placed by Sio_Main (the synthesised suspend frame).
      if (send_main(dpy, EV_RECV_IND, ev.ucDat) != 0)
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 2, 2, LOG_ID_FOLLOW, "recv ind", &stSioRecv_Log);
    }
  }
}
}  // namespace

void* Sio_Recv(void*) {
  pthread_setname_np(pthread_self(), "Sio_Recv");  // for traces and benchmarks
  memset(&stSioRecv_Log, 0, sizeof stSioRecv_Log);
  sdebug_tbl trace{};
  SDebug_Init_Dir(&trace, stSioctrltbl.cCurrent, "Sio_RecvFe");
  SDebug(&trace, "Wake Up");
  uintptr_t res = 0;
  Display* dpy = nullptr;
  Window w = None;
  if (XInitThreads() == 0) {
    fprintf(stderr, "[Sio_Recv]XInitThreads ERROR\n");
    res = 1;
  } else if (!(dpy = XOpenDisplay(nullptr))) {
    Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 0, 0, LOG_ID_XLIB, "display", &stSioRecv_Log);
    res = 1;
  } else if ((w = ApiClient_Window_Create(dpy)) == None) {
    Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 0, 1, LOG_ID_XLIB, "window", &stSioRecv_Log);
    uint8_t ev[EVENT_SIZE] = {};
    Error_Log_Event_Set(&stSioRecv_Log, ev);
    send_main(dpy, EV_ERROR_IND, ev + 4);
    res = 1;
  }
  if (res == 0) {
    XStoreName(dpy, w, "Sio_Recv");
    stSioctrltbl.SioRecv_Frame_Info.dpy = dpy;
    stSioctrltbl.SioRecv_Frame_Info.win = w;
    send_main(dpy, EV_IDOL_IND, nullptr);
    Sio_R_MainLoop(dpy, &trace);
    send_main(dpy, EV_TERM_ANS, nullptr);
    XDestroyWindow(dpy, w);
  } else {
    // Sio_Main still waits for the termination answer; keep reading the pipe
    // so that the stop sequence completes.
    zb410q_event ev;
    while (read_record(stSioctrltbl.sio_pipe[0], &ev))
      if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_SIO) break;
  }
  if (dpy) XCloseDisplay(dpy);
  stSioctrltbl.SioRecv_Frame_Info.dpy = nullptr;
  SDebug(&trace, "Term");
  SDebug_Term(&trace);
  return reinterpret_cast<void*>(res);
}
