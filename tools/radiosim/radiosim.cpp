// radiosim: our own radio on a pseudo-terminal, for tests, demos and
// benchmarks.
//
//   radiosim [--fast] [--log FILE] [--link PATH] [--system-file DIR]
//            [--linger MS] [--seed N] SCENARIO
//   radiosim --record FILE [--seed N] SCENARIO
//
// --record writes what the radio would send, without a pty and without
// waiting: one line per write, "MS HEX", MS the milliseconds of a virtual
// line clock (sleeps and line-rate pacing advance it; waits for the unit
// succeed at once).  The golden replays of the unit feed such files.
//
// Opens a pty, prints "radiosim: port /dev/pts/N" (and links PATH to it, and
// writes it into DIR/System_File as the radio port), runs the scenario, and
// logs every frame the unit sends ("RX", with its checksum verdict) and every
// frame it sends itself ("TX" valid, "JUNK" injected), each with the seconds
// since start.  Exit status: 0 done, 2 bad usage or scenario, 3 an expect
// timed out.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/System_File.h"
#include "ctrlmain/sio/Sio_Frame.h"
#include "tools/radiosim/RadioFrames.h"
#include "tools/radiosim/Scenario.h"

using namespace radiosim;

namespace {
// Microseconds per byte at the line rate, about 86.8.
constexpr double kByteUs = 1e6 / 11520.0;  // 115200 baud, 10 bits a byte (8N1)
// At line pace, sends are written in pieces of this many bytes, with a sleep after each until the
// line would be free.
constexpr int kChunk = 16;

// Pty master, read by Reader and written by Send; -1 until main opens it.
int master_fd = -1;
// Monotonic start time; Now reports seconds since it.
int64_t t0_us = 0;
bool fast = false;
FILE* logf = nullptr;
std::mutex log_mu;
// Guards rx_frames, which the Reader thread appends to and Expect scans on the main thread.
std::mutex rx_mu;
std::vector<Bytes> rx_frames;
// Index of the first received frame Expect has not yet looked past; a match consumes that frame
// and every one before it.
size_t rx_consumed = 0;
// Set by main after the linger to end Reader's loop.
std::atomic<bool> stop{false};
// Seed for Rand, set by --seed, so noise bytes repeat for the same seed.
uint32_t rng = 12345;
// Time at which the simulated line finishes the bytes already written.
int64_t line_free_us = 0;
long tx_frames = 0, tx_bytes = 0;

// --record: the file, and the virtual clock in microseconds.
FILE* recf = nullptr;
// Advanced by sleeps and by line-pace sends while recording, and written as the MS field of each
// record line.
double virt_us = 0;

// Log times and scope traces follow the virtual clock while recording and the real one otherwise.
double Now() { return recf ? virt_us / 1e6 : double(Mono_Us() - t0_us) / 1e6; }

// Sleeps, or advances the virtual clock when recording.
void SleepMs(long ms) {
  if (recf) virt_us += double(ms) * 1000.0;
  else usleep(useconds_t(ms * 1000));
}

void Log(const char* tag, const uint8_t* b, int n, const char* tail = "") {
  if (!logf) return;
  // Log is called from both threads; the lock keeps lines whole, and fflush makes each line
  // visible at once.
  std::lock_guard<std::mutex> g(log_mu);
  fprintf(logf, "%10.3f %s %s%s\n", Now(), tag, Hex(b, n).c_str(), tail);
  fflush(logf);
}

void SleepUntilUs(int64_t t) {
  int64_t now = Mono_Us();
  if (t > now) usleep(useconds_t(t - now));
}

// The master is non-blocking, so when the pty is full this waits up to 100 ms for room and then
// retries the rest.
void WriteAll(const uint8_t* b, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(master_fd, b + done, n - done);
    if (w > 0) {
      done += size_t(w);
      continue;
    }
    struct pollfd p = {master_fd, POLLOUT, 0};
    poll(&p, 1, 100);
  }
}

