// Errlog.txt read back for people: any bytes as the file, each record in words.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/unit/ErrlogText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const int after = size ? data[0] % 8 : 0;
  for (const ErrlogRecord& r : Errlog_Records(file, after)) (void)Errlog_Describe(r.line);
  (void)Errlog_Describe(file.substr(0, 200));
  return 0;
}
