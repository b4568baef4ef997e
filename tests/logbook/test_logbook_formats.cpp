// The four log formats: exact lines, round trips, the readers' rules, other
// programs' files, and an independent ADIF reader on every exported file.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "ctrlmain/logbook/LogFormat.h"
#include "logbook/LogTestUtil.h"

using namespace logtest;

namespace {

// Failure is an EXPECT, not an ASSERT, so the caller still gets whatever text was written and the
// test goes on. The summary header h is optional and null by default.
std::string Export(int fmt, const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* h = nullptr) {
  std::string s;
  EXPECT_TRUE(LogBook_Export(fmt, l, h, &s));
  return s;
}

// Each call loads into a fresh list from NewList. A failed load is recorded, but the list is still
// returned for the caller's checks.
ListPtr Import(int fmt, const std::string& text) {
  ListPtr l = NewList();
  EXPECT_TRUE(LogBook_Import(fmt, text, l.get()));
  return l;
}

TEST(LogAdif, RecordLinesBandModeAndReportLengths) {
  auto l = NewList();
  FillList(l.get(), 2);
  // A three-digit and a two-digit report give different length prefixes: 599 must appear as
  // <RST_RCVD:3> and 59 as <RST_SENT:2>.
  l->stRecord[0].SelfRST = 599;
  l->stRecord[0].OtherRST = 59;
  std::string s = Export(FMT_ADIF, *l);
  // rfind at position 0 is a starts-with check, so the header text, ADIF version and program id
  // must open the file in this order.
  EXPECT_EQ(s.rfind("Sidecar logbook export\r\n<ADIF_VER:5>3.1.4\r\n<PROGRAMID:7>Sidecar\r\n", 0), 0u);
  // In record 0, SelfRST goes out as RST_RCVD and OtherRST as RST_SENT. Frequency 14.02 names band
  // 20m, and USB becomes mode SSB with submode USB. The raw Band and Mode text is repeated in
  // APP_SIDECAR fields. Every length counts characters, so "tnx qso" is 7.
  const char* expect =
      "<eoh>\r\n<qso_date:8>20051225\r\n<time_on:4>0000\r\n<band:3>20m\r\n<call:4>W0AW\r\n"
      "<freq:5>14.02\r\n<mode:3>SSB\r\n<submode:3>USB\r\n<RST_RCVD:3>599\r\n<RST_SENT:2>59\r\n"
      "<QSLMSG:7>tnx qso\r\n<COMMENT:5>Hiram\r\n<STX:3>100\r\n"
      "<STATION_CALLSIGN:5>JA1SC\r\n<GRIDSQUARE:4>FN31\r\n<MY_GRIDSQUARE:4>PM95\r\n<CQZ:1>5\r\n<ITUZ:1>8\r\n"
      "<PFX:3>JA1\r\n<APP_SIDECAR_BAND:5>14.02\r\n<APP_SIDECAR_MODE:3>USB\r\n<eor>\r\n";
  EXPECT_NE(s.find(expect), std::string::npos) << s;
  // Record 1 on 7.05 MHz gives 40m. CW has no submode, so the reports follow the mode directly.
  EXPECT_NE(s.find("<band:3>40m\r\n<call:4>W1AW\r\n<freq:4>7.05\r\n<mode:2>CW\r\n<RST_RCVD"), std::string::npos);
  // An end time is written where one is known (record 1 ends 00:01).
  EXPECT_NE(s.find("<QSLMSG:7>tnx qso\r\n<time_off:4>0001\r\n"), std::string::npos) << s;
}

TEST(LogAdif, BandAndModeNames) {
  // Frequencies are MHz text. 12.00 lies in no listed band, and empty or non-numeric text also
  // gives a null name.
  struct B { const char* f; const char* band; } bands[] = {
      {"14.02", "20m"}, {"7.00", "40m"}, {"18.06", "17m"}, {"0.47", "630m"}, {"1.85", "160m"},
      {"50.10", "6m"}, {"144.10", "2m"}, {"12.00", nullptr}, {"", nullptr}, {"abc", nullptr}};
  for (const B& b : bands) {
    const char* got = LogBook_AdifBand(b.f);
    if (b.band) {
      EXPECT_STREQ(got, b.band) << b.f;
    } else {
      EXPECT_EQ(got, nullptr) << b.f;
    }
  }
  // USB and LSB become SSB with themselves as submode. RTTY-R, FM-N, PKT-L and PKT-FM fold to
  // their base mode with no submode. FT4 goes out as MFSK with submode FT4. Unknown or empty names
  // give null for both.
  struct M { const char* name; const char* mode; const char* sub; } modes[] = {
      {"USB", "SSB", "USB"}, {"LSB", "SSB", "LSB"}, {"RTTY-R", "RTTY", nullptr}, {"FM-N", "FM", nullptr},
      {"PKT-L", "PKT", nullptr}, {"PKT-FM", "PKT", nullptr}, {"CW", "CW", nullptr}, {"FT8", "FT8", nullptr},
      {"FT4", "MFSK", "FT4"}, {"XYZ", nullptr, nullptr}, {"", nullptr, nullptr}};
  for (const M& m : modes) {
    const char *am, *sm;
    LogBook_AdifMode(m.name, &am, &sm);
    // Nulls become "-" so that one EXPECT_STREQ can compare two pointers that may each be null.
    EXPECT_STREQ(am ? am : "-", m.mode ? m.mode : "-") << m.name;
    EXPECT_STREQ(sm ? sm : "-", m.sub ? m.sub : "-") << m.name;
  }
}

// Fields each format carries, compared after a round trip.
void ExpectCarried(int fmt, const zb410q_rog_record& a, const zb410q_rog_record& b, int i) {
  // The trace tags every failure below with the format and the record index.
  SCOPED_TRACE("format " + std::to_string(fmt) + " record " + std::to_string(i));
  // Only the first two time bytes are compared for all formats, because the ADIF branch below
  // requires the third to come back as zero.
  EXPECT_EQ(memcmp(a.EndDate, b.EndDate, 4), 0);
  EXPECT_EQ(memcmp(a.EndTime, b.EndTime, 2), 0);
  EXPECT_EQ(FieldView(a.OtherCallSign), FieldView(b.OtherCallSign));
  if (fmt == FMT_CABRILLO) {
    EXPECT_EQ(FieldView(a.Freq), FieldView(b.Freq));
    // For Cabrillo, the original Band text must equal the first five characters of the imported
    // one. Mode, REM, QRA and the log number are not required to survive.
    EXPECT_EQ(FieldView(a.Band), FieldView(b.Band).substr(0, 5));
    EXPECT_EQ(a.SelfRST, b.SelfRST);
    EXPECT_EQ(a.OtherRST, b.OtherRST);
    EXPECT_EQ(FieldView(a.SelfCallSign), FieldView(b.SelfCallSign));
    return;
  }
  EXPECT_EQ(FieldView(a.Freq), FieldView(b.Freq));
  EXPECT_EQ(FieldView(a.Band), FieldView(b.Band));
  EXPECT_EQ(FieldView(a.Mode), FieldView(b.Mode));
  EXPECT_EQ(a.SelfRST, b.SelfRST);
  EXPECT_EQ(a.OtherRST, b.OtherRST);
  EXPECT_EQ(FieldView(a.REM), FieldView(b.REM));
  EXPECT_EQ(FieldView(a.QRA), FieldView(b.QRA));
  EXPECT_EQ(FieldView(a.LogNumCount), FieldView(b.LogNumCount));
  // These checks look at the imported record alone. ADIF carries one date, so StartDate must equal
  // EndDate. Seconds come back zero, and the entity and own CQ zone come back empty.
  if (fmt == FMT_ADIF) {
    EXPECT_EQ(memcmp(b.StartDate, b.EndDate, 4), 0);
    EXPECT_EQ(b.EndTime[2], 0);
    EXPECT_EQ(b.StartTime[2], 0);
    EXPECT_STREQ(b.Entity, "");
    EXPECT_EQ(b.SelfCQZoneNo, 0u);
    // Own call, locators and the other station's zones travel in ADIF fields.
    EXPECT_EQ(FieldView(a.SelfCallSign), FieldView(b.SelfCallSign));
    EXPECT_EQ(FieldView(a.OtherGL), FieldView(b.OtherGL));
    EXPECT_EQ(FieldView(a.SelfGL), FieldView(b.SelfGL));
    EXPECT_EQ(a.OtherCQZoneNo, b.OtherCQZoneNo);
    EXPECT_EQ(a.OtherITUZ, b.OtherITUZ);
    EXPECT_EQ(FieldView(a.Prefix), FieldView(b.Prefix));  // the summary counts by it
    return;
  }
  // The byte compare covers the whole struct, including bytes after each terminator and any
  // padding. The text and CSV readers must therefore leave those bytes exactly as FillList did.
  EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);  // text and CSV carry every field
}

