// worldmap-settings DIR [--sunlight 0|1] [--city NAME,LAT,LON,OFFSET_S,DST,MODE]...
// worldmap-settings DIR --list   (the selection kept: role, name, offset)
// Writes the world map's selection list (in list order: L1, L2, W1..W6,
// further cities) and the day/night switch into a working directory's
// settings (System_Set_File, and User_System_File when it exists), for
// demos and end-to-end tests.  LAT/LON in degrees (north and east positive);
// MODE: bit 1 seconds, bit 5 12-hour display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/System_File.h"
#include "ctrlmain/worldmap/core/MapGeo.h"
#include "ctrlmain/worldmap/core/WorldSel.h"

namespace {

bool parse_city(const char* arg, WmCity* c) {
  std::vector<std::string> f;
  std::string s = arg;
  for (size_t p; (p = s.find(',')) != std::string::npos; s.erase(0, p + 1)) f.push_back(s.substr(0, p));
  f.push_back(s);
  if (f.size() != 6 || f[0].empty() || f[0].size() > 35) return false;
  snprintf(c->name, sizeof c->name, "%s", f[0].c_str());
  c->x = int16_t(Long_To_Column(atof(f[2].c_str())) - 2);
  c->y = int16_t(Lat_To_Row(atof(f[1].c_str())) - 2);
  c->offset = int32_t(strtol(f[3].c_str(), nullptr, 10));
  c->dst_on = f[4] == "1";
  c->time_mode = uint8_t(strtol(f[5].c_str(), nullptr, 0));
  return true;
}

int usage() {
  fprintf(stderr, "usage: worldmap-settings DIR [--sunlight 0|1] [--city NAME,LAT,LON,OFFSET_S,DST,MODE]...\n");
  return 2;
}

// The selection the unit keeps (the user settings, else the system's).
int list(const char* dir) {
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  const bool user = User_System_File_Stat(dir) == 0;
  if ((user ? User_System_Read(dir, img) : System_Set_File_Read(dir, img)) != 0) {
    fprintf(stderr, "worldmap-settings: cannot read the settings in %s\n", dir);
    return 1;
  }
  system_set_tbl t;
  memcpy(&t, img + HEADER_SIZE, sizeof t);
  WmSelection sel;
  WmSel_Decode(t.Sel_Setting_Info, &sel);
  for (int i = 0; i < sel.num; ++i)
    printf("%-2s %s %d%s\n", *WmSel_RoleOf(sel, i) ? WmSel_RoleOf(sel, i) : "--", sel.city[i].name,
           int(sel.city[i].offset), sel.city[i].dst_on ? " DST" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* dir = argv[1];
  if (argc == 3 && strcmp(argv[2], "--list") == 0) return list(dir);
  WmSelection sel;
  int sunlight = -1;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--sunlight") {
      sunlight = atoi(argv[++i]);
    } else if (a == "--city") {
      WmCity c;
      if (!parse_city(argv[++i], &c) || WmSel_Add(&sel, c) != 0) return usage();
    } else {
      return usage();
    }
  }
  auto apply = [&](uint8_t* img) {
    system_set_tbl t;
    memcpy(&t, img + HEADER_SIZE, sizeof t);
    WmSel_Encode(sel, t.Sel_Setting_Info);
    if (sunlight >= 0) t.WorldMap_TimeMode.ucSunLightMode = uint8_t(sunlight);
    memcpy(img + HEADER_SIZE, &t, sizeof t);
  };
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  if (System_Set_File_Read(dir, img) != 0) {
    fprintf(stderr, "worldmap-settings: cannot read %s/%s\n", dir, SYSTEM_SET_FILE);
    return 1;
  }
  apply(img);
  if (System_Set_File_Write(dir, img) != 0) return 1;
  // The unit's own copy: only the fields set here change, under the lock
  // the unit's writers take (it may be running).
  if (User_System_File_Stat(dir) == 0 &&
      User_System_Info_Update(dir, [&](user_system_tbl& u) {
        uint8_t ui[SYSTEM_SET_FILE_SIZE] = {};
        memcpy(ui + HEADER_SIZE, &u, sizeof u);
        apply(ui);
        memcpy(&u, ui + HEADER_SIZE, sizeof u);
        return true;
      }) != 0)
    return 1;
  return 0;
}
