// Scripted sessions of lists of names: blanks around the commas of an index
// list (quoted or typed in pieces on the command line) and of a field list
// (Shift-F3) are no part of the names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;

TEST(Lists, IndexListsWithBlanksAroundTheirCommas) {
  const Result quoted = RunOk({.args = {"CUSTOMER", " CUSTCITY , CUSTNAME "},
                               .keys = "Snap Esc",
                               .dir = e2e::kSampleDir});
  ASSERT_EQ(quoted.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(quoted, 0, 1), "Index: CUSTCITY "));
  // Typed without quotes, the list comes in pieces; each piece that ends
  // or starts with a comma takes the next one along.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"CUSTOMER", "CUSTCITY,", "CUSTNAME"},
        std::vector<std::string>{"CUSTOMER", "CUSTCITY", ",CUSTNAME"},
        std::vector<std::string>{"CUSTOMER", "CUSTCITY", ",", "CUSTNAME"}}) {
    const Result r =
        RunOk({.args = args, .keys = "Snap Esc", .dir = e2e::kSampleDir});
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(r.screens[0], quoted.screens[0]) << args[2];
  }
  // A further name after a complete list is ignored, as before.
  const Result extra = RunOk({.args = {"CUSTOMER", "CUSTCITY", "CUSTNAME"},
                              .keys = "Snap Esc",
                              .dir = e2e::kSampleDir});
  EXPECT_TRUE(Has(ScreenRow(extra, 0, 1), "Index: CUSTCITY "));
}

TEST(Lists, FieldListsWithBlanksAroundTheirCommas) {
  const Result r =
      RunOk(e2e::Sample("S-F3 \" amount , name,since \" Enter Snap "
                        "S-F3 Snap Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2),
                     "║  AMOUNT---- NAME--------------------- SINCE-----  "));
  // The list offered again is the one in force, as it was typed.
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), "║Fields:  AMOUNT , NAME,SINCE   "));
}

}  // namespace
}  // namespace virno
