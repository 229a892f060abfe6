// Scripted sessions of dates on the screen: four-digit years by default,
// --date-format choosing how every date shows and how a typed date is read,
// and seeks on a date index that reach any year.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "tables.h"
#include "util/util.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;

// BIRTHS.DBF, three births of 1923, 1949 and 2023 and one without a date,
// with BORN.NDX, a date index (numeric keys, day numbers).
void BirthTable(const e2e::TableDir& dir) {
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 10}, {"BORN", 'D'}};
  spec.records = {{{"Late", "20230101"}},
                  {{"Early", "19230417"}},
                  {{"Unknown", ""}},
                  {{"Mid", "19491231"}}};
  dir.Table("BIRTHS.DBF", spec);
  testdata::NdxSpec ndx;
  ndx.expression = "BORN";
  ndx.numeric = true;
  ndx.entries = {{testdata::NumericKey(DayFromParts(2023, 1, 1)), 1},
                 {testdata::NumericKey(DayFromParts(1923, 4, 17)), 2},
                 {testdata::NumericKey(0.0), 3},
                 {testdata::NumericKey(DayFromParts(1949, 12, 31)), 4}};
  dir.Index("BORN.NDX", ndx);
}

// A seek: F3, the date typed over the text offered, Enter; then a key that
// takes away the notice of a seek that found no equal key.
std::string SeekKeys(const std::string& date, bool found = true) {
  return "F3 C-Y Home C-Y \"" + date + "\" Enter " + (found ? "" : "Esc ") +
         "Snap ";
}

TEST(Dates, FourDigitYearsAndSeeksThatReachEveryYear) {
  e2e::TableDir dir;
  BirthTable(dir);
  // In index order: the empty date, 1923, 1949, 2023. A year of four digits
  // and ISO reach the 1920s and 1940s; two digits below 50 are 20YY.
  const Result r = RunOk(dir.Run(
      {"BIRTHS", "BORN"}, "Snap " + SeekKeys("01/01/1923", false) +
                              SeekKeys("1949-12-31") + SeekKeys("01/01/23") +
                              SeekKeys("12/31/49", false) + "F6 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2), "║  NAME------ BORN------  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Unknown      /  /      "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), "║  Early      04/17/1923  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 5), "║  Mid        12/31/1949  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 6), "║  Late       01/01/2023  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  Early      04/17/1923  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║  Mid        12/31/1949  "));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3), "║  Late       01/01/2023  "));
  // 12/31/49 is 2049: beyond every key, the seek stands on the last.
  EXPECT_TRUE(Starts(ScreenRow(r, 4, 3), "║  Late       01/01/2023  "));
  // The form shows the date as the grid does.
  EXPECT_TRUE(Has(ScreenRow(r, 5, 4), "BORN:      01/01/2023 "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "dates_four_digit_years"));
}

TEST(Dates, TheDateFormatChoosesHowDatesShowAndHowTypedOnesAreRead) {
  e2e::TableDir dir;
  BirthTable(dir);
  struct Case {
    const char* format;
    const char* sought;  // 31 December 1949 as typed under the format
    const char* early;   // row 4 of the first screen
    const char* mid;     // the first record row after the seek
    bool found;          // an equal key was found (else a notice came)
  };
  const Case cases[] = {
      {"mdy", "12/31/1949", "║  Early      04/17/1923  ",
       "║  Mid        12/31/1949  ", true},
      {"dmy", "31/12/1949", "║  Early      17/04/1923  ",
       "║  Mid        31/12/1949  ", true},
      {"ymd", "49-12-31", "║  Early      1923-04-17  ",
       "║  Late       2023-01-01  ", false},  // YY-MM-DD: 2049, past every key
      {"YMD", "1949.12.31", "║  Early      1923-04-17  ",
       "║  Mid        1949-12-31  ", true},
      {"classic", "12/31/49", "║  Early      04/17/23  ",
       "║  Late       01/01/23  ", false},  // 2049 again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const Result r =
        RunOk(dir.Run({"--date-format", c.format, "BIRTHS", "BORN"},
                      "Snap " + SeekKeys(c.sought, c.found) + "Esc"));
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), c.early));
    EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), c.mid));
  }
  // The column follows the width of the date: 8 cells in the classic form.
  const Result classic = RunOk(
      dir.Run({"--no-mouse", "--date-format", "classic", "BIRTHS", "BORN"},
              "Snap Esc"));
  EXPECT_TRUE(Starts(ScreenRow(classic, 0, 2), "║  NAME------ BORN----  "));
}

TEST(Dates, AnUnknownDateFormatIsRefusedBeforeTheScreenIsTaken) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--date-format", "iso", "BIRTHS"},
        std::vector<std::string>{"--date-format"}}) {
    const Result r = e2e::Run({.args = args});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "virno: --date-format takes mdy, dmy, ymd or classic\n");
    EXPECT_TRUE(r.screens.empty());
  }
}

}  // namespace
}  // namespace virno
