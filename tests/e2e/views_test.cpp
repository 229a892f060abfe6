// Scripted sessions on tables the tests build: the form view with its
// keys, the empty table, windows from the communication area, monochrome,
// and the cases the browse must survive: memo columns, a table of only
// memo fields, an index without keys, a filter that leaves a rejected
// record on the top row, 255 fields, numbers with more decimals than
// digits, a field wider than the form, a window at the bottom of the
// screen, Down typed ahead beyond the window. The files under a browsed
// table are byte for byte the same after a session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Repeat;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;
using testdata::FieldSpec;
using testdata::NdxSpec;
using testdata::TableSpec;

namespace test_tables {

// NAME C10 and AMT N(6,0), 50 generated records ("R<n>-NAME").
TableSpec Fifty() {
  TableSpec t;
  t.fields = {{"NAME", 'C', 10, 0}, {"AMT", 'N', 6, 0}};
  t.generated = 50;
  return t;
}

}  // namespace test_tables

// 30 fields: F01..F30 of width 8, F05 of width 100 (two rows on the form),
// F10 numeric, F11 a date, F12 logical; five generated records.
TableSpec FormTable() {
  TableSpec t;
  for (int i = 1; i <= 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02d", i);
    FieldSpec f{name, 'C', 8, 0};
    if (i == 5) f.width = 100;
    if (i == 10) f = {name, 'N', 8, 2};
    if (i == 11) f = {name, 'D', 8, 0};
    if (i == 12) f = {name, 'L', 1, 0};
    t.fields.push_back(f);
  }
  t.generated = 5;
  return t;
}

TEST(FormView, PagesRecordsFilterAndEscEndsTheProgram) {
  e2e::TableDir dir;
  dir.Table("FORM.DBF", FormTable());
  // F6: the form; End then Down scrolls one field; PgDn the next page;
  // PgUp back; F8 and F7 move records; F9 with a filter that rejects the
  // current record moves to an accepted one; F1 and Esc go back to the
  // form; Esc leaves the form and the program.
  const Result r = RunOk(
      dir.Run({"FORM"},
              "F6 Snap End Down Snap PgDn Snap PgUp Snap F8 F8 Snap F7 Snap "
              "F9 \"F01 = 'R4-'\" Enter Snap F1 Snap Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 10u);
  // Fields 1 to 21 fit the first page (F05 takes two rows).
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "║  F01:       R1-F01    "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 7), "║  F05:       R1-F05   "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 24), "║  F21:       R1-F21    "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), "╔════════Active "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC 1/5 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 25),
                  " F1-Menu F2-Go F3-Seek F6-Browse F7-Prev F8-Next F9-Filt "
                  "ESC-End "));
  // Down on the last field: a page counted back from the field after the
  // next, from row 3, so that it ends with F23.
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), "║  F03:       R1-F03    "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 24), "║  F23:       R1-F23    "));
  // PgDn: the fields from the first that did not fit.
  EXPECT_TRUE(Has(ScreenRow(r, 2, 3), "║  F24:       R1-F24    "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 9), "║  F30:       R1-F30    "));
  EXPECT_EQ(ScreenRow(r, 2, 10), e2e::kBlankGridRow);
  // PgUp counts a page back from row 3.
  EXPECT_TRUE(Has(ScreenRow(r, 3, 3), "║  F04:       R1-F04    "));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), " REC 3/5 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 3), "R3-F04"));
  EXPECT_TRUE(Has(ScreenRow(r, 5, 1), " REC 2/5 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 6, 1), " REC 4/5 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 7, 7), "BROWSE Commands"));
  EXPECT_EQ(r.screens[8], r.screens[6]);  // back to the form, not the grid
  // Esc in the form ended the browse: the final screen is the one the
  // program found.
  EXPECT_EQ(ScreenRow(r, 9, 1), std::string(80, ' '));
  EXPECT_TRUE(e2e::MatchesGolden(r, "form_view"));
}

