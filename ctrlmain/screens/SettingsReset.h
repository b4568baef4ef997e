// The settings reset the radio asks for at synchronisation (low nibble of
// ucDinfo[2] = 5).
#pragma once
#include "common/System_File.h"
#include "ctrlmain/screens/ScreenEffects.h"

// Ind_Disp_SettingFile_Del: writes new User_System_File ("USERSYS") and
// User_File ("USER") from the defaults in the data directory (each written to
// a temporary file and renamed into place), deletes the files of the LogBook
// and LogBookINI folders (unlink, no shell), takes the new settings into *s
// and asks for the working data to be reloaded (EFF_REINIT).  When the new
// files cannot be written, *s and the old files are kept and 1 is returned
// (logged).  A folder that cannot be emptied is reported (1) but the new
// settings are in force.
int Ind_Disp_SettingFile_Del(const char* datadir, Settings* s, EffectList* fx);
