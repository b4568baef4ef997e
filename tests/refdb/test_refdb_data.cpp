// Our shipped reference data (data/), built into a working directory by the
// same code as `sidecar init`, answers prefix lookups from every continent.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestUtil.h"
#include "ctrlmain/refdb/PrefixDb.h"
#include "ctrlmain/refdb/RefDbInit.h"

namespace {

class ShippedData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testutil::TempDir("refdb_data");
    DbUpdateRun run;
    std::string err;
    ASSERT_EQ(0, RefDb_Init_Workdir(SIDECAR_DATA_DIR, dir_->c_str(), &run, &err)) << err;
    EXPECT_TRUE(run.lines.empty());
    db_ = new RefPrefixDb;
    ASSERT_EQ(0, RefPrefixDb_Load(dir_->c_str(), db_));
  }
  static void TearDownTestSuite() {
    delete db_;
    delete dir_;
  }
  // The hit whose prefix text is exactly p.
  static bool find(const char* p, zb410q_prefix_sel_rec* out) {
    auto list = std::make_unique<zb410q_prefix_sel_list>();
    if (RefPrefix_Search(*db_, p, list.get()) != 0) return false;
    for (uint32_t i = 0; i < list->uiNum; ++i)
      if (strcasecmp(list->stHit[i].ucPrefix, p) == 0) {
        *out = list->stHit[i];
        return true;
      }
    return false;
  }
  static testutil::TempDir* dir_;
  static RefPrefixDb* db_;
};
testutil::TempDir* ShippedData::dir_;
RefPrefixDb* ShippedData::db_;

}  // namespace

TEST_F(ShippedData, PrefixesFromEveryContinent) {
  struct Case {
    const char* prefix;
    const char* entity;
    int cq, itu;
    const char* country;
  } cases[] = {
      {"JA", "Japan", 25, 45, "Japan"},
      {"VK", "Australia", 30, 59, "Australia"},
      {"PY", "Brazil", 11, 15, "Brazil"},
      {"9A", "Croatia", 15, 28, "Croatia"},
      {"KH6", "Hawaii", 31, 61, "United States"},
      {"ZS", "South Africa", 38, 57, "South Africa"},
      {"LU", "Argentina", 13, 14, "Argentina"},
      {"5Z", "Kenya", 37, 48, "Kenya"},
      {"VE", "Canada", 5, 9, "Canada"},
      {"ZL", "New Zealand", 32, 60, "New Zealand"},
      {"G", "England", 14, 27, "Britain (UK)"},
      {"vu", "India", 22, 41, "India"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    zb410q_prefix_sel_rec h;
    ASSERT_TRUE(find(c.prefix, &h));
    EXPECT_STREQ(c.entity, h.ucEntity);
    EXPECT_EQ(c.cq, h.iCQZ);
    EXPECT_EQ(c.itu, h.iITUZ);
    EXPECT_STREQ(c.country, h.ucCountry);
    EXPECT_EQ(4u, strlen(h.ucGL));
    EXPECT_NE(0u, strlen(h.ucCity));
  }
}

TEST_F(ShippedData, TablesTheCardDoesNotCarryAndMapPositions) {
  const char* d = dir_->c_str();
  int32_t ofs = 0;
  uint8_t dst = 0;
  ASSERT_EQ(0, Gmt_Offset_Get(d, 0, &ofs, &dst));
  EXPECT_LE(ofs, -11 * 3600);
  char rst[4];
  ASSERT_EQ(0, RST_Data_Get(d, 9, rst));
  EXPECT_STREQ("599", rst);
  cqz_no_data z;
  ASSERT_EQ(0, CQZ_No_Data_Get(d, 24, &z));
  EXPECT_EQ(25, Ref_Bcd_To_Int(z.ucCQZ_No));
  ituz_no_data iz;
  ASSERT_EQ(0, ITUZ_No_Data_Get(d, 89, &iz));
  EXPECT_EQ(90, Ref_Bcd_To_Int(iz.ucITUZ_No));
  uint8_t ez[224];
  ASSERT_EQ(0, Earth_Zone_File_Read(d, ez));
  EXPECT_STREQ("Africa", reinterpret_cast<char*>(ez + 68 + 9));
  // Locator JJ00 (0..2 E, 0..1 N) lies just east of Greenwich above the equator row.
  gl_no_data g;
  int jj00 = ((9 * 18 + 9) * 10 + 0) * 10 + 0;
  ASSERT_EQ(0, GL_No_Data_Get(d, jj00, &g));
  EXPECT_STREQ("JJ00", g.cGL_No);
  EXPECT_EQ(371 + 2, g.siGL_No_GridPos_X);
  EXPECT_EQ(160, g.siGL_No_GridPos_Y);  // centre 0.5 N: one row above the equator row 161
  EXPECT_EQ(50, int16_t(g.siGL_No_NorthLatitude));
}

// Every entity's primary prefix is a prefix, and an entity carries its own
// country: never a neighbour's across the sea.
TEST_F(ShippedData, PrimaryPrefixesAndOwnCountries) {
  struct Case {
    const char* prefix;
    const char* entity;
    const char* country;  // "" none
    const char* city;
  } cases[] = {
      {"UA", "European Russia", "Russia", "Moscow"},
      {"4U1I", "ITU HQ", "Switzerland", nullptr},
      {"VP8", "Falkland Islands", "Falkland Islands", "Stanley"},
      {"KL", "Alaska", "United States", "Anchorage"},
      {"EA8", "Canary Islands", "Spain", nullptr},
      {"VK9X", "Christmas Island", "", ""},   // its own country did not fit the 230
      {"CE9", "Antarctica", "", ""},
      {"KG4", "Guantanamo Bay", "United States", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    zb410q_prefix_sel_rec h;
    ASSERT_TRUE(find(c.prefix, &h));
    EXPECT_STREQ(c.entity, h.ucEntity);
    EXPECT_STREQ(c.country, h.ucCountry);
    if (c.city) {
      EXPECT_STREQ(c.city, h.ucCity);
    }
  }
  // "UA" finds European Russia first, then the Asiatic Russia prefixes.
  auto list = std::make_unique<zb410q_prefix_sel_list>();
  ASSERT_EQ(0, RefPrefix_Search(*db_, "UA", list.get()));
  ASSERT_GT(list->uiNum, 1u);
  EXPECT_STREQ("European Russia", list->stHit[0].ucEntity);
}
