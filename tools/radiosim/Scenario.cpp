/*
 * Turns scenario text into a flat Command list: each line loses its '#' comment, is split on
 * whitespace into a verb and its arguments, and is checked against the verb set and a few per-verb
 * argument rules. repeat and end never reach the output. A stack of open repeats records where
 * each body starts, and end replaces that body with N copies, so nested repeats multiply.
 */
#include "tools/radiosim/Scenario.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace radiosim {
namespace {
// Every verb a scenario may use; any other first word fails the parse.
const std::set<std::string> kVerbs = {
    "pace", "wait-version", "sleep", "status", "scope", "frame", "raw", "badsum", "split",
    "noise", "unknown", "menu", "memory", "temp", "cwt", "self", "time", "menublock",
    "memblock", "rotator", "expect", "wait-file", "repeat", "end", "quit",
    // the backups (RadioBank.h)
    "bank", "save-block", "load-block", "alter", "check-bank", "memlist"};

bool count_ok(const std::string& s, long max) {
  char* e = nullptr;
  long v = strtol(s.c_str(), &e, 0);
  // Base 0, so "0x10" and "16" both give 16; negatives, trailing text and values above max fail.
  return !s.empty() && !*e && v >= 0 && v <= max;
}
}  // namespace

bool Scenario_Parse(const std::string& text, std::vector<Command>* out, std::string* err) {
  struct Open {
    size_t start;
    long times;
  };
  std::vector<Open> stack;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  out->clear();
  auto fail = [&](const std::string& m) {
    *err = "line " + std::to_string(no) + ": " + m;
    return false;
  };
  while (std::getline(in, line)) {
    ++no;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    Command c;
    c.line = no;
    // Blank and comment-only lines are skipped but still counted, so error line numbers match the
    // file.
    if (!(ls >> c.verb)) continue;
    for (std::string a; ls >> a;) c.args.push_back(a);
    if (!kVerbs.count(c.verb)) return fail("unknown command '" + c.verb + "'");
    if (c.verb == "repeat") {
      if (c.args.size() != 1 || !count_ok(c.args[0], 100000)) return fail("repeat N");
      stack.push_back({out->size(), strtol(c.args[0].c_str(), nullptr, 0)});
      continue;
    }
    if (c.verb == "end") {
      if (stack.empty()) return fail("end without repeat");
      Open o = stack.back();
      stack.pop_back();
      std::vector<Command> body(out->begin() + long(o.start), out->end());
      // The cap applies to the already unrolled body, e.g. 100 commands repeated 100000 times is
      // refused; repeat 0 removes the body.
      if (body.size() * size_t(o.times) > 5000000) return fail("repeat too large");
      out->resize(o.start);
      for (long i = 0; i < o.times; ++i) out->insert(out->end(), body.begin(), body.end());
      continue;
    }
    // Only argument shapes are checked here; values such as status fields or scope keys are
    // checked when the command runs.
    if ((c.verb == "sleep" || c.verb == "noise" || c.verb == "unknown" || c.verb == "menublock" ||
         c.verb == "memblock") &&
        (c.args.empty() || !count_ok(c.args[0], 65535)))
      return fail(c.verb + " needs a number");
    if (c.verb == "pace" && (c.args.size() != 1 || (c.args[0] != "line" && c.args[0] != "fast")))
      return fail("pace line|fast");
    if ((c.verb == "scope" || c.verb == "rotator" || c.verb == "expect" || c.verb == "wait-file") &&
        c.args.empty())
      return fail(c.verb + " needs an argument");
    if (c.verb == "split" && c.args.size() < 3) return fail("split AT GAP_MS HEX...");
    out->push_back(c);
  }
  // A repeat still open at the end of the text is reported with the last line's number.
  if (!stack.empty()) return fail("repeat without end");
  return true;
}
}  // namespace radiosim
