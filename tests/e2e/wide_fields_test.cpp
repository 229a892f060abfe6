// Scripted sessions of a field wider than its column: the mark at the
// column's edge while the value goes on, one Enter to scroll it, Right and
// Left by a character, Ctrl-Right and Ctrl-Left by a word.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;

const std::string kLong =
    "A very long description of the apple that goes on and on past the "
    "column edge for sure, with many words in it";

// NAME, a 120-character DESCR that the 80-column grid cuts, and QTY.
void WideTable(const e2e::TableDir& dir) {
  testdata::TableSpec t;
  t.fields = {{"NAME", 'C', 12}, {"DESCR", 'C', 120}, {"QTY", 'N', 5}};
  t.records = {{{"Apple", kLong, "12"}}, {{"Pear", "Short pear", "3"}}};
  dir.Table("WIDE.DBF", t);
}

TEST(WideFields, OneEnterScrollsACutFieldMarkedAtItsEdge) {
  e2e::TableDir dir;
  WideTable(dir);
  const Result r =
      RunOk(dir.Run({"WIDE"},
                    "Snap Tab Enter Snap Right Right Snap C-Right Snap "
                    "C-Right C-Right Snap End Snap C-Left Snap Home Snap Down "
                    "Snap Esc"));
  ASSERT_EQ(r.screens.size(), 10u);
  // Cut as the last column: "→" at the edge of the row whose value goes
  // on, none after "Short pear".
  EXPECT_EQ(ScreenRow(r, 0, 3),
            "║  Apple        A very long description of the apple that goes "
            "on and on past→ ║");
  EXPECT_EQ(ScreenRow(r, 0, 4),
            "║  Pear         Short pear" + std::string(53, ' ') + "║");
  // One Enter: the column moves to the left edge and scrolls at once.
  EXPECT_EQ(ScreenRow(r, 1, 3),
            "║  A very long description of the apple that goes on and on past "
            "the column e→ ║");
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║  very long description "));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3), "║  long description of "));
  EXPECT_TRUE(Starts(ScreenRow(r, 4, 3), "║  of the apple "));
  // The end: no mark; Ctrl-Left from inside "apple" goes to its start.
  EXPECT_EQ(ScreenRow(r, 5, 3),
            "║  e that goes on and on past the column edge for sure, with many "
            "words in it  ║");
  EXPECT_TRUE(Starts(ScreenRow(r, 6, 3), "║  apple that goes "));
  EXPECT_EQ(ScreenRow(r, 7, 3), ScreenRow(r, 1, 3));
  // Down: the row left shows from the start again, with its mark.
  EXPECT_EQ(ScreenRow(r, 8, 3), ScreenRow(r, 1, 3));
  EXPECT_TRUE(e2e::MatchesGolden(r, "wide_fields"));
}

}  // namespace
}  // namespace virno
