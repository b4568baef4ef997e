// Card files of the backups and the channel CSV as any bytes: the file
// checks, the load bodies, tag tables, channel rows of the radio's display
// block and the CSV reader must take anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctrlmain/backup/core/MemCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
  for (BkKind k : {BK_MENU, BK_MEMCH}) {
    if (Bk_CheckFile(k, d, n) == 0 && Bk_LoadBody(k, d, n).size() != n) __builtin_trap();
    Bk_FileFromBlock(k, d, n);
  }
  char tags[BK_CHANNELS][BK_TAG_CHARS];
  Bk_TagsFromFile(d, n, tags);
  if (n >= size_t(BK_LINE_BYTES)) Bk_LineDecode(d);
  Bk_ChannelIndex(reinterpret_cast<const char*>(d), n);
  BkBytes file(d, d + n), out;
  std::string csv, err;
  MemCsv_FromFile(file, nullptr, &csv, &err);
  MemCsv_ToFile(std::string(reinterpret_cast<const char*>(d), n), {}, &out, tags, &err);
  return 0;
}
