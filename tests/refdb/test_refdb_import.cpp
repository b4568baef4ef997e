// Import of the reference database from the card, through the unit's entry
// point, a real working directory and a card folder (card.mode = directory).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "TestUtil.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/refdb/RefTables.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Each Unit gives a test its own working directory, made current for the Unit's lifetime, with an
// empty card folder inside it.
struct Unit {
  TempDir wd{"refdb_import"};
  testutil::ChDir cd{wd.path()};
  std::string card = wd / "card";
  Unit() { mkdir(card.c_str(), 0755); }
  void put(const char* name, const std::string& text) { WriteFile(card + "/" + name, text); }
  std::string errfile() { return ReadFile(card + "/" + DB_UPDATE_ERR_FILE); }
  // File_Stat gives 0 when the name exists in the working directory; tests use it to show a table
  // was never written.
  bool exists(const char* name) { return File_Stat(wd.c_str(), name) == 0; }
  // Popup lines as the status area shows them.
  std::string popup() {
    // Three groups in order; a group whose text is null adds nothing, so "UPDATE|" alone means
    // neither list group shows a line.
    std::string s;
    for (int g = 0; g < 3; ++g)
      if (const char* t = SystemFile_Update_PopupText(g, ucUpdateKindSts[g])) s += std::string(t) + "|";
    return s;
  }
};

// Removes the date line (first line) of the error file.
std::string without_date(const std::string& s) {
  // The error file starts with a 19-character timestamp line; checking its length keeps the rest
  // from being compared from a shifted start.
  size_t nl = s.find('\n');
  EXPECT_NE(std::string::npos, nl);
  EXPECT_EQ(19u, nl);  // "YYYY/MM/DD hh:mm:ss"
  return s.substr(nl + 1);
}

std::string country_block_lines(int head, const char* name, int per, const std::string& detail) {
  // Block head: number, three zeros, two more zeros only for 60-detail (county) blocks, then the
  // name, followed by per detail lines; (2, "Japan", 60, d) gives "2\t0\t0\t0\t0\t0\tJapan\r\n"
  // plus 60 copies of d.
  std::string s = std::to_string(head) + "\t0\t0\t0" + (per == 60 ? "\t0\t0" : "") + "\t" + name + "\r\n";
  for (int i = 0; i < per; ++i) s += detail;
  return s;
}

}  // namespace

TEST(DbImport, OnlyCountryFileRebuildsCountryAndZoneTables) {
  Unit u;
  // The first field is the zone and the second lands in ucCounty; Germany (0) and France (2) share
  // zone 2, which the zone table check expects.
  u.put("HXA_COUNTRY.txt", "2\t3\tGermany\r\n1\t0\t\"Japan\"\r\n2\t0\tFrance\r\n");
  SystemFile_Update_from_FrontCF();
  // The status is 1 after an import that read something, 0 when nothing was imported, and
  // DispStart later moves it to 2.
  EXPECT_EQ(1, ucAreaA_AutoUpdateSts.load());
  EXPECT_EQ("UPDATE|CITY LIST COMPLETED|", u.popup());
  auto c = std::make_unique<country_tbl>();
  ASSERT_EQ(0, Country_Info_Get(u.wd.c_str(), c.get()));
  EXPECT_EQ(3, c->bNum);
  EXPECT_EQ(0, memcmp(c->cTident, "COUNTRY\0", 8));
  EXPECT_STREQ("Japan", c->stData[1].ucCountry_name);  // quotes removed
  EXPECT_EQ(3, c->stData[0].ucCounty);
  earth_zone_vs_country_data z;
  ASSERT_EQ(0, Earth_Zone_Vs_Country_No_Get(u.wd.c_str(), 2, &z));
  ASSERT_EQ(2, z.ucCountry_Num);
  EXPECT_EQ(0, z.ucCountry_No[0]);
  EXPECT_EQ(2, z.ucCountry_No[1]);
  std::string ez = ReadFile(u.wd / "Earth_Zone_Vs_Country_File");
  // The zone table's tag is read at byte offset 68 of the file.
  EXPECT_EQ("EARTHCON", ez.substr(68, 8));
  // Only the country file was on the card, so the entity group's tables are not created.
  EXPECT_FALSE(u.exists("Prefix_File"));
  EXPECT_EQ("", u.errfile());  // nothing to report
  SystemFile_Update_DispStart();
  EXPECT_EQ(2, ucAreaA_AutoUpdateSts.load());
  // DispStart sets the status to 2 and starts a display count of 5.
  EXPECT_EQ(5, usAutoUpdateDispCnt.load());
}

