// dates.cpp - conversions between the three date texts and day numbers.
//
//   storage text   YYYYMMDD, as held in a date field; 8 blanks = empty
//   date text      MM/DD/YY, on screen and in expressions; "  /  /  " = empty
//   day number     Julian Day Number as a Real; 0 = empty or invalid
//
// A two-digit year read from a text is completed by a 50-year window: below
// 50 it is 20YY, otherwise 19YY. The screen keeps its fixed 8-character
// MM/DD/YY layout, so the window is what lets 03/15/24 mean 2024.
//
// Day numbers use the integer Julian Day formulas, both ways, with every
// division truncated toward zero; 64-bit integers keep every intermediate exact
// for any year an int can hold.
#include <algorithm>
#include <array>
#include <charconv>

#include "util/util.h"

namespace virno {

namespace {

constexpr std::string_view kEmptyDateText = "  /  /  ";
constexpr std::string_view kEmptyStorage = "        ";

// Day numbers above this (a year in the millions) give no calendar date.
constexpr Real kMaxDayNumber = 2147483647.0;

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

// A part read as an integer, 0 when it is not a number.
int IntOrZero(std::string_view part) {
  int v = 0;
  return ReadInt(part, v) ? v : 0;
}

// The four-digit year of a two-digit year read from a text.
int WindowYear(int yy) {
  return yy < 50 ? 2000 + yy : 1900 + yy;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, bool leap) {
  return month == 2 && leap ? 29
                            : kDaysInMonth[static_cast<std::size_t>(month)];
}

// Julian Day Number of a Gregorian year, month and day; no range checks.
std::int64_t JulianDay(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::int64_t a = (m - 14) / 12;
  const std::int64_t term1 = 1461 * (y + 4800 + a) / 4;
  const std::int64_t term2 = 367 * (m - 2 - 12 * a) / 12;
  const std::int64_t term3 = 3 * ((y + 4900 + a) / 100) / 4;
  return d - 32075 + term1 - term3 + term2;
}

// n right-aligned in two characters (wider when it has more digits).
void AppendWidth2(std::string& out, int n) {
  std::array<char, 16> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), n);
  const std::size_t len = static_cast<std::size_t>(res.ptr - buf.data());
  if (len < 2) out.append(2 - len, ' ');
  out.append(buf.data(), len);
}

// One of the three digit groups CheckDateText splits a date text into.
struct DatePart {
  std::array<char, 2> digits{};
  int count = 0;  // digits held, 0..2
};

int PartValue(const DatePart& p) {
  int v = 0;
  for (int i = 0; i < p.count; ++i) {
    v = v * 10 + (p.digits[static_cast<std::size_t>(i)] - '0');
  }
  return v;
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
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
  if (year < 100) year += 1900;
  return static_cast<Real>(JulianDay(year, month, day));
}

std::int32_t DayFromPartsWindowed(std::uint16_t year, std::uint16_t month,
                                  std::uint16_t day) {
  int y = year;
  if (y < 100) y = WindowYear(y);
  return static_cast<std::int32_t>(JulianDay(y, month, day));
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

// The text is split into up to three groups of at most two digits. Blanks are
// skipped; any other character, a third digit in a row included (which is
// dropped), closes a group and opens the next, and opening a fourth makes the
// date invalid. With exactly three groups each must hold a digit; with fewer,
// the missing ones read as 0. A month of 00 is invalid (no month has days),
// so the empty day number's text, " 0/ 0/ 0", turns into the empty date. The
// year goes through the 50-year window, so 02/29/00 is a leap day of 2000.
// A valid date is written back as MM/DD/YY with leading zeros, an invalid one
// as "  /  /  ".
DateCheck CheckDateText(std::string& text) {
  DateCheck out;
  const std::string_view t = TrimRight(text);
  std::array<DatePart, 3> parts{};
  std::size_t current = 0;
  bool invalid = t.empty();
  for (std::size_t i = 0; !invalid && i < t.size(); ++i) {
    const char c = t[i];
    if (c == ' ') continue;
    DatePart& p = parts[current];
    if (c >= '0' && c <= '9' && p.count < 2) {
      p.digits[static_cast<std::size_t>(p.count++)] = c;
    } else if (current == 2) {
      invalid = true;
    } else {
      ++current;
    }
  }
  if (!invalid && current == 2) {
    for (const DatePart& p : parts) {
      if (p.count == 0) invalid = true;
    }
  }
  if (!invalid) {
    const int month = PartValue(parts[0]);
    const int day = PartValue(parts[1]);
    const int year = PartValue(parts[2]);
    out.parts_set = true;
    out.month = static_cast<std::uint16_t>(month);
    out.day = static_cast<std::uint16_t>(day);
    out.year = static_cast<std::uint16_t>(year);
    const bool leap = IsLeapYear(WindowYear(year));
    if (month < 1 || month > 12 || day > DaysInMonth(month, leap)) {
      invalid = true;
    } else {
      int yday = day;
      for (int m = 1; m < month; ++m) yday += DaysInMonth(m, leap);
      out.yday = static_cast<std::uint16_t>(yday);
    }
  }
  out.valid = !invalid;
  if (invalid) {
    text.assign(kEmptyDateText);
    return out;
  }
  text.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int v = PartValue(parts[i]);
    if (i > 0) text.push_back('/');
    text.push_back(static_cast<char>('0' + v / 10));
    text.push_back(static_cast<char>('0' + v % 10));
  }
  return out;
}

std::string BuildDateText(int month, int day, int year) {
  std::string text;
  AppendWidth2(text, month);
  text.push_back('/');
  AppendWidth2(text, day);
  text.push_back('/');
  AppendWidth2(text, (year % 100 + 100) % 100);
  text.resize(std::min<std::size_t>(text.size(), 8));
  CheckDateText(text);
  return text;
}

std::string StorageToMDY(std::string_view storage) {
  const std::array<char, 8> mdy = {CharAt(storage, 4), CharAt(storage, 5), '/',
                                   CharAt(storage, 6), CharAt(storage, 7), '/',
                                   CharAt(storage, 2), CharAt(storage, 3)};
  return std::string(mdy.data(), mdy.size());
}

// An empty, all-blank or empty-date text ("  /  /" with or without its two
// trailing blanks) is the empty storage date.
std::string MDYToStorage(std::string_view mdy) {
  const std::string_view t = TrimRightBlanks(mdy);
  if (t.empty() || t == "  /  /") return std::string(kEmptyStorage);
  const int yy = IntOrZero(Slice(mdy, 6, 2));
  const std::array<char, 8> storage = {
      yy >= 50 ? '1' : '2', yy >= 50 ? '9' : '0', CharAt(mdy, 6),
      CharAt(mdy, 7),       CharAt(mdy, 0),       CharAt(mdy, 1),
      CharAt(mdy, 3),       CharAt(mdy, 4)};
  return std::string(storage.data(), storage.size());
}

ScreenDate ScreenToParts(std::string_view screen) {
  ScreenDate out;
  out.month = IntOrZero(Slice(screen, 0, 2));
  out.day = IntOrZero(Slice(screen, 3, 2));
  out.year = WindowYear(IntOrZero(Slice(screen, 6, 2)));
  return out;
}

std::string StorageToScreen(std::string_view storage) {
  return StorageToMDY(storage);
}

}  // namespace virno
