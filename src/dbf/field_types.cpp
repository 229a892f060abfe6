// field_types.cpp - the field types: one row per type (its letter, name,
// reader, kind in expressions, display width, formatter and blank value),
// FieldTypeOf, ResolveStoredAs, the NULL and length bits of _NullFlags
// (NullFlagsOf, ReadField), FieldDisplayWidth, FormatField, and the one
// reader of numbers stored as text (ReadNumberText).
//
// Every layer reads a field through this table: the values buffer, the
// evaluator, the grid and the form. A new type is a new row.
//
// Displayed forms (exactly the display width, numbers right-aligned):
//   C, V        the characters
//   N, F        the stored text when it is a right-aligned number; else the
//               number with the field's decimals; the stored text when it
//               does not read as a number (an overflow mark "*****")
//   D           the date in the date format of g_util (MM/DD/YYYY, 10 wide)
//   L           the stored character, in upper case
//   M           the block number (the stored digits as they are)
//   G P W B     "binary, block N" (memo blocks)
//   (the browse shows a memo field's memo instead: ShownAs::kMemo)
//   I +         the integer, 11 wide
//   Y           4 decimals, 21 wide
//   B O         the double: the field's decimals, or its shortest exact text
//   T @         the date as D shows it, a blank and HH:MM:SS
//   Q           "binary, N bytes"
// A NULL value shows kNullMark.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbf/dbf.h"

namespace virno {

namespace {

constexpr int kExactDigits = 15;  // below 2^53: exact in a double
constexpr std::array<double, kExactDigits + 1> kPowersOfTen = {
    1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::int32_t kMsPerDay = 86400000;
// Julian day number of the day before 0001-01-01, day 0 of a dBASE 7
// timestamp.
constexpr double kTimestampEpoch = 1721425;

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\0';
}

std::string_view Chars(const std::uint8_t* bytes, std::size_t n) {
  return {reinterpret_cast<const char*>(bytes), n};
}

std::uint32_t Little32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) |
         static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 |
         static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t Big32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[3]) |
         static_cast<std::uint32_t>(b[2]) << 8 |
         static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[0]) << 24;
}

std::uint64_t Little64(const std::uint8_t* b) {
  return static_cast<std::uint64_t>(Little32(b)) |
         static_cast<std::uint64_t>(Little32(b + 4)) << 32;
}

std::uint64_t Big64(const std::uint8_t* b) {
  return static_cast<std::uint64_t>(Big32(b)) << 32 | Big32(b + 4);
}

// A digit run at p, appended to *mantissa while fewer than 19 digits have
// been taken (*digits counts them all).
const char* Digits(const char* p, const char* end, std::uint64_t* mantissa,
                   int* digits) {
  for (; p < end && IsDigit(*p); ++p) {
    if (*digits < 19) {
      *mantissa = *mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    ++*digits;
  }
  return p;
}

// The number in [p, end) (no blanks around it), "." as the point; false
// when it is not one.
bool ReadDecimal(const char* p, const char* end, Real* value) {
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* number = p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  p = Digits(p, end, &mantissa, &digits);
  const int int_digits = digits;
  if (p < end && *p == '.') p = Digits(p + 1, end, &mantissa, &digits);
  if (digits == 0) return false;
  double v = 0;
  if (p == end && digits <= kExactDigits) {
    // Both operands are exact, so the one division rounds correctly.
    v = static_cast<double>(mantissa);
    if (digits > int_digits) {
      v /= kPowersOfTen[static_cast<std::size_t>(digits - int_digits)];
    }
  } else {
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      std::uint64_t ignored = 0;
      int exp_digits = 0;
      p = Digits(p, end, &ignored, &exp_digits);
      if (exp_digits == 0) return false;
    }
    if (p != end) return false;
    const auto result = std::from_chars(number, end, v);
    if (result.ec != std::errc() || result.ptr != end) return false;
  }
  *value = (negative ? -v : v) + 0.0;  // -0 reads as 0
  return true;
}

// Right-aligns text in width cells (cut to its last width characters would
// hide the sign: a text too long fills the cells with '*').
std::string RightAligned(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + std::string(text);
}

std::string LeftAligned(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  std::string out(text.substr(0, std::min(text.size(), w)));
  out.resize(w, ' ');
  return out;
}

// x with exactly decimals decimals (0..15), rounded.
std::string Fixed(Real x, int decimals) {
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f",
                              std::clamp(decimals, 0, 15), x + 0.0);
  return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