// Sends bytes at the pace chosen: the line rate, or as fast as the pty takes them.
void Send(const Bytes& b) {
  tx_bytes += long(b.size());
  // Records one line per call with the current virtual ms; only line pace advances the clock, so
  // at fast pace writes share a stamp unless a sleep falls between them.
  if (recf) {
    fprintf(recf, "%lld ", (long long)(virt_us / 1000.0));
    for (uint8_t x : b) fprintf(recf, "%02x", x);
    fputc('\n', recf);
    if (!fast) virt_us += double(b.size()) * kByteUs;
    return;
  }
  if (fast) {
    WriteAll(b.data(), b.size());
    return;
  }
  // Each chunk is written, then the sender sleeps until its line time ends, e.g. 16 bytes take
  // about 1389 us.
  for (size_t i = 0; i < b.size(); i += kChunk) {
    size_t n = std::min(b.size() - i, size_t(kChunk));
    int64_t now = Mono_Us();
    // After an idle gap the line time restarts from now, so earlier idle time cannot let bytes
    // burst out.
    if (line_free_us < now) line_free_us = now;
    WriteAll(b.data() + i, n);
    line_free_us += int64_t(double(n) * kByteUs);
    SleepUntilUs(line_free_us);
  }
}

FILE* stampf = nullptr;  // --stamps: "N MONO_US CMD" when frame N's last byte left

void SendFrame(const Bytes& f) {
  Log("TX", f.data(), int(f.size()));
  ++tx_frames;
  Send(f);
  // The stamp is written after Send returns, so at line pace it marks when the last chunk's line
  // time ended.
  if (stampf) fprintf(stampf, "%ld %lld %02x\n", tx_frames, (long long)Mono_Us(), f[0]);
}
void SendJunk(const Bytes& b) {
  Log("JUNK", b.data(), int(b.size()));
  Send(b);
}

// Cuts the unit's frames out of what it writes and logs them.
void Reader() {
  // Bytes received but not yet cut into frames; a partial frame stays here until more bytes
  // arrive.
  Bytes buf;
  uint8_t tmp[4096];
  while (!stop) {
    struct pollfd p = {master_fd, POLLIN, 0};
    // The 50 ms poll lets the loop notice stop promptly.
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t r = read(master_fd, tmp, sizeof tmp);
    // On zero bytes or an error, waits 10 ms before polling again.
    if (r <= 0) {
      usleep(10000);
      continue;
    }
    buf.insert(buf.end(), tmp, tmp + r);
    for (;;) {
      if (buf.empty()) break;
      int len = Unit_Frame_Len(buf.data(), int(buf.size()));
      // An unknown first byte is logged and dropped one byte at a time, so the reader picks up
      // again at the next known command.
      if (len == 0) {
        Log("RX?", buf.data(), 1, " unknown");
        buf.erase(buf.begin());
        continue;
      }
      // Waits for more bytes while the length is unknown or the frame is incomplete.
      if (len < 0 || int(buf.size()) < len) break;
      // The checksum covers every byte but the last; frames with a bad sum are still stored for
      // Expect.
      bool ok = Sio_BCC(buf.data(), len - 1) == buf[size_t(len - 1)];
      Log("RX", buf.data(), len, ok ? " ok" : " bad");
      {
        std::lock_guard<std::mutex> g(rx_mu);
        rx_frames.emplace_back(buf.begin(), buf.begin() + len);
      }
      buf.erase(buf.begin(), buf.begin() + len);
    }
  }
}

bool Expect(const Bytes& prefix, double secs) {
  // Returns as soon as any unconsumed frame begins with prefix, polling every 10 ms until secs
  // pass; an empty prefix matches the first unconsumed frame.
  int64_t end = Mono_Us() + int64_t(secs * 1e6);
  while (Mono_Us() < end) {
    {
      std::lock_guard<std::mutex> g(rx_mu);
      for (size_t i = rx_consumed; i < rx_frames.size(); ++i) {
        const Bytes& f = rx_frames[i];
        if (f.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), f.begin())) {
          rx_consumed = i + 1;
          return true;
        }
      }
    }
    usleep(10000);
  }
  return false;
}

// Same generator step as the frame builders, returning the upper 16 bits.
uint32_t Rand() {
  rng = rng * 1103515245u + 12345u;
  return rng >> 16;
}

// Splits at the first '=', so "a=b=c" gives key a and value b=c.
bool Kv(const std::string& a, std::string* k, std::string* v) {
  size_t e = a.find('=');
  if (e == std::string::npos) return false;
  *k = a.substr(0, e);
  *v = a.substr(e + 1);
  return true;
}

