#include "ctrlmain/refdb/PrefixIndex.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/Log.h"

namespace {

constexpr uint8_t TID_REF = 0xF5, POS0_INDEX = 0xF9;
constexpr int KEY_CHARS = 6;  // the prefix field holds at most 6 characters
static_assert(PREFIX_MAX <= 0xFFFF, "table index must fit the key's low 16 bits");

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }

// The first n (<= 6) characters of s, upper-cased, in the key's high 48 bits
// (first character highest, so numeric order is text order).
uint64_t pack(const char* s, size_t n) {
  uint64_t k = 0;
  for (size_t i = 0; i < n; ++i) k |= uint64_t(upper(uint8_t(s[i]))) << (56 - 8 * i);
  return k;
}

}  // namespace

int RefPrefixIndex::Build(RefPrefixDb&& db) {
  db_ = std::move(db);
  keys_.clear();
  hits_.clear();
  if (!db_.prefix || !db_.entity || !db_.cqz || !db_.ituz || !db_.gl) {
    db_ = RefPrefixDb{};
    return 1;
  }
  int n = std::min<int>(db_.prefix->usPrefix_Num, PREFIX_MAX);
  keys_.reserve(size_t(n));
  hits_.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    const prefix_data& p = db_.prefix->stData[i];
    size_t len = strnlen(p.ucPrefixString, sizeof p.ucPrefixString);
    if (len > KEY_CHARS) len = KEY_CHARS;
    keys_.push_back(pack(p.ucPrefixString, len) | uint64_t(i));
    RefPrefix_Hit(db_, p, &hits_[size_t(i)]);
  }
  std::sort(keys_.begin(), keys_.end());
  return 0;
}

int RefPrefixIndex::Load(const char* dir) {
  RefPrefixDb db;
  if (RefPrefixDb_Load(dir, &db) != 0) {
    Build(RefPrefixDb{});
    return 1;
  }
  return Build(std::move(db));
}

int RefPrefixIndex::Search(const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks,
                           std::vector<int>* indices) const {
  list->uiNum = 0;
  if (indices) indices->clear();
  if (!loaded() || !prefix) return 1;
  size_t n = strlen(prefix);
  // Nothing longer than the field (6 characters) can match.
  if (n == 0 || n > KEY_CHARS) return 0;
  if (hooks && hooks->stop && hooks->stop(hooks->ctx)) return 1;
  // Every key of the run starts with the typed characters; the rest of the
  // 48 bits and the index bits are free.
  uint64_t lo = pack(prefix, n);
  uint64_t hi = lo | ((uint64_t(1) << (64 - 8 * n)) - 1);
  auto first = std::lower_bound(keys_.begin(), keys_.end(), lo);
  auto last = std::upper_bound(first, keys_.end(), hi);
  // Hits are listed in table order.
  std::vector<uint32_t> idx;
  idx.reserve(size_t(last - first));
  for (auto it = first; it != last; ++it) idx.push_back(uint32_t(*it & 0xFFFF));
  if (!std::is_sorted(idx.begin(), idx.end())) std::sort(idx.begin(), idx.end());
  if (idx.size() > size_t(PREFIX_SEL_MAX)) idx.resize(PREFIX_SEL_MAX);  // the list is full
  uint32_t hits = 0;
  for (uint32_t i : idx) {
    if (hooks && hooks->stop && hooks->stop(hooks->ctx)) {
      list->uiNum = 0;
      if (indices) indices->clear();
      return 1;
    }
    list->stHit[hits] = hits_[i];
    list->uiNum = ++hits;
    if (indices) indices->push_back(int(i));
    if (hits == 2 && hooks && hooks->second_hit) hooks->second_hit(hooks->ctx);
  }
  return 0;
}

int RefPrefixIndex::Longest(const char* text) const {
  if (!loaded() || !text) return -1;
  size_t n = strnlen(text, KEY_CHARS);
  for (; n > 0; --n) {
    uint64_t key = pack(text, n);
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    // Exactly this text: the same high bits and nothing after the n characters.
    if (it != keys_.end() && (*it & ~uint64_t(0xFFFF)) == key) return int(*it & 0xFFFF);
  }
  return -1;
}

// ---- the copy kept while the logbook is open ----
namespace {

struct Cache {
  std::mutex mu;
  std::unique_ptr<RefPrefixIndex> index;
  std::string dir;
  uint32_t generation = 0;
};
Cache& cache() {
  static Cache c;
  return c;
}

// Loads dir into the cache (lock held).  0 success.
int load_locked(Cache& c, const char* dir) {
  auto idx = std::make_unique<RefPrefixIndex>();
  // Read the count before the files: a write during the load makes the next
  // search load again.
  uint32_t gen = Ref_Tables_Generation();
  if (idx->Load(dir) != 0) {
    c.index.reset();
    return Log_Sw(TID_REF, POS0_INDEX, 1, 0, LOG_ID_FOLLOW, "load");
  }
  c.index = std::move(idx);
  c.generation = gen;
  return 0;
}

}  // namespace

int RefPrefixCache_Open(const char* dir) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mu);
  c.dir = dir ? dir : "";
  if (load_locked(c, c.dir.c_str()) != 0) {
    c.dir.clear();
    return 1;
  }
  return 0;
}

void RefPrefixCache_Close() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mu);
  c.index.reset();
  c.dir.clear();
}

bool RefPrefixCache_IsOpen(const char* dir) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mu);
  return !c.dir.empty() && dir && c.dir == dir;
}

int RefPrefixCache_Search(const char* dir, const char* prefix, zb410q_prefix_sel_list* list,
                          const PrefixSearchHooks* hooks) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.dir.empty() || !dir || c.dir != dir) return -1;
  if (!c.index || c.generation != Ref_Tables_Generation()) {
    if (load_locked(c, c.dir.c_str()) != 0) {
      list->uiNum = 0;
      return 1;
    }
  }
  return c.index->Search(prefix, list, hooks);
}
