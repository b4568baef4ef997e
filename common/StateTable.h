// The one form of every task's state/event matrix.
//
// A matrix is an immutable data table `st_cell cells[STATES][EVENTS]`, one
// row per state and one column per event number, written with a column-header
// comment naming the events, for example:
//
//   //        0 opening up        1 opening failed    2 opening stopped ...
//   /* 0 waiting */ {{A_WAKEUP, 1}, {A_TERM_SEND, 7}, {A_REJECT, ST_KEEP}, ...},
//
// A cell holds an action number (an index into the table's action list, so
// the cell stays plain data) and the next state.  Action 0 of every list is
// the table's "reject" action; a cell {0, ST_KEEP} ignores the event.
//
// Where the next state depends on the task's situation (a thread that was
// never created, a flag set by an earlier event), the cell carries a guard:
// a guard number (index into the table's guard list, 0 = none) and the next
// state taken when the guard holds.  The guard is evaluated before the action
// runs.  Tables are never changed at run time.
//
// Each table is described once by an st_table<Ctx>, which also lists the
// timer event numbers of the task and which actions arm which timer, so one
// test can check every table of the tree (see St_Check and St_Registry).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Next state: stay in the current state.
constexpr int16_t ST_KEEP = -1;
// The reject action every action list starts with.
constexpr uint8_t ST_ACT_REJECT = 0;
// No guard.
constexpr uint8_t ST_GUARD_NONE = 0;

struct st_cell {
  uint8_t act;        // index into the action list
  int16_t next;       // next state, ST_KEEP, or one of the table's final states
  uint8_t guard = ST_GUARD_NONE;  // index into the guard list; 0 = no guard
  int16_t next_if = ST_KEEP;      // next state when the guard holds
};

template <class Ctx>
struct st_action {
  const char* name;         // the action's function name, for traces and the table check
  int (*fn)(Ctx*);          // 0 success, 1 failure (already logged by the action)
  uint64_t arms;            // bit e set: the action arms the timer delivered as event e
};

template <class Ctx>
struct st_guard {
  const char* name;
  bool (*holds)(const Ctx*);
};

// The type-erased view of a table that the checks and the registry use.
struct st_info {
  const char* name;                 // the table's global name (e.g. "Ctrl_Matrix")
  int states, events;
  const st_cell* cells;             // [states][events], row-major
  int actions;
  std::vector<std::string> action_names;
  std::vector<bool> action_present; // fn != nullptr
  std::vector<uint64_t> action_arms;
  int guards;
  std::vector<bool> guard_present;
  std::vector<int16_t> finals;      // next states outside 0..states-1 that end the task
  uint64_t timer_events;            // bit e set: event e is a timer expiry
  int16_t initial;                  // the state the task starts in
  uint64_t initial_arms;            // timers armed before the first event
};

template <class Ctx>
class st_table {
 public:
  template <size_t NS, size_t NE, size_t NA, size_t NG, size_t NF>
  constexpr st_table(const char* name, const st_cell (&cells)[NS][NE], const st_action<Ctx> (&actions)[NA],
                     const st_guard<Ctx> (&guards)[NG], const int16_t (&finals)[NF], uint64_t timer_events,
                     int16_t initial = 0, uint64_t initial_arms = 0)
      : name_(name), cells_(&cells[0][0]), states_(int(NS)), events_(int(NE)), actions_(actions),
        nactions_(int(NA)), guards_(guards), nguards_(int(NG)), finals_(finals), nfinals_(int(NF)),
        timer_events_(timer_events), initial_(initial), initial_arms_(initial_arms) {
    static_assert(NE <= 64, "event numbers are kept in 64-bit masks");
  }

  constexpr int States() const { return states_; }
  constexpr int Events() const { return events_; }
  constexpr const char* Name() const { return name_; }

  // The cell for (state, event); nullptr when either is out of range.
  const st_cell* Cell(int state, int event) const {
    if (state < 0 || state >= states_ || event < 0 || event >= events_) return nullptr;
    return &cells_[state * events_ + event];
  }
  // The action's name ("?" when out of range).
  const char* ActionName(int act) const { return act >= 0 && act < nactions_ ? actions_[act].name : "?"; }
  bool IsFinal(int16_t s) const {
    for (int i = 0; i < nfinals_; ++i)
      if (finals_[i] == s) return true;
    return false;
  }

  // The next state of a cell for this task as it is now (guard applied,
  // ST_KEEP resolved to `state`).
  int16_t Next(const Ctx* c, int16_t state, const st_cell& cell) const {
    int16_t n = cell.next;
    if (cell.guard != ST_GUARD_NONE && cell.guard < nguards_ && guards_[cell.guard].holds &&
        guards_[cell.guard].holds(c))
      n = cell.next_if;
    return n == ST_KEEP ? state : n;
  }

  // One step: looks up the cell of (*state, event), decides the next state
  // (guard), runs the action, then moves *state.  Returns 0, or 1 when the
  // state or event is out of range (nothing runs, *state is unchanged).
  // *act_rc (optional) receives the action's result.
  int Step(Ctx* c, int16_t* state, int event, int* act_rc = nullptr) const {
    const st_cell* cell = Cell(*state, event);
    if (!cell || cell->act >= nactions_) return 1;
    const int16_t next = Next(c, *state, *cell);
    int rc = actions_[cell->act].fn ? actions_[cell->act].fn(c) : 0;
    if (act_rc) *act_rc = rc;
    *state = next;
    return 0;
  }

  st_info Info() const {
    st_info i{};
    i.name = name_;
    i.states = states_;
    i.events = events_;
    i.cells = cells_;
    i.actions = nactions_;
    for (int a = 0; a < nactions_; ++a) {
      i.action_names.push_back(actions_[a].name ? actions_[a].name : "");
      i.action_present.push_back(actions_[a].fn != nullptr);
      i.action_arms.push_back(actions_[a].arms);
    }
    i.guards = nguards_;
    for (int g = 0; g < nguards_; ++g) i.guard_present.push_back(g == 0 || guards_[g].holds != nullptr);
    i.finals.assign(finals_, finals_ + nfinals_);
    i.timer_events = timer_events_;
    i.initial = initial_;
    i.initial_arms = initial_arms_;
    return i;
  }

 private:
  const char* name_;
  const st_cell* cells_;
  int states_, events_;
  const st_action<Ctx>* actions_;
  int nactions_;
  const st_guard<Ctx>* guards_;
  int nguards_;
  const int16_t* finals_;
  int nfinals_;
  uint64_t timer_events_;
  int16_t initial_;
  uint64_t initial_arms_;
};

// Checks a table: every cell names an action that exists and leads to a
// defined state (guards included); every timer an action arms is handled in
// every state the cell can lead to (a handler is an action other than reject,
// or a move to another state).  Returns one line per problem; empty = sound.
std::vector<std::string> St_Check(const st_info& t);

// The registry of every table in the program.  A table registers itself once
// from its own source file:
//
//   static const st_registrar reg_ctrl(Ctrl_Table);
//
// Tests list the registry to check every table.  (In static libraries, list
// the library in the SIDECAR_STATE_TABLE_LIBS global CMake property so the
// table test links it whole.)
std::vector<st_info>& St_Registry();
struct st_registrar {
  template <class Ctx>
  explicit st_registrar(const st_table<Ctx>& t) {
    St_Registry().push_back(t.Info());
  }
};
