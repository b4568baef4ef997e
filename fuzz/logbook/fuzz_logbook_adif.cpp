// Any bytes as a log file: the reader must stay inside its list and fields,
// and what it read must export and read back without growing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zb410q_rog_list_tbl* l = LogBook_AllocList();
  static zb410q_rog_list_tbl* back = LogBook_AllocList();
  LogBook_Import(FMT_ADIF, std::string_view(reinterpret_cast<const char*>(data), size), l);
  if (l->ulCount > 5000) __builtin_trap();
  std::string out;
  LogBook_Export(FMT_ADIF, *l, nullptr, &out);
  LogBook_Import(FMT_ADIF, out, back);
  if (back->ulCount > l->ulCount) __builtin_trap();
  return 0;
}
