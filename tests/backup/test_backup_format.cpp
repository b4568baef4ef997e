// The backup file formats and checks, the answers to the radio, the file
// cursor, the tags and the channel numbering.
#include <gtest/gtest.h>

#include <cstring>

#include "ctrlmain/backup/core/BackupFormat.h"

namespace {

// A menu file as stored: the save command, count n and n bytes, n + 2 bytes with no checksum.
BkBytes MenuFile(int n) {
  BkBytes b = {BK_MENU_SAVE, uint8_t(n)};
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(i * 7));
  return b;
}
// A channel-memory file: the save command, a big-endian 16-bit length l and l bytes, l + 3 bytes
// in all.
BkBytes MemFile(int l) {
  BkBytes b = {BK_MEM_SAVE, uint8_t(l >> 8), uint8_t(l)};
  for (int i = 0; i < l; ++i) b.push_back(uint8_t(i * 3));
  return b;
}

// A file is accepted only when its first byte is the kind's save command and its size is exactly
// the count plus 2 (menu) or the length plus 3 (memory). A refusal gives 16 and an empty load
// body.
TEST(BackupFormat, FileChecksTable) {
  struct Case {
    const char* what;
    BkKind k;
    BkBytes file;
    uint8_t want;
  };
  // A count of 10 calls for 12 bytes, so 13 or 11 bytes are refused.
  BkBytes menu_long = MenuFile(10);
  menu_long.push_back(0);
  BkBytes menu_short = MenuFile(10);
  menu_short.pop_back();
  BkBytes mem_long = MemFile(100);
  mem_long.push_back(0);
  BkBytes mem_short = MemFile(100);
  mem_short.pop_back();
  // A length of exactly BK_MEM_MAX is accepted. One more is refused even though the size matches.
  BkBytes mem_over = MemFile(BK_MEM_MAX + 1);
  BkBytes menu_wrong = MenuFile(4);
  menu_wrong[0] = 0x35;
  const Case cases[] = {
      {"menu sound", BK_MENU, MenuFile(10), 0},
      {"menu empty block", BK_MENU, MenuFile(0), 0},
      {"menu 255", BK_MENU, MenuFile(255), 0},
      {"menu one byte over", BK_MENU, menu_long, 16},
      {"menu truncated", BK_MENU, menu_short, 16},
      {"menu first byte", BK_MENU, menu_wrong, 16},
      {"menu header only", BK_MENU, BkBytes{BK_MENU_SAVE}, 16},
      {"menu nothing", BK_MENU, BkBytes{}, 16},
      {"mem sound", BK_MEMCH, MemFile(100), 0},
      {"mem frame limit", BK_MEMCH, MemFile(BK_MEM_MAX), 0},
      {"mem beyond the frame limit", BK_MEMCH, mem_over, 16},
      {"mem one byte over", BK_MEMCH, mem_long, 16},
      {"mem truncated", BK_MEMCH, mem_short, 16},
      {"mem menu file", BK_MEMCH, MenuFile(10), 16},
      {"mem header cut", BK_MEMCH, BkBytes{BK_MEM_SAVE, 0}, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bk_CheckFile(c.k, c.file.data(), c.file.size()), c.want) << c.what;
    const BkBytes body = Bk_LoadBody(c.k, c.file.data(), c.file.size());
    if (c.want) {
      EXPECT_TRUE(body.empty()) << c.what;
    } else {
      ASSERT_EQ(body.size(), c.file.size()) << c.what;
      // The load body is the file with its first byte replaced: 0x35 for a menu, 0x3D for memory.
      EXPECT_EQ(body[0], c.k == BK_MENU ? 0x35 : 0x3D) << c.what;
      EXPECT_TRUE(std::equal(body.begin() + 1, body.end(), c.file.begin() + 1)) << c.what;
    }
  }
}

