// Any bytes as LogBookInit.ini: decoded or refused, never read past the data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zb410q_rog_list_tbl* l = LogBook_AllocList();
  if (LogBook_Ini_Decode(data, size, l)) {
    std::vector<uint8_t> img = LogBook_Ini_Encode(*l);
    if (img.size() != size) __builtin_trap();
  }
  return 0;
}
