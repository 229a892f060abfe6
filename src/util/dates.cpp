// dates.cpp - conversions between date texts and day numbers, and the one
// reader of typed dates, DayFromDateText. Exports g_util (the date order).
//
//   storage text   YYYYMMDD, as held in a date field; 8 blanks = empty
//   screen text    in g_util.date_format: MM/DD/YYYY, DD/MM/YYYY,
//                  YYYY-MM-DD or MM/DD/YY; separators alone = empty
//   date text      MM/DD/YY, as DTOC gives it; "  /  /  " = empty
//   typed date     what a person types: see DayFromDateText in util.h
//   day number     Julian Day Number as a Real; 0 = empty or invalid
//
// A two-digit year is completed by one 50-year window (WindowYear): below 50
// it is 20YY, otherwise 19YY. Leap years follow the Gregorian rule in one
// place (IsLeapYear).
//
// Day numbers use the integer Julian Day formulas, both ways, with every
// division truncated toward zero; 64-bit integers keep every intermediate exact
// for any year an int can hold.
#include <array>
#include <span>

#include "util/util.h"

namespace virno {

UtilState g_util;

void UtilReset() {
  g_util = UtilState{};
}

namespace {

constexpr std::string_view kEmptyDateText = "  /  /  ";
constexpr std::string_view kEmptyStorage = "        ";

// Day numbers above this (a year in the millions) give no calendar date.
constexpr Real kMaxDayNumber = 2147483647.0;

constexpr int kLastYear = 9999;

constexpr std::array<int, 13> kDaysInMonth = {0,  31, 28, 31, 30, 31, 30,
                                              31, 31, 30, 31, 30, 31};

// The character at index i, or a blank past the end of the text.
char CharAt(std::string_view s, std::size_t i) {
  return i < s.size() ? s[i] : ' ';
}

// The characters [pos, pos + n) of s, cut at its end.
std::string_view Slice(std::string_view s, std::size_t pos, std::size_t n) {
  return pos < s.size() ? s.substr(pos, n) : std::string_view();
}

// Reads a whole part as an integer: leading blanks, an optional sign, then
// nothing but digits (at least one). False when the part is not a number.
bool ReadInt(std::string_view part, int& out) {
  std::size_t i = 0;
  while (i < part.size() && part[i] == ' ') ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '-' || part[i] == '+')) {
    negative = part[i] == '-';
    ++i;
  }
  if (i == part.size()) return false;
  int v = 0;
  for (; i < part.size(); ++i) {
    const char c = part[i];
    if (c < '0' || c > '9') return false;
    if (v > 99999999) return false;  // longer than any date part
    v = v * 10 + (c - '0');
  }
  out = negative ? -v : v;
  return true;
}

// The four-digit year of a two-digit year.
int WindowYear(int yy) {
  return yy < 50 ? 2000 + yy : 1900 + yy;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  return month == 2 && IsLeapYear(year)
             ? 29
             : kDaysInMonth[static_cast<std::size_t>(month)];
}

bool IsCalendarDate(int year, int month, int day) {
  return year >= 1 && year <= kLastYear && month >= 1 && month <= 12 &&
         day >= 1 && day <= DaysInMonth(year, month);
}

// Julian Day Number of a Gregorian year, month and day; no range checks.
std::int64_t JulianDay(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::int64_t a = (m - 14) / 12;
  const std::int64_t term1 = 1461 * (y + 4800 + a) / 4;
  const std::int64_t term2 = 367 * (m - 2 - 12 * a) / 12;
  const std::int64_t term3 = 3 * ((y + 4900 + a) / 100) / 4;
  return d - 32075 + term1 - term3 + term2;
}

void AppendTwoDigits(std::string& out, int n) {
  out.push_back(static_cast<char>('0' + n / 10 % 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

// One group of digits of a typed date.
struct DigitGroup {
  int value = 0;
  int digits = 0;  // counted up to 5; more than 4 is never a date part
};

// The year a group of one, two or four digits stands for; 0 when it has
// another number of digits.
int GroupYear(const DigitGroup& g) {
  if (g.digits == 1 || g.digits == 2) return WindowYear(g.value);
  return g.digits == 4 ? g.value : 0;
}

// The month or day a group of one or two digits stands for; 0 otherwise.
int GroupDayOrMonth(const DigitGroup& g) {
  return g.digits == 1 || g.digits == 2 ? g.value : 0;
}

}  // namespace

Real DayFromStorage(std::string_view storage) {
  int y = 0;
  int m = 0;
  int d = 0;
  if (!ReadInt(Slice(storage, 0, 4), y) || !ReadInt(Slice(storage, 4, 2), m) ||
      !ReadInt(Slice(storage, 6, 2), d)) {
    return 0;
  }
  if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  return static_cast<Real>(JulianDay(y, m, d));
}

Real DayFromParts(int year, int month, int day) {
  if (!IsCalendarDate(year, month, day)) return 0;
  return static_cast<Real>(JulianDay(year, month, day));
}

Real DayFromDateText(std::string_view text) {
  return DayFromDateText(text, g_util.date_order);
}

// The text is split at "/", "-" and "." into exactly three groups, each of
// one or more digits; blanks are skipped wherever they stand (" 1/ 5/90"),
// and NULs at the end are ignored. Any other character makes it no date.
Real DayFromDateText(std::string_view text, DateOrder order) {
  text = TrimRight(text);
  std::array<DigitGroup, 3> groups{};
  std::size_t current = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      DigitGroup& g = groups[current];
      if (g.digits > 4) return 0;
      g.value = g.value * 10 + (c - '0');
      ++g.digits;
    } else if (c == '/' || c == '-' || c == '.') {
      if (++current == groups.size()) return 0;
    } else {
      return 0;
    }
  }
  if (current != 2) return 0;
  const DigitGroup* year = &groups[2];
  const DigitGroup* month = &groups[0];
  const DigitGroup* day = &groups[1];
  if (groups[0].digits == 4 || order == DateOrder::kYearMonthDay) {
    year = &groups[0];
    month = &groups[1];
    day = &groups[2];
  } else if (order == DateOrder::kDayMonthYear) {
    day = &groups[0];
    month = &groups[1];
  }
  return DayFromParts(GroupYear(*year), GroupDayOrMonth(*month),
                      GroupDayOrMonth(*day));
}

