// status-settings DIR [--l1 NAME,OFFSET_S,DST,MODE] [--l2 NAME,OFFSET_S,DST,MODE]
//                     [--countdown SECONDS] [--alarm HH:MM:SS[,ZONE]]
// Sets the status strip's clock zones and timer function in a working
// directory's settings (System_Set_File, and User_System_File when it
// exists), for demos and end-to-end tests.  MODE: bit 1 seconds, bit 5
// 12-hour display; ZONE: 0 local, 1 second zone, 2 UTC.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/System_File.h"
#include "ctrlmain/status/core/StatusLogic.h"
#include "ctrlmain/status/core/StatusTimer.h"

namespace {

bool parse_zone(const char* arg, ClockZone* z) {
  std::vector<std::string> f;
  std::string s = arg;
  for (size_t p; (p = s.find(',')) != std::string::npos; s.erase(0, p + 1)) f.push_back(s.substr(0, p));
  f.push_back(s);
  if (f.size() != 4 || f[0].size() > 35) return false;
  snprintf(z->name, sizeof z->name, "%s", f[0].c_str());
  z->offset_s = int32_t(strtol(f[1].c_str(), nullptr, 10));
  z->dst_on = f[2] == "1";
  z->time_mode = uint8_t(strtol(f[3].c_str(), nullptr, 0));
  z->used = true;
  return true;
}

// Applies the changes to one settings image (header + table).
void apply(uint8_t* img, const ClockZone* l1, const ClockZone* l2, const TimerAction* t) {
  uint8_t* tbl = img + HEADER_SIZE;
  uint8_t* sel = tbl + offsetof(system_set_tbl, Sel_Setting_Info);
  if (l1) Clock_Zone_Put(*l1, 0, sel);
  if (l2) Clock_Zone_Put(*l2, 1, sel);
  if (t) Timer_Action_Encode(*t, tbl + offsetof(system_set_tbl, Timer_Action_Info));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: status-settings DIR [--l1 N,OFF,DST,MODE] [--l2 ...] [--countdown S] [--alarm H:M:S[,Z]]\n");
    return 2;
  }
  const char* dir = argv[1];
  ClockZone l1, l2;
  TimerAction timer;
  bool has1 = false, has2 = false, hast = false;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string o = argv[i];
    if (o == "--l1") has1 = parse_zone(argv[i + 1], &l1);
    else if (o == "--l2") has2 = parse_zone(argv[i + 1], &l2);
    else if (o == "--countdown") {
      Timer_Countdown_Start(&timer, int64_t(time(nullptr)), uint32_t(strtoul(argv[i + 1], nullptr, 10)));
      hast = true;
    } else if (o == "--alarm") {
      int h, m, s, z = 0;
      if (sscanf(argv[i + 1], "%d:%d:%d,%d", &h, &m, &s, &z) < 3 || !Timer_Alarm_Set(&timer, 0, h, m, s)) {
        fprintf(stderr, "bad alarm %s\n", argv[i + 1]);
        return 2;
      }
      timer.ucTime_Zone = uint8_t(z);
      hast = true;
    } else {
      fprintf(stderr, "unknown option %s\n", o.c_str());
      return 2;
    }
    if ((o == "--l1" && !has1) || (o == "--l2" && !has2)) {
      fprintf(stderr, "bad zone %s\n", argv[i + 1]);
      return 2;
    }
  }
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  if (System_Set_File_Read(dir, img) != 0) {
    fprintf(stderr, "cannot read %s/%s\n", dir, SYSTEM_SET_FILE);
    return 1;
  }
  apply(img, has1 ? &l1 : nullptr, has2 ? &l2 : nullptr, hast ? &timer : nullptr);
  if (System_Set_File_Write(dir, img) != 0) return 1;
  // The unit's own copy: only the fields set here change, under the lock
  // the unit's writers take (it may be running).
  if (User_System_File_Stat(dir) == 0 &&
      User_System_Info_Update(dir, [&](user_system_tbl& u) {
        uint8_t ui[SYSTEM_SET_FILE_SIZE] = {};
        memcpy(ui + HEADER_SIZE, &u, sizeof u);
        apply(ui, has1 ? &l1 : nullptr, has2 ? &l2 : nullptr, hast ? &timer : nullptr);
        memcpy(&u, ui + HEADER_SIZE, sizeof u);
        return true;
      }) != 0)
    return 1;
  return 0;
}