TEST(LogFormats, RoundTripEveryFormat) {
  auto l = NewList();
  FillList(l.get(), 12);
  strcpy(l->stRecord[3].REM, "a,b \"c\"");   // CSV quoting
  strcpy(l->stRecord[4].QRA, "x:y <z>");     // text key split, ADIF markup
  // With no terminator present, every writer must bound its read by the field size, as FieldView
  // does here.
  memcpy(l->stRecord[5].Freq, "144.10", 6);  // six characters, no terminator
  for (int fmt : {FMT_ADIF, FMT_TEXT, FMT_CSV, FMT_CABRILLO}) {
    auto back = Import(fmt, Export(fmt, *l));
    // The ASSERT ends the test before the loop below reads records whose count is wrong.
    ASSERT_EQ(back->ulCount, 12u) << fmt;
    for (int i = 0; i < 12; ++i) ExpectCarried(fmt, l->stRecord[i], back->stRecord[i], i);
  }
}

TEST(LogFormats, FullLogExportsAndImportStopsAt5000) {
  auto l = NewList();
  FillList(l.get(), 5000);
  for (int fmt : {FMT_ADIF, FMT_TEXT, FMT_CSV, FMT_CABRILLO}) {
    std::string s = Export(fmt, *l);
    // The Cabrillo text is offered once and the others twice, so the other readers meet 10000
    // records and must stop at 5000.
    auto back = Import(fmt, s + (fmt == FMT_CABRILLO ? "" : s));  // 10000 records offered
    EXPECT_EQ(back->ulCount, fmt == FMT_CABRILLO ? 5000u : 5000u) << fmt;
    // Slot 5000 comes after the last allowed record, and the limit must leave it empty.
    EXPECT_TRUE(Rog_Record_IsEmpty(back->stRecord[5000])) << fmt;
  }
  // The break flag stops an export and a load.
  uint8_t brk = 1;
  std::string s;
  EXPECT_FALSE(LogBook_Export(FMT_CSV, *l, nullptr, &s, &brk));
  auto x = NewList();
  EXPECT_FALSE(LogBook_Import(FMT_TEXT, Export(FMT_TEXT, *l), x.get(), &brk));
}

