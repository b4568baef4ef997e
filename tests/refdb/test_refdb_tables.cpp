// Reference tables: layouts on disk, readers, entry getters and the prefix
// search of the logbook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/refdb/PrefixDb.h"
#include "ctrlmain/refdb/PrefixIndex.h"
#include "ctrlmain/refdb/RefTables.h"

using testutil::TempDir;

namespace {

// A zeroed buffer of a table's whole file size with the common header written in front; t() views
// the table after HEADER_SIZE so tests fill it in place and hand buf to a writer.
template <class T>
struct Image {
  std::vector<uint8_t> buf;
  explicit Image(RefTableId id) : buf(kRefTables[id].file_size, 0) { File_header_Create(buf.data()); }
  T* t() { return reinterpret_cast<T*>(buf.data() + HEADER_SIZE); }
};

void put(char* dst, size_t n, const char* s) { sidecar::copy_field(dst, n, s); }

// A small prefix group: entities 0 Japan, 1 Australia; CQ zones 25 and 30.
struct Fixture {
  TempDir dir{"refdb_tables"};
  testutil::ChDir cd{dir.path()};
  // Each tuple is prefix text, entity index and country index; the entity index also selects the
  // CQ and ITU zone entries, so entity 0 gets 25/45 and entity 1 gets 30/59.
  void write_group(const std::vector<std::tuple<const char*, int, int>>& prefixes) {
    Image<prefix_tbl> p(REF_PREFIX);
    for (size_t i = 0; i < prefixes.size(); ++i) {
      prefix_data& d = p.t()->stData[i];
      put(d.ucPrefixString, 7, std::get<0>(prefixes[i]));
      d.usEntity_NoOffset = uint16_t(std::get<1>(prefixes[i]));
      d.usCQZ_NoOffset = d.usITUZ_NoOffset = uint16_t(std::get<1>(prefixes[i]));
      // Every prefix points at GL entry 7 (PM95) and city 1, which is Tokyo only under country 0.
      d.usGL_NoOffset = 7;
      d.usCountry_NoOffset = uint16_t(std::get<2>(prefixes[i]));
      d.usCity_NoOffset = 1;
    }
    p.t()->usPrefix_Num = uint16_t(prefixes.size());
    ASSERT_EQ(0, Prefix_File_Write(dir.c_str(), p.buf.data()));
    Image<entity_tbl> e(REF_ENTITY);
    put(e.t()->stData[0].cEntity_Name, 34, "Japan");
    put(e.t()->stData[1].cEntity_Name, 34, "Australia");
    e.t()->usEntity_Num = 2;
    ASSERT_EQ(0, Entity_File_Write(dir.c_str(), e.buf.data()));
    Image<cqz_no_tbl> c(REF_CQZ);
    // Zones are two BCD bytes with the digits in byte 1, so 0x25 reads back as 25.
    c.t()->stData[0].ucCQZ_No[1] = 0x25;
    c.t()->stData[1].ucCQZ_No[1] = 0x30;
    ASSERT_EQ(0, CQZ_No_File_Write(dir.c_str(), c.buf.data()));
    Image<ituz_no_tbl> u(REF_ITUZ);
    u.t()->stData[0].ucITUZ_No[1] = 0x45;
    u.t()->stData[1].ucITUZ_No[1] = 0x59;
    ASSERT_EQ(0, ITUZ_No_File_Write(dir.c_str(), u.buf.data()));
    Image<gl_no_tbl> g(REF_GL);
    put(g.t()->stData[7].cGL_No, 5, "PM95");
    ASSERT_EQ(0, GL_No_File_Write(dir.c_str(), g.buf.data()));
    Image<country_tbl> co(REF_COUNTRY);
    put(co.t()->stData[0].ucCountry_name, 36, "Japan");
    // bNum 1 makes country 0 the only valid index; index 999 gives an empty country and city.
    co.t()->bNum = 1;
    ASSERT_EQ(0, Country_File_Write(dir.c_str(), co.buf.data()));
    Image<country_vs_city_tbl> ci(REF_CITY);
    put(ci.t()->stData[0].stCity[1].ucCity_name, 36, "Tokyo");
    ASSERT_EQ(0, Country_Vs_City_File_Write(dir.c_str(), ci.buf.data()));
  }
};

}  // namespace

