// The prefix-database editor over real table files: an edited or new entry
// saved as one group of files, read back by the prefix search; a save that
// fails part-way (the process may write no file that large) leaves every old
// table as it was.  And the map selection list.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/logscreen/core/LogDbEdit.h"

using testutil::TempDir;

namespace {

template <class T>
struct Image {
  std::vector<uint8_t> buf;
  explicit Image(RefTableId id) : buf(kRefTables[id].file_size, 0) { File_header_Create(buf.data()); }
  T* t() { return reinterpret_cast<T*>(buf.data() + HEADER_SIZE); }
};
void put(char* dst, size_t n, const char* s) { sidecar::copy_field(dst, n, s); }

// JA: Japan, CQ 25, ITU 45, PM95, country Japan, city Tokyo.
// VK: Australia, CQ 30, ITU 59, locator PM95, no country.
struct Db {
  TempDir dir{"dbedit"};
  testutil::ChDir cd{dir.path()};  // the error log goes here
  Db() {
    const std::string d = dir.path();
    Image<prefix_tbl> p(REF_PREFIX);
    const char* pfx[] = {"JA", "VK"};
    for (int i = 0; i < 2; ++i) {
      prefix_data& x = p.t()->stData[i];
      put(x.ucPrefixString, 7, pfx[i]);
      x.usEntity_NoOffset = x.usCQZ_NoOffset = x.usITUZ_NoOffset = uint16_t(i);
      x.usGL_NoOffset = 7;
      x.usCountry_NoOffset = i == 0 ? 0 : COUNTRY_NONE;
      x.usCity_NoOffset = 1;
    }
    p.t()->usPrefix_Num = 2;
    EXPECT_EQ(0, Prefix_File_Write(d.c_str(), p.buf.data()));
    Image<entity_tbl> e(REF_ENTITY);
    put(e.t()->stData[0].cEntity_Name, 34, "Japan");
    e.t()->stData[0].siEntity_NorthLatitude = 36;
    put(e.t()->stData[1].cEntity_Name, 34, "Australia");
    e.t()->usEntity_Num = 2;
    EXPECT_EQ(0, Entity_File_Write(d.c_str(), e.buf.data()));
    Image<cqz_no_tbl> c(REF_CQZ);
    c.t()->stData[0].ucCQZ_No[1] = 0x25;
    c.t()->stData[1].ucCQZ_No[1] = 0x30;
    EXPECT_EQ(0, CQZ_No_File_Write(d.c_str(), c.buf.data()));
    Image<ituz_no_tbl> u(REF_ITUZ);
    u.t()->stData[0].ucITUZ_No[1] = 0x45;
    u.t()->stData[1].ucITUZ_No[1] = 0x59;
    EXPECT_EQ(0, ITUZ_No_File_Write(d.c_str(), u.buf.data()));
    Image<gl_no_tbl> g(REF_GL);
    put(g.t()->stData[7].cGL_No, 5, "PM95");
    EXPECT_EQ(0, GL_No_File_Write(d.c_str(), g.buf.data()));
    Image<country_tbl> co(REF_COUNTRY);
    put(co.t()->stData[0].ucCountry_name, 36, "Japan");
    put(co.t()->stData[1].ucCountry_name, 36, "Norfolk");
    co.t()->bNum = 2;
    EXPECT_EQ(0, Country_File_Write(d.c_str(), co.buf.data()));
    Image<country_vs_city_tbl> ci(REF_CITY);
    put(ci.t()->stData[0].stCity[1].ucCity_name, 36, "Tokyo");
    put(ci.t()->stData[1].stCity[0].ucCity_name, 36, "Kingston");
    ci.t()->stData[0].ucCityNum = 2;
    ci.t()->stData[1].ucCityNum = 1;
    EXPECT_EQ(0, Country_Vs_City_File_Write(d.c_str(), ci.buf.data()));
  }
  const char* c_str() const { return dir.c_str(); }
  std::vector<std::string> group() const {
    std::vector<std::string> v;
    for (RefTableId id : {REF_PREFIX, REF_ENTITY, REF_CQZ, REF_ITUZ, REF_GL})
      v.push_back(testutil::ReadFile(dir / kRefTables[id].file));
    return v;
  }
  // The search's hit whose prefix is exactly this one.
  zb410q_prefix_sel_rec one_hit(const char* prefix) const {
    std::unique_ptr<zb410q_prefix_sel_list> l(new zb410q_prefix_sel_list);
    EXPECT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(c_str(), prefix, l.get()));
    for (uint32_t i = 0; i < l->uiNum; ++i)
      if (strcasecmp(l->stHit[i].ucPrefix, prefix) == 0) return l->stHit[i];
    ADD_FAILURE() << "no entry " << prefix;
    return zb410q_prefix_sel_rec{};
  }
};

void Set(LogDbEdit* e, int field, const char* v) {
  sidecar::copy_field(e->form.arrow[0].field[field].pcEditString, INPUT_TEXT_MAX, v);
}

}  // namespace

