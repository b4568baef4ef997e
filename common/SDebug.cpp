/*
 * Writes trace records to a per-name file opened by SDebug_Init or SDebug_Init_Dir. Each SDebug
 * call builds a 72-byte caption line with a local timestamp in the table's work buffer, then hex
 * dumps of the areas the caller placed in adr and length. SDebug_Term closes the file and clears
 * the identifier, so every later call returns -1.
 */
#include "common/SDebug.h"

#include <unistd.h>

#include <cstring>

namespace {

// A table counts as open only when it has a file and the "SD_" prefix, which Init writes last and
// Term clears.
bool is_open(const sdebug_tbl* t) { return t->fid != nullptr && strncmp(t->tblident, "SD_", 3) == 0; }

int SDebug_Sdn_Write(sdebug_tbl* t, const char* buf, size_t n) {
  if (fwrite(buf, 1, n, t->fid) != n) return -1;
  if (fflush(t->fid) != 0) return -1;
  return 0;
}

void SDebug_Localtime_Get(sdebug_tbl* t) {
  gettimeofday(&t->utc_time, nullptr);
  localtime_r(&t->utc_time.tv_sec, &t->ctm);
  long us = long(t->utc_time.tv_usec);
  // The text is 27 characters; tv_usec 123456 ends it in ":123.456" (milliseconds, then
  // microseconds).
  snprintf(t->localtime, sizeof t->localtime, "%04d/%02d/%02d %02d:%02d:%02d:%03ld.%03ld",
           t->ctm.tm_year + 1900, t->ctm.tm_mon + 1, t->ctm.tm_mday, t->ctm.tm_hour,
           t->ctm.tm_min, t->ctm.tm_sec, us / 1000, us % 1000);
}

}  // namespace

int SDebug_Init_Dir(sdebug_tbl* t, const char* dir, const char* name) {
  memset(t, 0, sizeof *t);
  t->fid = nullptr;
  if (!dir || !name || strlen(name) > 32) return -1;
  int n = snprintf(t->filename, sizeof t->filename, "%s/%s_%s.sdlog", dir, "SD", name);
  if (n < 0 || n > 127) {
    t->filename[0] = 0;
    return -1;
  }
  t->fid = fopen(t->filename, "we");
  if (!t->fid) return -1;
  snprintf(t->tblident, sizeof t->tblident, "%s%s", "SD_", name);
  return 0;
}

int SDebug_Init(sdebug_tbl* t, const char* name) {
  char cwd[129];
  if (!getcwd(cwd, sizeof cwd)) {
    memset(t, 0, sizeof *t);
    return -1;
  }
  return SDebug_Init_Dir(t, cwd, name);
}

int SDebug_Row_Format(int offset, const uint8_t* b, int n, char* out) {
  static const char hex[] = "0123456789abcdef";
  char* p = out;
  // Row width: 5 offset characters, 16 three-character hex fields, a space, 16 text characters and
  // a line feed make 71 bytes. The offset wraps at 0x10000.
  p += snprintf(p, 8, "%04x ", offset & 0xFFFF);
  for (int i = 0; i < 16; ++i) {
    if (i < n) {
      *p++ = hex[b[i] >> 4];
      *p++ = hex[b[i] & 15];
      *p++ = ' ';
    } else {
      *p++ = ' '; *p++ = ' '; *p++ = ' ';
    }
  }
  *p++ = ' ';
  for (int i = 0; i < 16; ++i) *p++ = i < n ? ((b[i] >= 0x20 && b[i] <= 0x7E) ? char(b[i]) : '.') : ' ';
  *p++ = '\n';
  return int(p - out);
}

int SDebug(sdebug_tbl* t, const char* caption) {
  if (!is_open(t)) return -1;
  // Caption line: caption (32 chars) at 0, time at 48, line feed at 71.
  memset(t->work, ' ', sizeof t->work);
  size_t clen = caption ? strnlen(caption, 32) : 0;
  memcpy(t->work, caption, clen);
  SDebug_Localtime_Get(t);
  // Only the first 23 characters, up to the milliseconds, fit between column 48 and the line feed
  // at 71.
  memcpy(t->work + 48, t->localtime, strnlen(t->localtime, 23));
  t->work[71] = '\n';
  if (SDebug_Sdn_Write(t, t->work, 72) != 0) return -1;

  for (t->cnt1 = 0; t->cnt1 < 4; ++t->cnt1) {
    int len = t->length[t->cnt1];
    const uint8_t* a = static_cast<const uint8_t*>(t->adr[t->cnt1]);
    // The list ends at the first area with no length or no address; entries after it are not
    // dumped.
    if (len <= 0 || !a) break;
    for (int off = 0; off < len; off += 16) {
      int n = len - off < 16 ? len - off : 16;
      t->XSDp = a + off;
      t->CSDp = a + off;
      int rl = SDebug_Row_Format(off, a + off, n, t->work);
      if (SDebug_Sdn_Write(t, t->work, size_t(rl)) != 0) return -1;
    }
    if (SDebug_Sdn_Write(t, "\n", 1) != 0) return -1;
  }
  // Once the file passes SDEBUG_WRAP, the next record overwrites from the start. The file is not
  // truncated, so older text beyond the new end remains.
  if (ftell(t->fid) > SDEBUG_WRAP) {
    if (fseek(t->fid, 0, SEEK_SET) != 0) return -1;
  }
  return 0;
}

int SDebug_Term(sdebug_tbl* t) {
  if (!is_open(t)) return -1;
  int rc = fclose(t->fid) == 0 ? 0 : -1;
  t->fid = nullptr;
  t->tblident[0] = 0;
  return rc;
}
