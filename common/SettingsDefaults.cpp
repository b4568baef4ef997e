#include "common/SettingsDefaults.h"

#include <cstring>

void SettingsDefaults_Fill(system_set_tbl* t) {
  memset(t, 0, sizeof *t);
  memcpy(t->cTident, "SYSSET", 6);
  t->WorldMap_TimeMode.ucSunLightMode = 1;   // the world map shows day and night
  // Sections without defined defaults stay zero; subsystems add theirs here.
}
