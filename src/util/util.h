// util.h - the common utilities every layer uses: text helpers, little-endian
// byte order, linear offsets, dates and day numbers, and the conversion
// between decimal text and the 8-byte numeric key of index files.
//
// Texts are std::string / std::string_view holding code page 437 bytes. A
// text of the system holds at most kMaxText characters; operations that would
// make a longer one cut it there. None of the byte-order, key or comparison
// helpers allocates; the text helpers that return std::string_view point into
// their argument.
#ifndef VIRNO_UTIL_UTIL_H_
#define VIRNO_UTIL_UTIL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace virno {

constexpr std::size_t kMaxText = 255;  // longest text of the system

// The system's number type.
using Real = double;

// ---------------------------------------------------------------------------
// Texts

// The text without its trailing run of blanks and NULs.
std::string_view TrimRight(std::string_view s);
// The text without trailing blanks (code 32 only; NULs stay).
std::string_view TrimRightBlanks(std::string_view s);
// Mode 'T'/'t': as TrimRight. 'L'/'l': leading blanks removed. 'E'/'e': every
// blank removed. Any other mode: the text unchanged.
std::string StripBlanks(std::string_view s, char mode);
// n copies of c; n outside 0..255 is clamped into that range.
std::string CharString(char c, int n);
// The first w characters when w < length, else s followed by fill up to w.
// w outside 0..255 is clamped into that range.
std::string PadRight(std::string_view s, int w, char fill);
// a-z turned into A-Z; every other byte (codes above 127 included) unchanged.
std::string UpperCase(std::string_view s);
void UpperCaseInPlace(char* s, std::size_t n);
// Bytes before the first NUL, at most 1000 and at most size.
std::size_t CStringLength(const std::uint8_t* buf, std::size_t size);
// Cuts s to kMaxText characters.
std::string CutText(std::string_view s);

// ---------------------------------------------------------------------------
// Byte order (little-endian buffers) and numbers

std::int32_t GetLong(const std::uint8_t* b);
Real LongToReal(const std::uint8_t* b);
// b[0] + 256*b[1]; FFh FFh yields 65534.
std::uint16_t GetWord(const std::uint8_t* b);
Real WordToReal(const std::uint8_t* b);
void PutLong(std::uint8_t* dst, std::int32_t v);
// Stores v truncated toward zero (saturated to the 32-bit range).
void PutRealAsLong(std::uint8_t* dst, Real v);
std::int32_t SmallerLong(std::int32_t a, std::int32_t b);
std::int32_t LargerLong(std::int32_t a, std::int32_t b);
// (r - 1) * w + c in 16-bit arithmetic.
std::int16_t LinearOffset(std::int16_t c, std::int16_t r, std::int16_t w);
// p - w * ((p - 1) div w). REQUIRES: w != 0.
std::int16_t OffsetColumn(std::int16_t p, std::int16_t w);
// ((p - 1) div w) + 1. REQUIRES: w != 0.
std::int16_t OffsetRow(std::int16_t p, std::int16_t w);

// ---------------------------------------------------------------------------
// Dates
//
// Storage text: YYYYMMDD (8 blanks = empty). Screen and expression text:
// MM/DD/YY ("  /  /  " = empty). Day number: Julian Day Number as a Real,
// 0 = empty or invalid. A two-digit year read from a text means 20YY when it
// is below 50 and 19YY otherwise.

struct DayParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekday = 0;  // 0 Sunday .. 6 Saturday
  int yday = 0;     // 1 for 1 January
};

// Day number of a storage text; 0 when a part is not numeric, the year is
// negative, the month not 1..12 or the day not 1..31.
Real DayFromStorage(std::string_view storage);
// Day number; a year below 100 has 1900 added; -1 when invalid.
Real DayFromParts(int year, int month, int day);
// Day number; a year below 50 has 2000 added, 50..99 has 1900 added; no
// validity check.
std::int32_t DayFromPartsWindowed(std::uint16_t year, std::uint16_t month,
                                  std::uint16_t day);
// All fields 0 when day <= 0 (or NaN, or above 2147483647). A fraction of a
// day is dropped.
DayParts SplitDay(Real day);

struct DateCheck {
  bool valid = false;
  bool parts_set = false;  // year/month/day below were computed
  std::uint16_t year = 0;  // two-digit year part, 0..99
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t yday = 0;
};
// Checks and normalises a date text MM/DD/YY in place ("1/5/90" becomes
// "01/05/90"; an invalid date becomes "  /  /  "). The year is windowed for
// the leap-year rule (02/29/00 is valid); a month of 00 is invalid, so the
// text of day number 0 is the empty date.
DateCheck CheckDateText(std::string& text);
// Month, day and year (two digits used) as a checked date text.
std::string BuildDateText(int month, int day, int year);
// YYYYMMDD -> MM/DD/YY.
std::string StorageToMDY(std::string_view storage);
// MM/DD/YY -> YYYYMMDD with the 50-year window; "  /  /", "  /  /  " and an
// empty or all-blank text give 8 blanks.
std::string MDYToStorage(std::string_view mdy);
struct ScreenDate {
  int year = 0;  // four-digit year from the window rule
  int month = 0;
  int day = 0;
};
ScreenDate ScreenToParts(std::string_view screen);
// YYYYMMDD -> MM/DD/YY; 8 blanks -> "  /  /  ".
std::string StorageToScreen(std::string_view storage);

// ---------------------------------------------------------------------------
// 8-byte numeric keys: IEEE 754 binary64, little-endian, computed with the
// system's own multi-word arithmetic.

using NumKey = std::array<std::uint8_t, 8>;

// Leading blanks, then an optional sign; then digits and "." are read and
// every other character ignored. The nearest double (ties to even).
NumKey NumKeyFromText(std::string_view text);
// At most 19 characters.
std::string NumKeyToText(const NumKey& key);
// 0 when a < b, 1 when equal, 2 when a > b.
int CompareNumKeys(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace virno

#endif  // VIRNO_UTIL_UTIL_H_
