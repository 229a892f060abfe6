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
// The text without leading and trailing blanks (code 32 only): a name of a
// comma-separated list ("NAME , CITY").
std::string_view TrimBlanks(std::string_view s);
// Mode 'T'/'t': as TrimRight. 'L'/'l': leading blanks removed. 'E'/'e': every
// blank removed. Any other mode: the text unchanged.
std::string StripBlanks(std::string_view s, char mode);
// n copies of c; n outside 0..255 is clamped into that range.
std::string CharString(char c, int n);
// The first w characters when w < length, else s followed by fill up to w.
// w outside 0..255 is clamped into that range.
std::string PadRight(std::string_view s, int w, char fill);
// n with a comma between each group of three digits: 1,234,567.
std::string GroupedDigits(std::uint64_t n);
// The parts of a path around its last "/" or "\": the folder ("" for none)
// and the file's name ("data/people.dbf": "data" and "people.dbf").
std::string_view FolderPart(std::string_view path);
std::string_view NamePart(std::string_view path);
// A-Z turned into a-z; every other byte unchanged.
char LowerAscii(char c);
// Whether a and b are equal but for the case of their ASCII letters.
bool SameNoCase(std::string_view a, std::string_view b);
// a-z turned into A-Z; every other byte (codes above 127 included) unchanged.
std::string UpperCase(std::string_view s);
void UpperCaseInPlace(char* s, std::size_t n);
// Bytes before the first NUL, at most 1000 and at most size.
std::size_t CStringLength(const std::uint8_t* buf, std::size_t size);
// Cuts s to kMaxText characters.
std::string CutText(std::string_view s);

// Appends the base64 of bytes (the standard alphabet, "=" padding, no line
// breaks) to *out.
void AppendBase64(std::string_view bytes, std::string* out);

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
// Storage text: YYYYMMDD (8 blanks = empty). Screen text: the date format of
// g_util (MM/DD/YYYY unless --date-format chose another; "  /  /    " =
// empty). Expression text (DTOC): MM/DD/YY whatever the date format, as
// index keys built with DTOC were written. Day number: Julian Day Number as
// a Real, 0 = empty or invalid.
//
// Every date a person types (a seek on a date index, CTOD, the last-update
// date of a table header) is read by DayFromDateText, the one reader of date
// texts: three groups of digits separated by "/", "-" or "." (blanks anywhere
// are ignored). A first group of four digits is a year, so YYYY-MM-DD (and
// YYYY/MM/DD) read the same under every order; otherwise the groups are read
// in the order g_util.date_order names. A year of one or two digits means
// 20YY below 50 and 19YY from 50 on; a year of four digits is taken as
// written (0001..9999). Month and day have one or two digits and must name a
// real day (29 February only in Gregorian leap years).

// The order of the groups of a typed date whose first group is not a year of
// four digits.
enum class DateOrder : std::uint8_t {
  kMonthDayYear,  // MM/DD/YY, MM/DD/YYYY (the default)
  kDayMonthYear,  // DD/MM/YY, DD/MM/YYYY
  kYearMonthDay,  // YY-MM-DD
};

// How dates show on the screen.
enum class DateFormat : std::uint8_t {
  kMonthDayYear,  // MM/DD/YYYY (the default)
  kDayMonthYear,  // DD/MM/YYYY
  kYearMonthDay,  // YYYY-MM-DD
  kClassic,       // MM/DD/YY
};

// The date settings: how dates show and how typed dates are read. Both are
// set together by SetDateFormat; this is the one place they live.
struct UtilState {
  DateOrder date_order = DateOrder::kMonthDayYear;
  DateFormat date_format = DateFormat::kMonthDayYear;
};

extern UtilState g_util;

// Puts every field back to its initial value (tests).
void UtilReset();

struct DayParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekday = 0;  // 0 Sunday .. 6 Saturday
  int yday = 0;     // 1 for 1 January
};

// Day number of a storage text; 0 when a part is not numeric, the year is
// negative, the month not 1..12 or the day not 1..31 (the day is not checked
// against the month: 19900231 is 3 March 1990, as a damaged field reads).
Real DayFromStorage(std::string_view storage);
// Day number of a calendar date; 0 unless year is 1..9999, month 1..12 and
// day a day of that month. The year is taken as given (no century added).
Real DayFromParts(int year, int month, int day);
// Day number of a typed date text (see above) read in g_util.date_order;
// 0 when the text is not a date (an empty or all-blank text, "  /  /  ").
Real DayFromDateText(std::string_view text);
// The same read in the given order, for texts whose layout is known.
Real DayFromDateText(std::string_view text, DateOrder order);
// All fields 0 when day <= 0 (or NaN, or above 2147483647). A fraction of a
// day is dropped.
DayParts SplitDay(Real day);
// The storage text YYYYMMDD of a day number; 8 blanks for a day number of
// 0 or below, or one beyond 31 December 9999.
std::string StorageFromDay(Real day);

// Makes format the way dates show, and its order the way typed dates are
// read (MM/DD/YY for kClassic).
void SetDateFormat(DateFormat format);
// The format a --date-format value names: "mdy", "dmy", "ymd" or "classic"
// (in any case); false when it names none.
bool DateFormatNamed(std::string_view name, DateFormat* format);
// Characters of a date on the screen: 10, 8 for kClassic.
int DateTextWidth();
// The screen text of a storage text YYYYMMDD in the date format, made of its
// characters as stored (a damaged date shows its stored digits; 8 blanks
// show as the separators alone: "  /  /    ").
std::string StorageToScreen(std::string_view storage);
// The screen text of a calendar date (year 1..9999) in the date format; the
// empty date text for a day number of 0 or any other.
std::string ScreenDateOfDay(Real day);

// Month, day and year as a date text MM/DD/YY; the two-digit year of year
// (year % 100) decides leap years through the 50-year window. A month that
// is not 1..12 or a day that the month does not have gives "  /  /  ".
std::string BuildDateText(int month, int day, int year);
// YYYYMMDD -> MM/DD/YY; 8 blanks -> "  /  /  ".
std::string StorageToMDY(std::string_view storage);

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
