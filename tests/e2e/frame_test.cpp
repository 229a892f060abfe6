// Scripted sessions of the top frame line, which says where you are: the
// table, the controlling index, the filter in force, the record and the
// count; a title too long for it ends in "…". The form and the double view
// say the same.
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

TEST(Frame, SaysTheIndexTheFilterTheRecordAndTheCount) {
  const Result r = RunOk(e2e::Sample(
      "Snap F5 \"custcity\" Enter Snap F9 \"STATE = 'NY'\" Enter Snap "
      "F9 C-Y \"STATE = 'NY' .AND. AMOUNT > 1000 .AND. CITY = 'Albany'\" "
      "Enter Snap F9 C-Y Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 6u);
  EXPECT_EQ(ScreenRow(r, 0, 1),
            "╔════════════════════ Database: CUSTOMER   Index: CUSTNAME ═════ "
            "REC  264/1000 ╗");
  EXPECT_TRUE(
      Has(ScreenRow(r, 1, 1), " Database: CUSTOMER   Index: CUSTCITY "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1),
                  " Database: CUSTOMER   Index: CUSTCITY   Filter: STATE = "
                  "'NY' "));
  // Too long for the line: cut before the record line, ending in "…".
  EXPECT_EQ(ScreenRow(r, 3, 1),
            "╔═ Database: CUSTOMER   Index: CUSTCITY   Filter: STATE = 'NY' …"
            " REC  113/1000 ╗");
  // The filter removed: the title says so, and the record stays.
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), " Index: CUSTCITY ═"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), " REC  113/1000 ╗"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "frame"));
}

TEST(Frame, TheFormAndTheDoubleViewSayTheSame) {
  const Result r =
      RunOk(e2e::Sample("F6 Snap F9 \"STATE = 'OR'\" Enter Snap F6 S-F6 Snap "
                        "F9 C-Y \"AMOUNT < 0\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1),
                  "Active ═════ Database: CUSTOMER   Index: CUSTNAME ════"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC  264/1000 ═╗"));
  // A new filter in the form: the title says a filter is in force (its text
  // cut on 80 columns), the form stands on the filter's first record.
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1),
                  "Active  Database: CUSTOMER   Index: CUSTNAME   Filter… REC "
                  " 155/1000 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 5), "STATE:     OR"));
  // The double view: the form's frame and the grid's title, after a filter
  // from its grid.
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), "Filter…"));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 13), "Filter: STATE = 'OR' "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 1), "Filter… REC  716/1000 ═╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 13), "Filter: AMOUNT < 0 "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 15), "-939.60"));
}

}  // namespace
}  // namespace virno