TEST(FormView, F6ReturnsToTheGridAndTheFilterStaysOnAnAcceptedRecord) {
  e2e::TableDir dir;
  dir.Table("FORM.DBF", FormTable());
  // On record 2 a filter that accepts it keeps the form there.
  const Result r = RunOk(
      dir.Run({"FORM"}, "F6 F8 F9 \"F01 <> 'R1-'\" Enter Snap F6 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC 2/5 ═╗"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 2), "║  F01----- F02---"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  R2-F01   R2-F02 "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "form_back_to_grid"));
}

TEST(FormView, AFieldWiderThanTheFormLeavesTheGridIntact) {
  // The form wraps values at 62 columns; the grid afterwards still writes
  // its cells on one row.
  e2e::TableDir dir;
  TableSpec t;
  t.fields = {{"LONG", 'C', 70, 0}, {"CITY", 'C', 20, 0}, {"AMT", 'N', 8, 2}};
  t.records = {{{std::string(70, 'x'), "Boston", "12.5"}, false},
               {{"short", "Reno", "3"}, false}};
  dir.Table("LONG.DBF", t);
  const Result r = RunOk(dir.Run({"LONG"}, "Snap F6 Snap F6 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), "║  LONG:      " + std::string(62, 'x')));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), "║             xxxxxxxx   "));
  EXPECT_EQ(r.screens[2], r.screens[0]);
  EXPECT_TRUE(
      Starts(ScreenRow(r, 2, 3), "║  " + std::string(70, 'x') + " Bos→ ║"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "form_long_field"));
}

TEST(Table, PgDnToTheEndAndPgUpBack) {
  // 50 records, 22 rows: each page moves 21 records, the old bottom record
  // becomes the top one. At the end the last records stand from the top
  // row with blank rows below, and the highlight moves up to the last.
  e2e::TableDir dir;
  dir.Table("FIFTY.DBF", test_tables::Fifty());
  const Result r =
      RunOk(dir.Run({"FIFTY"},
                    "Down Down Down Down Down PgDn Snap PgDn Snap PgDn Snap "
                    "PgUp Snap PgUp Snap PgUp Snap PgUp Snap Esc"));
  ASSERT_EQ(r.screens.size(), 8u);
  const char* tops[] = {"R22-", "R43-", "R50-", "R29-", "R8-", "R1-", "R1-"};
  for (std::size_t s = 0; s < 7; ++s) {
    EXPECT_TRUE(Starts(ScreenRow(r, s, 3), std::string("║  ") + tops[s])) << s;
  }
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 15), "║ *R34-"));   // marked deleted
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC 27/50 ╗"));  // the 6th row
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 10), "║  R50-"));
  EXPECT_EQ(ScreenRow(r, 1, 11), e2e::kBlankGridRow);
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC 48/50 ╗"));
  EXPECT_EQ(ScreenRow(r, 2, 4), e2e::kBlankGridRow);
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), " REC 50/50 ╗"));  // moved up
  EXPECT_TRUE(Has(ScreenRow(r, 3, 1), " REC 29/50 ╗"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "table_pgdn_pgup"));
}

TEST(Table, EmptyTableShowsTheMessageThenItsStructure) {
  e2e::TableDir dir;
  TableSpec t;
  t.fields = {{"NAME", 'C', 10, 0}};
  dir.Table("EMPTY.DBF", t);
  const Result r = RunOk(dir.Run({"EMPTY"}, "Snap Enter Snap Down Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_EQ(ScreenRow(r, 0, 11),
            "               ║Database is empty. No records to Browse.║"
            "                       ");
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 12), "╚══════════════Press Any Key═════════════╝"));
  // After a key, what the table holds; Esc ends the program.
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 1), "╔═ Structure of EMPTY ══"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 5), "║ Records      0  "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 1, 10), "║              language driver byte 0x00  "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 15),
                  "║    1  NAME        C Character        10    0      1  "));
  EXPECT_EQ(ScreenRow(r, 2, 11), std::string(80, ' '));
  EXPECT_TRUE(e2e::MatchesGolden(r, "table_empty"));
}