// Bk_FileFromBlock drops the frame's trailing checksum, so the 43-byte frame becomes the 42-byte
// file.
TEST(BackupFormat, BlockToFileRoundTrip) {
  // The frame as cut (with its checksum) becomes N + 2 / L + 3 bytes.
  BkBytes menu = MenuFile(40);
  menu.push_back(0xAA);
  EXPECT_EQ(Bk_FileFromBlock(BK_MENU, menu.data(), menu.size()), MenuFile(40));
  BkBytes mem = MemFile(BK_MEM_DATA);
  mem.push_back(0xAA);
  EXPECT_EQ(Bk_FileFromBlock(BK_MEMCH, mem.data(), mem.size()), MemFile(BK_MEM_DATA));
  // Shorter than announced, or the wrong command: nothing.
  EXPECT_TRUE(Bk_FileFromBlock(BK_MENU, menu.data(), 20).empty());
  // 20 bytes are fewer than the 43 that a count of 40 needs. A menu frame is not taken as a memory
  // frame.
  EXPECT_TRUE(Bk_FileFromBlock(BK_MEMCH, menu.data(), menu.size()).empty());
}

// Save answers carry the kind's save command, a count of 1 (one byte for menus, two for memory)
// and the code. Load failures use 0x35 or 0x3D in place of the save command.
TEST(BackupFormat, AnswersAndMessages) {
  EXPECT_EQ(Bk_SaveAnswerBody(BK_MENU, 0), (BkBytes{0x34, 0x01, 0x00}));
  EXPECT_EQ(Bk_SaveAnswerBody(BK_MEMCH, 4), (BkBytes{0x3C, 0x00, 0x01, 0x04}));
  EXPECT_EQ(Bk_LoadFailBody(BK_MENU, 16), (BkBytes{0x35, 0x01, 0x10}));
  EXPECT_EQ(Bk_LoadFailBody(BK_MEMCH, 16), (BkBytes{0x3D, 0x00, 0x01, 0x10}));
  EXPECT_EQ(Bk_AnswerCode(0, 2), 4);
  EXPECT_EQ(Bk_AnswerCode(1, 128), 1);
  EXPECT_EQ(Bk_AnswerCode(0, 129), 129);
  EXPECT_STREQ(Bk_ErrorMsg(129, 0, false), "CF CARD IS NOT READY.");
  EXPECT_STREQ(Bk_ErrorMsg(32, 0, true), "");  // a missing file before the first save
  EXPECT_STREQ(Bk_ErrorMsg(32, 0, false), "INVALID FILE.");
  EXPECT_STREQ(Bk_ErrorMsg(4, 0, true), "DISK FULL");
  EXPECT_STREQ(Bk_ErrorMsg(0, 2, true), "SELECT FILE AND PRESS FILE KEY.");
}

// Direction 0 moves up and 1 moves down. In save mode the cursor may rest on index n, the empty
// slot after n names; load mode stops at n - 1. An out-of-range position wraps to 0 in save mode
// and to the last name in load mode. The question survives only an unchanged position.
TEST(BackupFormat, CursorMovesDropTheOverwriteQuestion) {
  struct Case {
    uint32_t pos;
    bool pending;
    int dir;
    uint32_t n;
    bool save;
    uint32_t want_pos;
    bool want_pending;
  };
  const Case cases[] = {
      {0, true, 0, 3, true, 0, true},    // stays at the first entry: question kept
      {1, true, 0, 3, true, 0, false},   // moved up
      {1, true, 1, 3, true, 2, false},   // moved down
      {3, true, 1, 3, true, 3, true},    // empty slot is the last in save mode
      {2, false, 1, 3, false, 2, false}, // load mode stops at the last name
      {7, true, 1, 3, true, 0, false},   // beyond the list: wraps to 0 in save mode
      {7, true, 1, 3, false, 2, false},  // and to the last name in load mode
  };
  for (const Case& c : cases) {
    BkCursor cur{c.pos, c.pending};
    Bk_CursorMove(&cur, c.dir, c.n, c.save);
    EXPECT_EQ(cur.pos, c.want_pos) << c.pos << " dir " << c.dir;
    EXPECT_EQ(cur.overwrite_pending, c.want_pending) << c.pos << " dir " << c.dir;
  }
}