TEST(DbImport, FailuresAreReportedAndOldTargetsStay) {
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    const char* target;
    std::string err;  // without the date line
    int group;
  };
  std::string many_prefix;
  // PREFIX_MAX + 1 identical lines, one over the table, so the whole file is refused.
  for (int i = 0; i < PREFIX_MAX + 1; ++i) many_prefix += "P\t0\t0\t0\t0\t999\t0\r\n";
  std::string zone_full;
  // 81 countries all in zone 3 are more than a zone's list holds.
  for (int i = 0; i < 81; ++i) zone_full += "3\t0\tC" + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"world zone 6", "HXA_COUNTRY.txt", "2\t0\tGermany\r\n6\t0\tNowhere\r\n", "Country_File",
       "CITY LIST UPDATE ERR\nHXA_COUNTRY.txt Zone No. invalid.\n", 2},
      {"81 countries in a zone", "HXA_COUNTRY.txt", zone_full, "Country_File",
       "CITY LIST UPDATE ERR\nHXA_COUNTRY.txt Country data exceeds.\n", 2},
      {"empty entity file", "HXA_ENTITY.txt", "", "Entity_File",
       "ENTITY LIST UPDATE ERR\nHXA_ENTITY.txt Data does not exist.\n", 1},
      {"too many prefixes", "HXA_PREFIX.txt", many_prefix, "Prefix_File",
       "ENTITY LIST UPDATE ERR\nHXA_PREFIX.txt Data exceeds.\n", 1},
      {"too few fields", "HXA_GLNO.txt", "AA00\t1\t2\t3\t4\r\nAA01\t1\t2\r\n", "GL_No_File",
       "ENTITY LIST UPDATE ERR\nHXA_GLNO.txt Error2.\n", 1},
      {"not a number", "HXA_PREFIX.txt", "JA\t0\tx\t0\t0\t0\t0\r\n", "Prefix_File",
       "ENTITY LIST UPDATE ERR\nHXA_PREFIX.txt Error2.\n", 1},
      {"231 city blocks", "HXA_COUNTRY_CITY.txt", [] {
         std::string s;
         // 231 full blocks, one over the 230 country slots the city getter accepts (229 is the
         // last valid index).
         for (int b = 0; b < 231; ++b) s += country_block_lines(1, "X", 120, "1\t2\t0\t0\tC\r\n");
         return s;
       }(), "Country_Vs_City_File", "CITY LIST UPDATE ERR\nHXA_COUNTRY_CITY.txt Data exceeds.\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unit u;
    // The target holds text that is no table; after a failed import it must be unchanged byte for
    // byte.
    WriteFile(u.wd / c.target, "old table");
    u.put(c.file, c.text);
    SystemFile_Update_from_FrontCF();
    EXPECT_EQ("old table", ReadFile(u.wd / c.target));
    EXPECT_EQ(c.err, without_date(u.errfile()));
    EXPECT_EQ(1, ucAreaA_AutoUpdateSts.load());
    // Groups 1 and 2 are the entity and city lists; the failing group gets 2, and the other group,
    // which had no file, stays 0 (3 - group selects it).
    EXPECT_EQ(2, ucUpdateKindSts[c.group].load());
    EXPECT_EQ(0, ucUpdateKindSts[3 - c.group].load());
  }
}