TEST(RefTables, FileSizesAndBcdZones) {
  // File sizes are fixed by the layout, not by entries in use: the entity file with two entries is
  // still 16880 bytes.
  EXPECT_EQ(980500u, kRefTables[REF_PREFIX].file_size);
  EXPECT_EQ(1159736u, kRefTables[REF_CITY].file_size);
  EXPECT_EQ(564u, kRefTables[REF_EARTH_ZONE_VS_COUNTRY].file_size);
  EXPECT_EQ(152u, kRefTables[REF_RST].file_size);
  // A nibble above 9, as in 0x4A, makes Ref_Bcd_To_Int return -1.
  const uint8_t z5[2] = {0x00, 0x05}, z40[2] = {0x00, 0x40}, bad[2] = {0x00, 0x4A};
  EXPECT_EQ(5, Ref_Bcd_To_Int(z5));
  EXPECT_EQ(40, Ref_Bcd_To_Int(z40));
  EXPECT_EQ(-1, Ref_Bcd_To_Int(bad));
  uint8_t b[2];
  Ref_Int_To_Bcd(25, b);
  EXPECT_EQ(0x00, b[0]);
  EXPECT_EQ(0x25, b[1]);
}

TEST(RefTables, ShortFileFailsItsReaderAndWriteIsWhole) {
  Fixture f;
  f.write_group({{"JA", 0, 0}});
  auto t = std::make_unique<entity_tbl>();
  ASSERT_EQ(0, Entity_Info_Get(f.dir.c_str(), t.get()));
  EXPECT_STREQ("Australia", t->stData[1].cEntity_Name);
  std::string img = testutil::ReadFile(f.dir / "Entity_File");
  ASSERT_EQ(16880u, img.size());
  // The version text sits at byte 40 of the header.
  EXPECT_EQ("Version 1.0(Build 0001)", std::string(img.data() + 40));
  // Cut the file inside the table: the reader and the getter refuse it.
  testutil::WriteFile(f.dir / "Entity_File", img.substr(0, HEADER_SIZE + 16000));
  EXPECT_EQ(1, Entity_Info_Get(f.dir.c_str(), t.get()));
  entity_data e;
  EXPECT_EQ(1, Entity_Data_Get(f.dir.c_str(), 0, &e));
  // A missing directory fails the reader with 1 as well.
  EXPECT_EQ(1, Prefix_Info_Get((f.dir / "missing").c_str(), reinterpret_cast<prefix_tbl*>(t.get())));
}

TEST(RefTables, GettersCheckTheirIndex) {
  Fixture f;
  f.write_group({{"JA", 0, 0}, {"VK", 1, 999}});
  std::string dir = f.dir.path();
  prefix_data p;
  EXPECT_EQ(0, Prefix_Data_Get(dir.c_str(), 1, &p));
  EXPECT_STREQ("VK", p.ucPrefixString);
  // The prefix getter checks against usPrefix_Num (2 in use), while the entity getter below checks
  // capacity: 399 reads with two entries, 400 fails.
  EXPECT_EQ(1, Prefix_Data_Get(dir.c_str(), 2, &p));  // past the count in use
  EXPECT_EQ(1, Prefix_Data_Get(dir.c_str(), -1, &p));
  entity_data e;
  EXPECT_EQ(0, Entity_Data_Get(dir.c_str(), 399, &e));
  EXPECT_EQ(1, Entity_Data_Get(dir.c_str(), 400, &e));
  gl_no_data g;
  EXPECT_EQ(0, GL_No_Data_Get(dir.c_str(), 7, &g));
  EXPECT_STREQ("PM95", g.cGL_No);
  EXPECT_EQ(1, GL_No_Data_Get(dir.c_str(), GL_MAX, &g));
  country_data c;
  EXPECT_EQ(0, Country_Data_Get(dir.c_str(), 0, &c));
  EXPECT_EQ(1, Country_Data_Get(dir.c_str(), 1, &c));    // past bNum
  EXPECT_EQ(1, Country_Data_Get(dir.c_str(), 256, &c));  // was taken as its low 8 bits
  auto city = std::make_unique<country_vs_city_data>();
  // City blocks are checked against capacity: 229 is the last valid index.
  EXPECT_EQ(0, Country_Vs_City_Data_Get(dir.c_str(), 229, city.get()));
  EXPECT_EQ(1, Country_Vs_City_Data_Get(dir.c_str(), 230, city.get()));
  cqz_no_data z;
  EXPECT_EQ(1, CQZ_No_Data_Get(dir.c_str(), 200, &z));
  ASSERT_EQ(0, CQZ_No_Data_Get(dir.c_str(), 1, &z));
  EXPECT_EQ(30, Ref_Bcd_To_Int(z.ucCQZ_No));
}

