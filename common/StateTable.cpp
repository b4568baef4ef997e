/*
 * Checks a type-erased state table and keeps the registry that every table joins. St_Check walks
 * each cell and resolves its action, next state, guard and the timers its action arms. It then
 * checks each armed timer against the row of the state the cell can lead to.
 */
#include "common/StateTable.h"

#include <cstdio>

namespace {

std::string where(const st_info& t, int s, int e) {
  char b[96];
  snprintf(b, sizeof b, "%s[%d][%d]: ", t.name, s, e);
  return b;
}

bool is_final(const st_info& t, int16_t n) {
  for (int16_t f : t.finals)
    if (f == n) return true;
  return false;
}

// A state handles event e when the cell does something or moves on.
bool handles(const st_info& t, int s, int e) {
  // Cells are stored row-major, so cell (s, e) is at s*events+e.
  const st_cell& c = t.cells[s * t.events + e];
  // A cell that uses the reject action, keeps the state (ST_KEEP or s itself) and has no guard
  // leaves the event unhandled.
  return c.act != ST_ACT_REJECT || (c.next != ST_KEEP && c.next != s) || c.guard != ST_GUARD_NONE;
}

}  // namespace

std::vector<std::string> St_Check(const st_info& t) {
  std::vector<std::string> out;
  // An empty table yields only this one line, since every later check indexes cells.
  if (t.states <= 0 || t.events <= 0 || !t.cells) {
    out.push_back(std::string(t.name) + ": empty table");
    return out;
  }
  if (t.actions <= 0) out.push_back(std::string(t.name) + ": no actions");
  // Action 0, the reject action, also needs a function and a name.
  for (int a = 0; a < t.actions; ++a)
    if (!t.action_present[size_t(a)] || t.action_names[size_t(a)].empty())
      out.push_back(std::string(t.name) + ": action " + std::to_string(a) + " has no function or name");
  auto defined = [&](int16_t n) { return n == ST_KEEP || (n >= 0 && n < t.states) || is_final(t, n); };
  // Timers armed when entering a state: checked against that state's row.
  auto check_armed = [&](uint64_t arms, int16_t next, int s, int e, const char* via) {
    // ST_KEEP resolves to the current row, so a timer armed by a cell that stays put is checked
    // against that same state.
    if (next == ST_KEEP) next = int16_t(s);
    if (next < 0 || next >= t.states) return;  // a final state waits for nothing
    // Only the first 64 events fit the bit masks.
    for (int te = 0; te < t.events && te < 64; ++te) {
      if (!(arms & (uint64_t(1) << te))) continue;
      if (!(t.timer_events & (uint64_t(1) << te)))
        out.push_back(where(t, s, e) + "arms event " + std::to_string(te) + " which is not a timer");
      else if (!handles(t, next, te))
        out.push_back(where(t, s, e) + via + " arms timer event " + std::to_string(te) + " but state " +
                      std::to_string(next) + " ignores it");
    }
  };
  for (int s = 0; s < t.states; ++s) {
    for (int e = 0; e < t.events; ++e) {
      const st_cell& c = t.cells[s * t.events + e];
      if (c.act >= t.actions) {
        out.push_back(where(t, s, e) + "action " + std::to_string(c.act) + " does not exist");
        // The cell is not checked further, because action_arms would be indexed out of range.
        continue;
      }
      if (!defined(c.next)) out.push_back(where(t, s, e) + "next state " + std::to_string(c.next) + " undefined");
      const uint64_t arms = t.action_arms[size_t(c.act)];
      check_armed(arms, c.next, s, e, "cell");
      if (c.guard != ST_GUARD_NONE) {
        // A guard number at or past the count is reported without reading guard_present.
        if (c.guard >= t.guards || !t.guard_present[c.guard])
          out.push_back(where(t, s, e) + "guard " + std::to_string(c.guard) + " does not exist");
        if (!defined(c.next_if))
          out.push_back(where(t, s, e) + "guarded next state " + std::to_string(c.next_if) + " undefined");
        check_armed(arms, c.next_if, s, e, "guarded cell");
      }
    }
  }
  if (t.initial < 0 || t.initial >= t.states) {
    out.push_back(std::string(t.name) + ": initial state undefined");
  } else {
    for (int te = 0; te < t.events && te < 64; ++te)
      if ((t.initial_arms & (uint64_t(1) << te)) && !handles(t, t.initial, te))
        out.push_back(std::string(t.name) + ": the initial state ignores its armed timer event " +
                      std::to_string(te));
  }
  return out;
}

std::vector<st_info>& St_Registry() {
  static std::vector<st_info> all;
  return all;
}
