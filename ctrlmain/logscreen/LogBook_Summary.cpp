// The summary run: the logs saved on the card (unless the source is the
// working log only), then the working log; a QSO found in both is counted
// once.  And the check list, which reads the same card logs.
#include <algorithm>
#include <cstring>

#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogFormat.h"
#include "ctrlmain/logscreen/LogBook_Screen.h"

namespace {
// Each log saved in the card folder (names without an extension and
// Cabrillo logs skipped, unreadable files skipped), while fn returns true
// and the file-load break flag is clear.
template <class Fn>
void each_card_log(LogSession& ss, Fn fn) {
  LogScreenState* s = ss.st.get();
  LogFileUi card;
  zb410q_rog_list_tbl* scratch = LogBook_AllocList();
  if (scratch && LogFileUi_Open(&card, ss.dir.c_str()) == 0) {
    bool go = true;
    for (uint32_t i = 0; go && i < card.fs.list->ulFileListNum && !s->ctrl.ucFileLoadBreak; ++i) {
      const char* name = card.fs.list->cFileName[i];
      char ext[32];
      if (Ind_AreaB_LogBook_GetExt(name, ext, sizeof ext) != 0 || !ext[0] || strcmp(ext, "CabrilloLog") == 0)
        continue;
      uint8_t code = 0;
      if (Ind_AreaB_LogBook_CreateRogListTbl(&code, name, &card.fs.card, scratch, &s->ctrl.ucFileLoadBreak) != 0)
        continue;  // unreadable: skipped
      go = fn(scratch->stRecord, std::min(scratch->ulCount, ROG_LIST_MAX));
    }
  }
  LogFileUi_Close(&card);
  LogBook_FreeList(scratch);
}
}  // namespace

void LogScreen_RunCheck(LogScreenShared& sh) {
  LogSession& ss = sh.session;
  if (!ss.open) return;
  LogScreenState* s = ss.st.get();
  LogScreen_CheckOpen(s);
  if (!s->check_call[0]) return;
  Ind_LogBook_FileLoadFlag_UnBreak(&s->ctrl);
  each_card_log(ss, [&](const zb410q_rog_record* r, uint32_t n) {
    LogScreen_CheckAddLog(s, r, n);
    return true;
  });
}

void LogScreen_RunSummary(LogScreenShared& sh) {
  LogSession& ss = sh.session;
  if (!ss.open) return;
  LogScreenState* s = ss.st.get();
  LogSumCounter counter(sh.sum_filter);
  bool go = true;
  Ind_LogBook_FileLoadFlag_UnBreak(&s->ctrl);
  if (sh.sum_source == 0)
    each_card_log(ss, [&](const zb410q_rog_record* r, uint32_t n) { return go = counter.AddLog(r, n); });
  const auto& l = s->ctrl.stList;
  if (go && !s->ctrl.ucFileLoadBreak) counter.AddLog(l.stRecord, std::min(l.ulCount, ROG_LIST_MAX));
  sh.summary = counter.Finish();
  if (s->ctrl.ucFileLoadBreak) sh.summary.e.clear();
  sh.sum_cursor = 0;
  sh.sum_done = true;
}
