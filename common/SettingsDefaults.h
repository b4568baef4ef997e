// Factory defaults of the user settings, as written into "System_Set_File"
// by the installer (./sidecar init).  Each subsystem fills its own section.
#pragma once
#include "common/System_File.h"

void SettingsDefaults_Fill(system_set_tbl* t);