// Concatenates without separators, so hex split across several arguments still parses as one
// string.
std::string Join(const std::vector<std::string>& a, size_t from) {
  std::string s;
  for (size_t i = from; i < a.size(); ++i) s += a[i];
  return s;
}

// Base 0 with no error check: bad text gives 0 or its leading number.
long Num(const std::string& s) { return strtol(s.c_str(), nullptr, 0); }

int Run(const std::vector<Command>& cmds) {
  RadioStatus st;
  // wait-file repeats status only after a status line has been sent.
  bool sent_status = false;
  for (const Command& c : cmds) {
    const auto& a = c.args;
    auto bad = [&](const char* m) {
      fprintf(stderr, "radiosim: line %d: %s\n", c.line, m);
      return 2;
    };
    // Scenario_Parse has already required an argument for pace and sleep, so a[0] exists here.
    if (c.verb == "pace") fast = a[0] == "fast";
    else if (c.verb == "sleep") SleepMs(Num(a[0]));
    else if (recf && (c.verb == "wait-version" || c.verb == "expect" || c.verb == "wait-file")) continue;
    else if (c.verb == "wait-version" || c.verb == "expect") {
      // wait-version looks for the unit's version frame 0x01 for 60 s unless a timeout is given.
      Bytes prefix = {0x01};
      double secs = 60;
      if (c.verb == "expect") {
        prefix.clear();
        if (!Parse_Hex(a[0], prefix)) return bad("bad hex");
        if (a.size() > 1) secs = atof(a[1].c_str());
      } else if (!a.empty()) {
        secs = atof(a[0].c_str());
      }
      // Exit status 3 ends the whole run at this command.
      if (!Expect(prefix, secs)) {
        fprintf(stderr, "radiosim: line %d: the unit did not send %s within %.1f s\n", c.line,
                Hex(prefix.data(), int(prefix.size())).c_str(), secs);
        return 3;
      }
    } else if (c.verb == "wait-file") {
      // While waiting, a radio keeps sending its status (every=MS repeats
      // the last status frame, once one was sent).
      double secs = 60;
      long every = 0;
      for (size_t i = 1; i < a.size(); ++i) {
        std::string k, v;
        if (Kv(a[i], &k, &v) && k == "every") every = Num(v);
        else secs = atof(a[i].c_str());
      }
      // every of 0 never resends; any other argument is read by atof as the timeout, giving 0 for
      // text that is not a number.
      const int64_t end = Mono_Ms() + int64_t(secs * 1000);
      int64_t next = Mono_Ms() + every;
      while (access(a[0].c_str(), F_OK) != 0) {
        if (every > 0 && sent_status && Mono_Ms() >= next) {
          SendFrame(Status_Frame(st));
          next = Mono_Ms() + every;
        }
        if (Mono_Ms() > end) {
          fprintf(stderr, "radiosim: line %d: %s did not appear within %.1f s\n", c.line,
                  a[0].c_str(), secs);
          return 3;
        }
        // Polls for the file every 20 ms.
        usleep(20000);
      }
    } else if (c.verb == "status") {
      for (const auto& x : a) {
        std::string k, v;
        // Fields apply to the status kept across lines, so a later status line starts from the
        // values set earlier.
        if (!Kv(x, &k, &v) || !Status_Set(st, k, v)) return bad("bad status field");
      }
      SendFrame(Status_Frame(st));
      sent_status = true;
    } else if (c.verb == "scope") {
      uint8_t cmd = uint8_t(Num(a[0]));
      uint8_t mode0 = 0x00;
      Band band;
      long count = 1, every = 0;
      for (size_t i = 1; i < a.size(); ++i) {
        std::string k, v;
        if (!Kv(a[i], &k, &v)) return bad("scope KEY=VALUE");
        // mode is always read as hex, with or without 0x; the other numbers follow Num.
        if (k == "mode") mode0 = uint8_t(strtol(v.c_str(), nullptr, 16));
        else if (k == "noise") band.noise = int(Num(v));
        else if (k == "count") count = Num(v);
        else if (k == "every") every = Num(v);
        else if (k == "seed") band.seed = uint32_t(Num(v));
        else if (k == "carrier") {
          // Defaults are centred, level 60 and no drift; POS and LEVEL must be given.
          Carrier cr{0.5, 60, 0};
          if (sscanf(v.c_str(), "%lf:%d:%lf", &cr.pos, &cr.level, &cr.drift) < 2) return bad("carrier POS:LEVEL[:DRIFT]");
          band.carriers.push_back(cr);
        } else return bad("unknown scope key");
      }
      for (long i = 0; i < count; ++i) {
        // Each frame of a count takes the time at which it is built, so drifting carriers move
        // between frames.
        Bytes f = Scope_Frame(cmd, mode0, band, Now());
        if (f.empty()) return bad("not a scope command or mode");
        SendFrame(f);
        if (every > 0) SleepMs(every);
      }
    } else if (c.verb == "frame" || c.verb == "raw" || c.verb == "badsum") {
      Bytes b;
      if (!Parse_Hex(Join(a, 0), b) || b.empty()) return bad("bad hex");
      if (c.verb == "raw") SendJunk(b);
      else if (c.verb == "frame") SendFrame(Frame(b));
      else {
        Bytes f = Frame(b);
        // Checksum plus one, wrapping at 256, so the sum no longer matches the body; logged as
        // JUNK.
        f.back() = uint8_t(f.back() + 1);
        SendJunk(f);
      }
    } else if (c.verb == "split") {
      Bytes b;
      if (!Parse_Hex(Join(a, 2), b) || b.empty()) return bad("bad hex");
      Bytes f = Frame(b);
      // An AT past the framed length sends everything first and an empty second part; e.g. split 2
      // 50 02 05 sends 02 05, waits 50 ms, then sends the checksum.
      size_t at = std::min(size_t(Num(a[0])), f.size());
      Log("TX", f.data(), int(f.size()), " split");
      ++tx_frames;
      Send(Bytes(f.begin(), f.begin() + long(at)));
      SleepMs(Num(a[1]));
      Send(Bytes(f.begin() + long(at), f.end()));
    } else if (c.verb == "noise" || c.verb == "unknown") {
      long n = Num(a[0]);
      Bytes b;
      while (long(b.size()) < n) {
        uint8_t x = uint8_t(Rand());
        // unknown skips any byte the command table knows, so none of its bytes starts a frame.
        if (c.verb == "unknown" && Sio_Cmd_Index(x) >= 0) continue;
        b.push_back(x);
      }
      SendJunk(b);
    } else if (c.verb == "menu") SendFrame(Fixed_Frame(0x30, 0x10));
    else if (c.verb == "memory") SendFrame(Fixed_Frame(0x38, 0x20));
    else if (c.verb == "temp") SendFrame(Fixed_Frame(0x20, 0x05));
    else if (c.verb == "cwt") SendFrame(Fixed_Frame(0x50, 0x30));
    else if (c.verb == "self") SendFrame(Fixed_Frame(0x5A, 0x00));
    else if (c.verb == "time") SendFrame(Fixed_Frame(0x01, 0x00));
    else if (c.verb == "menublock") SendFrame(Menu_Block(int(std::min(Num(a[0]), 255L)), 0x40));
    else if (c.verb == "memblock") SendFrame(Mem_Block(int(std::min(Num(a[0]), 16380L)), 0x50));
    else if (c.verb == "rotator") {
      long dir = 0;
      for (size_t i = 1; i < a.size(); ++i) {
        std::string k, v;
        // Only dir= is used; other rotator keys are ignored and the default RotatorState is sent.
        if (Kv(a[i], &k, &v) && k == "dir") dir = Num(v);
      }
      long code = Num(a[0]);
      if (code < 0x40 || code > 0x44) return bad("rotator 0x40..0x44");
      SendFrame(Rotator_Frame(uint8_t(code), int(dir)));
    } else if (c.verb == "quit") break;
  }
  return 0;
}

