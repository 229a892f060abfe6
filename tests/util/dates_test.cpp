// Tests of the date conversions: day numbers, the reader of typed dates, and
// the storage and screen forms, with two-digit years read through the 50-year
// window. std::chrono's civil calendar is the independent reference for day
// numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "util/util.h"

namespace virno {
namespace {

using namespace std::string_view_literals;

// Julian Day Number of a Gregorian date, from std::chrono (1970-01-01 is JDN
// 2440588).
Real ReferenceDay(int y, int m, int d) {
  const std::chrono::year_month_day ymd{
      std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
      std::chrono::day{static_cast<unsigned>(d)}};
  return static_cast<Real>(
      std::chrono::sys_days{ymd}.time_since_epoch().count() + 2440588);
}

TEST(DayNumberTest, DayFromStorage) {
  struct Case {
    std::string_view storage;
    Real day;
  };
  const Case cases[] = {
      {"20000101", 2451545},
      {"19900101", 2447893},
      {"        ", 0},
      {"19901332", 0},                         // month 13
      {"19900015", 0},                         // month 0
      {"19900100", 0},                         // day 0
      {"19900132", 0},                         // day 32
      {"19900231", ReferenceDay(1990, 3, 3)},  // not checked per month
      {"1990 1 5", ReferenceDay(1990, 1, 5)},  // leading blanks skipped
      {"19a00101", 0},                         // a part not numeric
      {"199001 5", ReferenceDay(1990, 1, 5)},
      {"1990015 ", 0},                       // trailing blank: not a number
      {"-9990101", 0},                       // negative year
      {"00500101", ReferenceDay(50, 1, 1)},  // the year is taken as written
      {"2024", 0},                           // too short: parts missing
      {"", 0},
      {"20240229xyz", ReferenceDay(2024, 2, 29)},  // past 8 characters ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayFromStorage(c.storage), c.day) << "[" << c.storage << "]";
  }
}

TEST(DayNumberTest, DayFromPartsChecksTheCalendar) {
  struct Case {
    int y, m, d;
    Real day;
  };
  const Case cases[] = {
      {2000, 1, 1, 2451545},
      {90, 1, 1, ReferenceDay(90, 1, 1)},  // taken as given: no century added
      {9999, 12, 31, ReferenceDay(9999, 12, 31)},
      {2000, 2, 29, ReferenceDay(2000, 2, 29)},
      {2024, 2, 29, ReferenceDay(2024, 2, 29)},
      {1900, 2, 29, 0},  // a century year that is no leap year
      {2023, 2, 29, 0},
      {1990, 4, 31, 0},
      {0, 6, 1, 0},
      {10000, 1, 1, 0},
      {-1, 1, 1, 0},
      {1990, 0, 1, 0},
      {1990, 13, 1, 0},
      {1990, 1, 0, 0},
      {1990, 1, 32, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayFromParts(c.y, c.m, c.d), c.day)
        << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(DayNumberTest, SplitDayCases) {
  struct Case {
    Real day;
    DayParts want;
  };
  const Case cases[] = {
      {2451545, {2000, 1, 1, 6, 1}},
      {2451545.75, {2000, 1, 1, 6, 1}},  // a fraction is dropped
      {ReferenceDay(2024, 12, 31), {2024, 12, 31, 2, 366}},
      {ReferenceDay(1900, 3, 1), {1900, 3, 1, 4, 60}},  // 1900 had no 29 Feb
      {ReferenceDay(50, 1, 10), {50, 1, 10, 1, 10}},    // year below 100
      {0, {}},
      {-5, {}},
      {1e300, {}},
  };
  for (const Case& c : cases) {
    const DayParts got = SplitDay(c.day);
    EXPECT_EQ(got.year, c.want.year) << c.day;
    EXPECT_EQ(got.month, c.want.month) << c.day;
    EXPECT_EQ(got.day, c.want.day) << c.day;
    EXPECT_EQ(got.weekday, c.want.weekday) << c.day;
    EXPECT_EQ(got.yday, c.want.yday) << c.day;
  }
}

// Every day from 1 March 1583 to the end of 2400 splits into the date it was
// made from, and the storage text of that date gives the day back.
TEST(DayNumberTest, SplitDayInvertsDayFromStorage) {
  using namespace std::chrono;
  const sys_days first = sys_days{year{1583} / March / 1};
  const sys_days last = sys_days{year{2400} / December / 31};
  for (sys_days t = first; t <= last; t += days{1}) {
    const year_month_day ymd{t};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const Real jdn = static_cast<Real>(t.time_since_epoch().count() + 2440588);
    const DayParts p = SplitDay(jdn);
    ASSERT_EQ(p.year, y) << jdn;
    ASSERT_EQ(p.month, m) << jdn;
    ASSERT_EQ(p.day, d) << jdn;
    ASSERT_EQ(p.weekday, static_cast<int>(weekday{t}.c_encoding())) << jdn;
    const int yday =
        static_cast<int>((t - sys_days{ymd.year() / January / 1}).count() + 1);
    ASSERT_EQ(p.yday, yday) << jdn;
    char storage[32];
    std::snprintf(storage, sizeof storage, "%04d%02d%02d", y, m, d);
    ASSERT_EQ(DayFromStorage(storage), jdn) << storage;
    ASSERT_EQ(StorageFromDay(jdn), storage);
  }
}

struct TypedDate {
  std::string_view text;
  DateOrder order;
  int y, m, d;  // y 0: not a date
};

constexpr DateOrder kMDY = DateOrder::kMonthDayYear;
constexpr DateOrder kDMY = DateOrder::kDayMonthYear;
constexpr DateOrder kYMD = DateOrder::kYearMonthDay;

// clang-format off
const TypedDate kTypedDates[] = {
    // Month first: two-digit years through the window at 50, four-digit
    // years as written.
    {"01/05/90", kMDY, 1990, 1, 5},
    {"1/5/90", kMDY, 1990, 1, 5},
    {" 1/ 5/90", kMDY, 1990, 1, 5},
    {" 1 / 5 / 90 ", kMDY, 1990, 1, 5},
    {"1.5.90\0\0"sv, kMDY, 1990, 1, 5},  // NULs at the end ignored
    {"9-9-97", kMDY, 1997, 9, 9},
    {"12/31/49", kMDY, 2049, 12, 31},
    {"01/01/50", kMDY, 1950, 1, 1},
    {"1/2/3", kMDY, 2003, 1, 2},
    {"01/01/1923", kMDY, 1923, 1, 1},  // the 1920s can be reached
    {"01/01/1990", kMDY, 1990, 1, 1},
    {"06/15/2023", kMDY, 2023, 6, 15},
    {"12/31/1949", kMDY, 1949, 12, 31},
    {"01/01/0050", kMDY, 50, 1, 1},
    {"12/31/9999", kMDY, 9999, 12, 31},
    // ISO (a first group of four digits) in every order.
    {"1990-01-01", kMDY, 1990, 1, 1},
    {"1950-01-05", kDMY, 1950, 1, 5},
    {"1950-01-05", kYMD, 1950, 1, 5},
    {"2024/2/29", kMDY, 2024, 2, 29},
    // Day first and year first.
    {"05/01/1990", kDMY, 1990, 1, 5},
    {"31/12/49", kDMY, 2049, 12, 31},
    {"90-01-05", kYMD, 1990, 1, 5},
    {"05/01/1990", kMDY, 1990, 5, 1},
    {"31/12/1990", kMDY, 0, 0, 0},  // month 31
    // Leap years: the Gregorian rule, the same for every year form.
    {"02/29/00", kMDY, 2000, 2, 29},
    {"02/29/2000", kMDY, 2000, 2, 29},
    {"02/29/1900", kMDY, 0, 0, 0},
    {"02/29/88", kMDY, 1988, 2, 29},
    {"02/29/89", kMDY, 0, 0, 0},
    {"02/29/50", kMDY, 0, 0, 0},  // 1950
    // Not dates.
    {"13/01/90", kMDY, 0, 0, 0},
    {"02/30/90", kMDY, 0, 0, 0},
    {"04/31/90", kMDY, 0, 0, 0},
    {"00/10/90", kMDY, 0, 0, 0},
    {"01/00/90", kMDY, 0, 0, 0},
    {"01/01/0000", kMDY, 0, 0, 0},
    {"01/02/190", kMDY, 0, 0, 0},    // three-digit year
    {"123/01/90", kMDY, 0, 0, 0},    // three-digit month
    {"01/01/19900", kMDY, 0, 0, 0},  // five-digit year
    {"1990-1-1-1", kMDY, 0, 0, 0},   // four groups
    {"1//90", kMDY, 0, 0, 0},        // an empty group
    {"1/5/90/", kMDY, 0, 0, 0},
    {"0105", kMDY, 0, 0, 0},  // one group
    {"1/5", kMDY, 0, 0, 0},
    {"1a/5/90", kMDY, 0, 0, 0},
    {"Jan 5 1990", kMDY, 0, 0, 0},
    {"  /  /  ", kMDY, 0, 0, 0},
    {"", kMDY, 0, 0, 0},
    {"    ", kMDY, 0, 0, 0},
};
// clang-format on

TEST(DayFromDateTextTest, Cases) {
  for (const TypedDate& c : kTypedDates) {
    const Real want = c.y == 0 ? 0 : ReferenceDay(c.y, c.m, c.d);
    EXPECT_EQ(DayFromDateText(c.text, c.order), want)
        << "[" << c.text << "] order " << static_cast<int>(c.order);
  }
}

TEST(DayFromDateTextTest, TheOneArgumentFormReadsInTheOrderOfTheSetting) {
  UtilReset();
  EXPECT_EQ(DayFromDateText("05/01/90"), ReferenceDay(1990, 5, 1));
  g_util.date_order = kDMY;
  EXPECT_EQ(DayFromDateText("05/01/90"), ReferenceDay(1990, 1, 5));
  EXPECT_EQ(DayFromDateText("1990-05-01"), ReferenceDay(1990, 5, 1));
  UtilReset();
  EXPECT_EQ(g_util.date_order, kMDY);
}

// Whatever bytes come in, the reader gives 0 or the day number of a date of
// the years 1..9999, and that date written as YYYY-MM-DD reads back as the
// same day in every order.
TEST(DayFromDateTextTest, AnyTextGivesNoDateOrARealOne) {
  std::mt19937_64 rng(1);
  const std::string_view alphabet = "0123456789/ -.A\xFF\0"sv;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const std::size_t len = rng() % 14;
    for (std::size_t k = 0; k < len; ++k) {
      text.push_back(alphabet[rng() % alphabet.size()]);
    }
    for (const DateOrder order : {kMDY, kDMY, kYMD}) {
      const Real day = DayFromDateText(text, order);
      if (day == 0) continue;
      const std::string storage = StorageFromDay(day);
      ASSERT_NE(storage, "        ") << "[" << text << "]";
      const std::string iso = storage.substr(0, 4) + "-" +
                              storage.substr(4, 2) + "-" + storage.substr(6);
      ASSERT_EQ(DayFromDateText(iso, kDMY), day) << "[" << text << "]";
      ASSERT_EQ(DayFromStorage(storage), day) << "[" << text << "]";
    }
  }
}

TEST(DateTextTest, BuildDateText) {
  struct Case {
    int month, day, year;
    std::string_view out;
  };
  const Case cases[] = {
      {1, 5, 90, "01/05/90"},
      {12, 25, 1990, "12/25/90"},  // two digits of a full year
      {3, 15, 124, "03/15/24"},    // a header's years since 1900
      {3, 15, 2024, "03/15/24"},
      {2, 29, 2000, "02/29/00"},
      {2, 29, 1900, "02/29/00"},  // only two digits are used
      {2, 29, 50, "  /  /  "},    // 1950
      {2, 30, 90, "  /  /  "},
      {1, 0, 90, "  /  /  "},
      {0, 0, 0, "  /  /  "},  // the empty date
      {100, 1, 90, "  /  /  "},
      {-1, 5, 90, "  /  /  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildDateText(c.month, c.day, c.year), c.out)
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(DateTextTest, ScreenTextInEveryDateFormat) {
  struct Case {
    std::string_view storage;
    std::string_view mdy, dmy, ymd, classic;
  };
  // clang-format off
  const Case cases[] = {
      {"19230417", "04/17/1923", "17/04/1923", "1923-04-17", "04/17/23"},
      {"20240315", "03/15/2024", "15/03/2024", "2024-03-15", "03/15/24"},
      {"        ", "  /  /    ", "  /  /    ", "    -  -  ", "  /  /  "},
      // missing characters read as blanks; damaged digits show as stored
      {"1990",     "  /  /1990", "  /  /1990", "1990-  -  ", "  /  /90"},
      {"",         "  /  /    ", "  /  /    ", "    -  -  ", "  /  /  "},
      {"19901399", "13/99/1990", "99/13/1990", "1990-13-99", "13/99/90"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::pair<DateFormat, std::string_view> shown[] = {
        {DateFormat::kMonthDayYear, c.mdy},
        {DateFormat::kDayMonthYear, c.dmy},
        {DateFormat::kYearMonthDay, c.ymd},
        {DateFormat::kClassic, c.classic}};
    for (const auto& [format, text] : shown) {
      SetDateFormat(format);
      EXPECT_EQ(StorageToScreen(c.storage), text) << "[" << c.storage << "]";
      EXPECT_EQ(static_cast<int>(text.size()), DateTextWidth());
    }
    // MM/DD/YY whatever the format.
    EXPECT_EQ(StorageToMDY(c.storage), c.classic) << "[" << c.storage << "]";
  }
  UtilReset();
  EXPECT_EQ(StorageToScreen("19230417"), "04/17/1923");  // the default
}

// What a date format shows is read back as the same day when typed under
// it, the 1920s and the years before 1950 included; classic's two digits
// come back through the window.
TEST(DateTextTest, AShownDateReadsBackAsTheSameDay) {
  const Real days[] = {ReferenceDay(1923, 4, 17), ReferenceDay(1949, 12, 31),
                       ReferenceDay(2000, 2, 29), ReferenceDay(1, 1, 1),
                       ReferenceDay(9999, 12, 31)};
  for (const DateFormat format :
       {DateFormat::kMonthDayYear, DateFormat::kDayMonthYear,
        DateFormat::kYearMonthDay, DateFormat::kClassic}) {
    SetDateFormat(format);
    for (const Real day : days) {
      const std::string text = ScreenDateOfDay(day);
      if (format == DateFormat::kClassic) {
        const int yy = std::stoi(text.substr(6, 2));
        const DayParts p = SplitDay(day);
        EXPECT_EQ(DayFromDateText(text),
                  ReferenceDay(yy < 50 ? 2000 + yy : 1900 + yy, p.month, p.day))
            << text;
      } else {
        EXPECT_EQ(DayFromDateText(text), day) << text;
      }
    }
    EXPECT_EQ(ScreenDateOfDay(0), StorageToScreen("        "));
  }
  UtilReset();
}

TEST(DateTextTest, DateFormatNamesAndTheOrderEachSets) {
  struct Case {
    std::string_view name;
    bool known;
    DateFormat format;
    DateOrder order;
  };
  const Case cases[] = {
      {"mdy", true, DateFormat::kMonthDayYear, kMDY},
      {"DMY", true, DateFormat::kDayMonthYear, kDMY},
      {"Ymd", true, DateFormat::kYearMonthDay, kYMD},
      {"classic", true, DateFormat::kClassic, kMDY},
      {"iso", false, {}, {}},
      {"", false, {}, {}},
      {"mdy ", false, {}, {}},
  };
  for (const Case& c : cases) {
    DateFormat format = DateFormat::kClassic;
    ASSERT_EQ(DateFormatNamed(c.name, &format), c.known) << c.name;
    if (!c.known) continue;
    EXPECT_EQ(format, c.format) << c.name;
    SetDateFormat(format);
    EXPECT_EQ(g_util.date_format, c.format);
    EXPECT_EQ(g_util.date_order, c.order) << c.name;
  }
  UtilReset();
  EXPECT_EQ(g_util.date_format, DateFormat::kMonthDayYear);
}

TEST(DateTextTest, StorageFromDay) {
  EXPECT_EQ(StorageFromDay(ReferenceDay(1923, 4, 17)), "19230417");
  EXPECT_EQ(StorageFromDay(ReferenceDay(1, 1, 1)), "00010101");
  EXPECT_EQ(StorageFromDay(0), "        ");
  EXPECT_EQ(StorageFromDay(-3), "        ");
  EXPECT_EQ(StorageFromDay(ReferenceDay(9999, 12, 31) + 1), "        ");
}

// One window and one leap-year rule: the date text a header's two-digit
// year is built into, the typed date and the storage date agree on every
// two-digit year.
TEST(DateTextTest, WindowAndLeapYearsAreTheSameEverywhere) {
  for (int yy = 0; yy < 100; ++yy) {
    const int year = yy < 50 ? 2000 + yy : 1900 + yy;
    char storage[16];
    std::snprintf(storage, sizeof storage, "%04d0228", year);
    const std::string text = BuildDateText(2, 28, yy);
    EXPECT_EQ(DayFromDateText(text, kMDY), DayFromStorage(storage)) << text;
    const bool leap = BuildDateText(2, 29, yy) != "  /  /  ";
    char typed[16];
    std::snprintf(typed, sizeof typed, "02/29/%02d", yy);
    EXPECT_EQ(DayFromDateText(typed, kMDY) != 0, leap) << typed;
    EXPECT_EQ(leap, DayFromParts(year, 2, 29) != 0) << year;
  }
}

}  // namespace
}  // namespace virno
