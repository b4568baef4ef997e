/*
 * Turns a capture's text into lines stamped with the virtual times their bytes go out at the port
 * speed, then replays those lines through the GPS logic to produce the golden event log.
 * Capture_Load reads the whole file and hands it to Capture_Parse. Capture_Golden feeds each line
 * to Gps_Feed at its end time and checks the icons after each line and on every 100 ms tick. When
 * the logic reports a clock setting, it rebases the virtual UTC clock on that fix.
 */
#include "tools/gpssim/Capture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ctrlmain/gps/core/GpsLogic.h"

namespace gpssim {

bool Capture_Parse(const std::string& text, long baud, std::vector<TimedLine>* out) {
  out->clear();
  // Ten bits a byte: at 4800 baud a byte takes about 2.083 ms, so a 50-character sentence plus CR
  // LF (52 bytes) takes about 108 ms. A baud of zero or below falls back to 4800.
  const double byte_ms = 10.0 * 1000.0 / double(baud > 0 ? baud : 4800);
  double t = 0, second_start = 0;
  bool in_second = false;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) {
      if (in_second) {
        // The next second starts one second after this one began, or later if the lines overran
        // it. Example: the second began at 0 and its lines ended at 1200, so the next second
        // starts at 1200.
        second_start += 1000.0;
        if (t < second_start) t = second_start;
        second_start = t;
        in_second = false;
      }
      continue;
    }
    if (l[0] == '#') {
      long ms;
      // Only "#! silent MS" with MS of zero or more moves time; other '#' lines are skipped. After
      // a silence, a new second starts at its end.
      if (sscanf(l.c_str(), "#! silent %ld", &ms) == 1 && ms >= 0) {
        t += double(ms);
        second_start = t;
        in_second = false;
      }
      continue;
    }
    if (!in_second) second_start = t, in_second = true;
    TimedLine tl;
    tl.text = l + "\r\n";
    tl.start_ms = t;
    t += byte_ms * double(tl.text.size());
    tl.end_ms = t;
    out->push_back(tl);
  }
  return true;
}

bool Capture_Load(const std::string& path, long baud, std::vector<TimedLine>* out, std::string* err) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *err = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return Capture_Parse(ss.str(), baud, out);
}

namespace {

std::string stamp(int64_t utc) {
  time_t t = time_t(utc);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char b[32];
  snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
           tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

struct Player {
  GpsLogic g;
  std::ostringstream out;
  GpsIcons last{};
  double clock_base_ms = 0;
  int64_t clock_base_utc = 0;

  // Counts whole seconds since the last clock base, truncated. Example: base 3000 ms, ms 5999 adds
  // 2 s.
  int64_t now_utc(double ms) const { return clock_base_utc + int64_t((ms - clock_base_ms) / 1000.0); }
  void icons(double ms) {
    const GpsIcons ic = Gps_Icons(g, int64_t(ms));
    // Only a change in recv or pos is written; the state is still remembered either way.
    if (ic.recv != last.recv || ic.pos != last.pos)
      out << int64_t(ms) << " ICON recv=" << int(ic.recv) << " pos=" << int(ic.pos) << "\n";
    last = ic;
  }
};

}  // namespace

std::string Capture_Golden(const std::vector<TimedLine>& lines, int64_t start_utc, bool set_clock) {
  Player p;
  p.g.set_clock = set_clock;
  p.clock_base_utc = start_utc;
  double tick = 0;
  auto ticks_until = [&](double ms) {
    // Ticks fall on 100 ms multiples up to ms. Example: tick 0 and ms 250 check icons at 100 and
    // 200 and leave tick at 200.
    for (; tick + 100.0 <= ms; tick += 100.0) p.icons(tick + 100.0);
  };
  for (const TimedLine& l : lines) {
    // Ticks due before this line's end run first, so the output stays in time order.
    ticks_until(l.end_ms);
    const int64_t ms = int64_t(l.end_ms);
    const GpsStep st = Gps_Feed(&p.g, l.text.data(), l.text.size(), ms, time_t(p.now_utc(l.end_ms)));
    p.icons(l.end_ms);
    if (st.clock) {
      p.out << ms << " CLOCK " << stamp(st.clock_utc) << "\n";
      // Later virtual UTC is counted from this line's end and the fix time.
      p.clock_base_ms = l.end_ms;
      p.clock_base_utc = st.clock_utc;
      Gps_ClockDone(&p.g, time_t(st.clock_utc));
    }
    if (st.moved) p.out << ms << " POS " << p.g.info.ucLatitude << " " << p.g.info.ucLongitude << "\n";
  }
  // Keeps ticking 8 s past the last line, so icon changes caused by the silence afterwards are
  // recorded.
  ticks_until((lines.empty() ? 0 : lines.back().end_ms) + 8000.0);
  const GpsCounters& n = p.g.n;
  p.out << "END lines=" << n.lines << " sentences=" << n.sentences << " ignored=" << n.ignored
        << " no_checksum=" << n.no_checksum << " bad_checksum=" << n.bad_checksum << " malformed=" << n.malformed
        << " no_fix=" << n.no_fix << " bad_fields=" << n.bad_fields << " positions=" << n.positions << "\n";
  return p.out.str();
}

}  // namespace gpssim
