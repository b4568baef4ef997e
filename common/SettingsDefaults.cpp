#include "common/SettingsDefaults.h"

#include <cstring>

void SettingsDefaults_Fill(system_set_tbl* t) {
  memset(t, 0, sizeof *t);
  memcpy(t->cTident, "SYSSET", 6);
  // Sections without defined defaults stay zero; subsystems add theirs here.
}