// The shortest text that reads back as x: without an exponent when that
// fits in width characters.
std::string Shortest(Real x, int width) {
  char text[400];
  auto r = std::to_chars(text, text + sizeof text, x + 0.0,
                         std::chars_format::fixed);
  if (r.ec == std::errc() && r.ptr - text <= width) {
    return std::string(text, r.ptr);
  }
  r = std::to_chars(text, text + sizeof text, x + 0.0);
  return std::string(text, r.ptr);
}

// ---------------------------------------------------------------------------
// Display widths

int OwnWidth(const DBFField& f) {
  return f.width;
}
int DateWidth(const DBFField&) {
  return DateTextWidth();  // MM/DD/YYYY, 8 for MM/DD/YY
}
// Memo columns show the start of a text or the binary mark of the largest
// memo read, "binary, 16,777,216 bytes".
int MemoWidth(const DBFField&) {
  return 24;
}
int IntegerWidth(const DBFField&) {
  return 11;  // -2147483648
}
int CurrencyWidth(const DBFField&) {
  return 21;  // -922337203685477.5808
}
int DoubleWidth(const DBFField&) {
  return 20;
}
int DateTimeWidth(const DBFField&) {
  return DateTextWidth() + 9;  // MM/DD/YYYY HH:MM:SS
}
int VarbinaryWidth(const DBFField&) {
  return 17;  // "binary, 254 bytes"
}
int NoWidth(const DBFField&) {
  return 0;
}

// ---------------------------------------------------------------------------
// Readers

void ReadCharacter(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
}

void ReadNumeric(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
  const NumberText r = ReadNumberText(v->bytes, &v->number);
  v->empty = r == NumberText::kBlank;
  v->malformed = r == NumberText::kMalformed;
}

void ReadDate(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
  // A date field shorter than 8 bytes reads as its bytes and blanks.
  std::array<char, 8> storage;
  storage.fill(' ');
  std::memcpy(storage.data(), b, std::min<std::size_t>(f.width, 8));
  const std::string_view s(storage.data(), storage.size());
  const bool blank = std::all_of(s.begin(), s.end(),
                                 [](char c) { return c == ' ' || c == '0'; });
  v->number = DayFromStorage(s);
  v->empty = blank;
  v->malformed = !blank && v->number == 0;
}

void ReadLogical(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
  const char c = f.width > 0 ? static_cast<char>(b[0]) : ' ';
  v->logical = c == 'T' || c == 't' || c == 'Y' || c == 'y';
  const bool known = v->logical || c == 'F' || c == 'f' || c == 'N' || c == 'n';
  v->empty = c == '?' || c == ' ';
  v->malformed = !known && !v->empty;
}

// M G P W and the dBASE B: a block number of 10 digits (blank- or
// zero-padded) or, in 4 bytes, a little-endian number.
void ReadMemo(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
  if (f.width == 4) {
    v->block = Little32(b);
  } else {
    std::string_view s = v->bytes;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    std::uint64_t n = 0;
    for (char c : s) {
      if (!IsDigit(c)) {
        v->malformed = true;
        n = 0;
        break;
      }
      n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'),
                                  UINT32_MAX);
    }
    v->block = static_cast<std::uint32_t>(n);
  }
  v->empty = v->block == 0 && !v->malformed;
}

void ReadInteger(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 4);
  v->number = static_cast<std::int32_t>(Little32(b));
}

void ReadLong(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 4);
  v->number = static_cast<std::int32_t>(Big32(b) ^ 0x80000000u);
}

// A double that is not a number shows as stored and reads as 0.
void SetDouble(double x, FieldValue* v) {
  if (std::isfinite(x)) {
    v->number = x + 0.0;
  } else {
    v->malformed = true;
  }
}

void ReadDouble(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 8);
  SetDouble(std::bit_cast<double>(Little64(b)), v);
}

void ReadDouble7(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 8);
  std::uint64_t bits = Big64(b);
  const std::uint64_t sign = std::uint64_t{1} << 63;
  bits = (bits & sign) != 0 ? bits & ~sign : ~bits;
  SetDouble(std::bit_cast<double>(bits), v);
}

void ReadCurrency(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 8);
  const auto units = static_cast<std::int64_t>(Little64(b));
  // One division of two exact numbers (below 2^53 units): the double
  // nearest the decimal value, as its text would read.
  v->number = static_cast<double>(units) / 10000.0;
}