TEST(DbEditor, OverwriteAndNewEntrySavedAsAGroupAndSearchedAgain) {
  Db db;
  LogDbEdit e;
  ASSERT_EQ(0, LogDb_Load(&e, db.c_str()));
  ASSERT_EQ(2u, e.list.size());
  // VK: entity renamed, CQ zone moved to a zone number not in the table yet.
  e.cursor = 1;
  ASSERT_TRUE(LogDb_FormOverwrite(&e));
  EXPECT_STREQ("Australia", e.form.arrow[0].field[DF_ENTITY].pcEditString);
  EXPECT_STREQ("30", e.form.arrow[0].field[DF_CQZ].pcEditString);
  Set(&e, DF_ENTITY, "Australia Mainland");
  Set(&e, DF_CQZ, "29");
  ASSERT_TRUE(LogDb_FormApply(&e)) << e.msg;
  // A new entry: an existing CQ zone (30), a new ITU zone, a new entity with
  // a country and city found by name (case ignored).
  LogDb_FormNew(&e);
  Set(&e, DF_PREFIX, "vk9n");
  Set(&e, DF_CQZ, "30");
  Set(&e, DF_ITUZ, "60");
  Set(&e, DF_ENTITY, "Norfolk Island");
  Set(&e, DF_COUNTRY, "norfolk");
  Set(&e, DF_CITY, "KINGSTON");
  ASSERT_TRUE(LogDb_FormApply(&e)) << e.msg;
  ASSERT_EQ(3u, e.list.size());
  EXPECT_EQ(2u, e.cursor);
  ASSERT_EQ(0, LogDb_Save(&e, db.c_str())) << e.msg;
  EXPECT_FALSE(e.dirty);
  ASSERT_EQ(3u, e.list.size());  // read back from the files

  zb410q_prefix_sel_rec h = db.one_hit("VK");
  EXPECT_STREQ("Australia Mainland", h.ucEntity);
  EXPECT_EQ(29, h.iCQZ);
  EXPECT_EQ(59, h.iITUZ);
  h = db.one_hit("vk9n");
  EXPECT_STREQ("VK9N", h.ucPrefix);
  EXPECT_STREQ("Norfolk Island", h.ucEntity);
  EXPECT_EQ(30, h.iCQZ);
  EXPECT_EQ(60, h.iITUZ);
  EXPECT_STREQ("Norfolk", h.ucCountry);
  EXPECT_STREQ("Kingston", h.ucCity);
  EXPECT_STREQ("", h.ucGL);  // a locator of its own, not another entry's
  // JA untouched: its zones, locator, country and city as before.
  h = db.one_hit("JA");
  EXPECT_STREQ("Japan", h.ucEntity);
  EXPECT_EQ(25, h.iCQZ);
  EXPECT_EQ(45, h.iITUZ);
  EXPECT_STREQ("PM95", h.ucGL);
  EXPECT_STREQ("Tokyo", h.ucCity);
  entity_data ent;
  ASSERT_EQ(0, Entity_Data_Get(db.c_str(), 0, &ent));
  EXPECT_EQ(36, ent.siEntity_NorthLatitude);
}

TEST(DbEditor, RefusedFormsChangeNothing) {
  Db db;
  LogDbEdit e;
  ASSERT_EQ(0, LogDb_Load(&e, db.c_str()));
  const std::vector<zb410q_prefix_db_rec> before = e.list;
  struct Case {
    const char *pfx, *cq, *itu, *entity, *country, *city, *why;
  };
  const Case cases[] = {
      {"", "25", "45", "X", "", "", "PREFIX MISSING"},
      {"A B", "25", "45", "X", "", "", "PREFIX MISSING"},
      {"ZZ", "0", "45", "X", "", "", "CQ ZONE 1..99"},
      {"ZZ", "25", "", "X", "", "", "ITU ZONE 1..99"},
      {"ZZ", "25", "45", "", "", "", "ENTITY MISSING"},
      {"ZZ", "25", "45", "X", "Atlantis", "", "UNKNOWN COUNTRY"},
      {"ZZ", "25", "45", "X", "Japan", "Osaka", "UNKNOWN CITY"},
      {"ZZ", "25", "45", "X", "", "Tokyo", "CITY NEEDS A COUNTRY"},
  };
  for (const Case& c : cases) {
    LogDb_FormNew(&e);
    Set(&e, DF_PREFIX, c.pfx);
    Set(&e, DF_CQZ, c.cq);
    Set(&e, DF_ITUZ, c.itu);
    Set(&e, DF_ENTITY, c.entity);
    Set(&e, DF_COUNTRY, c.country);
    Set(&e, DF_CITY, c.city);
    EXPECT_FALSE(LogDb_FormApply(&e)) << c.why;
    EXPECT_STREQ(c.why, e.msg);
    ASSERT_EQ(before.size(), e.list.size());
    EXPECT_EQ(0, memcmp(before.data(), e.list.data(), before.size() * sizeof before[0])) << c.why;
  }
  EXPECT_FALSE(e.dirty);
}

