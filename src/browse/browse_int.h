// browse_int.h - pieces shared by the files of the browse engine.
#ifndef VIRNO_BROWSE_BROWSE_INT_H_
#define VIRNO_BROWSE_BROWSE_INT_H_

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "browse/browse.h"
#include "dbf/dbf.h"

namespace virno {

// v kept to 0..255.
inline std::uint8_t ClampByte(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The CRT window back on the whole screen (a read may leave it on the edit
// window of its last field).
void FullScreenWindow();

// The width bytes at offset of the current record of work area area; empty
// when the area has no current record.
std::string_view FieldTextOf(int area, std::uint16_t offset,
                             std::uint16_t width);

// The number of fields a table shows (all but hidden ones), and the
// 1-based number of its n-th shown field (0 when there is none): the grid's
// columns when no field list is chosen.
int ShownFieldCount(const std::vector<DBFField>& fields);
int NthShownField(const std::vector<DBFField>& fields, int n);

// The value of column info in the current record of its work area, read by
// its type; false when the area has no current record.
bool ColumnValue(const ColumnDescription& info, FieldValue* value);
// The text a column shows for value: the field's formatted text.
std::string ColumnText(const ColumnDescription& info, const FieldValue& value);
// Whether a value of this column shows as its formatted text rather than
// through the input field of its type (FormattedValue).
bool ShownFormatted(const ColumnDescription& info, const FieldValue& value);
// Whether a value of field f shows as its formatted text (FormatField)
// rather than through the input field of its type, in the grid and the
// form alike: a type shown only so, a NULL, a value that does not read as
// its type, a blank number or logical, and a number written otherwise than
// the field's number picture writes it (an exponent, a "," for the point,
// fewer decimals): numbers show as written.
bool FormattedValue(const DBFField& f, const FieldValue& value);
// The template of a number field of width characters: "#" for every
// position, with the point at position width - decimals when it falls
// between digit positions.
std::string NumberPicture(int width, int decimals);
// What a memo column shows in the current record of its work area: the
// memo's first line or its mark (MemoCellText).
std::string MemoColumnText(const ColumnDescription& info);

}  // namespace virno

#endif  // VIRNO_BROWSE_BROWSE_INT_H_