void SetDayAndTime(double day, std::int64_t millis, FieldValue* v) {
  if (day < 1 || day > 2147483647 || millis < 0 || millis >= kMsPerDay) {
    v->empty = day == 0 && millis == 0;
    v->malformed = !v->empty;
    return;
  }
  v->number = day;
  v->millis = static_cast<std::int32_t>(millis);
}

void ReadDateTime(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 8);
  if (std::all_of(b, b + 8, [](std::uint8_t c) { return c == ' '; })) {
    v->empty = true;
    return;
  }
  SetDayAndTime(static_cast<std::int32_t>(Little32(b)),
                static_cast<std::int32_t>(Little32(b + 4)), v);
}

void ReadTimestamp(const DBFField&, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, 8);
  const double ms = std::bit_cast<double>(Big64(b));
  if (!(ms >= kMsPerDay) || ms > 1e17) {  // no day 1 or later: empty
    v->empty = std::all_of(b, b + 8, [](std::uint8_t c) { return c == 0; }) ||
               std::all_of(b, b + 8, [](std::uint8_t c) { return c == ' '; });
    v->malformed = !v->empty;
    return;
  }
  const double days = std::floor(ms / kMsPerDay);
  SetDayAndTime(days + kTimestampEpoch,
                static_cast<std::int64_t>(ms - days * kMsPerDay), v);
}

// V and Q: the whole field, or, when its length bit is set, as many bytes
// as its last byte says (ReadField applies the bit).
void ReadVarying(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
}

void ReadNothing(const DBFField& f, const std::uint8_t* b, FieldValue* v) {
  v->bytes = Chars(b, f.width);
}

// ---------------------------------------------------------------------------
// Formatters

void FormatCharacter(const DBFField& f, const FieldValue& v, std::string* t) {
  *t = LeftAligned(v.bytes, FieldTypeOf(f).display_width(f));
}

void FormatNumeric(const DBFField& f, const FieldValue& v, std::string* t) {
  const int w = f.width;
  if (v.empty || v.malformed) {
    *t = LeftAligned(v.bytes, w);
    return;
  }
  // A number written as the field's own writer writes it stays as stored.
  const bool right_aligned = !v.bytes.empty() && v.bytes.back() != ' ' &&
                             v.bytes.find(',') == std::string_view::npos;
  if (right_aligned) {
    *t = std::string(v.bytes);
    return;
  }
  const int decimals = f.decimals > 0 && f.decimals < w ? f.decimals : 0;
  std::string text = Fixed(v.number, decimals);
  if (static_cast<int>(text.size()) > w) {
    std::string_view s = v.bytes;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    text = s;
  }
  *t = RightAligned(text, w);
}

void FormatDate(const DBFField& f, const FieldValue& v, std::string* t) {
  std::array<char, 8> storage;
  storage.fill(' ');
  std::memcpy(storage.data(), v.bytes.data(),
              std::min<std::size_t>(v.bytes.size(), 8));
  *t = LeftAligned(StorageToScreen({storage.data(), storage.size()}),
                   DateWidth(f));
}

void FormatStored(const DBFField& f, const FieldValue& v, std::string* t) {
  *t = LeftAligned(v.bytes, FieldTypeOf(f).display_width(f));
}

