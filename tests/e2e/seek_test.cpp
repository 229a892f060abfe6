// Scripted sessions of seeks that say what they found: a key no key begins
// with stands on the next key and says so, a key typed for an index of
// upper-case keys is upper-cased, and F3 without an index says how to choose
// one.
#include <gtest/gtest.h>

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

TEST(Seek, SaysWhenNoKeyBeginsWithTheTextAndUpperCasesForUpperKeys) {
  // CUSTNAME is UPPER(NAME): "susan" finds Susan Baker; "Marib" is no
  // key's beginning: the next key, Marta Adams, and the notice over it; a key
  // past the last one; then on CUSTAMT a number no key equals.
  const Result r = RunOk(e2e::Sample(
      "F3 \"susan\" Enter Snap "
      "F3 C-Y \"Marib\" Enter Snap Enter Snap "
      "F3 C-Y \"zz\" Enter Snap Enter "
      "F5 C-Y \"custamt\" Enter F3 C-Y \"5000\" Enter Snap Enter Snap "
      "F3 C-Y \"5015.30\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 8u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Susan Baker "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 13),
                  "║ No key begins with 'Marib': showing the next key ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 14), "═Press Any Key═"));
  // The key pressed takes the notice away; the grid stands on the next key.
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║  Marta Adams "));
  // The notice came over the grid as it stands after the seek.
  for (int row = 1; row <= 25; ++row) {
    if (row < 12 || row > 14) {
      EXPECT_EQ(ScreenRow(r, 1, row), ScreenRow(r, 2, row)) << row;
    }
  }
  EXPECT_TRUE(Has(ScreenRow(r, 3, 13),
                  "No key begins with 'zz': every key comes before it"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 4, 13), "║ No key equals 5000: showing the next key ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 5, 3), "       5015.30 02/22/1997"));
  // A key found says nothing.
  EXPECT_EQ(r.screens[6], r.screens[5]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "seek_notices"));
}

TEST(Seek, WithoutAnIndexF3SaysHowToChooseOne) {
  const Result r = RunOk(e2e::SampleNoIndex("Snap F3 Snap Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 1, 11), "║No index in use: F5 chooses one║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 12), "═Press Any Key═"));
  // No prompt came: the key closed the box and the grid is as it was.
  EXPECT_EQ(r.screens[2], r.screens[0]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "seek_without_index"));
}

TEST(Seek, TheNoticeComesOverTheFormToo) {
  const Result r =
      RunOk(e2e::Sample("F6 F3 \"Marib\" Enter Snap Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 13), "No key begins with 'Marib'"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), "NAME:      Marta Adams "));
}

}  // namespace
}  // namespace virno
