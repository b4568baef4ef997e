// The timer service's table, free of X: requests keyed by (requester task,
// timer number), restarts, repeat counts and the per-area send suppression.
//
// Time is the monotonic clock in microseconds, given by the caller.  Every
// entry keeps an absolute deadline, so a timer never fires before its
// interval has passed and the table needs no periodic tick: the program sleeps
// until the earliest deadline.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "common/Event.h"
#include "common/TimerProto.h"

// Timer entry (the service's own record; the request's timer data is kept
// byte for byte and echoed in every timeout).
struct timer_enter_tbl {
  uint16_t key;          // ucSend_TID | ucTimerID << 8 (little-endian pair)
  int64_t deadline_us;   // monotonic time of the next expiry
  uint8_t ucSeq;         // request's ucSeq, echoed
  uint8_t ucDid;         // destination of the timeout = requester's ucSid
  uint8_t ucSid;         // source of the timeout = the request's ucDid (0x13)
  uint8_t dat[11];       // the request's timer_data, byte for byte
};

// One timeout to send: destination window and the 20-byte event.
struct timer_timeout {
  uint32_t window;
  zb410q_event ev;
};

constexpr int TIMER_AREAS = 4;             // send suppression for areas A, B, C, BC
constexpr int TIMER_TABLE_STEP = 10;       // the table grows by this many entries
constexpr int64_t TIMER_MIN_REPEAT_US = 20000;  // shortest re-arm interval of a repeating timer
constexpr int64_t TIMER_NEVER = std::numeric_limits<int64_t>::max();

// Index 0..3 of a suppressible area task, -1 for any other task.
int Timer_Area_Index(uint8_t tid);
inline uint16_t Timer_Key(uint8_t tid, uint8_t timer_id) { return uint16_t(tid | (timer_id << 8)); }

class TimerTable {
 public:
  TimerTable();

  // EV_TIMER_SET_REQ: start the timer or restart it when the key exists.
  // A restart takes the new interval for this countdown only; the repeat
  // count and the interval of later repeats stay those of the first request.
  // Returns 1 when the table could not grow (the request is dropped).
  int Set(const zb410q_event& req, int64_t now_us);
  // EV_TIMER_CANCEL_REQ.  Returns true when the key existed.
  bool Cancel(const zb410q_event& req);

  // Collects the timeouts due at now_us (in deadline order), re-arms or
  // removes their entries.  Entries addressed to a suppressed area stay
  // expired and are sent once that area's flag is cleared.
  void Expire(int64_t now_us, std::vector<timer_timeout>* out);
  // Earliest deadline that can fire, TIMER_NEVER when none.
  int64_t NextDeadline() const;

  size_t Count() const { return entries_.size(); }
  size_t Capacity() const { return capacity_; }
  bool Suppressed(int area) const { return area >= 0 && area < TIMER_AREAS && ucSendCtrlFlag[area]; }
  const std::vector<timer_enter_tbl>& Entries() const { return entries_; }

  // Test hook: lets a test make the next growth fail.
  void SetCapacityLimit(size_t limit) { limit_ = limit; }

 private:
  // Entries are kept in descending key order (binary search on lookup).
  std::vector<timer_enter_tbl>::iterator Find(uint16_t key);
  bool Blocked(const timer_enter_tbl& e) const;

  std::vector<timer_enter_tbl> entries_;
  size_t capacity_ = TIMER_TABLE_STEP;
  size_t limit_ = 65536;  // one entry per possible key
  uint8_t ucSendCtrlFlag[TIMER_AREAS] = {0, 0, 0, 0};
};
