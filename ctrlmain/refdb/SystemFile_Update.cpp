// The controller's start-up import of the reference database from the card.
#include <limits.h>
#include <unistd.h>

#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/refdb/DbImport.h"

int SystemFile_Update_from_FrontCF() {
  ucUpdateKindSts[0] = 1;
  ucUpdateKindSts[1] = 0;
  ucUpdateKindSts[2] = 0;
  ucAreaA_AutoUpdateSts = 0;
  char cwd[PATH_MAX];
  // Without a working directory the import logs "Current pass error." on the card.
  const char* wd = getcwd(cwd, sizeof cwd) ? cwd : nullptr;
  DbUpdateRun run;
  if (!DbUpdate_Import_Card(wd, &run)) return 0;  // no card: nothing happens
  for (int g = 0; g < 3; ++g) ucUpdateKindSts[g] = run.ucUpdateKindSts[g];
  ucAreaA_AutoUpdateSts = run.popup;
  return 0;
}