// A tag holds at most 12 characters plus its terminator. Newlines and non-ASCII bytes are refused.
TEST(BackupFormat, TagValidation) {
  char t[BK_TAG_CHARS] = {};
  EXPECT_TRUE(Bk_TagValid(t));
  EXPECT_TRUE(Bk_TagSet(t, "DX NET 7MHZ"));
  EXPECT_STREQ(t, "DX NET 7MHZ");
  EXPECT_TRUE(Bk_TagSet(t, "123456789012"));
  EXPECT_FALSE(Bk_TagSet(t, "1234567890123"));  // 13: no room for the end
  EXPECT_FALSE(Bk_TagSet(t, std::string("A\nB")));
  EXPECT_FALSE(Bk_TagSet(t, std::string("\xC3\xA9t\xC3\xA9")));
  EXPECT_STREQ(t, "123456789012");  // refused texts leave the tag

  // The image holds one 13-byte record per channel, record i at offset i × 13. Records 1 to 3 each
  // break a rule and are blanked, and the return value 3 counts them.
  uint8_t img[BK_TAG_FILE] = {};
  memcpy(img, "GOOD", 4);
  memset(img + 13, 'X', 13);            // no end within the field
  memcpy(img + 26, "BAD\x07", 4);       // control character
  memcpy(img + 39, "A\0B", 3);          // junk after the end
  memcpy(img + 98 * 13, "LAST", 4);
  char tags[BK_CHANNELS][BK_TAG_CHARS];
  // Filling with Q makes any tag the call fails to write show up as a mismatch.
  memset(tags, 'Q', sizeof tags);
  EXPECT_EQ(Bk_TagsFromFile(img, sizeof img, tags), 3);
  EXPECT_STREQ(tags[0], "GOOD");
  EXPECT_STREQ(tags[1], "");
  EXPECT_STREQ(tags[2], "");
  EXPECT_STREQ(tags[3], "");
  EXPECT_STREQ(tags[98], "LAST");
  // A size one byte short of BK_TAG_FILE returns -1, and tags[0] still reads GOOD afterwards.
  EXPECT_EQ(Bk_TagsFromFile(img, sizeof img - 1, tags), -1);
  EXPECT_STREQ(tags[0], "GOOD");
}

// Group 1 holds channels 1 to 19 as 1-01 to 1-19, and each later group holds 20. So channel 20 is
// 2-01, channel 45 is 3-06 and channel 99 is 5-20.
TEST(BackupFormat, NumberingAndFirstRowForEveryRow) {
  char g[8], c[8];
  Bk_GroupNo(19, g);
  EXPECT_STREQ(g, "1-19");
  Bk_GroupNo(20, g);
  EXPECT_STREQ(g, "2-01");
  Bk_GroupNo(99, g);
  EXPECT_STREQ(g, "5-20");
  // Every channel is found from its group number, its consecutive number
  // and its plain number.
  for (int ch = 1; ch <= BK_CHANNELS; ++ch) {
    Bk_GroupNo(ch, g);
    Bk_ConsecutiveNo(ch, c);
    char plain[8];
    snprintf(plain, sizeof plain, "%d", ch);
    EXPECT_EQ(Bk_ChannelIndex(g, 4), ch - 1) << g;
    if (ch < 20) {
      EXPECT_EQ(Bk_ChannelIndex(c, 4), ch - 1) << c;
    }
    EXPECT_EQ(Bk_ChannelIndex(plain, strlen(plain)), ch - 1) << plain;
  }
  EXPECT_EQ(Bk_ChannelIndex("1-45", 4), 44);  // consecutive beyond group 1
  // 6-01, 0 and 100 fall outside channels 1 to 99 and give -1.
  EXPECT_EQ(Bk_ChannelIndex("6-01", 4), -1);
  EXPECT_EQ(Bk_ChannelIndex("0", 1), -1);
  EXPECT_EQ(Bk_ChannelIndex("100", 3), -1);
  EXPECT_EQ(Bk_ChannelIndex("", 0), -1);
  int v[9];
  // Rows count up from the given index and wrap modulo BK_CHANNELS. Starting at 95, row 3 is index
  // 98 (channel 99).
  Bk_VisibleTags(95, v);
  EXPECT_EQ(v[3], 98);
  EXPECT_EQ(v[4], 0);  // after channel 99 comes channel 1
}

