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

// The resize run: 80 x 25 -> 132 x 43 -> 80 x 24 -> 60 x 20 (the notice;
// keys typed then are dropped) -> 100 x 30. The filter, the controlling
// index and the current record stay; the form at the end shows the record.
TEST(LiveResize, KeepsFilterIndexAndRecordThroughEverySize) {
  const std::string keys =
      "F9 \"AMOUNT > 1000\" Enter F5 " + e2e::Repeat("Bksp", 8) +
      "\"CUSTCITY\" Enter Down Down Down Tab Tab Snap "
      "Resize:132x43 Snap Resize:80x24 Snap Resize:60x20 Snap "
      "Down Down \"x\" Resize:100x30 Snap F6 Snap Esc";
  const Result r = RunOk(e2e::Sample(keys));
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_TRUE(e2e::MatchesGolden(r, "resize_run"));
  const int cols[] = {80, 132, 80, 60, 100, 100};
  const int rows[] = {25, 43, 24, 20, 30, 30};
  for (std::size_t i = 0; i < 6; ++i) {
    Result one;
    one.screens = {r.screens[i]};
    EXPECT_TRUE(ScreensAre(one, cols[i], rows[i])) << "screen " << i + 1;
    const std::string title = ScreenRow(r, i, 1);
    if (i == 3) {
      EXPECT_TRUE(title.starts_with("VIRNO needs 80 x 24")) << title;
      continue;
    }
    EXPECT_TRUE(Has(title, "Index: CUSTCITY ")) << "screen " << i + 1;
    EXPECT_TRUE(Has(title, "REC  124/1000 ")) << "screen " << i + 1;
    // Every record shown passes the filter.
    for (int row = 3; i != 5 && row < rows[i]; ++row) {
      const std::string line = ScreenRow(r, i, row);
      const std::size_t at = line.find("TX") != std::string::npos
                                 ? line.find("TX")
                                 : std::string::npos;
      if (at != std::string::npos) {
        EXPECT_GT(std::stod(line.substr(at + 2, 14)), 1000.0) << line;
      }
    }
  }
  EXPECT_TRUE(Has(ScreenRow(r, 5, 3), "NAME:      Bjorn Horvat"));
}

// A prompt, the command menu, the double view and the form view open while
// the terminal changes size: each is drawn again at once, and a prompt keeps
// what was typed and goes on where its cursor was.
TEST(LiveResize, RedrawsPromptsMenusAndViewsThatAreOpen) {
  const Result r = RunOk(e2e::Sample(
      "F2 \"12\" Resize:132x43 Snap \"3\" Resize:80x25 Snap Enter Snap F1 "
      "Resize:100x30 Snap Esc S-F6 Resize:132x43 Snap F6 Resize:80x24 Snap "
      "Esc"));
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_TRUE(e2e::MatchesGolden(r, "resize_views"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 13), "║Record Number: 12        ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), "║Record Number: 123       ║"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 2, 1), "REC  123/1000 "));  // the answer was taken
  EXPECT_TRUE(Has(ScreenRow(r, 3, 10), "║ F1- Menu of Commands"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 3), "NAME:      Rita Horvat"));
  EXPECT_TRUE(ScreenRow(r, 4, 22).starts_with("╔")) << "the grid below";
  EXPECT_TRUE(Has(ScreenRow(r, 5, 3), "NAME:      Rita Horvat"));
  EXPECT_TRUE(ScreenRow(r, 5, 13).starts_with("╔")) << "the grid below";
}

}  // namespace
}  // namespace virno