// The stored letter, as the browse shows it: T F Y N in upper case; any
// other byte as stored.
void FormatLogical(const DBFField& f, const FieldValue& v, std::string* t) {
  std::string letters(v.bytes);
  if (!v.malformed) {
    for (char& c : letters) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  *t = LeftAligned(letters, OwnWidth(f));
}

void FormatMemo(const DBFField& f, const FieldValue& v, std::string* t) {
  if (f.width != 4 || v.malformed) {
    FormatStored(f, v, t);
  } else {
    *t = RightAligned(v.empty ? "" : std::to_string(v.block), MemoWidth(f));
  }
}

void FormatBinaryMemo(const DBFField& f, const FieldValue& v, std::string* t) {
  if (v.malformed) {
    *t = LeftAligned(v.bytes, MemoWidth(f));
  } else {
    *t = LeftAligned(v.empty ? "" : "binary, block " + std::to_string(v.block),
                     MemoWidth(f));
  }
}

void FormatNumber(const DBFField& f, const FieldValue& v, int decimals,
                  std::string* t) {
  const int w = FieldTypeOf(f).display_width(f);
  if (v.malformed) {
    *t = LeftAligned("?", w);
    return;
  }
  std::string text = Fixed(v.number, decimals);
  if (static_cast<int>(text.size()) > w) text = Shortest(v.number, w);
  *t = RightAligned(text, w);
}

void FormatInteger(const DBFField& f, const FieldValue& v, std::string* t) {
  FormatNumber(f, v, 0, t);
}

void FormatCurrency(const DBFField& f, const FieldValue& v, std::string* t) {
  // From the stored units, so that no digit is lost to the double.
  const auto units = static_cast<std::int64_t>(
      Little64(reinterpret_cast<const std::uint8_t*>(v.bytes.data())));
  const std::uint64_t magnitude =
      units < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(units)
                : static_cast<std::uint64_t>(units);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%04llu", units < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  *t = RightAligned(text, CurrencyWidth(f));
}

void FormatDouble(const DBFField& f, const FieldValue& v, std::string* t) {
  const int w = DoubleWidth(f);
  if (v.malformed) {
    *t = LeftAligned("?", w);
    return;
  }
  std::string text =
      f.decimals > 0 ? Fixed(v.number, f.decimals) : Shortest(v.number, w);
  if (static_cast<int>(text.size()) > w) text = Shortest(v.number, w);
  if (static_cast<int>(text.size()) > w) {
    char sci[32];
    std::snprintf(sci, sizeof sci, "%.12g", v.number);
    text = sci;
  }
  *t = RightAligned(text, w);
}

void FormatDateTime(const DBFField& f, const FieldValue& v, std::string* t) {
  const int w = DateTimeWidth(f);
  if (v.empty) {
    *t = std::string(static_cast<std::size_t>(w), ' ');
    return;
  }
  if (v.malformed) {
    *t = LeftAligned("?", w);
    return;
  }
  const int seconds = v.millis / 1000;
  char time[16];
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", seconds / 3600 % 100,
                seconds / 60 % 60, seconds % 60);
  *t = LeftAligned(ScreenDateOfDay(v.number) + time, w);
}

void FormatVarbinary(const DBFField& f, const FieldValue& v, std::string* t) {
  *t = LeftAligned("binary, " + std::to_string(v.bytes.size()) + " bytes",
                   VarbinaryWidth(f));
}

void FormatNothing(const DBFField&, const FieldValue&, std::string* t) {
  t->clear();
}

// ---------------------------------------------------------------------------
// Blank values

void BlankBlanks(const DBFField& f, std::uint8_t* b) {
  std::memset(b, ' ', f.width);
}
void BlankZeros(const DBFField& f, std::uint8_t* b) {
  std::memset(b, 0, f.width);
}
void BlankNumeric(const DBFField& f, std::uint8_t* b) {
  std::memset(b, ' ', f.width);
  if (f.width > 0) b[f.width - 1] = '0';
}
void BlankLogical(const DBFField& f, std::uint8_t* b) {
  std::memset(b, ' ', f.width);
  if (f.width > 0) b[0] = 'T';
}
void BlankLong(const DBFField& f, std::uint8_t* b) {
  BlankZeros(f, b);
  b[0] = 0x80;  // 0 with its sign bit inverted
}
void BlankMemo(const DBFField& f, std::uint8_t* b) {
  if (f.width == 4) {
    BlankZeros(f, b);
  } else {
    BlankBlanks(f, b);
  }
}
// Other types keep their bytes, as they always did.
void BlankNone(const DBFField&, std::uint8_t*) {}

using K = StoredAs;
using C = ValueClass;
using S = ShownAs;