TEST(PrefixSearch, CaseCountryNoneAndOrder) {
  Fixture f;
  f.write_group({{"JA", 0, 0}, {"VK", 1, 999}, {"JE", 0, 0}, {"ja1", 0, 0}});
  zb410q_prefix_sel_list* up = new zb410q_prefix_sel_list;
  std::unique_ptr<zb410q_prefix_sel_list> upper(up), lower(new zb410q_prefix_sel_list);
  // Search ignores case and keeps entries that start with the query, so "JA" finds JA and ja1 but
  // not JE, and both queries give identical hit bytes.
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "JA", upper.get()));
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "ja", lower.get()));
  ASSERT_EQ(2u, upper->uiNum);
  ASSERT_EQ(2u, lower->uiNum);
  EXPECT_EQ(0, memcmp(upper->stHit, lower->stHit, 2 * sizeof(zb410q_prefix_sel_rec)));
  const zb410q_prefix_sel_rec& h = upper->stHit[0];
  EXPECT_STREQ("JA", h.ucPrefix);
  EXPECT_STREQ("Japan", h.ucEntity);
  EXPECT_EQ(25, h.iCQZ);
  EXPECT_EQ(45, h.iITUZ);
  EXPECT_STREQ("PM95", h.ucGL);
  EXPECT_STREQ("Japan", h.ucCountry);
  EXPECT_STREQ("Tokyo", h.ucCity);
  EXPECT_STREQ("ja1", upper->stHit[1].ucPrefix);  // table order
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "vk", upper.get()));
  ASSERT_EQ(1u, upper->uiNum);
  EXPECT_EQ(30, upper->stHit[0].iCQZ);
  EXPECT_STREQ("", upper->stHit[0].ucCountry);  // country index 999
  EXPECT_STREQ("", upper->stHit[0].ucCity);
  // No entry starts with "JA1234"; the search still returns 0, with an empty list.
  EXPECT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "JA1234", upper.get()));
  EXPECT_EQ(0u, upper->uiNum);
}

TEST(PrefixSearch, FullListBreakFlagAndSecondHit) {
  Fixture f;
  f.write_group({{"JA", 0, 0}});
  RefPrefixDb db;
  ASSERT_EQ(0, RefPrefixDb_Load(f.dir.c_str(), &db));
  // 6000 entries starting with "A": more than the list holds.
  for (int i = 0; i < 6000; ++i) {
    snprintf(db.prefix->stData[i].ucPrefixString, 7, "A%d", i);
    db.prefix->stData[i].usCountry_NoOffset = 5000;  // out of range: no country, no read past the table
    db.prefix->stData[i].usEntity_NoOffset = 60000;
  }
  db.prefix->usPrefix_Num = 6000;
  std::unique_ptr<zb410q_prefix_sel_list> list(new zb410q_prefix_sel_list);
  struct Ctx {
    int second = 0;
    int polls = 0;
    int stop_at = -1;
  } ctx;
  PrefixSearchHooks hooks;
  hooks.ctx = &ctx;
  hooks.second_hit = [](void* c) { static_cast<Ctx*>(c)->second++; };
  hooks.stop = [](void* c) {
    auto* x = static_cast<Ctx*>(c);
    return x->stop_at >= 0 && ++x->polls > x->stop_at;
  };
  // The list stops at PREFIX_SEL_MAX with result 0, and second_hit runs once however many hits
  // follow.
  ASSERT_EQ(0, RefPrefix_Search(db, "a", list.get(), &hooks));
  EXPECT_EQ(uint32_t(PREFIX_SEL_MAX), list->uiNum);
  EXPECT_STREQ("A500", list->stHit[5000].ucPrefix);  // "A5000", 4 characters shown
  // Entity index 60000 is out of range, so the entity text is empty.
  EXPECT_STREQ("", list->stHit[0].ucEntity);
  EXPECT_EQ(1, ctx.second);
  // stop turns true on its 101st poll; the search then returns 1.
  ctx.stop_at = 100;
  EXPECT_EQ(1, RefPrefix_Search(db, "A", list.get(), &hooks));
  EXPECT_EQ(0u, list->uiNum);  // stopped: the list is emptied
}

