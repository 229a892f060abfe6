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

constexpr std::size_t kDateChars = 8;  // YYYYMMDD
constexpr std::size_t kDateText = 10;  // room for the screen text
constexpr int kExactDigits = 15;       // below 2^53: exact in a double

constexpr std::array<double, kExactDigits + 1> kPowersOfTen = {
    1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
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

// Copies a field's bytes (at most 255). Fixed-size pieces become plain
// moves; a memcpy of a run-time size is expanded by the compiler into a
// string instruction whose start-up cost exceeds a short field's copy.
void CopyField(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (; n >= 16; n -= 16, dst += 16, src += 16) std::memcpy(dst, src, 16);
  if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace

Real NumericFieldValue(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && *p == ' ') ++p;
  if (p == end) return 0;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* number = p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  p = Digits(p, end, &mantissa, &digits);
  int int_digits = digits;
  if (p < end && *p == '.') p = Digits(p + 1, end, &mantissa, &digits);
  if (digits == 0) return 0;
  double value = 0;
  if (p == end && digits <= kExactDigits) {
    // Both operands are exact, so the one division rounds correctly.
    value = static_cast<double>(mantissa);
    if (digits > int_digits) {
      value /= kPowersOfTen[static_cast<std::size_t>(digits - int_digits)];
    }
  } else {
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      std::uint64_t ignored = 0;
      int exp_digits = 0;
      p = Digits(p, end, &ignored, &exp_digits);
      if (exp_digits == 0) return 0;
    }
    if (p != end) return 0;
    auto result = std::from_chars(number, end, value);
    if (result.ec != std::errc() || result.ptr != end) return 0;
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
        CopyField(out + 1, in, f.width);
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

bool ValuesDeleted(const std::uint8_t* values) {
  return values[0] == 1;
}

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