constexpr FieldType kTypes[] = {
    {K::kCharacter, 'C', "Character", C::kText, S::kText, 0, OwnWidth,
     ReadCharacter, FormatCharacter, BlankBlanks},
    {K::kNumeric, 'N', "Numeric", C::kNumber, S::kNumber, 0, OwnWidth,
     ReadNumeric, FormatNumeric, BlankNumeric},
    {K::kFloat, 'F', "Float", C::kNumber, S::kNumber, 0, OwnWidth, ReadNumeric,
     FormatNumeric, BlankNumeric},
    {K::kDate, 'D', "Date", C::kDate, S::kDate, 0, DateWidth, ReadDate,
     FormatDate, BlankBlanks},
    {K::kLogical, 'L', "Logical", C::kLogical, S::kLogical, 0, OwnWidth,
     ReadLogical, FormatLogical, BlankLogical},
    {K::kMemo, 'M', "Memo", C::kText, S::kMemo, 0, MemoWidth, ReadMemo,
     FormatMemo, BlankMemo},
    {K::kGeneral, 'G', "General (OLE)", C::kText, S::kMemo, 0, MemoWidth,
     ReadMemo, FormatBinaryMemo, BlankMemo},
    {K::kPicture, 'P', "Picture", C::kText, S::kMemo, 0, MemoWidth, ReadMemo,
     FormatBinaryMemo, BlankMemo},
    {K::kBlob, 'W', "Blob", C::kText, S::kMemo, 0, MemoWidth, ReadMemo,
     FormatBinaryMemo, BlankMemo},
    {K::kBinaryMemo, 'B', "Binary", C::kText, S::kMemo, 0, MemoWidth, ReadMemo,
     FormatBinaryMemo, BlankMemo},
    {K::kInteger, 'I', "Integer", C::kNumber, S::kFormatted, 4, IntegerWidth,
     ReadInteger, FormatInteger, BlankZeros},
    {K::kLong, 'I', "Long", C::kNumber, S::kFormatted, 4, IntegerWidth,
     ReadLong, FormatInteger, BlankLong},
    {K::kAutoIncrement, '+', "Autoincrement", C::kNumber, S::kFormatted, 4,
     IntegerWidth, ReadLong, FormatInteger, BlankLong},
    {K::kDouble, 'B', "Double", C::kNumber, S::kFormatted, 8, DoubleWidth,
     ReadDouble, FormatDouble, BlankZeros},
    {K::kDouble7, 'O', "Double", C::kNumber, S::kFormatted, 8, DoubleWidth,
     ReadDouble7, FormatDouble, BlankLong},
    {K::kCurrency, 'Y', "Currency", C::kNumber, S::kFormatted, 8, CurrencyWidth,
     ReadCurrency, FormatCurrency, BlankZeros},
    {K::kDateTime, 'T', "DateTime", C::kDate, S::kFormatted, 8, DateTimeWidth,
     ReadDateTime, FormatDateTime, BlankZeros},
    {K::kTimestamp, '@', "Timestamp", C::kDate, S::kFormatted, 8, DateTimeWidth,
     ReadTimestamp, FormatDateTime, BlankZeros},
    {K::kVarchar, 'V', "Varchar", C::kText, S::kFormatted, 0, OwnWidth,
     ReadVarying, FormatCharacter, BlankBlanks},
    {K::kVarbinary, 'Q', "Varbinary", C::kText, S::kFormatted, 0,
     VarbinaryWidth, ReadVarying, FormatVarbinary, BlankZeros},
    {K::kNullFlags, '0', "Null flags", C::kNone, S::kHidden, 0, NoWidth,
     ReadNothing, FormatNothing, BlankZeros},
    {K::kUnknown, 0, "Unknown", C::kNone, S::kFormatted, 0, OwnWidth,
     ReadNothing, FormatStored, BlankNone},
};

// The rows stand in the order of StoredAs, from kCharacter on, so that a
// kind finds its row at once.
constexpr bool RowsInKindOrder() {
  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    if (static_cast<std::size_t>(kTypes[i].kind) != i + 1) return false;
  }
  return static_cast<std::size_t>(K::kUnknown) == std::size(kTypes);
}
static_assert(RowsInKindOrder());

const FieldType& RowOf(StoredAs kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i >= 1 && i <= std::size(kTypes) ? kTypes[i - 1]
                                          : kTypes[std::size(kTypes) - 1];
}

bool BitSet(const NullFlags& flags, std::int16_t bit) {
  if (bit < 0 || flags.bytes == nullptr) return false;
  const auto byte = static_cast<std::size_t>(bit) / 8;
  return byte < flags.size && (flags.bytes[byte] >> (bit % 8) & 1) != 0;
}

}  // namespace

NumberText ReadNumberText(std::string_view text, Real* value) {
  *value = 0;
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return NumberText::kBlank;
  if (text.size() > 255) return NumberText::kMalformed;
  // "," is the point of a number written without "."; a number without one
  // is read where it stands.
  std::array<char, 256> copy;
  const char* digits = text.data();
  const std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    if (text.find('.') != std::string_view::npos ||
        text.find(',', comma + 1) != std::string_view::npos) {
      return NumberText::kMalformed;
    }
    std::memcpy(copy.data(), text.data(), text.size());
    copy[comma] = '.';
    digits = copy.data();
  }
  if (!ReadDecimal(digits, digits + text.size(), value)) {
    *value = 0;
    return NumberText::kMalformed;
  }
  return NumberText::kNumber;
}