TEST(Window, FromTheCommunicationAreaAsGiven) {
  const Result r = RunOk({.args = e2e::kSampleNoIndex,
                          .keys = "Snap Esc",
                          .env = {{"VIRNO_WINDOW", "10,5,45,20"}},
                          .dir = e2e::kSampleDir});
  ASSERT_EQ(r.screens.size(), 2u);
  // The frame on columns 10 and 45, rows 5 and 20; the data from column 13.
  EXPECT_EQ(ScreenRow(r, 0, 6), std::string(10, ' ') +
                                    "╔═ Database: CUSTOM… REC    1/1000 ╗" +
                                    std::string(34, ' '));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 0, 8), std::string(10, ' ') + "║  Carla O'Brien"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 21), std::string(10, ' ') + "╚═══"));
  EXPECT_EQ(ScreenRow(r, 0, 22), std::string(80, ' '));
  EXPECT_TRUE(e2e::MatchesGolden(r, "window_given"));
}

TEST(Window, AtTheBottomIsMadeFiveRowsHighAndKeepsItsBoxesOnScreen) {
  // A window from row 21 down would leave the grid three rows: it is made
  // rows 20 to 24. Its prompts and messages move up onto the screen.
  for (const char* window : {"0,21,79,30", "0,20,79,24"}) {
    const Result r = RunOk({.args = e2e::kSampleNoIndex,
                            .keys = "Snap F2 \"5000\" Enter Snap Esc "
                                    "F9 \"((\" Enter Snap Esc Esc",
                            .env = {{"VIRNO_WINDOW", window}},
                            .dir = e2e::kSampleDir});
    ASSERT_EQ(r.screens.size(), 4u) << window;
    EXPECT_TRUE(Starts(ScreenRow(r, 0, 21), "╔═══")) << window;
    EXPECT_TRUE(Starts(ScreenRow(r, 0, 23), "║  Carla O'Brien")) << window;
    EXPECT_TRUE(Starts(ScreenRow(r, 0, 25), "╚═══")) << window;
    EXPECT_TRUE(Has(ScreenRow(r, 1, 24), "║Record Number: 5000  ")) << window;
    EXPECT_TRUE(Has(ScreenRow(r, 1, 25), "ESC to Cancel")) << window;
    EXPECT_TRUE(Has(ScreenRow(r, 2, 17), "║Missing closing parenthesis║"))
        << window;
    EXPECT_TRUE(Has(ScreenRow(r, 2, 25), "ESC to Cancel")) << window;
    EXPECT_TRUE(e2e::MatchesGolden(r, "window_bottom")) << window;
  }
}

TEST(Window, MonochromeShowsTheSameGrid) {
  const Result colour = RunOk(e2e::Sample("Snap Esc"));
  const Result mono = RunOk({.args = e2e::kSampleArgs,
                             .keys = "Snap Esc",
                             .env = {{"NO_COLOR", "1"}},
                             .dir = e2e::kSampleDir});
  ASSERT_EQ(mono.screens.size(), 2u);
  EXPECT_EQ(mono.screens[0], colour.screens[0]);
}

TEST(Mends, CtrlEndOntoTheMemoColumnGivesItAField) {
  // The memo column alone on the screen; its field on the current row
  // holds the memo's first line, and Down and Tab go on from it.
  const Result r = RunOk(e2e::Sample("C-End Snap Down Down Snap Tab Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2), "║  NOTES-------------------     "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 5), "║  Complained about a late  "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC  716/1000 ╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), " REC  716/1000 ╗"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "mend_memo_column"));
}

TEST(Mends, ATableOfOnlyMemoFields) {
  e2e::TableDir dir;
  TableSpec t;
  t.version = 0x83;
  t.fields = {{"M1", 'M', 10, 0}, {"M2", 'M', 10, 0}};
  t.records = {{{"1", ""}, false}, {{"", "2"}, false}};
  testdata::MemoSpec memo;
  memo.texts = {"first memo", "second"};
  dir.Table("MEMO.DBF", t, &memo);
  const Result r =
      RunOk(dir.Run({"MEMO"}, "Snap Tab Down Snap C-End Snap F6 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(
      Starts(ScreenRow(r, 0, 2),
             "║  M1---------------------- M2----------------------   "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  first memo               "));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 0, 4), "║                           second "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC 2/2 ╗"));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 2), "║  M2----------------------   "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 3), "║  M1:          "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 4), "║  M2:        second   "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "mend_only_memo"));
}