int Usage() {
  fprintf(stderr,
          "usage: radiosim [--fast] [--log FILE] [--link PATH] [--system-file DIR] [--linger MS] "
          "[--seed N] SCENARIO\n"
          "       radiosim --record FILE [--seed N] SCENARIO\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string log_path, link_path, sysdir, scen, stamps_path, record_path;
  // Milliseconds to keep reading the unit's frames after the scenario ends.
  long linger = 300;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument; a flag given last without a value falls through to Usage.
    auto val = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--fast") fast = true;
    else if (a == "--log" && (v = val())) log_path = v;
    else if (a == "--stamps" && (v = val())) stamps_path = v;
    else if (a == "--record" && (v = val())) record_path = v;
    else if (a == "--link" && (v = val())) link_path = v;
    else if (a == "--system-file" && (v = val())) sysdir = v;
    else if (a == "--linger" && (v = val())) linger = atol(v);
    else if (a == "--seed" && (v = val())) rng = uint32_t(atol(v));
    else if (!a.empty() && a[0] != '-' && scen.empty()) scen = a;
    else return Usage();
  }
  if (scen.empty()) return Usage();
  std::ifstream f(scen);
  if (!f) {
    fprintf(stderr, "radiosim: cannot read %s\n", scen.c_str());
    return 2;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  std::vector<Command> cmds;
  std::string err;
  if (!Scenario_Parse(ss.str(), &cmds, &err)) {
    fprintf(stderr, "radiosim: %s: %s\n", scen.c_str(), err.c_str());
    return 2;
  }

  // Recording runs the scenario with no pty and no reader, so waits are skipped and only sends and
  // sleeps count.
  if (!record_path.empty()) {
    recf = fopen(record_path.c_str(), "w");
    if (!recf) {
      perror("radiosim: record");
      return 2;
    }
    const int rc = Run(cmds);
    fclose(recf);
    fprintf(stderr, "radiosim: recorded %ld frames, %ld bytes, %.3f s of line time\n", tx_frames, tx_bytes,
            virt_us / 1e6);
    return rc;
  }

  master_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd < 0 || grantpt(master_fd) != 0 || unlockpt(master_fd) != 0) {
    perror("radiosim: pty");
    return 1;
  }
  const char* slave_name = ptsname(master_fd);
  std::string port = slave_name ? slave_name : "";
  // Keep a slave end open ourselves: the unit may close and reopen its end
  // (port reset) without the master seeing a hang-up.
  int slave = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    perror("radiosim: slave");
    return 1;
  }
  struct termios t;
  // Raw mode at 115200 on the slave, so the unit's bytes pass through without line editing or
  // echo.
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  tcsetattr(slave, TCSANOW, &t);
  // A non-blocking master lets WriteAll and Reader wait in poll instead of stalling in write or
  // read.
  fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);

  if (!link_path.empty()) {
    // Removes any old link first, so symlink does not fail because the path is taken.
    unlink(link_path.c_str());
    if (symlink(port.c_str(), link_path.c_str()) != 0) perror("radiosim: link");
  }
  if (!sysdir.empty()) {
    uint8_t img[SYSTEM_FILE_SIZE];
    system_tbl sys;
    if (System_File_Read(sysdir.c_str(), img) != 0) {
      fprintf(stderr, "radiosim: cannot read %s/System_File\n", sysdir.c_str());
      return 2;
    }
    // Changes only the port field of the system table inside the file image and writes the image
    // back with everything else as read.
    memcpy(&sys, img + HEADER_SIZE, sizeof sys);
    if (!sidecar::copy_field(sys.cSioPort, sizeof sys.cSioPort, port.c_str())) {
      fprintf(stderr, "radiosim: port path too long\n");
      return 2;
    }
    memcpy(img + HEADER_SIZE, &sys, sizeof sys);
    if (System_File_Write(sysdir.c_str(), img) != 0) return 2;
  }
  if (!stamps_path.empty()) stampf = fopen(stamps_path.c_str(), "w");
  if (!log_path.empty()) {
    logf = fopen(log_path.c_str(), "w");
    if (!logf) {
      perror("radiosim: log");
      return 2;
    }
  }
  // The start time is taken just before the port is announced, so log times count from then.
  t0_us = Mono_Us();
  printf("radiosim: port %s\n", port.c_str());
  // Flushed so a script reading stdout through a pipe sees the port line before the scenario
  // starts.
  fflush(stdout);

  std::thread reader(Reader);
  int rc = Run(cmds);
  // The linger lets late answers from the unit reach the log before the reader stops.
  usleep(useconds_t(linger * 1000));
  stop = true;
  reader.join();
  double secs = Now();
  fprintf(stderr, "radiosim: sent %ld frames, %ld bytes in %.3f s; received %zu frames\n", tx_frames,
          tx_bytes, secs, rx_frames.size());
  if (!link_path.empty()) unlink(link_path.c_str());
  if (logf) fclose(logf);
  if (stampf) fclose(stampf);
  close(slave);
  close(master_fd);
  return rc;
}
