// The grid's window, columns and painting: SetBrowseWindow, AddGridField,
// LayoutColumns (headers, cut columns, the cut field), FillGrid (blank rows,
// the current row, a rejected first record), PaintRow's cells and fields,
// ShowRecordNumber, and the colours of a running grid.
#include <gtest/gtest.h>

#include <string>

#include "browse/browse_test_util.h"

namespace virno {
namespace {

using test::Cells;
using test::TableFolder;

// CITY C10, QUANTITY C3, AMT N(8,2), LONGC C40, SINCE D, BIG N(20,4),
// NOTE M10.
testdata::TableSpec MixedTable(int records) {
  return test::Generated({{"CITY", 'C', 10, 0},
                          {"QUANTITY", 'C', 3, 0},
                          {"AMT", 'N', 8, 2},
                          {"LONGC", 'C', 40, 0},
                          {"SINCE", 'D', 8, 0},
                          {"BIG", 'N', 20, 4},
                          {"NOTE", 'M', 10, 0}},
                         records);
}

// A grid state over the current window and GridColumns, from LeftCol 1.
GridState NewGrid() {
  GridState s;
  s.Left = g_browse.Left;
  s.Top = g_browse.Top;
  s.Right = g_browse.Right;
  s.Bottom = g_browse.Bottom;
  s.CurRow = s.Top + 1;
  const WorkArea* wa = CurrentWorkArea();
  s.ColCount = g_browse.GridColumns.empty()
                   ? static_cast<int>(wa->fields.size())
                   : static_cast<int>(g_browse.GridColumns.size());
  s.RowRecords[1] = wa->record_number;
  return s;
}

void Columns(std::initializer_list<const char*> names) {
  AddGridField("", false);
  for (const char* n : names) {
    AddGridField(n, false);
    ASSERT_EQ(g_error.ErrorStatus, kOk) << n;
  }
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartBrowse();
    tables_.Open("MIXED.DBF", MixedTable(5));
  }
  TableFolder tables_;
};

TEST_F(GridTest, HeadersSpanNameOrWidthAndNumbersAndDatesAreNeverCut) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  GridState s = NewGrid();
  LayoutColumns(s);
  // CITY: its name and six hyphens; QUANTITY: 8 columns for 3 characters;
  // the date SINCE does not fit whole and is left off.
  EXPECT_EQ(Cells(1, 3, 70),
            "CITY------ QUANTITY AMT----- "
            "LONGC-----------------------------------"
            " ");
  EXPECT_EQ(s.LastCol, 4);
  EXPECT_EQ(s.ShownWidths, (std::vector<int>{10, 3, 8, 40}));
  EXPECT_EQ(s.ColX[2], 14);
  EXPECT_EQ(g_entry.CutFieldNumber, 0);
  EXPECT_EQ(g_entry.EditWidth, 80);
}

TEST_F(GridTest, ACutTextColumnShowsTheArrowAndIsTheCutField) {
  Columns({"CITY", "LONGC"});
  SetBrowseWindow(0, 0, 24, 40, kDoubleFrame);  // inner columns 1..39
  GridState s = NewGrid();
  LayoutColumns(s);
  EXPECT_EQ(Cells(1, 14, 25),
            std::string("LONGC") + std::string(19, '-') + "→");
  EXPECT_EQ(s.ShownWidths, (std::vector<int>{10, 24}));
  EXPECT_EQ(g_entry.CutFieldNumber, 2);
  // The same column cut as the leftmost: the cut field is only ever a last
  // column after others.
  s.LeftCol = 2;
  LayoutColumns(s);
  EXPECT_TRUE(s.FirstColumnCut);
  EXPECT_EQ(g_entry.CutFieldNumber, 0);
}