TEST(DbImport, ErrorInAGroupWinsOverSuccess) {
  Unit u;
  u.put("HXA_PREFIX.txt", "JA\t0\t24\t44\t100\t999\t0\r\nVK\t1\t29\t58\t200\t999\t0\r\n");
  // A GL line with a single number is refused, yet the prefix file of the same group is still
  // written: files fail one by one, while the group shows ERROR.
  u.put("HXA_GLNO.txt", "AA00\t1\r\n");
  // The block's head number becomes ucCountyNum (2) while all 60 detail lines are still read into
  // stCounty.
  u.put("HXA_COUNTRY_COUNTY.txt", country_block_lines(2, "Japan", 60, "0\t1\t2\t3\t4\t5\tTokyo\r\n"));
  SystemFile_Update_from_FrontCF();
  EXPECT_EQ("UPDATE|ENTITY LIST ERROR|CITY LIST COMPLETED|", u.popup());
  prefix_data p;
  ASSERT_EQ(0, Prefix_Data_Get(u.wd.c_str(), 1, &p));
  EXPECT_STREQ("VK", p.ucPrefixString);
  EXPECT_EQ(29, p.usCQZ_NoOffset);
  EXPECT_EQ(999, p.usCountry_NoOffset);
  EXPECT_FALSE(u.exists("GL_No_File"));
  auto county = std::make_unique<country_vs_county_data>();
  ASSERT_EQ(0, Country_Vs_County_Data_Get(u.wd.c_str(), 0, county.get()));
  EXPECT_EQ(2, county->ucCountyNum);
  EXPECT_EQ(5, county->stCounty[59].ucValue[5]);
  EXPECT_STREQ("Tokyo", county->stCounty[59].ucCounty_name);
}

TEST(DbImport, BlocksTextsAndCounts) {
  Unit u;
  std::string longname(60, 'x');
  // Two city blocks, the second incomplete; a count above 120 is kept inside the block.
  std::string city = country_block_lines(200, "A", 120, "10\t-20\t3\t7\t\"" + longname + "\"\r\n") +
                     "2\t0\t0\t0\tB\n300\t40\t1\t255\tLast\n";
  u.put("HXA_COUNTRY_CITY.txt", city);
  // A quoted entity name loses its quotes, the trailing empty line is skipped, and the
  // 60-character name is cut to 33 characters.
  u.put("HXA_ENTITY.txt", "\"Fed. Rep. of Germany\"\t5100\t-1000\t400\t60\r\n" + longname + "\t1\t2\t3\t4\r\n\r\n");
  SystemFile_Update_from_FrontCF();
  EXPECT_EQ("UPDATE|ENTITY LIST COMPLETED|CITY LIST COMPLETED|", u.popup());
  auto c = std::make_unique<country_vs_city_data>();
  ASSERT_EQ(0, Country_Vs_City_Data_Get(u.wd.c_str(), 0, c.get()));
  // The head says 200, but the count stops at the 120 detail lines the block holds.
  EXPECT_EQ(120, c->ucCityNum);
  EXPECT_EQ(-20, c->stCity[119].bMapPosY);
  EXPECT_EQ(7, c->stCity[119].ucCityIdent);
  EXPECT_EQ(std::string(35, 'x'), c->stCity[119].ucCity_name);  // cut to the field
  ASSERT_EQ(0, Country_Vs_City_Data_Get(u.wd.c_str(), 1, c.get()));
  // The second block's head is 2 though only one detail line follows before the file ends.
  EXPECT_EQ(2, c->ucCityNum);
  EXPECT_EQ(300, c->stCity[0].bMapPosX);
  EXPECT_STREQ("Last", c->stCity[0].ucCity_name);
  entity_data e;
  ASSERT_EQ(0, Entity_Data_Get(u.wd.c_str(), 0, &e));
  EXPECT_STREQ("Fed. Rep. of Germany", e.cEntity_Name);
  EXPECT_EQ(-1000, int16_t(e.siEntity_EastLongitude));
  ASSERT_EQ(0, Entity_Data_Get(u.wd.c_str(), 1, &e));
  EXPECT_EQ(std::string(33, 'x'), e.cEntity_Name);
}

