// Feeds arbitrary bytes to the settings readers as each of the settings files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/System_File.h"

// The target changes into a scratch folder (the error log is written there):
// pass corpus folders as absolute paths, as ./sidecar fuzz does.
static std::string g_dir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_dir.empty()) {
    char tmpl[] = "/tmp/sidecar-fuzz.XXXXXX";
    g_dir = mkdtemp(tmpl);
    if (chdir(g_dir.c_str()) != 0) abort();  // error log lands here
  }
  const char* dir = g_dir.c_str();
  // System_File points the data directory at the same folder.
  system_tbl sys{};
  sidecar::copy_field(sys.cCurrent, sizeof sys.cCurrent, dir);
  uint8_t img[SYSTEM_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &sys, sizeof sys);
  System_File_Write(dir, img);
  // First byte: bit 0 pads or cuts the files to their proper sizes (so the
  // readers get past the size check), otherwise they are taken as they come.
  // The rest is the defaults file, then the user's settings file.
  if (size < 1) return 0;
  bool shaped = data[0] & 1;
  ++data;
  --size;
  size_t half = size / 2;
  std::string a(reinterpret_cast<const char*>(data), half);
  std::string b(reinterpret_cast<const char*>(data + half), size - half);
  std::string c = a.substr(0, 200);
  if (shaped) {
    a.resize(SYSTEM_SET_FILE_SIZE);
    b.resize(SYSTEM_SET_FILE_SIZE);
    c.resize(USER_FILE_SIZE);
  }
  File_Write_Atomic(dir, SYSTEM_SET_FILE, a.data(), a.size());
  File_Write_Atomic(dir, USER_SYSTEM_FILE, b.data(), b.size());
  File_Write_Atomic(dir, USER_FILE, c.data(), c.size());
  Settings s;
  Settings_Load(dir, &s);
  user_system_tbl u;
  User_System_Info_Get(dir, &u);
  unlink((g_dir + "/" + USER_SYSTEM_FILE + ".bad").c_str());
  unlink((g_dir + "/Errlog.txt").c_str());
  return 0;
}
