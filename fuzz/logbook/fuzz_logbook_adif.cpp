// Any bytes as a log file: the reader must stay inside its list and fields,
// its note must agree with what it loaded, and what it read must export and
// read back without growing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zb410q_rog_list_tbl* l = LogBook_AllocList();
  static zb410q_rog_list_tbl* back = LogBook_AllocList();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  LogImportNote note;
  LogBook_Import(FMT_ADIF, text, l, nullptr, &note);
  if (l->ulCount > 5000) __builtin_trap();
  if (note.records[LOSS_OVER_LIMIT] && l->ulCount != 5000) __builtin_trap();
  for (int k = 0; k < LOSS_KINDS; ++k)
    if (k != LOSS_OVER_LIMIT && note.records[k] > l->ulCount + note.records[LOSS_OVER_LIMIT]) __builtin_trap();
  if (note.unkept.size() > 64) __builtin_trap();
  // Without a note the same records are read.
  LogBook_Import(FMT_ADIF, text, back);
  if (back->ulCount != l->ulCount) __builtin_trap();
  std::string out;
  LogBook_Export(FMT_ADIF, *l, nullptr, &out);
  LogBook_Import(FMT_ADIF, out, back);
  if (back->ulCount > l->ulCount) __builtin_trap();
  return 0;
}