TEST_F(GridTest, ACutLeftmostNumberKeepsToItsDisplayWidth) {
  Columns({"BIG", "CITY"});
  SetBrowseWindow(0, 0, 24, 10, kDoubleFrame);  // inner columns 1..9
  GridState s = NewGrid();
  DrawBrowseFrame();
  LayoutColumns(s);
  ASSERT_EQ(s.ShownWidths, (std::vector<int>{5}));
  FillGrid(s);
  // The cells end at column 7; column 8 holds the header's arrow, and in a
  // row whose value goes on past the cells, the mark that says so.
  const std::string row = Cells(2, 3, 7);
  EXPECT_EQ(row.substr(5), "→ ") << "|" << row << "|";
  // The current row's field over the same cell: 5 cells, not 20, with the
  // mark after them.
  s.DisplayOnly = false;
  PaintRow(s);
  ASSERT_NE(CurrentLastField(), nullptr);
  EXPECT_EQ(CurrentLastField()->DisplayWidth, 5);
  EXPECT_TRUE(CurrentLastField()->MoreMark);
  EXPECT_EQ(Cells(2, 8, 2), "→ ");
  EXPECT_EQ(Cells(2, 10, 1), "║");  // the frame
  ClearFieldList();
}

TEST_F(GridTest, FewerRecordsThanRowsLeaveBlankRowsAndTheCurrentRowMovesUp) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  GridState s = NewGrid();
  LayoutColumns(s);
  s.CurRow = s.Top + 9;  // below the last record
  FillGrid(s);
  EXPECT_EQ(s.CurRow, s.Top + 5);
  EXPECT_EQ(CurrentWorkArea()->record_number, 5);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(s.RowRecords[static_cast<std::size_t>(k)], k);
  }
  EXPECT_EQ(s.RowRecords[6], 0);
  EXPECT_EQ(Cells(2, 3, 6), "R1-CIT");
  EXPECT_EQ(Cells(7, 1, 78), std::string(78, ' '));
  EXPECT_EQ(Cells(23, 1, 78), std::string(78, ' '));
}

TEST_F(GridTest, FillGridStartsOnAnAcceptedRecord) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  GridState s = NewGrid();
  LayoutColumns(s);
  SetFilter("CITY = 'R3' .OR. CITY = 'R4'");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  s.RowRecords[1] = 1;  // rejected: the grid starts on record 3
  FillGrid(s);
  EXPECT_EQ(s.RowRecords[1], 3);
  EXPECT_EQ(s.RowRecords[2], 4);
  EXPECT_EQ(s.RowRecords[3], 0);
  EXPECT_EQ(Cells(2, 3, 6), "R3-CIT");
  s.RowRecords[1] = 5;  // rejected, and none after it: back to record 4
  s.CurRow = s.Top + 1;
  FillGrid(s);
  EXPECT_EQ(s.RowRecords[1], 4);
  EXPECT_EQ(Cells(2, 3, 6), "R4-CIT");
  EXPECT_EQ(Cells(3, 1, 78), std::string(78, ' '));
}

TEST_F(GridTest, FillGridWithoutAnyAcceptedRecordLeavesEveryRowBlank) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  GridState s = NewGrid();
  LayoutColumns(s);
  FillGrid(s);
  SetFilter("CITY = 'none'");
  s.CurRow = s.Top + 3;
  FillGrid(s);
  EXPECT_EQ(s.RowRecords[1], 0);
  EXPECT_EQ(s.CurRow, s.Top + 1);
  EXPECT_EQ(CurrentRecordNumber(), 0);
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(Cells(row, 1, 78), std::string(78, ' ')) << row;
  }
  ShowRecordNumber(s);
  EXPECT_EQ(Cells(0, 70, 9), " REC 0/5 ");
  // No fields for a row without a record.
  s.DisplayOnly = false;
  PaintRow(s);
  EXPECT_EQ(CurrentLastField(), nullptr);
}