TEST(PrefixDatabase, JoinedListAndGroupWritersRoundTrip) {
  Fixture f;
  f.write_group({{"JA", 0, 0}, {"VK", 1, 999}});
  // The list is allocated by the callee and must be released through RefFree.
  zb410q_prefix_db_rec* list = nullptr;
  int n = 0;
  ASSERT_EQ(0, Ind_AreaB_LogBook_CreateDataBaseListTbl(f.dir.c_str(), &list, &n));
  std::unique_ptr<zb410q_prefix_db_rec, RefFree> own(list);
  ASSERT_EQ(2, n);
  EXPECT_EQ(1, list[1].iPrefixIdx);
  EXPECT_STREQ("Australia", list[1].stEntity.cEntity_Name);
  EXPECT_EQ(0x30, list[1].stCQZ.ucCQZ_No[1]);
  EXPECT_STREQ("Tokyo", list[0].ucCity_name);
  EXPECT_STREQ("", list[1].ucCountry_name);
  // Edit and save: the files are rebuilt from the list.
  sidecar::copy_field(list[1].stEntity.cEntity_Name, 34, "Australia (edited)");
  // Saving rebuilds the group's files from the list, so the edited entity name is read back from
  // Entity_File.
  ASSERT_EQ(0, Ind_AreaB_LogBook_DataBaseEdit_Save(f.dir.c_str(), list, n));
  entity_data e;
  ASSERT_EQ(0, Entity_Data_Get(f.dir.c_str(), 1, &e));
  EXPECT_STREQ("Australia (edited)", e.cEntity_Name);
  prefix_data p;
  ASSERT_EQ(0, Prefix_Data_Get(f.dir.c_str(), 1, &p));
  EXPECT_STREQ("VK", p.ucPrefixString);
  // An index that does not fit refuses the write; the file stays as it was.
  std::string before = testutil::ReadFile(f.dir / "GL_No_File");
  // GL_MAX is one past the last GL entry, so the writer returns 1 before touching the file.
  list[0].iGLIdx = GL_MAX;
  EXPECT_EQ(1, Ind_AreaB_LogBook_CreateGLTbl(f.dir.c_str(), list, n));
  EXPECT_EQ(before, testutil::ReadFile(f.dir / "GL_No_File"));
}

