/*
 * Keeps the timer service's entries in a vector sorted by descending key, so lookups and inserts
 * use binary search. Set starts or restarts an entry and clears the requesting area's suppression
 * flag; Cancel sets that flag and removes the entry. Expire sends out every due, unblocked entry,
 * then re-arms or drops it, and NextDeadline gives the earliest unblocked deadline for the caller
 * to sleep until.
 */
#include "timerhandler/TimerCore.h"

#include <algorithm>
#include <cstring>
#include <new>

int Timer_Area_Index(uint8_t tid) {
  switch (tid) {
    case TID_AREA_A: return 0;
    case TID_AREA_B: return 1;
    case TID_AREA_C: return 2;
    case TID_AREA_BC: return 3;
    default: return -1;
  }
}

TimerTable::TimerTable() { entries_.reserve(capacity_); }

std::vector<timer_enter_tbl>::iterator TimerTable::Find(uint16_t key) {
  // With the greater-than comparator, lower_bound finds the first key not above the one sought:
  // keys 0x0513, 0x0211 and key 0x0300 give 0x0211, which does not match, so end() is returned.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const timer_enter_tbl& e, uint16_t k) { return e.key > k; });
  return (it != entries_.end() && it->key == key) ? it : entries_.end();
}

bool TimerTable::Blocked(const timer_enter_tbl& e) const {
  int a = Timer_Area_Index(e.ucDid);
  // ucDid is the timeout's destination, so a flag set by that area holds back every timeout bound
  // for it.
  return a >= 0 && ucSendCtrlFlag[a];
}

int TimerTable::Set(const zb410q_event& req, int64_t now_us) {
  const timer_data td = Timer_Data_From(req.ucDat);
  const uint16_t key = Timer_Key(td.ucSend_TID, td.ucTimerID);
  int rc = 0;
  auto it = Find(key);
  if (it != entries_.end()) {
    // A restart moves only the deadline; dat keeps the first request's repeat count and interval.
    // A negative interval is clamped, so the timer fires at the next Expire.
    it->deadline_us = now_us + std::max<int64_t>(td.lSend_Time_Interval, 0);
  } else if (entries_.size() >= limit_) {
    rc = 1;
  } else {
    try {
      // Growing before building the entry lets bad_alloc leave the table and capacity_ unchanged.
      if (entries_.size() >= capacity_) {
        entries_.reserve(capacity_ + TIMER_TABLE_STEP);
        capacity_ += TIMER_TABLE_STEP;
      }
      timer_enter_tbl e{};
      e.key = key;
      e.deadline_us = now_us + std::max<int64_t>(td.lSend_Time_Interval, 0);
      e.ucSeq = req.ucSeq;
      e.ucDid = req.ucSid;
      e.ucSid = req.ucDid;
      memcpy(e.dat, req.ucDat, sizeof e.dat);
      auto pos = std::lower_bound(entries_.begin(), entries_.end(), key,
                                  [](const timer_enter_tbl& x, uint16_t k) { return x.key > k; });
      entries_.insert(pos, e);
    } catch (const std::bad_alloc&) {
      rc = 1;
    }
  }
  // A set request from an area releases that area's timeouts.
  int a = Timer_Area_Index(req.ucSid);
  if (a >= 0) ucSendCtrlFlag[a] = 0;
  return rc;
}

bool TimerTable::Cancel(const zb410q_event& req) {
  // After an area cancels a timer, nothing is sent to it until its next set
  // request: its screen is being torn down.
  int a = Timer_Area_Index(req.ucSid);
  if (a >= 0) ucSendCtrlFlag[a] = 1;
  auto it = Find(Timer_Key(req.ucDat[8], req.ucDat[9]));
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void TimerTable::Expire(int64_t now_us, std::vector<timer_timeout>* out) {
  // Due entries in deadline order (ties by table order).
  std::vector<size_t> due;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].deadline_us <= now_us && !Blocked(entries_[i])) due.push_back(i);
  if (due.empty()) return;
  // A stable sort of indices keeps descending-key order among equal deadlines.
  std::stable_sort(due.begin(), due.end(),
                   [&](size_t x, size_t y) { return entries_[x].deadline_us < entries_[y].deadline_us; });
  bool removed = false;
  for (size_t i : due) {
    timer_enter_tbl& e = entries_[i];
    timer_timeout t{};
    t.window = sidecar::get_le32(e.dat);
    t.ev = Event_Make(EV_TIMEOUT, e.ucSeq, e.ucDid, e.ucSid);
    memcpy(t.ev.ucDat, e.dat, sizeof e.dat);  // 11 bytes of timer data, then 5 zeros
    out->push_back(t);
    uint8_t& attr = e.dat[10];
    // Removal is deferred because erasing here would shift the indices still held in due.
    if (attr == 0) {
      e.key = 0;
      e.deadline_us = TIMER_NEVER;  // marks the entry for removal below
      removed = true;
      continue;
    }
    // Counts above 126 are never decremented, so such timers repeat without end.
    if (attr <= 126) --attr;
    int64_t interval = std::max<int64_t>(int32_t(sidecar::get_le32(e.dat + 4)), TIMER_MIN_REPEAT_US);
    // Stay on the timer's own schedule; after a long stall start afresh.
    e.deadline_us += interval;
    // Deadline 1,000,000, interval 100,000, now 1,500,000 gives 1,100,000, still past, so
    // 1,600,000: one timeout after a stall, not five.
    if (e.deadline_us <= now_us) e.deadline_us = now_us + interval;
  }
  if (removed)
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const timer_enter_tbl& e) { return e.deadline_us == TIMER_NEVER; }),
                   entries_.end());
}

int64_t TimerTable::NextDeadline() const {
  int64_t next = TIMER_NEVER;
  for (const auto& e : entries_)
    if (!Blocked(e) && e.deadline_us < next) next = e.deadline_us;
  return next;
}
