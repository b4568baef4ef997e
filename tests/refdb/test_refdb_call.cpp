// Call-sign lookup: the whole-call file, call-sign checks and the rules for
// portable forms over a small table (the shipped data is checked through
// `refdb call` against tests/refdb/call_table.tsv).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/refdb/CallLookup.h"

namespace {

// Prefix group in memory: entity i is named after the prefix of entry i.
RefCallDb small_db(const std::vector<const char*>& prefixes) {
  // Every table is zero-filled by calloc, so entries past the ones set below keep all-zero fields;
  // only the prefix and entity tables get content.
  RefPrefixDb db;
  db.prefix.reset(static_cast<prefix_tbl*>(calloc(1, sizeof(prefix_tbl))));
  db.entity.reset(static_cast<entity_tbl*>(calloc(1, sizeof(entity_tbl))));
  db.cqz.reset(static_cast<cqz_no_tbl*>(calloc(1, sizeof(cqz_no_tbl))));
  db.ituz.reset(static_cast<ituz_no_tbl*>(calloc(1, sizeof(ituz_no_tbl))));
  db.gl.reset(static_cast<gl_no_tbl*>(calloc(1, sizeof(gl_no_tbl))));
  // Entry i gets entity index i, and entity i is named after prefix i, so a lookup's cEntity
  // equals the prefix text it matched.
  for (size_t i = 0; i < prefixes.size(); ++i) {
    prefix_data& p = db.prefix->stData[i];
    sidecar::copy_field(p.ucPrefixString, 7, prefixes[i]);
    p.usEntity_NoOffset = uint16_t(i);
    // COUNTRY_NONE on every entry means each hit reports an empty country, which
    // PortableFormsPickThePlace checks.
    p.usCountry_NoOffset = COUNTRY_NONE;
    sidecar::copy_field(db.entity->stData[i].cEntity_Name, 34, prefixes[i]);
  }
  db.prefix->usPrefix_Num = uint16_t(prefixes.size());
  RefCallDb out;
  // Build takes the group by move; a nonzero result only fails the expectation, and the database
  // is returned anyway.
  EXPECT_EQ(0, out.prefixes.Build(std::move(db)));
  return out;
}

}  // namespace

TEST(CallLookup, ExactCallFileLinesAndCallSigns) {
  std::vector<RefExactCall> calls;
  // Two good lines around an empty one, with CRLF and LF endings; the second number lands in
  // usCQZ_NoOffset and the fifth in usCountry_NoOffset.
  std::string good = "W1AW\t1\t2\t3\t4\t999\t0\r\n\r\nkc4aaa\t5\t38\t73\t9\t999\t0\n";
  ASSERT_EQ(0, RefCall_Parse_Exact(good.data(), good.size(), &calls));
  ASSERT_EQ(2u, calls.size());
  EXPECT_STREQ("KC4AAA", calls[0].cCall);  // upper-cased, sorted
  EXPECT_EQ(38, calls[0].stIdx.usCQZ_NoOffset);
  EXPECT_EQ(999, calls[1].stIdx.usCountry_NoOffset);
  struct {
    const char* text;
    int line;
  } bad[] = {{"W1AW\t1\t2\t3\t4\t5\r\n", 1},                        // six fields
             {"W1AW\t1\t2\t3\t4\t5\t6\r\n\r\nW 1AW\t1\t2\t3\t4\t5\t6\r\n", 3},  // not a call
             {"W1AW\t1\t2\t3\t4\t5\t70000\r\n", 1},                 // beyond 16 bits
             {"\t1\t2\t3\t4\t5\t6\r\n", 1},
             {"ABCDEFGHIJKLMNOPQRSTU\t1\t2\t3\t4\t5\t6\r\n", 1}};  // 21 characters
  for (const auto& b : bad) {
    EXPECT_EQ(b.line, RefCall_Parse_Exact(b.text, strlen(b.text), &calls)) << b.text;
    EXPECT_TRUE(calls.empty());
  }
  char out[REF_CALL_MAX + 1];
  // Surrounding whitespace, the newline included, is trimmed and letters are upper-cased; the
  // slash of a portable form stays.
  EXPECT_TRUE(RefCall_Normalize(" dl1ab/p\n", out));
  EXPECT_STREQ("DL1AB/P", out);
  for (const char* no : {"", "  ", "DL1 AB", "DL1AB;", "ÄB1C", "ABCDEFGHIJKLMNOPQRSTU"})
    EXPECT_FALSE(RefCall_Normalize(no, out)) << no;
}

TEST(CallLookup, PortableFormsPickThePlace) {
  // Pairs such as UA/UA9, W/W4 and DL/EA8 make each portable rule choose between competing
  // prefixes.
  RefCallDb db = small_db({"DL", "EA8", "VK9X", "W", "UA", "UA9", "KH6", "VE", "F", "W4"});
  RefExactCall e{};
  sidecar::copy_field(e.cCall, sizeof e.cCall, "KC4AAA");
  e.stIdx.usEntity_NoOffset = 0;  // any entity: what matters is that it wins
  e.stIdx.usCountry_NoOffset = COUNTRY_NONE;
  db.exact.push_back(e);
  struct {
    const char* call;
    const char* match;  // nullptr: no match
  } cases[] = {
      {"DL1AB", "DL"},        {"EA8/DL1AB", "EA8"},   {"DL1AB/EA8", "EA8"},  {"DL1AB/P", "DL"},
      {"DL1AB/M/QRP", "DL"},  {"VK9X/W1AW", "VK9X"},  {"W1AW/VK9X", "VK9X"}, {"KH6XX/M", "KH6"},
      {"UA9ABC/1", "UA"},     {"UA1ABC/9", "UA9"},    {"W1AW/4", "W4"},      {"VE3/DL1AB", "VE"},
      {"KC4AAA", "=KC4AAA"},  {"KC4AAA/P", "=KC4AAA"}, {"W1AW/MM", nullptr},  {"DL1AB/AM", nullptr},
      {"QQ1AB", nullptr},     {"/P", nullptr},        {"F/QQ1AB", "F"},      {"QQ1AB/F", "F"},
  };
  // The cases expect a single-digit suffix to replace the call's digit (UA1ABC/9 finds UA9, W1AW/4
  // finds W4), /P, /M and /QRP to be ignored, /MM and /AM to match nothing, and a prefix on either
  // side of the slash to win even when the home call (QQ1AB) matches nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    RefCallInfo info;
    if (!c.match) {
      EXPECT_EQ(1, RefCall_Lookup(db, c.call, &info));
      continue;
    }
    ASSERT_EQ(0, RefCall_Lookup(db, c.call, &info));
    EXPECT_STREQ(c.match, info.cMatch);
    // Exact-call hits report '=' plus the call as cMatch; their entity comes from the exact
    // entry's index, so the text check is skipped.
    if (c.match[0] != '=') {
      EXPECT_STREQ(c.match, info.cEntity);
    }
    EXPECT_STREQ("", info.cCountry);
  }
}
