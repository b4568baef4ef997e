/*
 * Finds and reads the unit's version file. An explicit version.file setting wins, then the unit
 * path when it is a regular file, else the version file under the assets directory.
 */
#include "platform/VersionFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/PlatformConf.h"

#ifndef SIDECAR_ASSETS_DIR
#define SIDECAR_ASSETS_DIR "assets"
#endif

std::string VersionFile_Path(const PlatformConf& conf) {
  if (conf.Has("version.file")) return conf.Path("version.file", VERSION_FILE_UNIT);
  struct stat st;
  if (stat(VERSION_FILE_UNIT, &st) == 0 && S_ISREG(st.st_mode)) return VERSION_FILE_UNIT;
  return std::string(SIDECAR_ASSETS_DIR) + "/version";
}

int VersionFile_Read(const std::string& path, uint8_t out3[3]) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  char buf[9] = {};
  ssize_t got = 0;
  while (got < 8) {
    const ssize_t n = read(fd, buf + got, size_t(8 - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  close(fd);
  // buf is zero-filled and one byte longer than the read, so strnlen stops at the data; the text
  // "v123" passes and yields "123".
  if (strnlen(buf, 8) <= 3) return 1;
  memcpy(out3, buf + 1, 3);
  return 0;
}