TEST(LogAdif, ReaderRules) {
  // The reader takes a value up to the next tag, not by its declared length. <call:3>JA1ABC loads
  // all six characters, and <call:20> across a line break keeps ABCDEFGHIJ, cut to the call
  // field's ten characters. Trailing fields without <eor> form no record. Text before the first
  // tag needs an <eoh>, or nothing loads.
  struct Case {
    const char* what;
    std::string text;
    uint32_t count;
    const char* call0;
  } cases[] = {
      {"unit's older file", "<eoh>\r\n<call:6>JA1ABC\r\n<mode:2>CW\r\n<eor>\r\n", 1, "JA1ABC"},
      {"length not relied upon", "<eoh>\r\n<call:3>JA1ABC\r\n<eor>\r\n", 1, "JA1ABC"},
      {"last record without eor", "<eoh>\r\n<call:4>W1AW\r\n<eor>\r\n<call:4>K1AB\r\n", 1, "W1AW"},
      {"no header, several fields a line, any case",
       "<CALL:4>W1AW <Band:3>20M <QSO_DATE:8>20240101 <TIME_ON:6>123456 <EOR>", 1, "W1AW"},
      {"header text with fields", "made by X\n<adif_ver:5>3.1.0 <eoh>\n<call:4>W1AW<eor>", 1, "W1AW"},
      {"header without eoh", "made by X\n<call:4>W1AW<eor>", 0, ""},
      {"value spans lines, cut to width", "<call:20>ABCDEFGHIJ\r\nKLMNOPQR<eor>", 1, "ABCDEFGHIJ"},
      {"length past the end", "<eoh><call:99>W1AW", 0, ""},
      {"empty", "", 0, ""},
  };
  for (const Case& k : cases) {
    auto l = Import(FMT_ADIF, k.text);
    // The count is checked for every case, and the first call only where a record is expected.
    EXPECT_EQ(l->ulCount, k.count) << k.what;
    if (k.count) {
      EXPECT_STREQ(l->stRecord[0].OtherCallSign, k.call0) << k.what;
    }
  }
  // Band keeps the case it was written in ("20M"). The time 123456 is stored as BCD hours 0x12,
  // with the seconds byte left zero.
  auto l = Import(FMT_ADIF, cases[3].text);
  EXPECT_STREQ(l->stRecord[0].Band, "20M");
  EXPECT_EQ(l->stRecord[0].StartTime[0], 0x12);
  EXPECT_EQ(l->stRecord[0].StartTime[2], 0);
  // Other loggers' SSB/USB loads as USB; APP fields win.
  auto m = Import(FMT_ADIF, "<call:4>W1AW<mode:3>SSB<submode:3>LSB<eor><call:4>W2AW<mode:3>FT8<eor>"
                            "<call:4>W3AW<mode:4>RTTY<APP_SIDECAR_MODE:6>RTTY-R<eor>");
  EXPECT_STREQ(m->stRecord[0].Mode, "LSB");
  EXPECT_STREQ(m->stRecord[1].Mode, "FT8");
  EXPECT_STREQ(m->stRecord[2].Mode, "RTTY-R");
}

