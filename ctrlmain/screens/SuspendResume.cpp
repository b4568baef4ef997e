#include "ctrlmain/screens/SuspendResume.h"

#include "common/Event.h"
#include "common/Log.h"

namespace {
int report(ScreenCtl* c, uint8_t pos2, const char* msg) {
  ++c->uErrors;
  Log_Sw(TID_IND, 0x50, 0x61, pos2, LOG_ID_RANGE, msg);
  return 1;
}
}  // namespace

int Ind_Disp_Suspend_Rejume_Setting(SuspendCtl* s, ScreenCtl* c, int which, uint8_t cmd,
                                    EffectList* fx) {
  if (which == SUSP_REQ_SUSPEND) {
    // 1. Quiet every screen: GPS, CW trainer, dual status, the three scope
    //    views' clean-up, rotator tag edit, world-map timer; audio sampling
    //    stops; the key table and the scope state start afresh; the next
    //    status frame synchronises again.
    fx->Simple(EFF_SUSPEND_SCREENS, SUSP_GPS | SUSP_CWT | SUSP_DUAL_STATUS | SUSP_SCOPE_VIEWS |
                                        SUSP_ROTATOR_TAGS | SUSP_WORLDMAP_TIMER);
    IndMain_FKeyCtrlTbl_Init(c);
    c->ucScopeRx[0] = c->ucScopeRx[1] = c->ucScopeRx[2] = 0;
    fx->Simple(EFF_SYNC_AGAIN);
    fx->Simple(EFF_AF_STOP);
    // 2. Console 2, then suspend (returns when the machine is back).
    fx->Simple(EFF_VT_SWITCH, 2);
    fx->Simple(EFF_SUSPEND);
    // 3. A resume is due at the next synchronisation.
    int rc = 0;
    if (s->ucRejumeReq == 1) rc = report(c, 0x01, "rejume set");
    s->ucRejumeReq = 1;
    s->phase = SUSP_SUSPENDED;
    ++s->suspends;
    return rc;
  }
  if (which != SUSP_REQ_RESUME) return report(c, 0x02, "req");
  if (cmd != 0x02) return report(c, 0x03, "resume cmd");
  fx->Simple(EFF_VT_SWITCH, 1);
  if (s->ucRejumeReq == 1) {
    if (!c->bAreaCLocked) {
      c->bAreaCLocked = true;
      fx->Simple(EFF_LOCK_C);
    }
    s->ucRejumeReq = 0;
    fx->Simple(EFF_AF_RESUME);
    fx->Simple(EFF_SEND_VERSION);
    for (uint8_t a : {SA_B, SA_C, SA_BC, SA_D}) {
      Effect x{EFF_RESUME_EXPOSE};
      x.area = a;
      fx->Add(x);
    }
    ++s->resumes;
  }
  s->phase = SUSP_RUNNING;
  return 0;
}
