// Scripted sessions with the mouse: clicks on grid rows, on the key line,
// on the command menu and outside a prompt; the wheel in the grid and in
// the form; the mouse left to the terminal with --no-mouse or VIRNO_MOUSE=0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;

// The record number on the top frame line of screen s.
std::string RecordOn(const Result& r, std::size_t s) {
  const std::string title = ScreenRow(r, s, 1);
  std::size_t at = title.find(" REC ");
  if (at == std::string::npos) {
    return {};
  }
  at = title.find_first_not_of(' ', at + 5);
  const std::size_t end = title.find('/', at);
  return end == std::string::npos ? std::string() : title.substr(at, end - at);
}

// The grid of the sample in name order: row 6 (1-based) shows its fourth
// record, Andre Dalton (728); the key line's items sit on row 25.
TEST(Mouse, ClicksAndTheWheelInTheGrid) {
  const Result r = RunOk(e2e::Sample(
      "Click:40,6 Snap WheelDown Snap WheelUp WheelUp Snap Click:1,8 Snap "
      "Click:40,1 Click:40,2 Snap Click:33,25 Snap Click:20,9 Snap "
      "Click:2,2 Snap Click:46,25"));
  ASSERT_EQ(r.screens.size(), 9u);
  EXPECT_TRUE(e2e::MatchesGolden(r, "mouse_grid"));
  EXPECT_EQ(RecordOn(r, 0), "728");                          // the row clicked
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), "║  Andre Dalton "));  // three down
  EXPECT_EQ(RecordOn(r, 1), "113");  // the highlight kept its row
  EXPECT_TRUE(Has(ScreenRow(r, 2, 3), "║  Andre Adams "));  // back at the top
  EXPECT_EQ(RecordOn(r, 2), "728");
  EXPECT_EQ(RecordOn(r, 3), "728");  // the frame is no row
  EXPECT_EQ(RecordOn(r, 4), "728");  // nor the title nor the header
  // "F1-Menu" opens the menu; its F2 line asks for a record number; a
  // click outside the prompt cancels it; "ESC-End" ends the program.
  EXPECT_TRUE(Has(ScreenRow(r, 5, 7), "BROWSE Commands"));
  EXPECT_TRUE(Has(ScreenRow(r, 6, 4), "Record Number:"));
  EXPECT_FALSE(Has(r.screens[7], "Record Number:"));
  EXPECT_FALSE(Has(r.screens[7], "BROWSE Commands"));
  EXPECT_TRUE(r.screens[8].find_first_not_of(" \n") == std::string::npos)
      << "ended: the screen as it was before";
}

// 30 one-row fields: the form shows 21 of them, the wheel scrolls by three,
// and the items of the form's key line act as their keys.
TEST(Mouse, TheWheelAndTheKeyLineInTheForm) {
  e2e::TableDir dir;
  testdata::TableSpec t;
  for (int i = 1; i <= 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02d", i);
    t.fields.push_back({name, 'C', 8, 0});
  }
  t.generated = 5;
  dir.Table("WIDE.DBF", t);
  // The form's key line: " F1-Menu F2-Go F3-Seek F6-Browse F7-Prev
  // F8-Next F9-Filt ESC-End " from column 7; F8-Next is at columns 52-58.
  const Result r =
      RunOk(dir.Run({"WIDE"},
                    "F6 Snap WheelDown Snap WheelDown WheelDown WheelUp Snap "
                    "Click:54,25 Snap Click:36,25 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 6u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "F01:"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), "F04:"));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 3), "F07:"));
  EXPECT_EQ(RecordOn(r, 3), "2");                    // F8-Next
  EXPECT_TRUE(Has(ScreenRow(r, 4, 2), "F01-----"));  // F6-Browse: the grid
}

// With the mouse left to the terminal, mouse input does nothing.
TEST(Mouse, NoMouseLeavesItToTheTerminal) {
  e2e::Session with_option = e2e::Sample("Click:40,6 Click:33,25 Snap Esc");
  with_option.args.insert(with_option.args.begin(), "--no-mouse");
  e2e::Session with_env = e2e::Sample("Click:40,6 WheelDown Snap Esc");
  with_env.env = {{"VIRNO_MOUSE", "0"}};
  for (const e2e::Session& s : {with_option, with_env}) {
    const Result r = RunOk(s);
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(RecordOn(r, 0), "264");
    EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "║  Andre Adams "));
    EXPECT_FALSE(Has(r.screens[0], "BROWSE Commands"));
  }
}

}  // namespace
}  // namespace virno