TEST(DbImport, OldErrorFileDeletedAtEveryStartAndNoCardDoesNothing) {
  Unit u;
  std::string err = u.card + "/" + DB_UPDATE_ERR_FILE;
  WriteFile(err, "old\n");
  SystemFile_Update_from_FrontCF();  // nothing to import
  // The old error file is removed at the start even when the card has nothing to import.
  EXPECT_NE(0, access(err.c_str(), F_OK));
  EXPECT_EQ(0, ucAreaA_AutoUpdateSts.load());
  EXPECT_EQ("UPDATE|", u.popup());

  // No card: nothing happens, even with card files lying elsewhere.
  WriteFile(err, "old\n");
  u.put("HXA_COUNTRY.txt", "2\t0\tGermany\r\n");
  // Moving the card folder away leaves no card: the status drops from 3 to 0, no table is built,
  // and the moved error file is untouched.
  ASSERT_EQ(0, rename(u.card.c_str(), (u.wd / "elsewhere").c_str()));
  ucAreaA_AutoUpdateSts = 3;
  SystemFile_Update_from_FrontCF();
  EXPECT_EQ(0, ucAreaA_AutoUpdateSts.load());
  EXPECT_EQ(0, ucUpdateKindSts[2].load());
  EXPECT_FALSE(u.exists("Country_File"));
  EXPECT_EQ("old\n", ReadFile(u.wd / "elsewhere/" + DB_UPDATE_ERR_FILE));
}

// Only regular files are read: a FIFO named like a card file must not block
// the start, and a symbolic link is not followed.
TEST(DbImport, FifoAndSymbolicLinkAreRefused) {
  Unit u;
  ASSERT_EQ(0, mkfifo((u.card + "/HXA_PREFIX.txt").c_str(), 0644));
  WriteFile(u.wd / "entities.txt", "Japan\t3500\t13900\t600\t90\r\n");
  ASSERT_EQ(0, symlink((u.wd / "entities.txt").c_str(), (u.card + "/HXA_ENTITY.txt").c_str()));
  u.put("HXA_COUNTRY.txt", "1\t0\tJapan\r\n");
  DbUpdateRun run;
  run.err_dir = u.card;
  DbUpdate_Import_Files(&run, u.card.c_str(), u.wd.c_str());  // returns: the FIFO has no writer
  // The entity group is 2 because both its files were refused; the city group is 1 because
  // HXA_COUNTRY.txt imported.
  EXPECT_EQ(2, run.ucUpdateKindSts[1]);
  EXPECT_EQ(1, run.ucUpdateKindSts[2]);
  // The card's error file lists each refused file under one heading for its group.
  EXPECT_EQ("ENTITY LIST UPDATE ERR\nHXA_PREFIX.txt Error9.\nHXA_ENTITY.txt Error9.\n", without_date(u.errfile()));
  ASSERT_EQ(2u, run.details.size());
  EXPECT_EQ("HXA_PREFIX.txt: not a regular file (Error9.)", run.details[0]);
  EXPECT_EQ("HXA_ENTITY.txt: a symbolic link, not read (Error9.)", run.details[1]);
  EXPECT_FALSE(u.exists("Prefix_File"));
  EXPECT_FALSE(u.exists("Entity_File"));
}

// A person at a terminal learns the line; the card's error file keeps its text.
TEST(DbImport, ProblemsNameTheirLine) {
  struct Case {
    const char* file;
    std::string text;
    const char* detail;
  };
  std::string many;
  for (int i = 0; i < 401; ++i) many += "E\t0\t0\t0\t0\r\n";
  const Case cases[] = {
      {"HXA_PREFIX.txt", "JA\t0\t24\t44\t100\t999\t0\r\n\r\nVK\t1\tx\t58\t200\t999\t0\r\n", "HXA_PREFIX.txt line 3: Error2."},
      {"HXA_ENTITY.txt", many, "HXA_ENTITY.txt line 401: Data exceeds."},
      {"HXA_COUNTRY.txt", "2\t0\tGermany\n6\t0\tNowhere\n", "HXA_COUNTRY.txt line 2: Zone No. invalid."},
      {"HXA_GLNO.txt", "", "HXA_GLNO.txt: Data does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Unit u;
    u.put(c.file, c.text);
    DbUpdateRun run;
    run.err_dir = u.card;
    DbUpdate_Import_Files(&run, u.card.c_str(), u.wd.c_str());
    ASSERT_EQ(1u, run.details.size());
    EXPECT_EQ(c.detail, run.details[0]);
    // Only run.details carries line numbers; the card's error file never contains "line".
    EXPECT_EQ(std::string::npos, u.errfile().find("line"));
  }
}
