#include "ctrlmain/screens/SettingsReset.h"

#include <cstring>

#include "common/Event.h"
#include "common/Log.h"

int Ind_Disp_SettingFile_Del(const char* datadir, Settings* s, EffectList* fx) {
  if (!datadir || !s) return Log_Sw(TID_IND, 0x50, 0x62, 0x01, LOG_ID_RANGE, "reset arg");
  // Work on a copy whose user record is blank: it is filled only when the new
  // files were written, which tells a folder failure from a settings failure.
  Settings tmp = *s;
  memset(&tmp.user, 0, sizeof tmp.user);
  const int rc = Settings_Reset(datadir, &tmp);
  if (tmp.user.cTident[0] == 0) {
    Log_Sw(TID_IND, 0x50, 0x62, 0x02, LOG_ID_FOLLOW, "reset keep");
    return 1;
  }
  *s = tmp;
  fx->Simple(EFF_REINIT,
             REINIT_LOGBOOK | REINIT_WORLDMAP | REINIT_TIMER_ACTION | REINIT_ROTATOR | REINIT_GPS);
  if (rc) Log_Sw(TID_IND, 0x50, 0x62, 0x03, LOG_ID_FOLLOW, "reset dirs");
  return rc;
}