// A declared length that runs past the record's <eor> (or the end of the
// text) is a bad field: skipped, its record and every later record kept, and
// noted.  Records after the 5000th are counted, never dropped silently.
TEST(LogAdif, BadLengthsAndOverflowAreNotedNotSwallowed) {
  // A length is honoured only when it ends exactly at a tag. <comment:7>a<eor>b keeps "a<eor>b" as
  // the value, so that record and the next load with no bad field. <EOR> in capitals ends a record
  // just as <eor> does, and a type letter after the length (:S or :s) is accepted.
  struct Case {
    const char* what;
    std::string text;
    uint32_t count;
    const char* call1;  // call of the second record
    uint32_t bad;       // records with a bad field
  } cases[] = {
      {"absurd length", "<eoh><call:4>W1AW<CALL:999999999>X <eor><call:4>K1AB<eor>", 2, "K1AB", 1},
      {"ten digits", "<eoh><call:4>W1AW<qslmsg:1234567890>X <eor><call:4>K1AB<eor>", 2, "K1AB", 1},
      {"length into the next record", "<eoh><comment:40>x<eor>\r\n<call:4>K1AB<eor>", 2, "K1AB", 1},
      {"length past the end of the text", "<eoh><call:4>W1AW<eor><call:4>K1AB<comment:99>xy<eor>", 2, "K1AB", 1},
      {"eor written in upper case", "<eoh><call:4>W1AW<name:30>x<EOR><call:4>K1AB<EOR>", 2, "K1AB", 1},
      {"length ending inside the next record", "<eoh><comment:10>x<eor><call:4>K1AB<eor>", 2, "K1AB", 1},
      {"a value holding <eor>, its length ending at a field",
       "<eoh><comment:7>a<eor>b\r\n<call:4>W1AW<eor><call:4>K1AB<eor>", 2, "K1AB", 0},
      {"type indicator", "<eoh><call:4:S>W1AW<eor><call:4:s>K1AB<eor>", 2, "K1AB", 0},
      {"exact length up to eor", "<eoh><call:4>W1AW<comment:3>abc<eor><call:4>K1AB<eor>", 2, "K1AB", 0},
  };
  for (const Case& k : cases) {
    auto l = NewList();
    LogImportNote note;
    // SetStructADIF is called directly to get the note, and it must report success even when
    // fields were bad.
    ASSERT_TRUE(SetStructADIF(k.text, l.get(), nullptr, &note)) << k.what;
    ASSERT_EQ(l->ulCount, k.count) << k.what;
    // Record 1 must exist and be K1AB in every case, which shows the bad field did not swallow the
    // following record.
    EXPECT_STREQ(l->stRecord[1].OtherCallSign, k.call1) << k.what;
    EXPECT_EQ(note.records[LOSS_BAD_FIELD], k.bad) << k.what;
  }
  // 30000 QSOs: 5000 loaded, 25000 counted.
  std::string one = "<call:4>W1AW<qso_date:8>20241102<time_on:4>1234<eor>\r\n", big = "<eoh>\r\n";
  // Each copy is one complete record, so big holds 30000 records after the header.
  for (int i = 0; i < 30000; ++i) big += one;
  for (int fmt : {FMT_ADIF, FMT_TEXT, FMT_CSV}) {
    std::string text = big;
    // For text and CSV, the ADIF file is loaded (stopping at 5000) and exported. The export is
    // then repeated six times to offer 30000 records again.
    if (fmt != FMT_ADIF) {
      auto l = Import(FMT_ADIF, big);
      std::string s = Export(fmt, *l);
      text = s + s + s + s + s + s;
    }
    auto l = NewList();
    LogImportNote note;
    ASSERT_TRUE(LogBook_Import(fmt, text, l.get(), nullptr, &note));
    EXPECT_EQ(l->ulCount, 5000u) << fmt;
    // 30000 offered minus 5000 loaded leaves 25000 counted as over the limit.
    EXPECT_EQ(note.records[LOSS_OVER_LIMIT], 25000u) << fmt;
    EXPECT_TRUE(Rog_Record_IsEmpty(l->stRecord[5000])) << fmt;
  }
  // Field cuts and fields with no place, one count per kind.
  auto l = NewList();
  LogImportNote note;
  SetStructADIF("<freq:9>14.074150<mode:12>DIGITALVOICE<rst_sent:3>-10<gridsquare:6>FN31pr<NAME:5>Hiram"
                "<time_on:6>123456<cqz:2>xx<eor><name:2>Al<eor>",
                l.get(), nullptr, &note);
  EXPECT_EQ(note.records[LOSS_FREQ], 1u);
  EXPECT_EQ(note.records[LOSS_MODE], 0u);  // DIGITALVOICE is kept as DV
  EXPECT_STREQ(l->stRecord[0].Mode, "DV");
  EXPECT_EQ(note.records[LOSS_REPORT], 1u);
  EXPECT_EQ(note.records[LOSS_GRID], 1u);
  EXPECT_EQ(note.records[LOSS_SECONDS], 1u);
  EXPECT_EQ(note.records[LOSS_ZONE], 1u);
  // NAME has no place in a record. It is listed once, under its upper-case name, with a count of
  // 2: one for each record that carries it, in either case.
  ASSERT_EQ(note.unkept.size(), 1u);
  EXPECT_EQ(note.unkept[0].first, "NAME");
  EXPECT_EQ(note.unkept[0].second, 2u);
}