// The record line gives the record and the count, the number right-aligned
// in the count's digits so that the line keeps its width; it ends at the
// right column, before the corner.
TEST_F(GridTest, TheRecordLineGivesTheRecordAndTheCount) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  GridState s = NewGrid();
  struct Case {
    std::int32_t record;
    const char* text;  // ending at column 78
  };
  DrawBrowseFrame();
  const Case cases[] = {
      {3, " REC 3/5 "},
      {0, " REC 0/5 "},            // no record
      {123456, " REC 123456/5 "},  // beyond the count: whole
  };
  for (const Case& c : cases) {
    s.RowRecords[1] = c.record;
    ShowRecordNumber(s);
    const int n = static_cast<int>(std::string(c.text).size());
    EXPECT_EQ(Cells(0, 79 - n, n), c.text);
    EXPECT_EQ(Cells(0, 79, 1), "╗") << c.record;  // the corner stays
  }
  EXPECT_EQ(RecordLineText(3), " REC 3/5 ");
}

TEST_F(GridTest, TheRecordLineIsAsWideForEveryRecordOfATable) {
  tables_.Open("MANY.DBF", test::Generated({{"NAME", 'C', 8, 0}}, 1234));
  EXPECT_EQ(RecordLineText(1), " REC    1/1234 ");
  EXPECT_EQ(RecordLineText(264), " REC  264/1234 ");
  EXPECT_EQ(RecordLineText(1234), " REC 1234/1234 ");
  EXPECT_EQ(RecordLineText(0), " REC    0/1234 ");
}

TEST_F(GridTest, ATitleTooLongEndsBeforeTheRecordLineInAnEllipsis) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  g_browse.TitleText = " " + std::string(76, 'T') + " ";
  g_browse.KeyLineText = " keys ";
  DrawBrowseFrame();
  // The record line of this table takes columns 70..78 (" REC 0/5 "); the
  // title has columns 2..69: its first 67 characters and "…".
  EXPECT_EQ(Cells(0, 0, 2), "╔═");
  EXPECT_EQ(Cells(0, 2, 68), " " + std::string(66, 'T') + "…");
  EXPECT_EQ(Cells(0, 70, 9), [] {
    std::string s;
    for (int i = 0; i < 9; ++i) s += "═";
    return s;
  }());
  EXPECT_EQ(Cells(24, 37, 6), " keys ");
  // A title that fits stands centred and whole.
  g_browse.TitleText = " Database: PEOPLE ";
  DrawBrowseFrame();
  EXPECT_EQ(Cells(0, 31, 18), " Database: PEOPLE ");
  EXPECT_EQ(Cells(0, 30, 1), "═");
}

TEST_F(GridTest, SetBrowseWindowTakesTheInnerArea) {
  SetBrowseWindow(5, 10, 20, 45, "12345678XYZ");
  EXPECT_EQ(g_error.LastError, kOk);
  EXPECT_EQ(g_browse.Left, 11);
  EXPECT_EQ(g_browse.Right, 44);
  EXPECT_EQ(g_browse.Top, 6);
  EXPECT_EQ(g_browse.Bottom, 19);
  EXPECT_EQ(g_browse.frame, "12345678");
}

using GridDeathTest = GridTest;

TEST_F(GridDeathTest, AWindowOfThreeRowsIsFatal) {
  g_error.HaltOnError = true;
  g_error.ShowErrors = true;
  EXPECT_EXIT(SetBrowseWindow(21, 0, 24, 79, kDoubleFrame),
              ::testing::ExitedWithCode(1),
              "FATAL ERROR -1 .* in SetBrowseWindow");
}