// The day of the year is counted from 1 January of the date's own year, so
// years 0-99 are not shifted into the 1900s.
DayParts SplitDay(Real day) {
  DayParts out;
  if (!(day > 0) || day > kMaxDayNumber) return out;
  const auto j = static_cast<std::int64_t>(day);
  std::int64_t l = j + 68569;
  const std::int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t k = 80 * l / 2447;
  const std::int64_t d = l - 2447 * k / 80;
  l = k / 11;
  const std::int64_t m = k + 2 - 12 * l;
  const std::int64_t y = 100 * (n - 49) + i + l;
  out.year = static_cast<int>(y);
  out.month = static_cast<int>(m);
  out.day = static_cast<int>(d);
  out.weekday = static_cast<int>((j + 1) % 7);
  out.yday = static_cast<int>(j - JulianDay(y, 1, 1) + 1);
  return out;
}

std::string StorageFromDay(Real day) {
  const DayParts p = SplitDay(day);
  if (p.year < 1 || p.year > kLastYear) return std::string(kEmptyStorage);
  std::string out;
  AppendTwoDigits(out, p.year / 100);
  AppendTwoDigits(out, p.year % 100);
  AppendTwoDigits(out, p.month);
  AppendTwoDigits(out, p.day);
  return out;
}

std::string BuildDateText(int month, int day, int year) {
  const int yy = (year % 100 + 100) % 100;
  if (!IsCalendarDate(WindowYear(yy), month, day)) {
    return std::string(kEmptyDateText);
  }
  std::string text;
  AppendTwoDigits(text, month);
  text.push_back('/');
  AppendTwoDigits(text, day);
  text.push_back('/');
  AppendTwoDigits(text, yy);
  return text;
}

std::string StorageToMDY(std::string_view storage) {
  const std::array<char, 8> mdy = {CharAt(storage, 4), CharAt(storage, 5), '/',
                                   CharAt(storage, 6), CharAt(storage, 7), '/',
                                   CharAt(storage, 2), CharAt(storage, 3)};
  return std::string(mdy.data(), mdy.size());
}

void SetDateFormat(DateFormat format) {
  g_util.date_format = format;
  switch (format) {
    case DateFormat::kDayMonthYear:
      g_util.date_order = DateOrder::kDayMonthYear;
      break;
    case DateFormat::kYearMonthDay:
      g_util.date_order = DateOrder::kYearMonthDay;
      break;
    case DateFormat::kMonthDayYear:
    case DateFormat::kClassic:
      g_util.date_order = DateOrder::kMonthDayYear;
      break;
  }
}

bool DateFormatNamed(std::string_view name, DateFormat* format) {
  struct Named {
    std::string_view name;
    DateFormat format;
  };
  static constexpr Named kNames[] = {
      {"MDY", DateFormat::kMonthDayYear},
      {"DMY", DateFormat::kDayMonthYear},
      {"YMD", DateFormat::kYearMonthDay},
      {"CLASSIC", DateFormat::kClassic},
  };
  const std::string upper = UpperCase(name);
  for (const Named& n : kNames) {
    if (upper == n.name) {
      *format = n.format;
      return true;
    }
  }
  return false;
}

int DateTextWidth() {
  return g_util.date_format == DateFormat::kClassic ? 8 : 10;
}

// The screen text is made of the storage characters: indexes into the
// storage text, or a separator where the index is -1 ('/') or -2 ('-').
std::string StorageToScreen(std::string_view storage) {
  static constexpr int kMdy[] = {4, 5, -1, 6, 7, -1, 0, 1, 2, 3};
  static constexpr int kDmy[] = {6, 7, -1, 4, 5, -1, 0, 1, 2, 3};
  static constexpr int kYmd[] = {0, 1, 2, 3, -2, 4, 5, -2, 6, 7};
  std::span<const int> layout;
  switch (g_util.date_format) {
    case DateFormat::kMonthDayYear:
      layout = kMdy;
      break;
    case DateFormat::kDayMonthYear:
      layout = kDmy;
      break;
    case DateFormat::kYearMonthDay:
      layout = kYmd;
      break;
    case DateFormat::kClassic:
      return StorageToMDY(storage);
  }
  std::string out;
  out.reserve(layout.size());
  for (const int i : layout) {
    out.push_back(i == -1   ? '/'
                  : i == -2 ? '-'
                            : CharAt(storage, static_cast<std::size_t>(i)));
  }
  return out;
}

std::string ScreenDateOfDay(Real day) {
  return StorageToScreen(StorageFromDay(day));
}

}  // namespace virno