// The sorted index answers exactly as the search over the table does, and the
// copy kept while the logbook is open follows the editor's writes.
TEST(PrefixIndex, SameHitsAsTableOrderSearchAndKeptCopyFollowsWrites) {
  Fixture f;
  // Positions 0..5 are JA, VK, JE, ja1, J and VK9X, which the Longest cases below refer to.
  f.write_group({{"JA", 0, 0}, {"VK", 1, 999}, {"JE", 0, 0}, {"ja1", 0, 0}, {"J", 0, 0}, {"VK9X", 1, 999}});
  RefPrefixDb db;
  ASSERT_EQ(0, RefPrefixDb_Load(f.dir.c_str(), &db));
  RefPrefixIndex index;
  ASSERT_EQ(0, index.Load(f.dir.c_str()));
  std::unique_ptr<zb410q_prefix_sel_list> a(new zb410q_prefix_sel_list), b(new zb410q_prefix_sel_list);
  for (const char* in : {"J", "j", "JA", "ja1", "JA1", "VK", "vk9x", "VK9XY", "X", "JA1234", "JA12345"}) {
    SCOPED_TRACE(in);
    std::vector<int> at;
    ASSERT_EQ(0, RefPrefix_Search(db, in, a.get()));
    // The fourth argument collects the table positions of the hits; being sorted shows the index
    // reports hits in table order as the linear search does.
    ASSERT_EQ(0, index.Search(in, b.get(), nullptr, &at));
    ASSERT_EQ(a->uiNum, b->uiNum);
    EXPECT_EQ(0, memcmp(a->stHit, b->stHit, a->uiNum * sizeof(zb410q_prefix_sel_rec)));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));  // table order
  }
  // Longest prefix of a whole call (case ignored, texts up to 6 characters).
  struct {
    const char* call;
    int want;
  } longest[] = {{"JA1ABC", 3}, {"JE7XYZ", 2}, {"J9Q", 4}, {"VK9XA", 5}, {"VK2AB", 1}, {"ZL1AB", -1}, {"", -1}};
  for (const auto& c : longest) EXPECT_EQ(c.want, index.Longest(c.call)) << c.call;

  // Kept in memory while open: the files are not read for a search ...
  ASSERT_EQ(0, RefPrefixCache_Open(f.dir.c_str()));
  EXPECT_TRUE(RefPrefixCache_IsOpen(f.dir.c_str()));
  std::string saved = testutil::ReadFile(f.dir / "Prefix_File");
  // With Prefix_File deleted, the search below can only be answered from the copy kept by
  // RefPrefixCache_Open; VK and VK9X give two hits.
  ASSERT_EQ(0, unlink((f.dir / "Prefix_File").c_str()));
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "VK", a.get()));
  EXPECT_EQ(2u, a->uiNum);
  testutil::WriteFile(f.dir / "Prefix_File", saved);
  // ... and read again after the editor saved the group.
  zb410q_prefix_db_rec* list = nullptr;
  int n = 0;
  ASSERT_EQ(0, Ind_AreaB_LogBook_CreateDataBaseListTbl(f.dir.c_str(), &list, &n));
  std::unique_ptr<zb410q_prefix_db_rec, RefFree> own(list);
  sidecar::copy_field(list[1].stPrefix.ucPrefixString, 7, "VP8");
  // After the save, the kept copy is read again: "VK" now finds only VK9X, and "vp" finds the
  // renamed entry, still Australia.
  ASSERT_EQ(0, Ind_AreaB_LogBook_DataBaseEdit_Save(f.dir.c_str(), list, n));
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "VK", a.get()));
  EXPECT_EQ(1u, a->uiNum);
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "vp", a.get()));
  ASSERT_EQ(1u, a->uiNum);
  EXPECT_STREQ("Australia", a->stHit[0].ucEntity);
  RefPrefixCache_Close();
  EXPECT_FALSE(RefPrefixCache_IsOpen(f.dir.c_str()));
  // After closing, the search reads the files again and still finds the saved VP8.
  ASSERT_EQ(0, Ind_AreaC_LogBook_LogPrefixSel_ListCreate(f.dir.c_str(), "VP8", a.get()));
  EXPECT_EQ(1u, a->uiNum);
}

// The index keeps the list's limit, the break flag and the second-hit hook.
TEST(PrefixIndex, FullListBreakFlagAndSecondHit) {
  Fixture f;
  f.write_group({{"JA", 0, 0}});
  RefPrefixDb db;
  ASSERT_EQ(0, RefPrefixDb_Load(f.dir.c_str(), &db));
  // 6000 entries starting with "A", in reverse text order.
  for (int i = 0; i < 6000; ++i) snprintf(db.prefix->stData[i].ucPrefixString, 7, "A%d", 9999 - i);
  db.prefix->usPrefix_Num = 6000;
  RefPrefixIndex index;
  // Build takes the loaded group by move.
  ASSERT_EQ(0, index.Build(std::move(db)));
  std::unique_ptr<zb410q_prefix_sel_list> list(new zb410q_prefix_sel_list);
  struct Ctx {
    int second = 0, polls = 0, stop_at = -1;
  } ctx;
  PrefixSearchHooks hooks;
  hooks.ctx = &ctx;
  hooks.second_hit = [](void* c) { static_cast<Ctx*>(c)->second++; };
  hooks.stop = [](void* c) {
    auto* x = static_cast<Ctx*>(c);
    return x->stop_at >= 0 && ++x->polls > x->stop_at;
  };
  ASSERT_EQ(0, index.Search("a", list.get(), &hooks));
  EXPECT_EQ(uint32_t(PREFIX_SEL_MAX), list->uiNum);
  EXPECT_STREQ("A999", list->stHit[0].ucPrefix);  // table order, not text order
  EXPECT_STREQ("A499", list->stHit[5000].ucPrefix);
  EXPECT_EQ(1, ctx.second);
  ctx.stop_at = 100;
  EXPECT_EQ(1, index.Search("A", list.get(), &hooks));
  EXPECT_EQ(0u, list->uiNum);
}