TEST(LogText, ReaderRules) {
  // Keys are matched without regard to case, so "mode" fills Mode, and the key RogNumCount fills
  // LogNumCount. Lines with an unknown key or no colon are passed over.
  auto l = Import(FMT_TEXT,
                  "mode:CW\r\nRogNumCount:7\r\nSelfRST:1000\r\nOtherCallSign:w1aw-too-long-call\r\n"
                  "EndDate:2005\r\nUnknown:x\r\nnocolon\r\nOtherGL:FN31\r\n\r\nOtherCallSign:K1AB\r\n");
  ASSERT_EQ(l->ulCount, 1u);  // the second record has no OtherGL line
  const auto& r = l->stRecord[0];
  EXPECT_STREQ(r.Mode, "CW");
  EXPECT_STREQ(r.LogNumCount, "7");
  // 1000 has four digits and is not taken, so SelfRST stays zero.
  EXPECT_EQ(r.SelfRST, 0u);
  // The call is cut to ten characters and keeps its lower case.
  EXPECT_STREQ(r.OtherCallSign, "w1aw-too-l");
  uint8_t zero[4] = {};
  // A four-character EndDate is not a date, so all four BCD bytes stay zero.
  EXPECT_EQ(memcmp(r.EndDate, zero, 4), 0);
}

TEST(LogCsv, QuotedValuesAndLinesThatAreNotRecords) {
  auto l = NewList();
  FillList(l.get(), 1);
  strcpy(l->stRecord[0].REM, "5,9 \"ok\"");
  std::string s = Export(FMT_CSV, *l);
  // A value holding a comma or a quote is wrapped in quotes, with each inner quote doubled.
  EXPECT_NE(s.find(",\"5,9 \"\"ok\"\"\","), std::string::npos) << s;
  // The file ends with an empty line after the last record.
  EXPECT_EQ(s.substr(s.size() - 4), "\r\n\r\n");
  // The two-field header line, the three-field line and the 25-field line around the exported
  // record are all passed over, so only the record loads.
  auto back = Import(FMT_CSV, "StartDate,header\r\n" + s + "a,b,c\r\n" +
                                  "20051225,000000,20051225,000000,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\r\n");
  ASSERT_EQ(back->ulCount, 1u);
  EXPECT_STREQ(back->stRecord[0].REM, "5,9 \"ok\"");
  // An unquoted comma (older files) makes 25 fields: skipped.
  std::string old = s;
  // The twelve characters are the quoted value in full. Replacing them with an unquoted 5,9 splits
  // one field into two, one more than a record's 24.
  old.replace(old.find("\"5,9 \"\"ok\"\"\""), 12, "5,9");
  EXPECT_EQ(Import(FMT_CSV, old)->ulCount, 0u);
}

