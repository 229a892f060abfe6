// Memos in the browser: the viewer on a dBASE III, a dBASE IV and a FoxPro
// memo (word wrap, scrolling, a resize, Esc back to the same cell), a binary
// memo as a hex dump, Enter and Alt-V in the form, Enter on a cut character
// field still scrolling it, a table whose memo file is gone, a filter on a
// memo's text, and the structure view.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;

const std::string kVariants = "tests/data/variants/";

TEST(MemoViewer, DbaseIIIMemoScrollsAndResizesAndEscReturnsToTheCell) {
  // Record 4 of people.dbf holds a memo of 30 lines over four blocks.
  const Result r =
      RunOk({.args = {"tests/data/generated/people.dbf"},
             .keys = "Down Down Down C-End Snap Enter Snap Down Snap End Snap "
                     "Resize:100x30 Snap Home Snap Esc Snap Resize:80x25 Esc"});
  ASSERT_EQ(r.screens.size(), 8u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 6), "║  Line 001 of a memo that   "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 1), "╔═ NOTES, record 4 ═══"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " 1-23 of 30 ═╗"));
  EXPECT_EQ(ScreenRow(r, 1, 2),
            "║ Line 001 of a memo that spans several 512-byte DBT blocks."
            "                   ║");
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 2), "║ Line 002 of a memo"));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 2), "║ Line 008 of a memo"));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 24), "║ Line 030 of a memo"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 25), " ↑↓ PgUp PgDn Home End  ESC-Back "));
  // At 100 x 30 the same line stays on top, the rest follows.
  EXPECT_TRUE(Starts(ScreenRow(r, 4, 2), "║ Line 003 of a memo"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), " 3-30 of 30 ═╗"));
  EXPECT_TRUE(Starts(ScreenRow(r, 5, 2), "║ Line 001 of a memo"));
  // Esc: the grid of the same size, record 4 still current.
  EXPECT_TRUE(Has(ScreenRow(r, 6, 1), " REC  4/12 ╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 6, 6), "║  Line 001 of a memo that   "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "viewer_dbase3"));
}

TEST(MemoViewer, DbaseIVMemoKeepsItsLines) {
  const Result r = RunOk({.args = {kVariants + "dbfdatareader/client.dbf"},
                          .keys = "C-End Down Snap Enter Snap Esc Snap Esc"});
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║  86-245  09/22/86   "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 1), "╔═ CLIEN_HIST, record 2 ═══"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 2), "║ 86-245  09/22/86   "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3),
                     "║     C-700-2020 FILE CABINET,2 DRAWER   100.00 2   "));
  EXPECT_EQ(r.screens[2], r.screens[0]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "viewer_dbase4"));
}

TEST(MemoViewer, FoxProMemoIsWordWrapped) {
  // employees NOTES: paragraphs longer than a row, wrapped at blanks.
  const Result r = RunOk({.args = {kVariants + "vfp-northwind/employees.DBF"},
                          .keys = "S-F3 \"NOTES\" Enter Snap Enter Snap "
                                  "Resize:100x30 Snap Esc Esc"});
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 1), "╔═ NOTES, record 1 ═══"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 2),
                     "║ Education includes a BA in psychology from Colorado "
                     "State University.  She  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║ also completed \"The Art of"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "viewer_fpt"));
}

TEST(MemoViewer, BinaryMemoIsAHexDump) {
  // memopic: JPEG data in text blocks of a binary-flagged M field.
  const Result r = RunOk({.args = {kVariants + "vulpo/memopic.dbf"},
                          .keys = "Snap Tab Enter Snap End Snap Esc Esc"});
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), " binary, 9,010 bytes "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), " binary, 13,299 bytes "));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 1, 1), "╔═ DAT, record 1 - binary, 9,010 bytes ═"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " 1-23 of 564 ═╗"));
  EXPECT_EQ(ScreenRow(r, 1, 2),
            "║ 00000000  ff d8 ff e0 00 10 4a 46  49 46 00 01 02 01 00 96 "
            "......JFIF......  ║");
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 24), "║ 00002330  ff d9    "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "viewer_binary"));
}

TEST(MemoViewer, EnterAndAltVInTheForm) {
  // The form of record 2: Enter on NOTES (the eighth field) opens its memo;
  // Esc comes back to the form on the same field; Alt-V on NAME shows the
  // name; Enter on a field that is no memo goes on to the next field.
  const Result r =
      RunOk({.args = {"tests/data/generated/people.dbf"},
             .keys = "Down F6 " + e2e::Repeat("Down", 7) +
                     "Enter Snap Esc Snap Up Up Up Up Up Up Up A-V Snap Esc "
                     "Enter Enter Snap Esc Esc"});
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 1), "╔═ NOTES, record 2 ═══"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2), "║ Line one"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║ Line two"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 10), "║  NOTES:     Line one   "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 1), "╔═ NAME, record 2 ═══"));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 2), "║ Müller   "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 4), "║  FIRST:     Jürgen "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "viewer_form"));
}

