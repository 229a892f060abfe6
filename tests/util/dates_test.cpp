// Tests of the date conversions: day numbers, the date-text check, and the
// storage and screen forms, with two-digit years read through the 50-year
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

TEST(DayNumberTest, DayFromParts) {
  struct Case {
    int y, m, d;
    Real day;
  };
  const Case cases[] = {
      {2000, 1, 1, 2451545},
      {90, 1, 1, 2447893},  // below 100: 1900 added
      {0, 6, 1, ReferenceDay(1900, 6, 1)},
      {100, 1, 1, ReferenceDay(100, 1, 1)},
      {-1, 1, 1, -1},
      {1990, 0, 1, -1},
      {1990, 13, 1, -1},
      {1990, 1, 0, -1},
      {1990, 1, 32, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayFromParts(c.y, c.m, c.d), c.day)
        << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(DayNumberTest, DayFromPartsWindowed) {
  struct Case {
    std::uint16_t y, m, d;
    Real day;
  };
  const Case cases[] = {
      {49, 12, 31, ReferenceDay(2049, 12, 31)},
      {50, 1, 1, ReferenceDay(1950, 1, 1)},
      {0, 2, 29, ReferenceDay(2000, 2, 29)},
      {99, 12, 31, ReferenceDay(1999, 12, 31)},
      {1961, 7, 4, ReferenceDay(1961, 7, 4)},  // four digits kept
      {24, 3, 15, ReferenceDay(2024, 3, 15)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayFromPartsWindowed(c.y, c.m, c.d), c.day)
        << c.y << "-" << c.m << "-" << c.d;
  }
  // No validity check: 02/30 is 1 March, and nothing overflows.
  EXPECT_EQ(DayFromPartsWindowed(1990, 2, 30), ReferenceDay(1990, 3, 2));
  EXPECT_GT(DayFromPartsWindowed(65535, 65535, 65535), 0);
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
  }
}

TEST(CheckDateTextTest, Cases) {
  struct Case {
    std::string_view in;
    std::string_view out;
    bool valid;
    bool parts_set;
    int month, day, year, yday;  // compared when parts_set; yday when valid
  };
  const Case cases[] = {
      {"1/5/90", "01/05/90", true, true, 1, 5, 90, 5},
      {"01/05/90", "01/05/90", true, true, 1, 5, 90, 5},
      {"12/31/99", "12/31/99", true, true, 12, 31, 99, 365},
      {"02/29/88", "02/29/88", true, true, 2, 29, 88, 60},
      {"03/01/88", "03/01/88", true, true, 3, 1, 88, 61},
      {"02/29/89", "  /  /  ", false, true, 2, 29, 89, 0},
      {"02/29/00", "02/29/00", true, true, 2, 29, 0, 60},  // 2000 leap
      {"02/29/24", "02/29/24", true, true, 2, 29, 24, 60},
      {"02/29/50", "  /  /  ", false, true, 2, 29, 50, 0},  // 1950
      {"13/01/90", "  /  /  ", false, true, 13, 1, 90, 0},
      {"02/30/90", "  /  /  ", false, true, 2, 30, 90, 0},
      {"04/31/90", "  /  /  ", false, true, 4, 31, 90, 0},
      {"00/10/90", "  /  /  ", false, true, 0, 10, 90, 0},  // month 00
      {" 0/ 0/ 0", "  /  /  ", false, true, 0, 0, 0, 0},    // day number 0
      {"01/00/90", "01/00/90", true, true, 1, 0, 90, 0},    // day 0 passes
      {"9-9-97", "09/09/97", true, true, 9, 9, 97, 252},    // any separator
      {" 1 / 5 / 90 ", "01/05/90", true, true, 1, 5, 90, 5},
      {"1.5.90\0\0"sv, "01/05/90", true, true, 1, 5, 90, 5},  // NUL padding
      {"  /  /  ", "  /  /  ", false, false, 0, 0, 0, 0},
      {"", "  /  /  ", false, false, 0, 0, 0, 0},
      {"    ", "  /  /  ", false, false, 0, 0, 0, 0},
      {"1//90", "  /  /  ", false, false, 0, 0, 0, 0},     // empty middle part
      {"1/5/90/", "  /  /  ", false, false, 0, 0, 0, 0},   // fourth part
      {"1/5/1990", "  /  /  ", false, false, 0, 0, 0, 0},  // 3rd digit opens
      {"123/4", "  /  /  ", false, false, 0, 0, 0, 0},     // "3" opens part 2
      {"1234", "12/04/00", true, true, 12, 4, 0, 339},     // "3" dropped
      {"0105", "01/05/00", true, true, 1, 5, 0, 5},        // two parts
      {"12", "12/00/00", true, true, 12, 0, 0, 0},         // one part
  };
  for (const Case& c : cases) {
    std::string text(c.in);
    const DateCheck got = CheckDateText(text);
    EXPECT_EQ(text, c.out) << "[" << c.in << "]";
    EXPECT_EQ(got.valid, c.valid) << "[" << c.in << "]";
    EXPECT_EQ(got.parts_set, c.parts_set) << "[" << c.in << "]";
    if (c.parts_set) {
      EXPECT_EQ(got.month, c.month) << "[" << c.in << "]";
      EXPECT_EQ(got.day, c.day) << "[" << c.in << "]";
      EXPECT_EQ(got.year, c.year) << "[" << c.in << "]";
    }
    if (c.valid && c.day > 0) {
      EXPECT_EQ(got.yday, c.yday) << "[" << c.in << "]";
    }
  }
}

// Whatever bytes come in (a date field of a damaged file, a typed text), the
// check leaves either the empty date or a valid MM/DD/YY, and checking its own
// result again changes nothing.
TEST(CheckDateTextTest, AnyTextGivesAWellFormedDate) {
  std::mt19937_64 rng(1);
  const std::string_view alphabet = "0123456789/ -.A\xFF\0"sv;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const std::size_t len = rng() % 14;
    for (std::size_t k = 0; k < len; ++k) {
      text.push_back(alphabet[rng() % alphabet.size()]);
    }
    std::string checked = text;
    const DateCheck first = CheckDateText(checked);
    ASSERT_EQ(checked.size(), 8u) << "[" << text << "]";
    if (!first.valid) {
      ASSERT_EQ(checked, "  /  /  ") << "[" << text << "]";
      continue;
    }
    ASSERT_GE(first.month, 1) << "[" << text << "]";
    ASSERT_LE(first.month, 12) << "[" << text << "]";
    std::string again = checked;
    const DateCheck second = CheckDateText(again);
    ASSERT_TRUE(second.valid) << "[" << text << "] -> " << checked;
    ASSERT_EQ(again, checked) << "[" << text << "]";
    ASSERT_EQ(MDYToStorage(checked).substr(4),
              checked.substr(0, 2) + checked.substr(3, 2))
        << "[" << text << "]";
  }
}