TEST(Mends, AnIndexWithoutKeysShowsNoRecord) {
  e2e::TableDir dir;
  TableSpec t;
  t.fields = {{"NAME", 'C', 10, 0}, {"AMT", 'N', 6, 0}};
  t.records = {{{"Ann", "1"}, false}, {{"Bob", "2"}, true}};
  dir.Table("NOKEYS.DBF", t);
  NdxSpec ndx;
  ndx.expression = "NAME";
  ndx.key_length = 10;
  dir.Index("NOKEYS.NDX", ndx);
  const Result r =
      RunOk(dir.Run({"NOKEYS", "NOKEYS"},
                    "Snap Enter Snap C-PgUp Snap C-PgDn Snap Down PgDn Up Snap "
                    "F6 Snap F6 F9 \"AMT > 0\" Enter Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 8u);
  // Said once, at the start: the index has no entry for the two records.
  EXPECT_TRUE(Has(ScreenRow(r, 0, 12),
                  "║ NOKEYS.NDX holds 0 entries for 2 records: it may belong "
                  "to ║"));
  for (std::size_t s = 1; s < 5; ++s) {
    EXPECT_TRUE(Has(ScreenRow(r, s, 1), " REC 0/2 ╗")) << s;
    EXPECT_TRUE(Starts(ScreenRow(r, s, 2), "║  NAME------ AMT---")) << s;
    for (int row = 3; row <= 24; ++row) {
      EXPECT_EQ(ScreenRow(r, s, row), e2e::kBlankGridRow) << s << "," << row;
    }
  }
  EXPECT_TRUE(Has(ScreenRow(r, 5, 1), "Active "));
  EXPECT_TRUE(Has(ScreenRow(r, 5, 1), " REC 0/2 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 6, 11), "║No Record Matches Filter║"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "mend_index_without_keys"));
}

TEST(Mends, AFilterThatRejectsTheTopRecordStartsTheGridOnAnAcceptedOne) {
  // Record 1 (7086.17) is on the top row when the filter is set.
  const Result r =
      RunOk(e2e::SampleNoIndex("F9 \"AMOUNT > 10000\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC    2/1000 ╗"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Bjorn Kowalski            Dover"));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 0, 4), "║  Kevin Baker               Tucson"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 5), "║  Frank Adams "));
  // Wherever the view stood, a new filter starts it at its first record.
  const Result end =
      RunOk(e2e::SampleNoIndex("C-PgDn F9 \"AMOUNT > 18000\" Enter Snap Esc"));
  ASSERT_EQ(end.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(end, 0, 1), " REC    6/1000 ╗"));
  EXPECT_TRUE(Starts(ScreenRow(end, 0, 3), "║  Walter Weber "));
  EXPECT_TRUE(Starts(ScreenRow(end, 0, 4), "║  Peter Dalton "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "mend_filter_top_row"));
}

TEST(Mends, TwoHundredFiftyFiveFieldsAndCtrlEnd) {
  e2e::TableDir dir;
  TableSpec t;
  std::vector<std::string> values;
  for (int i = 1; i <= 255; ++i) {
    const std::string n = std::to_string(i);
    t.fields.push_back({std::string(1, 'F').append(n), 'C', 3, 0});
    values.push_back(std::string(1, 'v').append(n));
  }
  t.records = {{values, false}, {{"a", "b", "c"}, false}};
  dir.Table("WIDE.DBF", t);
  const Result r =
      RunOk(dir.Run({"WIDE"}, "Snap C-End Snap S-Tab Snap C-Home Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2), "║  F1- F2- F3- "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 2), " F18 F1→ ║"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 2), "║  F255       "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  v25        "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 2), "║  F254 F255       "));
  EXPECT_EQ(r.screens[3], r.screens[0]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "mend_255_fields"));
}

TEST(Mends, NumbersWithMoreDecimalsThanDigitsStayInTheirColumns) {
  e2e::TableDir dir;
  TableSpec t;
  t.fields = {{"A", 'N', 2, 2}, {"B", 'N', 4, 6}, {"C", 'N', 6, 2}};
  t.records = {{{".5", "1.25", "12.34"}, false}, {{"", "-1", "x"}, false}};
  dir.Table("NUMS.DBF", t);
  const Result r = RunOk(dir.Run({"NUMS"}, "Snap Down Snap F6 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  // Columns of 2, 4 and 6 characters, the current row's fields too; the
  // numbers as written, on the current row as on the others.
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2), "║  A- B--- C----- "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  .5 1.25  12.34      "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), "║       -1      x      "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  .5 1.25  12.34      "));
  // A blank number and one that does not read show as stored, the current
  // row and the form alike.
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 4), "║       -1      x      "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 3), "║  A:                "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║  B:           -1   "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 5), "║  C:              x "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "mend_decimals"));
}

