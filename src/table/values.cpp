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

// Width of a date slot's text: a date is stored as a length byte and then this many bytes, padded
// with spaces.
constexpr std::size_t kDateText = 10;  // room for the screen text

// Copies a field's bytes (at most 255). Fixed-size pieces become plain
// moves; a memcpy of a run-time size is expanded by the compiler into a
// string instruction whose start-up cost exceeds a short field's copy.
void CopyField(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // For n from 8 to 15, the two 8-byte copies below overlap; for n = 11 they cover bytes 0–7 and
  // 3–10. The 4-byte pair works the same way for n from 4 to 7.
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
  Real v = 0;
  (void)ReadNumberText(text, &v);
  return v;
}

// A text slot is a length byte plus at most kMaxText bytes; a width-20 field takes 21 bytes if
// kMaxText is at least 20. The logical and number slots use fixed sizes.
std::size_t ValuesSlotSize(const DBFField& field) {
  switch (FieldTypeOf(field).shown) {
    case ShownAs::kText:
      return std::min<std::size_t>(field.width, kMaxText) + 1;
    case ShownAs::kDate:
      return kDateSlotSize;
    case ShownAs::kLogical:
      return 1;
    case ShownAs::kNumber:
      return sizeof(Real);
    default:
      return 0;  // shown from the record through the type's formatter
  }
}

std::size_t ValuesBufferSize(const std::vector<DBFField>& fields) {
  return ValuesSlotOffset(fields, 0);
}

// n is 1-based, and byte 0 of the buffer holds the deleted flag. Any n below 1, or past the last
// field, gives the whole buffer size. For a width-10 text field followed by a number, field 2
// starts at 1 + 11 = 12.
std::size_t ValuesSlotOffset(const std::vector<DBFField>& fields, int n) {
  std::size_t offset = 1;
  std::size_t stop = n >= 1 ? static_cast<std::size_t>(n) - 1 : fields.size();
  stop = std::min(stop, fields.size());
  for (std::size_t i = 0; i < stop; ++i) offset += ValuesSlotSize(fields[i]);
  return offset;
}

// Walks the record by field widths and the buffer by ValuesSlotSize in step, so the slots land
// where ValuesSlotOffset says. A null record or buffer leaves the buffer untouched.
void RecordToValues(const std::vector<DBFField>& fields,
                    const std::uint8_t* record, std::uint8_t* values) {
  if (record == nullptr || values == nullptr) return;
  values[0] = record[0] == '*' ? 1 : 0;
  const std::uint8_t* in = record + 1;
  std::uint8_t* out = values + 1;
  const NullFlags flags = NullFlagsOf(fields, record);
  for (const DBFField& f : fields) {
    const ShownAs shown = FieldTypeOf(f).shown;
    switch (shown) {
      case ShownAs::kText: {
        const std::size_t n = std::min<std::size_t>(f.width, kMaxText);
        out[0] = static_cast<std::uint8_t>(n);
        CopyField(out + 1, in, n);
        break;
      }
      case ShownAs::kDate: {
        FieldValue v;
        ReadField(f, in, flags, &v);
        const std::string text = FormatField(f, v);
        const std::size_t len = std::min(text.size(), kDateText);
        out[0] = static_cast<std::uint8_t>(len);
        // Blanks all ten bytes first, so a shorter date text ends in spaces.
        std::memset(out + 1, ' ', kDateText);
        std::memcpy(out + 1, text.data(), len);
        break;
      }
      case ShownAs::kLogical:
      case ShownAs::kNumber: {
        FieldValue v;
        ReadField(f, in, flags, &v);
        if (shown == ShownAs::kLogical) {
          out[0] = v.logical ? 1 : 0;
        } else {
          // The number is copied as raw bytes because slot offsets follow the widths of the fields
          // before it and need not be aligned for Real.
          std::memcpy(out, &v.number, sizeof v.number);
        }
        break;
      }
      default:
        break;
    }
    in += f.width;
    out += ValuesSlotSize(f);
  }
}

// The space marks the record as not deleted. Each field type writes its own blank over its width.
void BlankRecord(const std::vector<DBFField>& fields, std::uint8_t* record) {
  if (record == nullptr) return;
  record[0] = ' ';
  std::uint8_t* at = record + 1;
  for (const DBFField& f : fields) {
    FieldTypeOf(f).blank(f, at);
    at += f.width;
  }
}

bool ValuesDeleted(const std::uint8_t* values) {
  return values[0] == 1;
}

// The slot's first byte is the text length, and the text follows without a terminator.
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