StoredAs LetterKind(char letter, DbfFamily family) {
  const bool fox = family == DbfFamily::kVisualFoxPro;
  const bool dbase7 = family == DbfFamily::kDbase7;
  StoredAs k = K::kUnknown;
  switch (letter) {
    case 'C':
      k = K::kCharacter;
      break;
    case 'N':
      k = K::kNumeric;
      break;
    case 'F':
      k = K::kFloat;
      break;
    case 'D':
      k = K::kDate;
      break;
    case 'L':
      k = K::kLogical;
      break;
    case 'M':
      k = K::kMemo;
      break;
    case 'G':
      k = K::kGeneral;
      break;
    case 'P':
      k = K::kPicture;
      break;
    case 'W':
      k = K::kBlob;
      break;
    case 'B':
      k = fox ? K::kDouble : K::kBinaryMemo;
      break;
    case 'I':
      k = dbase7 ? K::kLong : K::kInteger;
      break;
    case '+':
      k = K::kAutoIncrement;
      break;
    case 'O':
      k = K::kDouble7;
      break;
    case 'Y':
      k = K::kCurrency;
      break;
    case 'T':
      k = K::kDateTime;
      break;
    case '@':
      k = K::kTimestamp;
      break;
    case 'V':
      k = K::kVarchar;
      break;
    case 'Q':
      k = K::kVarbinary;
      break;
    case '0':
      k = K::kNullFlags;
      break;
    default:
      break;
  }
  return k;
}

StoredAs ResolveStoredAs(char letter, std::uint16_t width, DbfFamily family) {
  const StoredAs k = LetterKind(letter, family);
  const FieldType& row = RowOf(k);
  // A width the type cannot read: the field shows its bytes as stored.
  if (row.storage != 0 && width != row.storage) return K::kUnknown;
  if ((k == K::kVarchar || k == K::kVarbinary) && width < 1) {
    return K::kUnknown;
  }
  return k;
}

const FieldType& FieldTypeOf(const DBFField& field) {
  if (field.kind == K::kByLetter) {
    return RowOf(ResolveStoredAs(field.type, field.width, DbfFamily::kDbase3));
  }
  return RowOf(field.kind);
}

NullFlags NullFlagsOf(const std::vector<DBFField>& fields,
                      const std::uint8_t* record) {
  std::size_t offset = 1;
  for (const DBFField& f : fields) {
    if (f.kind == K::kNullFlags) return {record + offset, f.width};
    offset += f.width;
  }
  return {};
}

void ReadField(const DBFField& field, const std::uint8_t* bytes,
               const NullFlags& flags, FieldValue* value) {
  *value = FieldValue{};
  if (BitSet(flags, field.null_bit)) {
    value->null = true;
    value->bytes = Chars(bytes, field.width);
    return;
  }
  const FieldType& row = FieldTypeOf(field);
  row.read(field, bytes, value);
  if (row.kind == K::kVarchar || row.kind == K::kVarbinary) {
    if (BitSet(flags, field.length_bit) && field.width > 0) {
      const std::size_t length = bytes[field.width - 1];
      // A length past the field: the whole field is what is there.
      if (length < field.width) {
        value->bytes = value->bytes.substr(0, length);
      } else {
        value->malformed = true;
      }
    }
  }
}

int FieldDisplayWidth(const DBFField& field) {
  const FieldType& row = FieldTypeOf(field);
  const int w = row.display_width(field);
  const bool nullable = field.null_bit >= 0;
  return nullable && row.shown != ShownAs::kHidden
             ? std::max(w, static_cast<int>(kNullMark.size()))
             : w;
}

std::string FormatField(const DBFField& field, const FieldValue& value) {
  const int w = FieldDisplayWidth(field);
  if (value.null) return LeftAligned(kNullMark, w);
  const FieldType& row = FieldTypeOf(field);
  std::string text;
  row.format(field, value, &text);
  // Numbers stay right-aligned in the room the NULL mark may widen.
  if (row.value == ValueClass::kNumber && static_cast<int>(text.size()) < w) {
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
  }
  return LeftAligned(text, w);
}

bool FieldShown(const DBFField& field) {
  return FieldTypeOf(field).shown != ShownAs::kHidden;
}

}  // namespace virno