TEST(Mends, DownTypedAheadBeyondTheWindowScrollsAtMostAWindow) {
  // 21 Downs to the bottom row, then 30 at once: the scroll stops at the
  // last record shown, which becomes the top record.
  const Result r = RunOk(e2e::SampleNoIndex(Repeat("Down", 21) + "Snap [" +
                                            Repeat("Down", 30) + "] Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_EQ(ScreenRow(r, 1, 3), ScreenRow(r, 0, 24));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC   43/1000 ╗"));
}

// Every file of the folder, name and bytes.
std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

TEST(Files, EveryFileUnderTheBrowsedTableIsUnchanged) {
  // Every command and a walk through the records and indexes.
  struct Case {
    std::string dir;
    std::vector<std::string> args;
    std::string index;   // chosen with F5
    std::string filter;  // set with F9
    std::string fields;  // chosen with Shift-F3
  };
  const Case cases[] = {
      {e2e::kSampleDir, e2e::kSampleArgs, "CUSTAMT", "AMOUNT > 0",
       "NAME,AMOUNT"},
      {std::string(VIRNO_SOURCE_DIR) + "/tests/data/generated",
       {"people", "people_name,people_amount,people_birth"},
       "PEOPLE_AMOUNT",
       "QTY > 0",
       "NAME,AMOUNT"},
  };
  for (const Case& c : cases) {
    const std::string keys =
        "Down PgDn C-PgDn C-PgUp " + Repeat("Tab", 9) +
        "C-End C-Home F2 \"7\" Enter F3 \"M\" Enter F4 Esc "
        "F5 C-Y Home C-Y \"" +
        c.index +
        "\" Enter F3 \"10\" Enter "
        "F9 \"" +
        c.filter + "\" Enter S-F3 \"" + c.fields +
        "\" Enter "
        "S-F6 Down Down S-F6 F6 Down PgDn PgUp F8 F7 C-PgDn C-PgUp F6 "
        "F1 C-PgDn Esc";
    const auto before = FolderBytes(c.dir);
    ASSERT_FALSE(before.empty()) << c.dir;
    const Result r = e2e::Run({.args = c.args, .keys = keys, .dir = c.dir});
    EXPECT_EQ(r.status, 0) << c.dir << ": " << r.err;
    EXPECT_EQ(FolderBytes(c.dir), before) << c.dir;
  }
}

}  // namespace
}  // namespace virno