// Cabrillo 3.0 line check: tags, QSO columns, one START and END.
void ExpectCabrilloV3(const std::string& s) {
  // Every line must be a known Cabrillo tag or an X- tag, followed by a colon and optionally a
  // space and text.
  static const std::regex tag(
      "^(START-OF-LOG|END-OF-LOG|CALLSIGN|CONTEST|CATEGORY(-[A-Z]+)?|ARRL-SECTION|LOCATION|"
      "CLAIMED-SCORE|CLUB|NAME|ADDRESS(-[A-Z-]+)?|OPERATORS|SOAPBOX|CREATED-BY|EMAIL|GRID-LOCATOR|"
      "OFFTIME|CERTIFICATE|QSO|X-QSO|X-[A-Z0-9-]+):( .*)?$");
  // A QSO line holds frequency digits, one of five mode codes, a yyyy-mm-dd date and an hhmm time.
  // Then come the own call and a report of one to three digits, the other call and its report, and
  // a one-digit transmitter number.
  static const std::regex qso(
      "^QSO: [0-9]+ +(CW|PH|FM|RY|DG) [12][0-9]{3}-[01][0-9]-[0-3][0-9] [0-2][0-9][0-5][0-9] "
      "[A-Z0-9/]+ +[0-9]{1,3} +[A-Z0-9/]+ +[0-9]{1,3} +[0-9]$");
  size_t pos = 0;
  std::vector<std::string> lines;
  // Lines are cut at CR LF. A final piece without CR LF fails the ASSERT.
  while (pos < s.size()) {
    size_t e = s.find("\r\n", pos);
    ASSERT_NE(e, std::string::npos) << "every line ends in CR LF";
    lines.push_back(s.substr(pos, e - pos));
    pos = e + 2;
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "START-OF-LOG: 3.0");
  EXPECT_EQ(lines.back(), "END-OF-LOG:");
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, tag)) << line;
    if (line.rfind("QSO:", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, qso)) << line;
    }
  }
}

TEST(LogCabrillo, Version3LinesAndColumns) {
  auto l = NewList();
  FillList(l.get(), 6);
  std::string s = Export(FMT_CABRILLO, *l);
  ExpectCabrilloV3(s);
  // 14.02 MHz goes out as 14020 kHz, and USB as PH. Calls are padded to 13 characters and reports
  // to 10, each followed by one space.
  EXPECT_NE(s.find("\r\nQSO: 14020 PH 2005-12-25 0000 JA1SC         57         W0AW          59         0\r\n"),
            std::string::npos) << s;
  // A four-digit frequency is padded to five characters, here 7050 plus two spaces.
  EXPECT_NE(s.find("QSO: 7050  CW 2005-12-25 0001 JA1SC         579        W1AW          599        0"), std::string::npos);
  // A six-digit frequency, 144.10 MHz as 144100, is not cut.
  EXPECT_NE(s.find("QSO: 144100 DG"), std::string::npos);
  EXPECT_NE(s.find("X-TEMPLATE: QSO: freq  mo date"), std::string::npos);
  // No own call in the record: the header's call sign stands in.
  zb410_rog_summary_tbl h{};
  strcpy(h.cCallSign, "JA1ZZZ");
  l->stRecord[0].SelfCallSign[0] = 0;
  std::string s2 = Export(FMT_CABRILLO, *l, &h);
  ExpectCabrilloV3(s2);
  EXPECT_NE(s2.find("CALLSIGN: JA1ZZZ\r\n"), std::string::npos);
  EXPECT_NE(s2.find("2005-12-25 0000 JA1ZZZ "), std::string::npos);
}

