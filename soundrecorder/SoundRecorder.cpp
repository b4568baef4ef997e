// SoundRecorder: records the line input to a WAV file and shows the newest
// block of one channel.  Keys: R start/stop, Q quit, I input, S rate (idle
// only), F3 channel, up/down input gain.
//
// The recording thread reads the audio source with a time-out and hands
// blocks to the main thread through a queue and a wake-up pipe; the main
// thread alone talks to X and writes the file.  SIGINT and SIGTERM end the
// program through the same path as Q, so the file's header is always final.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Assertion.h"
#include "common/Event.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "platform/Audio.h"
#include "platform/PlatformConf.h"
#include "soundrecorder/RecorderCore.h"
#include "soundrecorder/WavWriter.h"

using namespace rec;

namespace {

// Self-pipe for signals: the handler only writes one byte, and the main poll loop sees the read
// end become readable and sets bExit.
int g_sig_pipe[2] = {-1, -1};
void on_signal(int) {
  // errno is saved and restored so the interrupted code never sees the write's errno.
  const int saved = errno;
  const char c = 's';
  // The pipe is non-blocking and a failed write is ignored, because a byte already waiting in the
  // pipe still wakes the loop.
  if (write(g_sig_pipe[1], &c, 1) < 0) {}
  errno = saved;
}

// Rows 0..255 hold the waveform and the strip below holds the status texts at baseline 272. The
// waveform starts at x 400 and spans at most 400 points.
constexpr int WND_W = 800, WND_H = 276, WAVE_X = 400;
// Bounds how long the recording thread can block in Read, and so how long stopping waits in join.
constexpr int READ_TIMEOUT_MS = 100;

// Holds all recorder state in one object allocated in main. bRecording is atomic and read by both
// threads; queue and device_error cross threads only under qlock. The recording thread also reads
// src and nSampleBlock, and everything else is touched by the main thread alone.
struct tagSOUNDRECORDER {
  char szCwd[257] = {0};
  std::atomic<bool> bRecording{false};
  bool bExit = false;
  std::thread stRecordThread;
  Display* pDisplay = nullptr;
  Window wndMain = 0;
  GC gc = nullptr, gcPen = nullptr;
  XFontStruct* font = nullptr;
  Atom atomWmDelete = 0;
  shmtbl stShmtbl{};
  sharedmemorywintbl* pSharedMemory = nullptr;
  std::unique_ptr<AudioSource> src;
  AudioFormat fmt;
  int nInputCh = INPUT_LINE;
  int nSampleRate = 8000;
  int nSampleBlock = 4096;
  int nInputGain = 100;
  bool bSub = false;
  WavWriter wav;
  std::string out_name;     // -o NAME, else a time-stamped name per recording
  uint64_t frames = 0;      // frames recorded, counted from bytes read
  double peak = -96.0;
  std::string message;      // last error shown on the status line
  // Blocks from the recording thread.
  std::mutex qlock;
  std::deque<std::vector<uint8_t>> queue;
  // Wake-up pipe: the recording thread writes a byte after each queued block or error, and the
  // main thread polls the read end.
  int wake[2] = {-1, -1};
  bool device_error = false;
  // Second of the last header rewrite; it limits header updates and status redraws to one per new
  // second.
  time_t last_header = 0;
};

// Writes to the error log in the working directory once that directory is known; before getcwd
// succeeds, a code line goes to stdout instead. msg is cut to the size of the message field.
void SoundRecorder_WriteLog(tagSOUNDRECORDER* r, uint8_t fn, uint8_t ident, const char* msg = nullptr) {
  zb410q_log rec{};
  if (msg) memcpy(rec.stErrDetail.ucMsg, msg, strnlen(msg, sizeof rec.stErrDetail.ucMsg));
  if (r->szCwd[0])
    Error_Log_Write(r->szCwd, TID_SOUNDREC, 0, 0, fn, ident, &rec);
  else
    printf("[SoundRecorder] ERROR : %02x-%02x-%02x%02x\n", TID_SOUNDREC, ident, 0, fn);
}

int SoundRecorder_Init(tagSOUNDRECORDER* r) {
  // The working directory locates the error log, the system info and Platform.conf. On failure
  // szCwd is cleared so logging falls back to stdout.
  if (!getcwd(r->szCwd, sizeof r->szCwd)) {
    r->szCwd[0] = 0;
    SoundRecorder_WriteLog(r, FN_INIT, ID_DEVICE);
    return 1;
  }
  system_tbl sys{};
  if (System_Info_Get(r->szCwd, &sys) != 0) {
    SoundRecorder_WriteLog(r, FN_INIT, ID_SHM);
    return 1;
  }
  // The process directory with its real size (a smaller first attach would
  // make every later attach of the full table fail).
  if (WinTbl_Attach(key_t(sys.key), &r->stShmtbl, &r->pSharedMemory) != 0) {
    SoundRecorder_WriteLog(r, FN_INIT, ID_SHM);
    return 1;
  }
  // Both ends are non-blocking, so neither the thread's write nor the drain's read loop can block.
  if (pipe2(r->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    SoundRecorder_WriteLog(r, FN_INIT, ID_ALLOC);
    return 1;
  }
  return 0;
}

int SoundRecorder_OpenDevice(tagSOUNDRECORDER* r) {
  PlatformConf conf;
  conf.Load(r->szCwd);
  std::string err;
  // The source is chosen from Platform.conf, and err carries the reason when none can be made.
  r->src = Audio_Create(conf, &err);
  if (!r->src) {
    fprintf(stderr, "SoundRecorder: %s\n", err.c_str());
    SoundRecorder_WriteLog(r, FN_OPENDEVICE, ID_DEVICE, "audio.source");
    return 1;
  }
  return 0;
}

int SoundRecorder_InitDevice(tagSOUNDRECORDER* r) {
  std::string err;
  // Closing first lets the source be reopened at a new rate when S changes it.
  r->src->Close();
  AudioFormat want;
  want.rate = r->nSampleRate;
  // Stereo is always requested. fmt receives what the driver granted, and later code uses
  // fmt.channels rather than this request.
  want.channels = 2;
  if (!r->src->Open(want, &r->fmt, &err) || !r->src->SetRecordSource(r->nInputCh, &err)) {
    fprintf(stderr, "SoundRecorder: %s\n", err.c_str());
    SoundRecorder_WriteLog(r, FN_INITDEVICE, ID_DEVICE, "open");
    return 1;
  }
  // The rate shown and written to the file is the one the driver granted.
  r->nSampleRate = r->fmt.rate;
  // A gain failure is ignored and the device keeps running.
  r->src->SetInputGain(r->nInputGain, nullptr);
  return 0;
}

int SoundRecorder_CreateWnd(tagSOUNDRECORDER* r) {
  XError_Handler_Vect();
  r->pDisplay = XOpenDisplay(nullptr);
  if (!r->pDisplay) {
    SoundRecorder_WriteLog(r, FN_CREATEWND, ID_DEVICE, "display");
    return 1;
  }
  Display* d = r->pDisplay;
  const int scr = DefaultScreen(d);
  r->wndMain = XCreateSimpleWindow(d, RootWindow(d, scr), 0, 0, WND_W, WND_H, 2, BlackPixel(d, scr),
                                   WhitePixel(d, scr));
  // Falls back to the fixed font; if both loads fail, the GC is created without a font.
  r->font = XLoadQueryFont(d, "-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1");
  if (!r->font) r->font = XLoadQueryFont(d, "fixed");
  XGCValues gv{};
  gv.graphics_exposures = True;
  gv.foreground = BlackPixel(d, scr);
  unsigned long mask = GCGraphicsExposures | GCForeground;
  if (r->font) {
    gv.font = r->font->fid;
    mask |= GCFont;
  }
  r->gc = XCreateGC(d, r->wndMain, mask, &gv);
  XColor red, exact;
  XGCValues pv{};
  pv.line_width = 1;
  // The waveform pen is red, or black when the color cannot be allocated.
  pv.foreground = XAllocNamedColor(d, DefaultColormap(d, scr), "red", &red, &exact) ? red.pixel
                                                                                       : BlackPixel(d, scr);
  r->gcPen = XCreateGC(d, r->wndMain, GCLineWidth | GCForeground, &pv);
  XStoreName(d, r->wndMain, "SoundRecorder");
  // Which process owns the window (window managers, and tests running
  // several recorders on one display).
  const long pid = long(getpid());
  XChangeProperty(d, r->wndMain, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSetIconName(d, r->wndMain, "SoundRecorder");
  // Registering WM_DELETE_WINDOW makes the close button arrive as a ClientMessage, which Run turns
  // into bExit.
  r->atomWmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, r->wndMain, &r->atomWmDelete, 1);
  XSelectInput(d, r->wndMain, KeyPressMask | ExposureMask);
  XMapRaised(d, r->wndMain);
  XFlush(d);
  return 0;
}

void SoundRecorder_OnDraw(tagSOUNDRECORDER* r) {
  Display* d = r->pDisplay;
  // Only the status strip below the waveform is cleared, so the last waveform stays on screen.
  XClearArea(d, r->wndMain, 0, 256, WND_W, WND_H - 256, False);
  const std::string line = Rec_StatusLine(r->bRecording, r->nSampleRate, r->nInputCh, r->nInputGain, r->bSub);
  XDrawString(d, r->wndMain, r->gc, 2, 272, line.c_str(), int(line.size()));
  std::string info = Rec_InfoLine(r->bRecording, r->frames, r->nSampleRate, r->peak);
  if (!r->message.empty()) info += "  " + r->message;
  XDrawString(d, r->wndMain, r->gc, WAVE_X, 272, info.c_str(), int(info.size()));
}

// Draws a polyline with one pixel per sample, so only the first 400 of up to 512 converted frames
// appear.
void SoundRecorder_DrawWaveform(tagSOUNDRECORDER* r, const double* v, int frames) {
  Display* d = r->pDisplay;
  XClearArea(d, r->wndMain, WAVE_X, 0, WND_W - WAVE_X, 256, False);
  const int n = frames < 400 ? frames : 400;
  for (int i = 1; i < n; ++i)
    XDrawLine(d, r->wndMain, r->gcPen, WAVE_X - 1 + i, Rec_WaveY(v[i - 1]), WAVE_X + i, Rec_WaveY(v[i]));
}

// Runs on its own thread until bRecording is cleared or Read fails. Each successful read is copied
// into a queue entry sized to the bytes read, and a time-out returning 0 loops without waking the
// main thread. A read error sets device_error, sends one wake byte and ends the thread.
void SoundRecorder_RecordingProc(tagSOUNDRECORDER* r) {
  std::vector<uint8_t> buf(size_t(r->nSampleBlock));
  while (r->bRecording) {
    const ssize_t n = r->src->Read(buf.data(), buf.size(), READ_TIMEOUT_MS);
    if (n < 0) {
      std::lock_guard<std::mutex> g(r->qlock);
      r->device_error = true;
    } else if (n > 0) {
      std::lock_guard<std::mutex> g(r->qlock);
      r->queue.emplace_back(buf.begin(), buf.begin() + n);
    } else {
      continue;
    }
    const char c = 'b';
    if (write(r->wake[1], &c, 1) < 0) {}  // a full pipe already wakes the main thread
    if (n < 0) break;
  }
}

// Declared ahead because DrainQueue calls it on a device error.
void SoundRecorder_OnStopRecord(tagSOUNDRECORDER* r);

// Handles one block on the main thread. It appends to the file when one is open, counts frames,
// updates the peak and waveform, and on each new second rewrites the header and redraws the
// status. A failed append leaves the file closed, so later blocks only update the display.
void SoundRecorder_OnRecordBlock(tagSOUNDRECORDER* r, const std::vector<uint8_t>& b) {
  std::string err;
  if (r->wav.is_open() && !r->wav.Append(b.data(), b.size(), &err)) {
    r->message = "WRITE FAILED";
    SoundRecorder_WriteLog(r, FN_RUN, ID_FILE, "write");
    fprintf(stderr, "SoundRecorder: %s\n", err.c_str());
  }
  // With 4-byte frames, 4096 bytes give 1024 frames; a trailing partial frame is not counted.
  const size_t fb = size_t(r->fmt.frame_bytes());
  const size_t frames = b.size() / fb;
  r->frames += frames;
  const auto* s = reinterpret_cast<const int16_t*>(b.data());
  // The peak covers every sample of every channel in the block.
  r->peak = Rec_PeakDbfs(s, frames * size_t(r->fmt.channels));
  double v[1024];
  const int n = Rec_Channel(s, frames, r->fmt.channels, r->bSub ? 1 : 0, v);
  SoundRecorder_DrawWaveform(r, v, n);
  const time_t now = time(nullptr);
  if (now != r->last_header) {
    r->wav.UpdateHeader();
    r->last_header = now;
    SoundRecorder_OnDraw(r);
  }
}

// Called when the wake pipe is readable. It empties the pipe, then takes one block at a time under
// the lock and handles it outside the lock, so file writes and drawing never hold up the recording
// thread. A pending device error is handled after the block taken with it.
void SoundRecorder_DrainQueue(tagSOUNDRECORDER* r) {
  char sink[64];
  // The pipe is emptied before the queue, so a byte written for a block queued afterwards still
  // wakes poll again.
  while (read(r->wake[0], sink, sizeof sink) > 0) {}
  for (;;) {
    std::vector<uint8_t> b;
    bool dev_err = false;
    {
      std::lock_guard<std::mutex> g(r->qlock);
      dev_err = r->device_error;
      r->device_error = false;
      if (r->queue.empty()) {
        // Returns only when nothing is queued and no error is pending.
        if (!dev_err) return;
      } else {
        b = std::move(r->queue.front());
        r->queue.pop_front();
      }
    }
    if (!b.empty()) SoundRecorder_OnRecordBlock(r, b);
    if (dev_err) {
      r->message = "DEVICE ERROR";
      SoundRecorder_WriteLog(r, FN_RUN, ID_DEVICE, "read");
      // OnStopRecord joins the thread, which has already left its loop after the failed read, and
      // writes any blocks still queued.
      SoundRecorder_OnStopRecord(r);
      SoundRecorder_OnDraw(r);
      return;
    }
  }
}

void SoundRecorder_OnStartRecord(tagSOUNDRECORDER* r) {
  if (r->bRecording) return;
  // With -o the same name is reused and truncated on every recording.
  std::string name = r->out_name;
  if (name.empty()) {
    const time_t now = time(nullptr);
    // Tries the plain name, then suffixes -1 to -99, until one does not exist; if all exist, the
    // loop ends on the -99 name and Open truncates it.
    for (int i = 0; i < 100; ++i) {
      name = Rec_FileName(now, i);
      if (access(name.c_str(), F_OK) != 0) break;
    }
  }
  std::string err;
  r->message.clear();
  if (!r->wav.Open(name, r->fmt.channels, r->fmt.rate, &err)) {
    // Recording goes on without a file; the operator sees why.
    r->message = "NO FILE";
    SoundRecorder_WriteLog(r, FN_RUN, ID_FILE, "open");
    fprintf(stderr, "SoundRecorder: %s\n", err.c_str());
  } else {
    printf("SoundRecorder: recording to %s\n", name.c_str());
    fflush(stdout);
  }
  // frames restarts at zero. bRecording is set before the thread starts, so its loop does not exit
  // at once.
  r->frames = 0;
  r->bRecording = true;
  r->stRecordThread = std::thread(SoundRecorder_RecordingProc, r);
}

void SoundRecorder_OnStopRecord(tagSOUNDRECORDER* r) {
  // Whether the thread is joinable decides, not bRecording. After a device error the flag is still
  // true but the thread has ended, and the later calls from Run and main return here.
  if (!r->stRecordThread.joinable()) return;
  r->bRecording = false;
  r->stRecordThread.join();  // the thread leaves its read within the time-out
  // Blocks still queued belong to the recording.
  {
    std::lock_guard<std::mutex> g(r->qlock);
    // An error pending from the last read is dropped here, but the queued blocks are still
    // written.
    r->device_error = false;
  }
  for (;;) {
    std::vector<uint8_t> b;
    {
      std::lock_guard<std::mutex> g(r->qlock);
      if (r->queue.empty()) break;
      b = std::move(r->queue.front());
      r->queue.pop_front();
    }
    SoundRecorder_OnRecordBlock(r, b);
  }
  // Finish writes the final header, but only if Open succeeded and no Append closed the file.
  if (r->wav.is_open() && !r->wav.Finish()) SoundRecorder_WriteLog(r, FN_RUN, ID_FILE, "close");
}

void SoundRecorder_OnKeyPress(tagSOUNDRECORDER* r, int keycode) {
  std::string err;
  switch (Rec_KeyAction(keycode)) {
    // Terminate only sets the flag; Run then leaves its loop and stops the recording.
    case RecAction::Terminate: r->bExit = true; return;
    case RecAction::ToggleRecord:
      if (r->bRecording) SoundRecorder_OnStopRecord(r);
      else SoundRecorder_OnStartRecord(r);
      break;
    case RecAction::NextInput:
      r->nInputCh = Rec_NextInput(r->nInputCh);
      if (!r->src->SetRecordSource(r->nInputCh, &err)) SoundRecorder_WriteLog(r, FN_ONKEYPRESS, ID_DEVICE);
      break;
    case RecAction::NextRate:
      // Changing the rate reopens the device, so it is refused while the thread is reading, and
      // nothing is redrawn.
      if (r->bRecording) return;  // never while recording
      r->nSampleRate = Rec_NextRate(r->nSampleRate);
      // InitDevice replaces nSampleRate with the granted rate, which may differ from the next
      // table entry.
      if (SoundRecorder_InitDevice(r) != 0) r->message = "DEVICE ERROR";
      break;
    case RecAction::ToggleSub: r->bSub = !r->bSub; break;
    case RecAction::GainUp:
    case RecAction::GainDown:
      // The action is worked out again from the key code to tell up from down in the shared case.
      r->nInputGain = Rec_Gain(r->nInputGain, Rec_KeyAction(keycode) == RecAction::GainUp);
      r->src->SetInputGain(r->nInputGain, nullptr);
      break;
    case RecAction::Nothing: return;
  }
  // Keys that change something clear the whole window and redraw the status; the waveform comes
  // back with the next block.
  XClearWindow(r->pDisplay, r->wndMain);
  SoundRecorder_OnDraw(r);
}

void SoundRecorder_Run(tagSOUNDRECORDER* r) {
  Display* d = r->pDisplay;
  while (!r->bExit) {
    // All queued X events are handled before blocking, because poll on the connection does not see
    // events already read into Xlib's queue.
    while (!r->bExit && XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == KeyPress) SoundRecorder_OnKeyPress(r, int(ev.xkey.keycode));
      else if (ev.type == Expose && ev.xexpose.count == 0) SoundRecorder_OnDraw(r);
      else if (ev.type == ClientMessage && Atom(ev.xclient.data.l[0]) == r->atomWmDelete) r->bExit = true;
    }
    if (r->bExit) break;
    // Pending drawing is flushed before sleeping in poll.
    XFlush(d);
    pollfd p[3] = {{ConnectionNumber(d), POLLIN, 0}, {r->wake[0], POLLIN, 0}, {g_sig_pipe[0], POLLIN, 0}};
    // poll waits without a time limit; an EINTR from a signal loops back, and the signal pipe then
    // reports the signal.
    if (poll(p, 3, -1) < 0 && errno != EINTR) break;
    if (p[2].revents & POLLIN) r->bExit = true;
    if (p[1].revents & POLLIN) SoundRecorder_DrainQueue(r);
    // A broken display connection ends the loop.
    if (p[0].revents & (POLLERR | POLLHUP)) break;
  }
  SoundRecorder_OnStopRecord(r);  // the file is finished on every way out
}

void SoundRecorder_Destory(tagSOUNDRECORDER* r) {
  if (r->pDisplay) {
    if (r->gc) XFreeGC(r->pDisplay, r->gc);
    if (r->gcPen) XFreeGC(r->pDisplay, r->gcPen);
    if (r->font) XFreeFont(r->pDisplay, r->font);
    XUnmapWindow(r->pDisplay, r->wndMain);
    XDestroyWindow(r->pDisplay, r->wndMain);
    XCloseDisplay(r->pDisplay);
    r->pDisplay = nullptr;
  }
  if (r->src) r->src->Close();
  if (r->pSharedMemory) {
    // The detach call reads the mapped address from the table, so it is stored there first.
    r->stShmtbl.addr = r->pSharedMemory;
    if (SharedMemIo(SHM_OP_DETACH, &r->stShmtbl) != 0) SoundRecorder_WriteLog(r, FN_DESTORY, ID_SHM);
    r->pSharedMemory = nullptr;
  }
  for (int& fd : r->wake)
    if (fd >= 0) close(fd), fd = -1;
}

void usage(FILE* f) {
  fprintf(f,
          "usage: SoundRecorder [-o FILE]\n"
          "Records the audio source of Platform.conf (audio.source) to a WAV file in the\n"
          "working directory, named rec-YYYYMMDD-HHMMSS.wav unless -o is given.\n"
          "Keys: R start/stop, Q quit, I input, S rate, F3 channel, Up/Down gain.\n");
}

}  // namespace

