// Any bytes as /proc/self/mountinfo: the parser keeps only entries with an
// absolute mount point and never reads outside its input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/CardVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto m = MountInfo_Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const MountEntry& e : m)
    if (e.mount_point.empty() || e.mount_point[0] != '/' || e.mount_point.size() > size) __builtin_trap();
  if (!m.empty()) MountInfo_Find(m, m.back().mount_point);
  return 0;
}
