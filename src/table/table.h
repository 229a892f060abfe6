// table.h - the table engine: work areas, opening and closing tables,
// record positioning, and the typed copy of the current record.
//
// ValuesBuffer: the current record in typed form, read by the grid and the
// form view. Layout (a byte string):
//   offset  size              meaning
//   0       1                 deleted flag: 1 when the deletion byte is '*'
//   1       per field, in field order, its slot:
//     C, M  width + 1         length byte (= width), then the field's bytes
//     D     11                length byte (8), then the date as screen text
//                             MM/DD/YY ("  /  /  " when empty), blank-padded
//                             to 10 bytes
//     L     1                 1 for T, t, Y, y; 0 for anything else
//     N     sizeof(Real)      the field's value as a Real (host byte order,
//                             not aligned): 0 when the text is not a number
//     other 0                 nothing
#ifndef VIRNO_TABLE_TABLE_H_
#define VIRNO_TABLE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dbf/dbf.h"
#include "util/util.h"

namespace virno {

using ValuesBuffer = std::vector<std::uint8_t>;

constexpr std::size_t kDateSlotSize = 11;

// Size of a field's slot in the values buffer (see the layout above).
std::size_t ValuesSlotSize(const DBFField& field);
// Size of the values buffer of a field list: 1 plus every slot.
std::size_t ValuesBufferSize(const std::vector<DBFField>& fields);
// Offset of the slot of field n (1-based) in the values buffer; for n outside
// 1..fields.size() the offset just past the last slot.
std::size_t ValuesSlotOffset(const std::vector<DBFField>& fields, int n);

// Fills values from a record image of a table with these fields. Nothing
// happens when either pointer is null.
// REQUIRES: record holds 1 + the sum of the field widths bytes; values holds
// ValuesBufferSize(fields) bytes.
void RecordToValues(const std::vector<DBFField>& fields,
                    const std::uint8_t* record, std::uint8_t* values);
// Fills a record image with the blank value of every field: deletion byte
// blank; C and M blanks; D blanks; L 'T'; N blanks ending in the digit 0.
// Fields of other types are left as they are. Nothing happens when record is
// null. REQUIRES: record holds 1 + the sum of the field widths bytes.
void BlankRecord(const std::vector<DBFField>& fields, std::uint8_t* record);

// Slot readers. REQUIRES: offset is the slot offset of a field of the
// matching type (ValuesSlotOffset) in a filled buffer.
bool ValuesDeleted(const std::uint8_t* values);
// The text of a C, M or D slot.
std::string_view ValuesText(const std::uint8_t* values, std::size_t offset);
Real ValuesNumber(const std::uint8_t* values, std::size_t offset);
bool ValuesLogical(const std::uint8_t* values, std::size_t offset);

// The value of a numeric field's text: leading blanks skipped, then an
// optional sign, digits with an optional decimal point and an optional
// exponent, and nothing after them; any other text (all blanks, trailing
// blanks, letters) is 0.
Real NumericFieldValue(std::string_view text);

}  // namespace virno

#endif  // VIRNO_TABLE_TABLE_H_