int main(int argc, char** argv) {
  static const option opts[] = {{"output", required_argument, nullptr, 'o'},
                                {"help", no_argument, nullptr, 'h'},
                                {nullptr, 0, nullptr, 0}};
  auto* r = new tagSOUNDRECORDER;
  int c;
  while ((c = getopt_long(argc, argv, "o:h", opts, nullptr)) != -1) {
    if (c == 'o') {
      r->out_name = optarg;
    } else if (c == 'h') {
      usage(stdout);
      delete r;
      return 0;
    } else {
      usage(stderr);
      delete r;
      return 2;
    }
  }
  if (optind != argc) {
    usage(stderr);
    delete r;
    return 2;
  }
  // The signal pipe must exist before the handlers are installed, since they write to it.
  if (pipe2(g_sig_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // With SIGPIPE ignored, a failed pipe write returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  int rc = 0;
  // The steps run in order and stop at the first failure: InitDevice needs the source from
  // OpenDevice, which needs szCwd from Init.
  if (SoundRecorder_Init(r) || SoundRecorder_OpenDevice(r) || SoundRecorder_InitDevice(r) ||
      SoundRecorder_CreateWnd(r)) {
    rc = -1;
  } else {
    SoundRecorder_Run(r);
  }
  // Runs on both success and failure, and does nothing when no thread was started.
  SoundRecorder_OnStopRecord(r);
  SoundRecorder_Destory(r);
  delete r;
  return rc;
}
