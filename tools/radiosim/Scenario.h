// radiosim scenario files: plain text, one command a line, '#' starts a
// comment.  Parsed into a flat list (repeat blocks unrolled).
//
//   pace line|fast            pace bytes at 115200 8N1, or as fast as the pty takes them
//   wait-version [SECONDS]    wait for the unit's version frame (0x01)
//   sleep MS
//   status [KEY=VALUE]...     set status fields (kept for later status lines) and send
//   scope CMD [mode=HEX] [noise=N] [carrier=POS:LEVEL[:DRIFT]]... [count=N] [every=MS]
//   frame HEX...              a body; the checksum is appended
//   raw HEX...                bytes as they are
//   badsum HEX...             a body with its checksum off by one
//   split AT GAP_MS HEX...    a body sent in two parts, AT bytes first, GAP_MS apart
//   noise N [seed=S]          N random bytes
//   unknown N                 N bytes that start no command
//   menu | memory | temp | cwt | self | time
//   menublock N | memblock N
//   rotator CODE [dir=DEG] [speed=PCT] [preset=DEG] [base=1..4]
//           [mode=manual|preset|memory] [map=0|1] [mem=N] [m1..m9=DEG]   (directions 0..450)
//   expect HEX [SECONDS]      wait until the unit has sent a frame beginning with HEX
//   wait-file PATH [SECONDS] [every=MS]
//                             wait until PATH exists (a test or demo steps the
//                             radio), repeating the last status frame every MS
//   repeat N ... end
//   quit
#pragma once
#include <string>
#include <vector>

namespace radiosim {
struct Command {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};
// Parses a scenario text; false with *err set ("line N: ...") on a bad line.
bool Scenario_Parse(const std::string& text, std::vector<Command>* out, std::string* err);
}  // namespace radiosim