// The frequency is stored as decimal digits in nibbles: 14250000 Hz puts 0x14 and 0x25 in bytes 1
// and 2. Decoding fails for mode 12, one past PKT-FM's 11, and for the nibble A in byte 3.
TEST(BackupFormat, ChannelRecords) {
  BkChannel ch;
  ch.ch = 42;
  ch.hz = 14250000;
  ch.mode = 1;
  uint8_t rec[BK_REC];
  Bk_ChannelEncode(ch, rec);
  EXPECT_EQ(rec[1], 0x14);
  EXPECT_EQ(rec[2], 0x25);
  BkChannel back;
  ASSERT_TRUE(Bk_ChannelDecode(rec, &back));
  EXPECT_EQ(back.hz, 14250000u);
  EXPECT_EQ(Bk_FreqText(back.hz), "14.250.000");
  EXPECT_STREQ(Bk_ModeName(back.mode), "USB");
  EXPECT_EQ(Bk_ModeFromName("PKT-FM"), 11);
  rec[5] = 12;
  EXPECT_FALSE(Bk_ChannelDecode(rec, &back));
  rec[5] = 1;
  rec[3] = 0x1A;
  EXPECT_FALSE(Bk_ChannelDecode(rec, &back));
}

}  // namespace

#include "ctrlmain/backup/core/MemCsv.h"