TEST_F(GridTest, AddGridFieldRefusesWhatIsNoFieldOfAnOpenTable) {
  struct Case {
    const char* name;
    ErrorCode code;
  };
  const Case cases[] = {
      {"CITY", kOk},
      {"city", kOk},
      {"CITY#1", kOk},
      {" CITY", kErrNotFound},  // a leading blank is part of the name
      {"XYZ", kErrNotFound},
      {"CITY#0", kErrIllegalFieldName},
      {"CITY#11", kErrIllegalFieldName},
      {"CITY#2", kErrIllegalFieldName},  // work area 2 is empty
      {"CITY#x", kErrIllegalFieldName},
      {"CITY#", kErrIllegalFieldName},
  };
  for (const Case& c : cases) {
    AddGridField("", false);
    g_error.ErrorStatus = kOk;
    AddGridField(c.name, false);
    EXPECT_EQ(g_error.ErrorStatus, c.code) << c.name;
    EXPECT_EQ(g_browse.GridColumns.size(), c.code == kOk ? 1u : 0u) << c.name;
  }
  AddGridField("LONGC#1", true);
  ASSERT_EQ(g_browse.GridColumns.size(), 1u);
  const GridColumn& col = g_browse.GridColumns[0];
  EXPECT_EQ(col.field_number, 4);
  EXPECT_EQ(col.work_area, 1);
  EXPECT_EQ(col.record_offset, 1 + 10 + 3 + 8);
  EXPECT_EQ(col.width, 40);
  EXPECT_TRUE(col.read_only);
  // Without a table in the current work area.
  g_table.CurrentArea = 2;
  g_error.ErrorStatus = kOk;
  AddGridField("CITY", false);
  EXPECT_EQ(g_error.ErrorStatus, kErrDbfNotOpen);
  g_table.CurrentArea = 1;
}

TEST(GridNumbers, TheCurrentRowShowsTheDigitsTheFieldHolds) {
  // 1901.84 is 1901.8399... in binary; the field of the current row and
  // the form show the stored digits, not the cut binary expansion. A
  // number stored with fewer decimals than its field's shows as written,
  // on every row.
  test::StartBrowse();
  TableFolder tables;
  testdata::TableSpec t;
  t.fields = {{"AMT", 'N', 10, 2}, {"SMALL", 'N', 6, 3}};
  t.records = {{{"1901.84", "0.29"}, false}, {{"-15851.71", "-1.001"}, false}};
  tables.Open("AMT.DBF", t);
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  GridState s = NewGrid();
  LayoutColumns(s);
  for (std::int32_t r = 1; r <= 2; ++r) {
    tb_Go(r);
    s.DisplayOnly = false;
    PaintRow(s);
    ClearFieldList();
    EXPECT_EQ(Cells(2, 3, 17),
              r == 1 ? "   1901.84   0.29" : " -15851.71 -1.001");
    PaintForm();
    ClearFieldList();
    EXPECT_EQ(Cells(2, 14, 10), r == 1 ? "   1901.84" : " -15851.71");
  }
}

// The colours of the running grid, seen when the read enters the first
// field of the current row.
void CheckRowColours(const EditView& view) {
  if (view.field->Ordinal != 1) {
    return;
  }
  g_entry.edit_observer = nullptr;
  EXPECT_EQ(test::AttrAt(2, 3), 0x2F);   // the active field
  EXPECT_EQ(test::AttrAt(2, 14), 0x1E);  // another field of the row
  EXPECT_EQ(test::AttrAt(3, 3), 0x0E);   // a cell of another row
  EXPECT_EQ(test::AttrAt(1, 3), 0x0C);   // the header line
  EXPECT_EQ(test::AttrAt(0, 70), 0x1E);  // the record number
  EXPECT_EQ(test::AttrAt(0, 0), 0x34);   // the frame
}

TEST_F(GridTest, TheCurrentRowIsReadInTheFieldColours) {
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);
  SetColorSlots({0x0E, 0x1E, 0x2F, 0x34, 0x1E, 0x1E, 0x0C});
  g_entry.BrowseStyle = true;
  ASSERT_TRUE(HeadlessStartForTests("Esc"));
  g_entry.edit_observer = CheckRowColours;
  BrowseGrid(nullptr);
  EXPECT_EQ(g_entry.edit_observer, nullptr);  // the check ran
  EXPECT_EQ(g_entry.LastExitKey, kKeyEsc);
  EXPECT_TRUE(g_screen.TrapKeys.empty());
  EXPECT_TRUE(g_browse.GridColumns.empty());
  // Down and Up are back in the key sets of other reads.
  EXPECT_TRUE(InKeySet(g_entry.NextKeys, kKeyDown));
  EXPECT_TRUE(InKeySet(g_entry.PrevKeys, kKeyUp));
}

}  // namespace
}  // namespace virno
