// values.cpp - the values buffer: the current record in typed form
// (RecordToValues), the blank record (BlankRecord) and the slot readers.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "table/table.h"

namespace virno {

namespace {

constexpr std::size_t kDateChars = 8;   // YYYYMMDD
constexpr std::size_t kDateText = 10;   // room for the screen text
constexpr int kExactDigits = 15;        // below 2^53: exact in a double

constexpr std::array<double, kExactDigits + 1> kPowersOfTen = {
    1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at the start of s, appended to *value while
// it stays small (a longer number is read by the slow path).
std::size_t Digits(std::string_view s, std::uint64_t* value) {
  constexpr std::uint64_t kLimit = 100000000000000000;  // 1e17
  std::size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) {
    if (*value < kLimit) {
      *value = *value * 10 + static_cast<std::uint64_t>(s[n] - '0');
    }
    ++n;
  }
  return n;
}

}  // namespace

Real NumericFieldValue(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  std::string_view s = text.substr(at);
  std::size_t pos = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    ++pos;
  }
  std::size_t number_start = pos;
  std::uint64_t mantissa = 0;
  std::size_t int_digits = Digits(s.substr(pos), &mantissa);
  pos += int_digits;
  std::size_t frac_digits = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::uint64_t frac = mantissa;
    frac_digits = Digits(s.substr(pos), &frac);
    pos += frac_digits;
    mantissa = frac;
  }
  if (int_digits + frac_digits == 0) return 0;
  bool exponent = false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    std::size_t e = pos + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    std::uint64_t ignored = 0;
    std::size_t exp_digits = Digits(s.substr(e), &ignored);
    if (exp_digits == 0) return 0;
    pos = e + exp_digits;
    exponent = true;
  }
  if (pos != s.size()) return 0;
  double value = 0;
  if (!exponent && int_digits + frac_digits <= kExactDigits) {
    // Both operands are exact, so the one division rounds correctly.
    value = static_cast<double>(mantissa) / kPowersOfTen[frac_digits];
  } else {
    std::string_view digits = s.substr(number_start);
    auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc()) return 0;
  }
  return (negative ? -value : value) + 0.0;  // -0 reads as 0
}

std::size_t ValuesSlotSize(const DBFField& field) {
  switch (field.type) {
    case 'C':
    case 'M':
      return static_cast<std::size_t>(field.width) + 1;
    case 'D':
      return kDateSlotSize;
    case 'L':
      return 1;
    case 'N':
      return sizeof(Real);
    default:
      return 0;
  }
}

std::size_t ValuesBufferSize(const std::vector<DBFField>& fields) {
  return ValuesSlotOffset(fields, 0);
}

std::size_t ValuesSlotOffset(const std::vector<DBFField>& fields, int n) {
  std::size_t offset = 1;
  std::size_t stop = n >= 1 ? static_cast<std::size_t>(n) - 1 : fields.size();
  stop = std::min(stop, fields.size());
  for (std::size_t i = 0; i < stop; ++i) offset += ValuesSlotSize(fields[i]);
  return offset;
}

void RecordToValues(const std::vector<DBFField>& fields,
                    const std::uint8_t* record, std::uint8_t* values) {
  if (record == nullptr || values == nullptr) return;
  values[0] = record[0] == '*' ? 1 : 0;
  const std::uint8_t* in = record + 1;
  std::uint8_t* out = values + 1;
  for (const DBFField& f : fields) {
    switch (f.type) {
      case 'C':
      case 'M':
        out[0] = f.width;
        std::memcpy(out + 1, in, f.width);
        break;
      case 'D': {
        // A date field shorter than 8 bytes is read as its bytes and blanks.
        std::array<char, kDateChars> storage;
        storage.fill(' ');
        std::memcpy(storage.data(), in, std::min<std::size_t>(f.width, 8));
        std::string text =
            StorageToScreen(std::string_view(storage.data(), storage.size()));
        std::size_t len = std::min(text.size(), kDateText);
        out[0] = static_cast<std::uint8_t>(len);
        std::memset(out + 1, ' ', kDateText);
        std::memcpy(out + 1, text.data(), len);
        break;
      }
      case 'L': {
        char c = f.width > 0 ? static_cast<char>(in[0]) : ' ';
        out[0] = c == 'T' || c == 't' || c == 'Y' || c == 'y' ? 1 : 0;
        break;
      }
      case 'N': {
        Real v = NumericFieldValue(
            std::string_view(reinterpret_cast<const char*>(in), f.width));
        std::memcpy(out, &v, sizeof v);
        break;
      }
      default:
        break;
    }
    in += f.width;
    out += ValuesSlotSize(f);
  }
}

void BlankRecord(const std::vector<DBFField>& fields, std::uint8_t* record) {
  if (record == nullptr) return;
  record[0] = ' ';
  std::uint8_t* at = record + 1;
  for (const DBFField& f : fields) {
    switch (f.type) {
      case 'C':
      case 'M':
      case 'D':
        std::memset(at, ' ', f.width);
        break;
      case 'L':
        std::memset(at, ' ', f.width);
        if (f.width > 0) at[0] = 'T';
        break;
      case 'N':
        std::memset(at, ' ', f.width);
        if (f.width > 0) at[f.width - 1] = '0';
        break;
      default:
        break;
    }
    at += f.width;
  }
}

bool ValuesDeleted(const std::uint8_t* values) { return values[0] == 1; }

std::string_view ValuesText(const std::uint8_t* values, std::size_t offset) {
  return std::string_view(reinterpret_cast<const char*>(values + offset + 1),
                          values[offset]);
}

Real ValuesNumber(const std::uint8_t* values, std::size_t offset) {
  Real v;
  std::memcpy(&v, values + offset, sizeof v);
  return v;
}

bool ValuesLogical(const std::uint8_t* values, std::size_t offset) {
  return values[offset] != 0;
}

}  // namespace virno