// Names longer than the joined entry keeps (country 30 characters, entity
// 33) survive an edit of another field: no refusal, no rename.
TEST(DbEditor, LongNamesKeptThroughAnEdit) {
  Db db;
  Image<country_tbl> co(REF_COUNTRY);
  put(co.t()->stData[0].ucCountry_name, 36, "The Long Named Country Of The East");  // 34
  co.t()->bNum = 1;
  ASSERT_EQ(0, Country_File_Write(db.c_str(), co.buf.data()));
  LogDbEdit e;
  ASSERT_EQ(0, LogDb_Load(&e, db.c_str()));
  sidecar::copy_field(e.list[0].stEntity.cEntity_Name, 34, "An Entity Name Of 33 Characters X");
  e.cursor = 0;
  ASSERT_TRUE(LogDb_FormOverwrite(&e));
  Set(&e, DF_ITUZ, "44");
  ASSERT_TRUE(LogDb_FormApply(&e)) << e.msg;
  EXPECT_EQ(0, e.list[0].stPrefix.usCountry_NoOffset);
  EXPECT_EQ(1, e.list[0].stPrefix.usCity_NoOffset);
  EXPECT_STREQ("An Entity Name Of 33 Characters X", e.list[0].stEntity.cEntity_Name);
  EXPECT_EQ(0, e.list[0].iEntityIdx);
}

// The prefix file (980,500 bytes) cannot be written past the file-size limit
// of the saving process; the smaller tables could.  None of the five may change.
TEST(DbEditor, FailedSaveLeavesEveryOldTable) {
  Db db;
  const std::vector<std::string> old = db.group();
  LogDbEdit e;
  ASSERT_EQ(0, LogDb_Load(&e, db.c_str()));
  e.cursor = 0;
  ASSERT_TRUE(LogDb_FormOverwrite(&e));
  Set(&e, DF_ENTITY, "Nippon");
  Set(&e, DF_CQZ, "26");
  ASSERT_TRUE(LogDb_FormApply(&e));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl{900000, 900000};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(LogDb_Save(&e, db.c_str()) == 0 ? 0 : 3);
  }
  int st = 0;
  ASSERT_EQ(pid, waitpid(pid, &st, 0));
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(3, WEXITSTATUS(st));
  EXPECT_EQ(old, db.group());
  // No temporary or kept-aside file is left behind.
  DIR* d = opendir(db.c_str());
  ASSERT_NE(nullptr, d);
  std::vector<std::string> hidden;
  while (dirent* de = readdir(d))
    if (de->d_name[0] == '.' && strcmp(de->d_name, ".") != 0 && strcmp(de->d_name, "..") != 0)
      hidden.push_back(de->d_name);
  closedir(d);
  EXPECT_TRUE(hidden.empty()) << hidden.front();
  EXPECT_STREQ("Japan", db.one_hit("JA").ucEntity);
  // The same save without the limit goes through.
  ASSERT_EQ(0, LogDb_Save(&e, db.c_str()));
  EXPECT_STREQ("Nippon", db.one_hit("JA").ucEntity);
  EXPECT_EQ(26, db.one_hit("JA").iCQZ);
}

TEST(MapSelList, FirstAdditionKeptDuplicatesOnceMarkToggles) {
  Db db;
  LogDbEdit e;
  ASSERT_EQ(0, LogDb_Load(&e, db.c_str()));
  LogMapSel m;
  EXPECT_FALSE(LogMapSel_Mark(&m));
  ASSERT_EQ(0, LogMapSel_Add(&m, "VK", e.list));  // the first addition to an empty list
  ASSERT_EQ(1u, m.e.size());
  EXPECT_STREQ("VK", m.e[0].ucPrefix);
  EXPECT_STREQ("Australia", m.e[0].ucEntity);
  EXPECT_EQ(30, m.e[0].iCQZ);
  EXPECT_EQ(MAPSEL_UNMARKED, m.e[0].ucMark);
  EXPECT_EQ(1, LogMapSel_Add(&m, "vk", e.list));
  EXPECT_EQ(2, LogMapSel_Add(&m, "ZL", e.list));
  EXPECT_EQ(2, LogMapSel_Add(&m, "", e.list));
  ASSERT_EQ(0, LogMapSel_Add(&m, "JA", e.list));
  ASSERT_EQ(2u, m.e.size());
  EXPECT_STREQ("VK", m.e[0].ucPrefix);
  EXPECT_STREQ("Tokyo", m.e[1].ucCity);
  m.cursor = 1;
  EXPECT_TRUE(LogMapSel_Mark(&m));
  EXPECT_EQ(MAPSEL_MARKED, m.e[1].ucMark);
  EXPECT_TRUE(LogMapSel_Mark(&m));
  EXPECT_EQ(MAPSEL_UNMARKED, m.e[1].ucMark);
}