TEST(LogCabrillo, ReadsTheUnitsOlderFilesAndOtherPrograms) {
  std::string old =
      "START-OF-LOG: 2.0\r\nCALLSIGN: \r\n"
      "QSO: freq  mo date       time call          rst exch   call          rst exch   t\r\n"
      "QSO: ***** ** yyyy-mm-dd nnnn ************* nnn ****** ************* nnn ****** n\r\n"
      "QSO: 14.02    2005-12-25 1230               599        W1AW          579        0\r\n"
      "000000000111111111122222222223333333333444444444455555555556666666666777777777788\r\n"
      "QSO: 7.05     2005-12-25 1230               599        W1AW          579        0\r\n";
  // Only one record is expected. The template rows are not loaded, and neither is the line after
  // the digit row.
  auto l = Import(FMT_CABRILLO, old);
  ASSERT_EQ(l->ulCount, 1u);
  const auto& r = l->stRecord[0];
  // In this older layout, the 14.02 in the frequency column goes to Band, and the empty mode
  // column leaves Mode empty.
  EXPECT_STREQ(r.Band, "14.02");
  EXPECT_STREQ(r.Mode, "");
  // 2005-12-25 1230 is stored as BCD: day 0x25 in the last date byte, then 0x12 and 0x30 for hours
  // and minutes.
  EXPECT_EQ(r.EndDate[3], 0x25);
  EXPECT_EQ(r.EndTime[0], 0x12);
  EXPECT_EQ(r.EndTime[1], 0x30);
  EXPECT_STREQ(r.OtherCallSign, "W1AW");
  EXPECT_EQ(r.SelfRST, 599u);  // the older files' first report column
  EXPECT_EQ(r.OtherRST, 579u);
  // Other programs space their columns freely and give kHz, so 3799 becomes 3.799 and PH becomes
  // SSB. The first call column is the own call. The line beginning with lower-case qso: is not
  // loaded, which leaves two records.
  auto o = Import(FMT_CABRILLO,
                  "START-OF-LOG: 3.0\nQSO:  3799 PH 1999-03-06 0711 HC8N           59 700    W1AW           59 CT     0\n"
                  "QSO: 21100 CW 2024-11-02 2359 K1ABC 599 15 DL1XYZ 599 14\nqso: 1 CW 2024-11-02 2359 A1A 1 B1B 1\n"
                  "END-OF-LOG:\n");
  ASSERT_EQ(o->ulCount, 2u);
  EXPECT_STREQ(o->stRecord[0].Freq, "3.799");  // to the kHz digit
  EXPECT_STREQ(o->stRecord[0].Mode, "SSB");
  EXPECT_STREQ(o->stRecord[0].SelfCallSign, "HC8N");
  EXPECT_STREQ(o->stRecord[0].OtherCallSign, "W1AW");
  EXPECT_EQ(o->stRecord[1].OtherRST, 599u);
  EXPECT_STREQ(o->stRecord[1].OtherCallSign, "DL1XYZ");
  // A line that ends early stops at its end.
  auto e = Import(FMT_CABRILLO, "QSO: 14020 CW 2024-11-02 2359 K1ABC 599\n");
  ASSERT_EQ(e->ulCount, 1u);
  EXPECT_EQ(e->stRecord[0].SelfRST, 0u);
}

TEST(LogFormats, ExtensionsAndHelpers) {
  // Extensions match case-sensitively: .adi is ADIF and .ADI is unknown. A name with several dots
  // is judged by its last dot, and a name with no dot is unknown.
  EXPECT_EQ(LogBook_FormatFromName("Log001.adi"), FMT_ADIF);
  EXPECT_EQ(LogBook_FormatFromName("Log001.ADI"), FMT_UNKNOWN);
  EXPECT_EQ(LogBook_FormatFromName("a.b.CabrilloLog"), FMT_CABRILLO);
  EXPECT_EQ(LogBook_FormatFromName("Log001"), FMT_UNKNOWN);
  EXPECT_STREQ(LogBook_FormatExt(3), "adi");
  char ext[8];
  // A name without a dot returns 1. A longer extension is cut to the buffer size less its
  // terminator, seven characters for eight bytes, and returns 0.
  EXPECT_EQ(Ind_AreaB_LogBook_GetExt("x", ext, sizeof ext), 1);
  EXPECT_EQ(Ind_AreaB_LogBook_GetExt("a.verylongextension", ext, sizeof ext), 0);
  EXPECT_STREQ(ext, "verylon");
  // GetUCLength counts decimal digits, and 0 counts as one digit.
  EXPECT_EQ(GetUCLength(0), 1);
  EXPECT_EQ(GetUCLength(59), 2);
  EXPECT_EQ(GetUCLength(599), 3);
  // "a,b,,c" holds three commas, the one before the empty field included.
  EXPECT_EQ(GetDesCharNum("a,b,,c", ','), 3);
  std::string o;
  // Both calls append to o. The number is padded with spaces to width 5 ("599  "), and a string
  // longer than its width of 4 is written whole.
  GetSpacePChar1(599, 5, &o);
  GetSpacePChar2("toolongvalue", 4, &o);
  EXPECT_EQ(o, "599  toolongvalue");
  size_t pos = 0;
  std::string_view tok;
  std::string_view text = "ab\r\ncd\nef";
  std::vector<std::string> got;
  while (GetToken(text, &pos, '\n', &tok)) got.emplace_back(tok);
  EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd", "ef"}));
  char call[11] = "ja1abc";
  // The call sign is upper-cased in place, within the given size.
  getStrupr(call, sizeof call);
  EXPECT_STREQ(call, "JA1ABC");
}

