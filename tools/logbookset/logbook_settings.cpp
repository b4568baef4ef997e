// logbook-settings DIR [--entry-type 0|1] [--format CODE]
// Sets the selected logbook user's entry type (0: call, reports, mode,
// remark; 1: with prefix and station data) and file format in a working
// directory's settings (System_Set_File, and User_System_File when it
// exists), for demos and end-to-end tests.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/System_File.h"
#include "ctrlmain/logbook/LogRecord.h"

namespace {
void apply(uint8_t* img, int type, int format) {
  uint8_t* sec = img + HEADER_SIZE + offsetof(system_set_tbl, Logbook_Config_Setup_Info);
  zb410q_config_info c{};
  Rog_Config_Get(sec, &c);
  zb410q_rogbook_config_setup& u = c.stRogBookConfigSetup[c.ucSelectUserID < 5 ? c.ucSelectUserID : 0];
  if (type >= 0) u.ucRoggingTypeFlag = uint8_t(type);
  if (format >= 0) u.ucFileFormatFlag = uint8_t(format);
  Rog_Config_Put(c, sec);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    fprintf(stderr, "usage: logbook-settings DIR [--entry-type 0|1] [--format CODE]\n");
    return 2;
  }
  const char* dir = argv[1];
  int type = -1, format = -1;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string o = argv[i];
    const int v = atoi(argv[i + 1]);
    if (o == "--entry-type" && (v == 0 || v == 1)) type = v;
    else if (o == "--format" && (v == 0 || v == 1 || v == 2 || v == 4)) format = v;
    else {
      fprintf(stderr, "bad option %s %s\n", argv[i], argv[i + 1]);
      return 2;
    }
  }
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  if (System_Set_File_Read(dir, img) != 0) {
    fprintf(stderr, "cannot read %s/%s\n", dir, SYSTEM_SET_FILE);
    return 1;
  }
  apply(img, type, format);
  if (System_Set_File_Write(dir, img) != 0) return 1;
  // The unit's own copy: only the fields set here change, under the lock
  // the unit's writers take (it may be running).
  if (User_System_File_Stat(dir) == 0 &&
      User_System_Info_Update(dir, [&](user_system_tbl& u) {
        uint8_t ui[SYSTEM_SET_FILE_SIZE] = {};
        memcpy(ui + HEADER_SIZE, &u, sizeof u);
        apply(ui, type, format);
        memcpy(&u, ui + HEADER_SIZE, sizeof u);
        return true;
      }) != 0)
    return 1;
  return 0;
}
