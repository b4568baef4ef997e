// `logbook convert` as a user runs it: a table of (input format, field,
// value) rows, each converted to every output format and checked there: ADIF
// by an independent reader (adif-parser-ts), Cabrillo by a strict 3.0 line
// check and its QSO columns, text by its lines and CSV by converting it back
// to text.  Losses are said on standard error, one line per kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "logbook/LogTestUtil.h"

using namespace logtest;

namespace {

struct ToolRun {
  int rc = -1;
  std::string err;
};

// Runs the tool with a fixed argument vector; standard error captured.
ToolRun Tool(const std::vector<std::string>& args, const std::string& tmp) {
  // Every run in a test writes the same stderr.txt under tmp, and the child truncates it, so runs
  // must be sequential; waitpid finishes before ReadFile, so the file is complete when read.
  std::string errf = tmp + "/stderr.txt";
  pid_t pid = fork();
  // In the child, fd 2 goes to the file and fd 1 to /dev/null, so only standard error is kept; if
  // either open fails, that descriptor stays as inherited.
  if (pid == 0) {
    int fd = open(errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
    int nul = open("/dev/null", O_WRONLY);
    if (nul >= 0) dup2(nul, 1);
    // execv takes non-const char*, so the arguments are copied into a local vector whose strings
    // live until execv; argv[0] is the tool path and the list ends with nullptr.
    std::vector<char*> argv;
    std::string tool = LOGBOOK_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    // Reached only when execv fails, so the parent then sees status 127; _exit skips the exit
    // handlers and stdio flushing that the forked child would otherwise repeat.
    _exit(127);
  }
  ToolRun r;
  int st = 0;
  waitpid(pid, &st, 0);
  // A child ended by a signal gives -1, which matches none of the expected statuses (0 to 3) in
  // these tests.
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = ReadFile(errf);
  return r;
}

// Strict Cabrillo 3.0: only 3.0 tags (no ARRL-SECTION, no bare CATEGORY),
// no tag without a value, CREATED-BY, and QSO lines with a sent call.
void ExpectStrictCabrillo(const std::string& s, const std::string& what) {
  SCOPED_TRACE(what);
  // Every line must be START-OF-LOG: 3.0, END-OF-LOG:, one of the listed tags followed by ": " and
  // a value that starts with a non-space, or any QSO line; static, so it is compiled once for all
  // calls.
  static const std::regex tag(
      "^(START-OF-LOG: 3\\.0|END-OF-LOG:|(CALLSIGN|CONTEST|CATEGORY-(OPERATOR|ASSISTED|BAND|MODE|POWER|"
      "STATION|TIME|TRANSMITTER|OVERLAY)|LOCATION|CLAIMED-SCORE|CLUB|NAME|ADDRESS|OPERATORS|SOAPBOX|"
      "CREATED-BY|EMAIL|GRID-LOCATOR|X-[A-Z0-9-]+): [^ ].*|QSO: .*)$");
  // Frequency digits, a mode, YYYY-MM-DD, HHMM, sent call, 1 to 3 digit report, received call,
  // report, then a single transmitter digit; "QSO: 14074 CW 2024-11-02 1234 JA1SC         599
  // W1AW          579        0" matches.
  static const std::regex qso(
      "^QSO: +[0-9]+ +(CW|PH|FM|RY|DG) [12][0-9]{3}-[01][0-9]-[0-3][0-9] [0-2][0-9][0-5][0-9] "
      "[A-Z0-9/]+ +[0-9]{1,3} +[A-Z0-9/]+ +[0-9]{1,3} +[0-9]$");
  std::vector<std::string> lines;
  // A trailing fragment without CR LF fails the ASSERT, which returns from this helper only; the
  // calling test goes on.
  for (size_t pos = 0; pos < s.size();) {
    size_t e = s.find("\r\n", pos);
    ASSERT_NE(e, std::string::npos) << "every line ends in CR LF";
    lines.push_back(s.substr(pos, e - pos));
    pos = e + 2;
  }
  // The shortest accepted log is START-OF-LOG, CREATED-BY and END-OF-LOG.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "START-OF-LOG: 3.0");
  EXPECT_EQ(lines.back(), "END-OF-LOG:");
  // rfind(prefix, 0) == 0 is a starts-with test, so CREATED-BY must be the second line.
  EXPECT_EQ(lines[1].rfind("CREATED-BY: Sidecar ", 0), 0u) << lines[1];
  for (const std::string& l : lines) {
    EXPECT_TRUE(std::regex_match(l, tag)) << l;
    // QSO lines already pass the loose "QSO: .*" branch of tag, so this column check does the real
    // work.
    if (l.rfind("QSO:", 0) == 0) {
      EXPECT_TRUE(std::regex_match(l, qso)) << l;
    }
  }
}

// One JSON line per file from adif_check.mjs.
std::map<std::string, std::string> ReadAdif(const std::vector<std::string>& files) {
  std::map<std::string, std::string> out;
  std::string modules = std::string(SIDECAR_SOURCE_DIR) + "/node_modules";
  // node gets the module directory first and then every file, so all ADIF outputs are read in one
  // process.
  std::string cmd = "node " + std::string(SIDECAR_SOURCE_DIR) + "/tests/logbook/adif_check.mjs " + modules;
  for (const auto& f : files) cmd += " " + f;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty map makes every pending row fail its ASSERT_TRUE later.
  if (!p) return out;
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  pclose(p);
  // Only lines ended by '\n' are used; each is keyed by its "file" value, which must equal the
  // output path string the test pushed, or the lookup misses.
  for (size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1) {
    std::string line = text.substr(a, b - a);
    std::smatch m;
    if (std::regex_search(line, m, std::regex("\"file\":\"([^\"]*)\""))) out[m[1]] = line;
  }
  return out;
}

// The table test needs both the adif-parser-ts package under node_modules and a node that runs;
// otherwise it is skipped.
bool NodeReady() {
  std::string modules = std::string(SIDECAR_SOURCE_DIR) + "/node_modules";
  return access((modules + "/adif-parser-ts").c_str(), F_OK) == 0 &&
         system("node --version >/dev/null 2>&1") == 0;
}

// Header text, then adif_ver and eoh, each line ending in CR LF, so records can follow directly.
const char* kHead = "exported by a test\r\n<adif_ver:5>3.1.4 <eoh>\r\n";
// Builds one record: fixed base fields, then the own-call field (station_callsign JA1SC by
// default, another tag such as OPERATOR, or "" to leave it out), then extra and eor; a tag
// repeated in extra comes after its base copy, and the rows expect that later value to be
// converted.
std::string Adif(const std::string& extra, const std::string& base_call = "<station_callsign:5>JA1SC") {
  return std::string(kHead) + "<qso_date:8>20241102 <time_on:4>1234 <call:4>W1AW <freq:6>14.074 " +
         "<mode:2>CW <rst_sent:3>599 <rst_rcvd:3>579 " + base_call + " " + extra + " <eor>\r\n";
}
// 24 columns, matched one for one by the 24 values of the CSV row below.
const char* kCsvHeader =
    "StartDate,StartTime,EndDate,EndTime,Freq,Mode,SelfCallSign,SelfRST,SelfCQZoneNo,OtherCallSign,"
    "OtherRST,OtherCQZoneNo,OtherCountry,OtherCity,QRA,LogNumCount,REM,Entity,Band,Prefix,SelfITUZ,"
    "SelfGL,OtherITUZ,OtherGL\r\n";

struct Row {
  const char* what;
  const char* in_ext;
  std::string input;
  const char* call;  // --call, or null
  // QSO count expected in the text and CSV output (counted by "OtherGL:") and in the ADIF JSON
  // (counted by "call":).
  unsigned records;
  // ADIF output: JSON key -> value (null = the field must be absent).
  std::vector<std::pair<const char*, const char*>> adif;
  std::vector<const char*> txt;  // text output lines (also checked through CSV)
  std::vector<const char*> cbr;  // pieces of the Cabrillo output
  const char* warning;           // on standard error ("" = no warning at all)
  // Exit status expected only for the Cabrillo output; the other three formats must return 0.
  int cbr_rc;
};

TEST(LogConvert, EveryInputFieldReachesEveryOutputFormat) {
  if (!NodeReady()) GTEST_SKIP() << "node or adif-parser-ts missing (./sidecar setup installs them)";
  const Row rows[] = {
      {"ADIF time on only", "adi", Adif(""), nullptr, 1,
       {{"time_on", "1234"}, {"time_off", nullptr}, {"qso_date", "20241102"}, {"freq", "14.074"},
        {"station_callsign", "JA1SC"}, {"rst_sent", "599"}, {"rst_rcvd", "579"}},
       {"StartTime:123400", "EndTime:000000", "StartDate:20241102", "Freq:14.074"},
       {"CALLSIGN: JA1SC\r\n", "QSO: 14074 CW 2024-11-02 1234 JA1SC         599        W1AW          579        0"},
       "", 0},
      {"ADIF start and end with seconds", "adi", Adif("<time_off:6>124010 <time_on:6>123456"), nullptr, 1,
       {{"time_on", "1234"}, {"time_off", "1240"}},
       {"StartTime:123400", "EndTime:124000"},
       {"2024-11-02 1240 JA1SC"},
       "seconds of the time dropped", 0},
      {"ADIF frequency finer than the field", "adi", Adif("<freq:9>14.074150"), nullptr, 1,
       {{"freq", "14.074"}, {"band", "20m"}}, {"Freq:14.074"}, {"QSO: 14074 CW"},
       "frequency cut to 6 characters", 0},
      {"ADIF mode longer than the field", "adi", Adif("<mode:12>DIGITALVOICE <freq:7>145.500"), nullptr, 1,
       {{"mode", "DIGITALVOICE"}, {"app_sidecar_mode", "DV"}, {"freq", "145.50"}}, {"Mode:DV"},
       {" DG 2024-11-02"}, "frequency cut", 0},
      {"ADIF submode longer than the field", "adi", Adif("<mode:6>OLIVIA <submode:10>OLIVIA 8/250"), nullptr, 1,
       {{"mode", "OLIVIA"}}, {"Mode:OLIVIA"}, {" DG 2024-11-02"},
       "submode replaced by its mode", 0},
      {"ADIF FT8 report below zero", "adi", Adif("<mode:3>FT8 <rst_sent:3>-10"), nullptr, 1,
       {{"mode", "FT8"}, {"rst_sent", "0"}, {"rst_rcvd", "579"}}, {"Mode:FT8", "OtherRST:0"},
       {" DG 2024-11-02"}, "report not a number 0..999", 0},
      {"ADIF locator and zones", "adi", Adif("<GRIDSQUARE:6>FN31pr <CQZ:1>5 <ITUZ:1>8 <MY_GRIDSQUARE:4>PM95"),
       nullptr, 1, {{"gridsquare", "FN31"}, {"cqz", "5"}, {"ituz", "8"}, {"my_gridsquare", "PM95"}},
       {"OtherGL:FN31", "OtherCQZoneNo:5", "OtherITUZ:8", "SelfGL:PM95"}, {"W1AW"},
       "locator cut to 4 characters", 0},
      {"ADIF field with no place", "adi", Adif("<NAME:5>Hiram"), nullptr, 1, {{"call", "W1AW"}}, {}, {},
       "NAME not kept", 0},
      {"ADIF absurd length skips the field, keeps the records", "adi",
       Adif("<COMMENT:999999999>swallow") + "<call:4>K1AB <freq:5>7.030 <qso_date:8>20241103 <time_on:4>0101 <eor>\r\n",
       nullptr, 2, {{"call", "W1AW"}, {"comment", ""}}, {"QRA:"}, {"W1AW"},
       "fields whose length runs past their record skipped", 0},
      {"ADIF operator as own call, upper-case extension", "ADI",
       Adif("", "<OPERATOR:5>JA1OP"), nullptr, 1, {{"station_callsign", "JA1OP"}}, {"SelfCallSign:JA1OP"},
       {"CALLSIGN: JA1OP\r\n", "1234 JA1OP "}, "", 0},
      {"ADIF without own call, --call given", "adif", Adif("", ""), "k1abc", 1,
       {{"station_callsign", "K1ABC"}}, {"SelfCallSign:K1ABC"}, {"CALLSIGN: K1ABC\r\n", "1234 K1ABC "}, "", 0},
      {"ADIF without own call: no Cabrillo", "adi", Adif("", ""), nullptr, 1, {{"call", "W1AW"}},
       {"SelfCallSign:"}, {}, "", 1},
      {"Cabrillo data QSO", "cbr",
       "START-OF-LOG: 3.0\r\nCALLSIGN: JA1SC\r\nQSO: 14074 DG 2024-11-02 1234 JA1SC 599 W1AW 579\r\nEND-OF-LOG:\r\n",
       nullptr, 1,
       {{"freq", "14.074"}, {"mode", "PKT"}, {"app_sidecar_mode", "DG"}, {"time_on", "1234"},
        {"time_off", "1234"}, {"qso_date", "20241102"}, {"station_callsign", "JA1SC"}},
       {"StartTime:123400", "EndTime:123400", "StartDate:20241102", "EndDate:20241102", "Mode:DG"},
       {"QSO: 14074 DG 2024-11-02 1234 JA1SC         599        W1AW          579        0"}, "", 0},
      {"Cabrillo 2.0 file named .log", "log",
       "START-OF-LOG: 2.0\r\nARRL-SECTION: CT\r\nCATEGORY: SINGLE-OP ALL LOW\r\n"
       "QSO:  7030 CW 2024-11-02 0001 JA1SC 599 W1AW 599\r\nEND-OF-LOG:\r\n",
       nullptr, 1, {{"freq", "7.03"}, {"mode", "CW"}, {"band", "40m"}}, {"Freq:7.03"},
       {"QSO: 7030  CW 2024-11-02 0001 JA1SC"}, "", 0},
      {"CSV with a header row", "csv",
       std::string(kCsvHeader) +
           "20241102,123400,20241102,123500,14.074,CW,JA1SC,579,25,W1AW,599,5,USA,Newington,Hiram,7,tnx,"
           "United States,14.07,W1,45,PM95,8,FN31\r\n\r\n",
       nullptr, 1, {{"call", "W1AW"}, {"time_off", "1235"}}, {"OtherCallSign:W1AW", "OtherCity:Newington"},
       {"1235 JA1SC"}, "", 0},
  };
  // Inputs, outputs and stderr.txt all live under this one directory.
  TempDir dir;
  std::vector<std::string> adif_files;
  // ADIF outputs are collected here and checked together after the loop by one node run.
  struct Pending {
    const Row* row;
    std::string adi;
  };
  std::vector<Pending> pend;
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Stems r0, r1, … keep rows apart; the input keeps the row's own extension (adi, ADI, adif,
    // cbr, log, csv), which is part of what each row tests.
    std::string stem = dir.path() + "/r" + std::to_string(n++);
    std::string in = stem + "." + r.in_ext;
    WriteFile(in, r.input);
    std::vector<std::string> pre = {"convert"};
    if (r.call) pre = {"convert", "--call", r.call};
    std::string warnings;
    // Each row is converted four times, and the output extension chooses the format.
    for (const char* ext : {"adi", "txt", "csv", "cbr"}) {
      std::string out = stem + "_out." + ext;
      auto args = pre;
      args.push_back(in);
      args.push_back(out);
      ToolRun run = Tool(args, dir.path());
      // For example, the row "ADIF without own call: no Cabrillo" has cbr_rc 1: its cbr run must
      // exit 1, and that output is not inspected.
      int want_rc = std::string(ext) == "cbr" ? r.cbr_rc : 0;
      EXPECT_EQ(run.rc, want_rc) << ext << ": " << run.err;
      // Standard error of a failed run is not added to warnings, so only successful conversions
      // feed the warning check.
      if (run.rc != 0) continue;
      warnings += run.err;
      if (std::string(ext) == "adi") {
        adif_files.push_back(out);
        // &r points into rows, which outlives pend.
        pend.push_back({&r, out});
      } else if (std::string(ext) == "cbr") {
        std::string s = ReadFile(out);
        ExpectStrictCabrillo(s, r.what);
        // Pieces are plain substrings; some end in CR LF to pin where a header line ends.
        for (const char* piece : r.cbr) EXPECT_NE(s.find(piece), std::string::npos) << piece << "\n" << s;
      } else {
        std::string txt = out;
        if (std::string(ext) == "csv") {  // CSV carries the same fields: back to text
          txt = stem + "_csv.txt";
          EXPECT_EQ(Tool({"convert", out, txt}, dir.path()).rc, 0);
        }
        // The leading CR LF lets the first line match the "\r\n line \r\n" search like the others;
        // needing CR LF on both sides makes "QRA:" match only an empty QRA line.
        std::string s = "\r\n" + ReadFile(txt);
        size_t recs = 0;
        // Each record has one OtherGL: line; ++p moves the search past the start of the last
        // match.
        for (size_t p = 0; (p = s.find("OtherGL:", p)) != std::string::npos; ++p) ++recs;
        EXPECT_EQ(recs, r.records) << ext;
        for (const char* line : r.txt)
          EXPECT_NE(s.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << ext << ": " << line << "\n" << s;
      }
    }
    // Warnings from all four formats are joined, and the expected text may appear in any of them;
    // with an empty warning, all runs must be silent, but only when cbr_rc is 0.
    if (*r.warning) {
      EXPECT_NE(warnings.find(r.warning), std::string::npos) << warnings;
    } else if (r.cbr_rc == 0) {
      EXPECT_EQ(warnings, "");
    }
  }
  auto adif = ReadAdif(adif_files);
  for (const Pending& p : pend) {
    SCOPED_TRACE(p.row->what);
    // ASSERT ends the test at the first ADIF file that has no JSON line.
    ASSERT_TRUE(adif.count(p.adi)) << p.adi;
    const std::string& j = adif[p.adi];
    size_t recs = 0;
    // Because keys are quoted, "station_callsign": does not contain "call":, so only call keys are
    // counted.
    for (size_t q = 0; (q = j.find("\"call\":", q)) != std::string::npos; ++q) ++recs;
    EXPECT_EQ(recs, p.row->records) << j;
    for (const auto& [key, value] : p.row->adif) {
      // A null value requires the key to be absent; otherwise it needs an exact quoted string, so
      // {"comment", ""} demands "comment":"", present and empty.
      std::string k = std::string("\"") + key + "\":";
      if (!value) {
        EXPECT_EQ(j.find(k), std::string::npos) << key << " must be absent: " << j;
      } else {
        EXPECT_NE(j.find(k + "\"" + value + "\""), std::string::npos) << key << "=" << value << ": " << j;
      }
    }
  }
}

// A log over the limit: the first 5000 records are written, the rest are
// counted and said, and the status is not plain success.
TEST(LogConvert, MoreThan5000RecordsAreReported) {
  TempDir dir;
  std::string s = kHead;
  // 5003 identical records give 3 over the 5000 limit.
  for (int i = 0; i < 5003; ++i) s += "<call:4>W1AW <qso_date:8>20241102 <time_on:4>1234 <eor>\r\n";
  WriteFile(dir.path() + "/big.adi", s);
  ToolRun r = Tool({"convert", dir.path() + "/big.adi", dir.path() + "/big.txt"}, dir.path());
  // 3 is the expected status for this partial load, and the message must state the count of
  // dropped records.
  EXPECT_EQ(r.rc, 3) << r.err;
  EXPECT_NE(r.err.find("3 records: records after the 5000th not loaded"), std::string::npos) << r.err;
  std::string t = ReadFile(dir.path() + "/big.txt");
  size_t recs = 0;
  // The text output is counted the same way as in the table test, one OtherGL: per record.
  for (size_t p = 0; (p = t.find("OtherGL:", p)) != std::string::npos; ++p) ++recs;
  EXPECT_EQ(recs, 5000u);
}

TEST(LogConvert, OptionsAreChecked) {
  TempDir dir;
  WriteFile(dir.path() + "/a.adi", Adif(""));
  // Expected statuses: 0 for help and show, 2 for usage errors (missing paths, missing or invalid
  // --call value, unknown option), 1 for an unknown output extension or a missing input.
  struct Case {
    std::vector<std::string> args;
    int rc;
  } cases[] = {
      {{"--help"}, 0},
      {{"-h"}, 0},
      {{}, 2},
      {{"convert", dir.path() + "/a.adi"}, 2},
      {{"convert", "--call"}, 2},
      {{"convert", "--call", "12", dir.path() + "/a.adi", dir.path() + "/b.cbr"}, 2},
      {{"convert", "--call", "W1AW;x", dir.path() + "/a.adi", dir.path() + "/b.cbr"}, 2},
      {{"--bogus", "show", dir.path() + "/a.adi"}, 2},
      {{"show", dir.path() + "/a.adi"}, 0},
      {{"convert", dir.path() + "/a.adi", dir.path() + "/b.xyz"}, 1},
      {{"convert", dir.path() + "/missing.adi", dir.path() + "/b.txt"}, 1},
  };
  for (const Case& k : cases) {
    std::string all;
    // The joined arguments name the failing case in the message.
    for (const auto& a : k.args) all += a + " ";
    EXPECT_EQ(Tool(k.args, dir.path()).rc, k.rc) << all;
  }
}

}  // namespace
