// The registry of screen modules: the table built from ScreenRegistry.def and
// the lookups by mode word.
#include "ctrlmain/display/ScreenModule.h"

// Declares each module listed in ScreenRegistry.def. The same file is included again below with
// the macro redefined to take addresses, so the table follows the .def order.
#define SCREEN_MODULE(N) extern const ScreenModule kScreen_##N;
#include "ctrlmain/display/ScreenRegistry.def"
#undef SCREEN_MODULE

namespace {

const ScreenModule* const kModules[] = {
#define SCREEN_MODULE(N) &kScreen_##N,
#include "ctrlmain/display/ScreenRegistry.def"
#undef SCREEN_MODULE
};
constexpr int kCount = int(sizeof kModules / sizeof kModules[0]);
// Each module's index is its slot in per-module state arrays sized SCREEN_MODULES_MAX, so the
// table must not outgrow them.
static_assert(kCount <= SCREEN_MODULES_MAX, "raise SCREEN_MODULES_MAX");

}  // namespace

int ScreenRegistry_Count() { return kCount; }

const ScreenModule* ScreenRegistry_At(int i) { return i >= 0 && i < kCount ? kModules[i] : nullptr; }

// Compares the screen number of the mode word with each module in table order, and the first match
// wins.
const ScreenModule* ScreenRegistry_Find(uint32_t mode) {
  const uint32_t no = Screen_No(mode);
  for (const ScreenModule* m : kModules)
    if (m->screen_no == no) return m;
  return nullptr;
}

int ScreenRegistry_Index(const ScreenModule* m) {
  for (int i = 0; i < kCount; ++i)
    if (kModules[i] == m) return i;
  return -1;
}

uint8_t ScreenRegistry_Areas(uint32_t mode) {
  const ScreenModule* m = ScreenRegistry_Find(mode);
  // With no module, or a module without an areas hook, the result is A, B, C and D, never 0.
  if (!m || !m->areas) return SCREEN_AREAS_SPLIT;  // a screen number without a module: A, B, C, D
  return m->areas(mode);
}

const char* ScreenRegistry_Title(uint32_t mode) {
  const ScreenModule* m = ScreenRegistry_Find(mode);
  return m && m->title ? m->title : "";
}

// Returns false for a mode word without a module.
bool ScreenRegistry_RefusesFrames(uint32_t mode) {
  const ScreenModule* m = ScreenRegistry_Find(mode);
  return m && m->refuses_frames;
}
