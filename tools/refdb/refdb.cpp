// refdb: the unit's reference-database code on the command line.
//
//   refdb import CARDDIR WORKDIR   import the card files of CARDDIR into the
//                                  tables of WORKDIR, as the unit does at start
//                                  (DB_UPDATE_ERR.txt is written in CARDDIR);
//                                  prints the popup lines, the error lines and
//                                  each problem with its line number
//   refdb init DATADIR WORKDIR     build every table of WORKDIR from the data
//                                  folder (no error file is written)
//   refdb lookup WORKDIR PREFIX    prints the prefix search's hits, one a line:
//                                  prefix, entity, CQ zone, ITU zone, locator,
//                                  country, city (TAB-separated)
//   refdb call WORKDIR CALL        the same fields for a whole call sign (the
//                                  first is the matching prefix, or "=" and the
//                                  call for an exception); "no match" on stderr
//                                  and exit status 1 when nothing matches
// Exit status: 0 success, 1 failure or no hit, 2 usage.
#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctrlmain/refdb/CallLookup.h"
#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/refdb/PrefixIndex.h"
#include "ctrlmain/refdb/RefDbInit.h"

namespace {

const char kUsage[] =
    "usage: refdb import CARDDIR WORKDIR   import the card files of CARDDIR into WORKDIR\n"
    "       refdb init DATADIR WORKDIR     build every table of WORKDIR from a data folder\n"
    "       refdb lookup WORKDIR PREFIX    entries whose prefix starts with PREFIX\n"
    "       refdb call WORKDIR CALL        entity, zones, locator, country and city of a call sign\n"
    "       refdb --help\n";

int usage(FILE* f, int rc) {
  fputs(kUsage, f);
  return rc;
}

// False (with a message) when path is not a directory.
bool is_dir(const char* path, const char* what) {
  struct stat st;
  if (stat(path, &st) != 0) {
    fprintf(stderr, "refdb: %s %s: %s\n", what, path, strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "refdb: %s %s: not a directory\n", what, path);
    return false;
  }
  return true;
}

void print_run(const DbUpdateRun& run) {
  if (run.popup)
    for (int g = 0; g < 3; ++g)
      if (const char* t = SystemFile_Update_PopupText(g, run.ucUpdateKindSts[g])) printf("%s\n", t);
  for (const std::string& l : run.lines) printf("%s: %s\n", DB_UPDATE_ERR_FILE, l.c_str());
  for (const std::string& l : run.details) printf("%s\n", l.c_str());
}

int cmd_import(const char* card, const char* work) {
  if (!is_dir(card, "card folder") || !is_dir(work, "working directory")) return 1;
  DbUpdateRun run;
  run.err_dir = card;
  DbUpdate_Import_Files(&run, card, work);
  if (!run.popup && run.lines.empty()) {
    fprintf(stderr, "refdb: no card files (HXA_*.txt) in %s\n", card);
    return 1;
  }
  print_run(run);
  return run.lines.empty() && run.ucUpdateKindSts[1] != 2 && run.ucUpdateKindSts[2] != 2 ? 0 : 1;
}

int cmd_init(const char* data, const char* work) {
  if (!is_dir(data, "data folder") || !is_dir(work, "working directory")) return 1;
  DbUpdateRun run;
  std::string err;
  int rc = RefDb_Init_Workdir(data, work, &run, &err);
  for (const std::string& l : run.details) fprintf(stderr, "refdb: %s\n", l.c_str());
  if (rc != 0) fprintf(stderr, "refdb: %s\n", err.c_str());
  return rc;
}

// The full prefix text of a table entry (the list cuts it to 4 characters).
std::string full_text(const prefix_data& p) {
  return std::string(p.ucPrefixString, strnlen(p.ucPrefixString, sizeof p.ucPrefixString));
}

int cmd_lookup(const char* work, const char* prefix) {
  RefPrefixIndex index;
  if (index.Load(work) != 0) {
    fprintf(stderr, "refdb: cannot read the reference tables in %s\n", work);
    return 1;
  }
  auto list = std::make_unique<zb410q_prefix_sel_list>();
  std::vector<int> at;
  index.Search(prefix, list.get(), nullptr, &at);
  for (uint32_t i = 0; i < list->uiNum; ++i) {
    const zb410q_prefix_sel_rec& h = list->stHit[i];
    printf("%s\t%s\t%d\t%d\t%s\t%s\t%s\n", full_text(index.entry(at[i])).c_str(), h.ucEntity, h.iCQZ, h.iITUZ,
           h.ucGL, h.ucCountry, h.ucCity);
  }
  return list->uiNum ? 0 : 1;
}

int cmd_call(const char* work, const char* call) {
  char norm[REF_CALL_MAX + 1];
  if (!RefCall_Normalize(call, norm)) {
    fprintf(stderr, "refdb: not a call sign: %s\n", call);
    return 2;
  }
  auto db = std::make_unique<RefCallDb>();
  if (RefCallDb_Load(work, db.get()) != 0) {
    fprintf(stderr, "refdb: cannot read the reference tables in %s\n", work);
    return 1;
  }
  RefCallInfo info;
  if (RefCall_Lookup(*db, norm, &info) != 0) {
    fprintf(stderr, "no match\n");
    return 1;
  }
  printf("%s\t%s\t%d\t%d\t%s\t%s\t%s\n", info.cMatch, info.cEntity, info.iCQZ, info.iITUZ, info.cGL, info.cCountry,
         info.cCity);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  int c;
  opterr = 0;
  while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
    if (c == 'h') return usage(stdout, 0);
    fprintf(stderr, "refdb: unknown option %s\n", argv[optind - 1]);
    return usage(stderr, 2);
  }
  if (argc - optind != 3) return usage(stderr, 2);
  std::string cmd = argv[optind];
  const char* a = argv[optind + 1];
  const char* b = argv[optind + 2];
  if (cmd == "import") return cmd_import(a, b);
  if (cmd == "init") return cmd_init(a, b);
  if (cmd == "lookup") return cmd_lookup(a, b);
  if (cmd == "call") return cmd_call(a, b);
  fprintf(stderr, "refdb: unknown command %s\n", cmd.c_str());
  return usage(stderr, 2);
}