TEST(CheckDateTextTest, BuildDateText) {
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
      {2, 30, 90, "  /  /  "},
      {0, 0, 0, "  /  /  "},     // the empty date
      {100, 1, 90, "  /  /  "},  // "100/ 1/9": a fourth part
      {-1, 5, 90, "  /  /  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildDateText(c.month, c.day, c.year), c.out)
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(DateTextTest, StorageToScreenAndMDY) {
  struct Case {
    std::string_view storage;
    std::string_view mdy;
  };
  const Case cases[] = {
      {"19901225", "12/25/90"},
      {"20240315", "03/15/24"},
      {"        ", "  /  /  "},
      {"1990", "  /  /90"},  // missing characters read as blanks
      {"", "  /  /  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StorageToScreen(c.storage), c.mdy) << "[" << c.storage << "]";
    EXPECT_EQ(StorageToMDY(c.storage), c.mdy) << "[" << c.storage << "]";
  }
}

TEST(DateTextTest, MDYToStorage) {
  struct Case {
    std::string_view mdy;
    std::string_view storage;
  };
  const Case cases[] = {
      {"12/31/49", "20491231"}, {"01/01/50", "19500101"},
      {"02/29/00", "20000229"}, {"12/25/99", "19991225"},
      {"  /  /", "        "},   {"  /  /  ", "        "},
      {"", "        "},         {"        ", "        "},
      {"01/05/xx", "20xx0105"},  // a year that is not a number reads 0
      {"01/05", "20  0105"},     // missing characters read as blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MDYToStorage(c.mdy), c.storage) << "[" << c.mdy << "]";
  }
}

TEST(DateTextTest, ScreenToPartsWindowsTheYear) {
  struct Case {
    std::string_view screen;
    int year, month, day;
  };
  const Case cases[] = {
      {"12/25/90", 1990, 12, 25}, {"12/25/05", 2005, 12, 25},
      {"03/15/24", 2024, 3, 15},  {"01/01/49", 2049, 1, 1},
      {"01/01/50", 1950, 1, 1},   {"01/01/99", 1999, 1, 1},
      {" 1/ 5/ 7", 2007, 1, 5},   {"  /  /  ", 2000, 0, 0},
      {"ab/cd/ef", 2000, 0, 0},   {"", 2000, 0, 0},
  };
  for (const Case& c : cases) {
    const ScreenDate got = ScreenToParts(c.screen);
    EXPECT_EQ(got.year, c.year) << "[" << c.screen << "]";
    EXPECT_EQ(got.month, c.month) << "[" << c.screen << "]";
    EXPECT_EQ(got.day, c.day) << "[" << c.screen << "]";
  }
}

// A valid date text survives MM/DD/YY -> YYYYMMDD -> MM/DD/YY, and the two
// readings of its year (the storage century and the screen window) agree.
TEST(DateTextTest, WindowIsTheSameEverywhere) {
  for (int yy = 0; yy < 100; ++yy) {
    std::string text = BuildDateText(2, 28, yy);
    ASSERT_TRUE(CheckDateText(text).valid) << text;
    const std::string storage = MDYToStorage(text);
    EXPECT_EQ(StorageToMDY(storage), text);
    const ScreenDate parts = ScreenToParts(text);
    EXPECT_EQ(DayFromStorage(storage),
              DayFromParts(parts.year, parts.month, parts.day))
        << text;
    EXPECT_EQ(DayFromStorage(storage),
              DayFromPartsWindowed(static_cast<std::uint16_t>(yy), 2, 28))
        << text;
  }
}

}  // namespace
}  // namespace virno