TEST(MemoViewer, EnterOnACutCharacterFieldStillScrollsItAltVViewsIt) {
  e2e::TableDir dir;
  testdata::TableSpec t;
  t.fields = {{"LONG", 'C', 120, 0}};
  std::string text;
  for (int i = 0; i < 20; ++i) {
    text += "part";
    text += std::to_string(i);
    text += ' ';
  }
  t.records = {{{text}, false}};
  dir.Table("WIDE.DBF", t);
  const Result r =
      RunOk(dir.Run({"WIDE"}, "Snap Enter " + e2e::Repeat("Right", 130) +
                                  "Snap A-V Snap Esc Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "║  part0 part1 part2 "));
  // Enter, then Right: the field scrolls inside its column.
  EXPECT_FALSE(Has(ScreenRow(r, 1, 3), "part0 "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), " part17 part  ║"));
  // Alt-V: the whole field, wrapped.
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 1), "╔═ LONG, record 1 ═══"));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 2), "║ part0 part1 part2 "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 2), " part11  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║ part12 part13"));
  // Esc: back on the same cell, shown from its start again.
  EXPECT_EQ(r.screens[3], r.screens[0]);
}

TEST(MemoFile, RemovedMemoFileOpensAndMarksTheMemos) {
  e2e::TableDir dir;
  std::filesystem::copy_file("tests/data/generated/people.dbf",
                             dir.path + "/PEOPLE.DBF");
  const Result r = RunOk(dir.Run({"PEOPLE"}, "C-End Snap Enter Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " memo file missing "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "║  memo file missing   "));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 1, 1), "╔═ NOTES, record 1 - memo file missing ═"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "memo_file_missing"));
}

TEST(MemoFilter, TextAnywhereInTheMemo) {
  // The sample's NOTES: "delivery" stands past the cells a memo column
  // shows, in two of its memos.
  const Result r = RunOk(e2e::SampleNoIndex(
      "F9 \"'delivery' $ NOTES .AND. LEN(NOTES) > 40\" Enter C-End Snap "
      "Esc"));
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 2), "║  NOTES------"));
  int complained = 0;
  int moved = 0;
  for (int row = 3; row <= 24; ++row) {
    const std::string line = ScreenRow(r, 0, row);
    complained += Has(line, "║  Complained about a late   ") ? 1 : 0;
    moved += Has(line, "║  Moved last year; check t  ") ? 1 : 0;
  }
  EXPECT_GT(complained, 0);
  EXPECT_GT(moved, 0);
  EXPECT_EQ(complained + moved, 22);
  EXPECT_TRUE(e2e::MatchesGolden(r, "memo_filter"));
}

TEST(Structure, VisualFoxProTableWithEveryPart) {
  const Result r = RunOk({.args = {kVariants + "vfp-northwind/employees.DBF"},
                          .keys = "F10 Snap PgDn Snap Esc Snap Esc"});
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 1), "╔═ Structure of EMPLOYEES ═"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3),
                  "║ Version      0x32 Visual FoxPro with varchar  "));
  // The page the text is shown in, and what declared it.
  EXPECT_TRUE(Has(ScreenRow(r, 0, 8),
                  "║ Code page    cp1252, Windows Western European  "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 9),
          "║              declared by the language driver byte 0x03  "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 10),
                  "║ Memo file    employees.FPT, FoxPro, 64-byte blocks  "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 13),
          "║    #  Name        Type            Width  Dec Offset  Flags"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 14),
                  "║    1  EMPLOYEEID  I Integer           4    0      1  "
                  "binary autoinc  "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " 9-31 of 31 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 24),
                  "║   19  _NullFlags  0 Null flags        4    0    515  "
                  "system binary  "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), " Database: EMPLOYEES "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "structure_visual_foxpro"));
}

TEST(Structure, TheMemoFileIsNamedAsTheFolderHoldsIt) {
  // The table's name is in lower case and its memo file's extension in
  // upper case: the memo file is found, and named as it is on the disk.
  const Result r = RunOk({.args = {kVariants + "go-dbase/expense_reports.dbf"},
                          .keys = "F10 Snap Esc Esc"});
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 10),
                  "║ Memo file    expense_reports.FPT, FoxPro, 64-byte "
                  "blocks  "));
}

TEST(Structure, IndexesAndIndexFilesNotRead) {
  e2e::TableDir dir;
  for (const char* name :
       {"CUSTOMER.DBF", "CUSTOMER.DBT", "CUSTNAME.NDX", "CUSTAMT.NDX"}) {
    std::filesystem::copy_file(e2e::kSampleDir + "/" + name,
                               dir.path + "/" + name);
  }
  for (const char* name : {"customer.cdx", "OTHER.NTX", "Prod.Mdx", "x.idx"}) {
    std::ofstream(dir.path + "/" + name) << "not read";
  }
  const Result r = RunOk(dir.Run({"CUSTOMER", "CUSTNAME,CUSTAMT"},
                                 "F5 \"CUSTAMT\" Enter F10 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 2u);
  const auto has_row = [&](const std::string& part) {
    for (int row = 1; row <= 25; ++row) {
      if (ScreenRow(r, 0, row).find(part) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_row("║ Indexes      CUSTNAME.NDX, key UPPER(NAME)  "));
  EXPECT_TRUE(has_row("║              CUSTAMT.NDX, key AMOUNT (controlling)"));
  EXPECT_TRUE(has_row("║ Not read     OTHER.NTX  "));
  EXPECT_TRUE(has_row("║              Prod.Mdx  "));
  EXPECT_TRUE(has_row("║              customer.cdx  "));
  EXPECT_FALSE(has_row("x.idx"));
}

}  // namespace
}  // namespace virno
