// Scripted sessions at screen sizes other than 80 x 25: the grid, the menu,
// a prompt, the double view and the form laid out for the whole screen;
// the smallest size and the notice below it; the window of the
// communication area on a larger screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e.h"
#include "tables.h"
#include "util/unicode.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;

// Every screen of r has rows rows of cols cells each.
::testing::AssertionResult ScreensAre(const Result& r, int cols, int rows) {
  for (std::size_t s = 0; s < r.screens.size(); ++s) {
    const std::string& screen = r.screens[s];
    const int lines =
        static_cast<int>(std::count(screen.begin(), screen.end(), '\n'));
    if (lines != rows) {
      return ::testing::AssertionFailure()
             << "screen " << s + 1 << " has " << lines << " rows";
    }
    for (int row = 1; row <= rows; ++row) {
      if (TextCells(e2e::Row(screen, row)) != cols) {
        return ::testing::AssertionFailure()
               << "screen " << s + 1 << ", row " << row << " has "
               << TextCells(e2e::Row(screen, row)) << " cells";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

e2e::Session SampleAt(const std::string& size, const std::string& keys) {
  e2e::Session s = e2e::Sample(keys);
  s.env = {{"VIRNO_SIZE", size}};
  return s;
}

// The grid, the command menu, the filter prompt, the double view and the
// form, at each size the program must look right at.
TEST(Sizes, ViewsBoxesAndPromptsFillTheScreen) {
  const std::string keys =
      "Snap F1 Snap Esc F9 \"AMOUNT > 1000\" Snap Esc S-F6 Snap S-F6 F6 "
      "Snap Esc";
  struct Case {
    const char* size;
    int cols;
    int rows;
    const char* golden;
  };
  const Case cases[] = {
      {"132x43", 132, 43, "sizes_132x43"},
      {"80x24", 80, 24, "sizes_80x24"},
      {"240x67", 240, 67, "sizes_240x67"},
  };
  for (const Case& c : cases) {
    const Result r = RunOk(SampleAt(c.size, keys));
    ASSERT_EQ(r.screens.size(), 6u) << c.size;
    EXPECT_TRUE(ScreensAre(r, c.cols, c.rows)) << c.size;
    EXPECT_TRUE(e2e::MatchesGolden(r, c.golden)) << c.size;
    // The grid's frame takes the whole screen: its last row is the bottom
    // frame line with the key line, and every row between is a record.
    EXPECT_TRUE(ScreenRow(r, 0, c.rows).starts_with("╚")) << c.size;
    EXPECT_TRUE(Has(ScreenRow(r, 0, c.rows), " F1-Menu  ESC-End ")) << c.size;
    EXPECT_TRUE(Has(ScreenRow(r, 0, c.rows - 1), "/")) << c.size;  // a date
    // The form fills it too: its frame ends on the last row.
    EXPECT_TRUE(Has(ScreenRow(r, 4, c.rows), " F9-Filt ESC-End ")) << c.size;
  }
}

// At 80 x 24 the grid shows 21 records; below it the notice shows and keys
// are dropped (the Esc here never arrives, so the script runs out).
TEST(Sizes, TheSmallestSizeAndTheNoticeBelowIt) {
  const Result small = RunOk(SampleAt("80x24", "Snap Esc"));
  ASSERT_EQ(small.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(small, 0, 23), "║  Andre Nielsen")) << "21st";
  EXPECT_TRUE(ScreenRow(small, 0, 24).starts_with("╚"));

  const Result notice = e2e::Run(SampleAt("60x20", "Snap Esc"));
  EXPECT_EQ(notice.status, 3) << "the Esc was dropped";
  ASSERT_EQ(notice.screens.size(), 2u);
  EXPECT_TRUE(ScreensAre(notice, 60, 20));
  EXPECT_EQ(ScreenRow(notice, 0, 1),
            "VIRNO needs 80 x 24; this terminal is 60 x 20.              ");
  EXPECT_EQ(ScreenRow(notice, 1, 1), ScreenRow(notice, 0, 1));
}

// The communication area's window keeps its place on a larger screen; one
// that does not fit is made to fit, and the window written back fits.
TEST(Sizes, TheCommunicationAreaWindowOnALargerScreen) {
  e2e::Session s = SampleAt("132x43", "Snap Esc");
  s.env.push_back({"VIRNO_WINDOW", "50,10,120,30"});
  Result r = RunOk(s);
  ASSERT_FALSE(r.screens.empty());
  EXPECT_TRUE(Has(ScreenRow(r, 0, 11), std::string(50, ' ') + "╔═")) << "top";
  EXPECT_TRUE(ScreenRow(r, 0, 31).substr(0, 50 * 1).find_first_not_of(' ') ==
              std::string::npos);
  s.env.back().second = "100,30,250,60";  // beyond the right and bottom
  r = RunOk(s);
  ASSERT_FALSE(r.screens.empty());
  EXPECT_TRUE(ScreenRow(r, 0, 43).ends_with("╝")) << "cut to the screen";
  EXPECT_TRUE(Has(ScreenRow(r, 0, 31), std::string(100, ' ') + "╔"));
}

}  // namespace
}  // namespace virno