namespace {

// MemCsv_ToFile starts from the file it is given, so bytes the CSV does not describe, such as
// rest[0] and the empty records, come back unchanged. A tag with a comma and quotes is written
// quoted, with each inner quote doubled.
TEST(MemCsv, RoundTripKeepsChannelsTagsAndOtherBytes) {
  BkBytes file(3 + BK_MEM_DATA, 0);
  file[0] = BK_MEM_SAVE;
  file[1] = uint8_t(BK_MEM_DATA >> 8);
  file[2] = uint8_t(BK_MEM_DATA & 0xFF);
  char tags[BK_CHANNELS][BK_TAG_CHARS] = {};
  const struct {
    int ch;
    uint32_t hz;
    int mode;
    const char* tag;
  } rows[] = {{1, 14250000, 1, "DX, \"NET\""}, {20, 7074000, 10, "FT8"}, {99, 50313000, 11, ""}};
  for (const auto& r : rows) {
    BkChannel c;
    c.ch = r.ch;
    c.hz = r.hz;
    c.mode = r.mode;
    c.rest[0] = 0x77;
    Bk_ChannelEncode(c, file.data() + 3 + (r.ch - 1) * BK_REC);
    Bk_TagSet(tags[r.ch - 1], r.tag);
  }
  std::string csv, err;
  ASSERT_TRUE(MemCsv_FromFile(file, tags, &csv, &err)) << err;
  EXPECT_NE(csv.find("1,14250000,USB,\"DX, \"\"NET\"\"\"\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("20,7074000,PKT-U,FT8\n"), std::string::npos) << csv;
  BkBytes back;
  char tags2[BK_CHANNELS][BK_TAG_CHARS];
  ASSERT_TRUE(MemCsv_ToFile(csv, file, &back, tags2, &err)) << err;
  EXPECT_EQ(back, file);
  EXPECT_EQ(memcmp(tags, tags2, sizeof tags), 0);
}

TEST(MemCsv, BadLinesAreNamed) {
  const struct {
    const char* csv;
    const char* want;
  } cases[] = {
      {"0,7000000,USB,x\n", "line 1: channel"},
      {"100,7000000,USB,x\n", "line 1: channel"},
      {"channel,frequency,mode,tag\n5,7000000,XYZ,x\n", "line 2: unknown mode"},
      {"5,123456789,USB,x\n", "line 1: frequency"},
      {"5,7000000,USB,THIRTEEN CHARS\n", "line 1: tag"},
      {"5,7000000,USB,\"open\n", "line 1: unterminated"},
      {"5,7000000,USB,a\n5,7000000,USB,b\n", "line 2: channel 5 twice"},
      {"5,7000000,USB\n", "line 1: want"},
  };
  for (const auto& c : cases) {
    BkBytes f;
    std::string err;
    EXPECT_FALSE(MemCsv_ToFile(c.csv, {}, &f, nullptr, &err)) << c.csv;
    EXPECT_EQ(err.rfind(c.want, 0), 0u) << c.csv << " -> " << err;
  }
  std::string csv, err;
  BkBytes shortfile = {BK_MEM_SAVE, 0, 5, 1, 2, 3, 4};
  EXPECT_FALSE(MemCsv_FromFile(shortfile, nullptr, &csv, &err));
}

// The name is trimmed of surrounding spaces and gets the ident added unless it already ends in it.
// It is refused when empty, longer than 20 characters before the ident, ending in another
// extension, or holding characters outside those accepted here: letters, digits, '_' and '-'.
TEST(BackupFormat, TypedNamesTable) {
  struct Case {
    const char* typed;
    const char* ident;
    const char* want;  // "" refused
  };
  const Case cases[] = {
      {"MyBank", "mcl", "MyBank.mcl"},
      {"MyBank.mcl", "mcl", "MyBank.mcl"},
      {"  Contest_2026-a  ", "mep", "Contest_2026-a.mep"},
      {"Menu000.mep", "mep", "Menu000.mep"},
      {"Menu000.med", "med", "Menu000.med"},
      {"Menu000.mep", "med", ""},          // another model's ident
      {"ABCDEFGHIJKLMNOPQRST", "mep", "ABCDEFGHIJKLMNOPQRST.mep"},
      {"ABCDEFGHIJKLMNOPQRSTU", "mep", ""},  // 21 characters
      {"", "mep", ""},
      {"   ", "mep", ""},
      {".mep", "mep", ""},
      {"..", "mep", ""},
      {"../menu", "mep", ""},
      {"a/b", "mep", ""},
      {"a b", "mep", ""},
      {"x.txt", "mep", ""},
      {"x\\y", "mep", ""},
      {"new\n", "mep", ""},
      {"name,1", "mcl", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Bk_TypedName(c.typed, c.ident), c.want) << '"' << c.typed << '"';
}

// Model 1 adds 2 to each folder name and has its own idents. Only channel memory has a tag folder,
// and the stem depends only on the kind.
TEST(BackupFormat, FoldersOfBothModels) {
  struct Case {
    BkKind k;
    uint8_t model;
    const char *folder, *tags, *ident;
  };
  const Case cases[] = {
      {BK_MENU, 0, "/menu/", nullptr, "mep"},
      {BK_MENU, 1, "/menu2/", nullptr, "med"},
      {BK_MEMCH, 0, "/memCh/", "/memChTag/", "mcl"},
      {BK_MEMCH, 1, "/memCh2/", "/memChTag2/", "mcd"},
  };
  for (const Case& c : cases) {
    const BkFolders f = Bk_Folders(c.k, c.model);
    EXPECT_STREQ(f.folder, c.folder);
    EXPECT_STREQ(f.ident, c.ident);
    if (c.tags) EXPECT_STREQ(f.tag_folder, c.tags);
    else EXPECT_EQ(f.tag_folder, nullptr);
    EXPECT_STREQ(f.stem, c.k == BK_MENU ? "Menu" : "MemCh");
  }
}

}  // namespace
