// refdb: the unit's reference-database code on the command line.
//
//   refdb import CARDDIR WORKDIR   import the card files of CARDDIR into the
//                                  tables of WORKDIR, as the unit does at start
//                                  (DB_UPDATE_ERR.txt is written in CARDDIR);
//                                  prints the popup lines and the error lines
//   refdb init DATADIR WORKDIR     build every table of WORKDIR from the data
//                                  folder (no error file is written)
//   refdb lookup WORKDIR PREFIX    prints the prefix search's hits, one a line:
//                                  prefix, entity, CQ zone, ITU zone, locator,
//                                  country, city (TAB-separated)
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/refdb/PrefixDb.h"
#include "ctrlmain/refdb/RefDbInit.h"

namespace {

int usage() {
  fprintf(stderr,
          "usage: refdb import CARDDIR WORKDIR\n"
          "       refdb init DATADIR WORKDIR\n"
          "       refdb lookup WORKDIR PREFIX\n");
  return 2;
}

void print_run(const DbUpdateRun& run) {
  if (run.popup)
    for (int g = 0; g < 3; ++g)
      if (const char* t = SystemFile_Update_PopupText(g, run.ucUpdateKindSts[g])) printf("%s\n", t);
  for (const std::string& l : run.lines) printf("%s: %s\n", DB_UPDATE_ERR_FILE, l.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  std::string cmd = argv[1];
  if (cmd == "import") {
    DbUpdateRun run;
    run.err_dir = argv[2];
    DbUpdate_Import_Files(&run, argv[2], argv[3]);
    print_run(run);
    return run.ucUpdateKindSts[1] == 2 || run.ucUpdateKindSts[2] == 2 ? 1 : 0;
  }
  if (cmd == "init") {
    DbUpdateRun run;
    std::string err;
    int rc = RefDb_Init_Workdir(argv[2], argv[3], &run, &err);
    for (const std::string& l : run.lines) fprintf(stderr, "refdb: %s\n", l.c_str());
    if (rc != 0) fprintf(stderr, "refdb: %s\n", err.c_str());
    return rc;
  }
  if (cmd == "lookup") {
    auto list = std::make_unique<zb410q_prefix_sel_list>();
    RefPrefixDb db;
    if (RefPrefixDb_Load(argv[2], &db) != 0) {
      fprintf(stderr, "refdb: cannot read the reference tables in %s\n", argv[2]);
      return 1;
    }
    RefPrefix_Search(db, argv[3], list.get());
    for (uint32_t i = 0; i < list->uiNum; ++i) {
      const zb410q_prefix_sel_rec& h = list->stHit[i];
      printf("%s\t%s\t%d\t%d\t%s\t%s\t%s\n", h.ucPrefix, h.ucEntity, h.iCQZ, h.iITUZ, h.ucGL, h.ucCountry, h.ucCity);
    }
    return list->uiNum ? 0 : 1;
  }
  return usage();
}