// Every exported ADIF file is read by an independent ADIF parser with the
// same QSOs and valid BAND and MODE values.
TEST(LogAdif, IndependentReaderAgrees) {
  std::string modules = std::string(SIDECAR_SOURCE_DIR) + "/node_modules";
  // The test is skipped, not failed, when node or the parser module is absent.
  if (access((modules + "/adif-parser-ts").c_str(), F_OK) != 0 || system("node --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "node or adif-parser-ts missing (./sidecar setup installs them)";
  TempDir dir;
  auto l = NewList();
  FillList(l.get(), 24);
  strcpy(l->stRecord[7].QRA, "a <b> c:3");
  std::vector<std::string> files;
  // Files of 0, 1 and 24 records come from the same 24-record list, by lowering ulCount before
  // each export.
  for (int n : {0, 1, 24}) {
    std::string path = dir.path() + "/log" + std::to_string(n) + ".adi";
    l->ulCount = uint32_t(n);
    WriteFile(path, Export(FMT_ADIF, *l));
    files.push_back(path);
  }
  // The script receives the module folder and then every file, and it prints one line per file.
  std::string cmd = "node " + std::string(SIDECAR_SOURCE_DIR) + "/tests/logbook/adif_check.mjs " + modules;
  for (const auto& f : files) cmd += " " + f;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // A nonzero exit from the script stops the test and shows its output.
  ASSERT_EQ(pclose(p), 0) << out;
  std::vector<std::string> lines;
  // Output is split on '\n'. A last piece without '\n' is dropped.
  for (size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(out.substr(a, b - a));
  ASSERT_EQ(lines.size(), 3u) << out;
  // The empty file still parses, with no records and the program id read from its header.
  EXPECT_NE(lines[0].find("\"records\":[]"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"programid\":\"Sidecar\""), std::string::npos) << lines[0];
  // The pattern matches each innermost brace pair with no braces inside. The header object and one
  // object per record are matched in order, so 24 records give 25 matches.
  static const std::regex rec("\\{[^{}]*\\}");
  auto it = std::sregex_iterator(lines[2].begin(), lines[2].end(), rec);
  std::vector<std::string> recs;
  for (; it != std::sregex_iterator(); ++it) recs.push_back(it->str());
  // the header object comes first
  ASSERT_EQ(recs.size(), 25u) << lines[2];
  // Only ADIF band names and base modes are allowed, so a submode such as USB must never appear as
  // the mode.
  static const std::regex band("\"band\":\"(2190m|630m|560m|160m|80m|60m|40m|30m|20m|17m|15m|12m|10m|8m|6m|5m|4m|2m|1\\.25m|70cm|33cm)\"");
  static const std::regex mode("\"mode\":\"(SSB|CW|AM|FM|RTTY|PKT)\"");
  for (int i = 0; i < 24; ++i) {
    const std::string& r = recs[size_t(i) + 1];
    const auto& q = l->stRecord[i];
    EXPECT_NE(r.find("\"call\":\"" + std::string(q.OtherCallSign) + "\""), std::string::npos) << r;
    EXPECT_NE(r.find("\"qso_date\":\"20051225\""), std::string::npos) << r;
    // SelfRST travels as rst_rcvd, and the raw Mode text as app_sidecar_mode.
    EXPECT_NE(r.find("\"rst_rcvd\":\"" + std::to_string(q.SelfRST) + "\""), std::string::npos) << r;
    EXPECT_NE(r.find("\"app_sidecar_mode\":\"" + std::string(q.Mode) + "\""), std::string::npos) << r;
    EXPECT_TRUE(std::regex_search(r, band)) << r;
    EXPECT_TRUE(std::regex_search(r, mode)) << r;
  }
}

}  // namespace
