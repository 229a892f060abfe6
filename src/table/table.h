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

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf.h"
#include "expr/expr.h"
#include "ndx/ndx.h"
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

// ---------------------------------------------------------------------------
// Work areas
//
// Ten numbered work areas each hold one open table with its memo file, up to
// seven indexes with their compiled key expressions, the controlling index,
// the filter, the current record and the values buffer. Every operation
// below works on g_table.CurrentArea. The engine operations store their name
// in ErrorWhere, and hand a failure to HandleError (error/error.h): by
// default the fatal box, which shows the alias and index names of the
// current work area.

constexpr int kWorkAreas = 10;
constexpr int kMaxIndexes = 7;

// Key types of an index.
constexpr std::uint16_t kKeyCharacter = 0;
constexpr std::uint16_t kKeyNumeric = 1;
constexpr std::uint16_t kKeyLogical = 2;
constexpr std::uint16_t kKeyDate = 3;

struct WorkArea {
  std::unique_ptr<DBFTable> table;
  std::unique_ptr<DBTMemo> memo;  // null when the table has no memo file
  std::array<std::unique_ptr<NDXIndex>, kMaxIndexes> indexes;  // opening order
  std::array<std::unique_ptr<ExprCode>, kMaxIndexes> key_codes;
  std::array<std::uint16_t, kMaxIndexes> key_types{};  // kKey...
  // A date key in an index whose header says character: the key is the
  // date's YYYYMMDD text rather than its 8-byte day number.
  std::array<bool, kMaxIndexes> date_text_keys{};
  std::uint16_t index_count = 0;  // 0..7
  std::uint16_t order = 0;  // controlling index, 1-based; 0 = natural order
  std::string index_names;  // upper-cased base names, comma-separated
  const std::uint8_t* record = nullptr;  // current record in the table's
                                         // record window; null = none
  std::vector<std::uint8_t> saved;       // copy of the current record (record
                                         // length bytes), the blank record when
                                         // there is none
  std::string alias;                     // at most 10 characters, upper case
  std::string file_name;                 // the table's name as opened
  ValuesBuffer* values = nullptr;        // own_values or the caller's buffer
  ValuesBuffer own_values;
  std::size_t values_size = 0;     // size of own_values; 0 = caller's buffer
  std::int32_t record_number = 0;  // 0 = no current record
  std::vector<DBFField> fields;
  std::uint16_t field_count = 0;
  std::string filter_text;  // empty = no filter
  std::unique_ptr<ExprCode> filter_code;
  bool eof = false;  // the last positioning ran past the end
  bool bof = false;  // ... past the beginning
};

struct TableState {
  std::array<std::unique_ptr<WorkArea>, kWorkAreas> WorkAreas;  // slot n-1
  std::uint16_t CurrentArea = 1;                                // 1..10
  bool FoundFlag = false;  // set by tb_Seek and tb_Go
  // Decodes table text for the screen in place of code page 437 when set
  // (tests that need characters code page 437 lacks).
  std::string (*display_decoder)(std::string_view table_bytes) = nullptr;
};

extern TableState g_table;

// Start-up: empties the work areas, makes area 1 current and registers the
// fatal box's source of alias and index names (g_error.area_names). Call
// after ErrorReset.
void TableInit();
// Frees every work area without closing files through the engine (tests).
void TableReset();

// The work area of CurrentArea; null when the slot is empty or CurrentArea
// is outside 1..10.
WorkArea* CurrentWorkArea();

// The file name to open: name followed by default_ext (".DBF", ".NDX") when
// its base name (after the last "/" or "\") has no ".".
std::string FileNameWithDefault(std::string_view name,
                                std::string_view default_ext);
// The base name up to its first ".", upper-cased ("../data/people.dbf"
// gives PEOPLE); the alias is this cut to 10 characters.
std::string BaseName(std::string_view name);

// Opens table name (".DBF" added when needed) in the current area with its
// memo file (version byte 0x83) and the indexes of index_list, replacing what
// the area held, and goes to the first record. values is the caller's values
// buffer (resized to fit) or null to have one allocated. A name of blanks
// only closes the area. Location "tb_Use".
void tb_Use(std::string_view name, ValuesBuffer* values,
            std::string_view index_list);
// Closes the current area's indexes, filter, memo file and table; the slot
// becomes empty. Location "tb_UnUse".
void tb_UnUse();
// Opens one more index (".NDX" added when needed), compiles and types its key
// and makes it the controlling index; the first index positions on the top.
// 506 without a table, 548 beyond seven indexes, 517 for a key that does not
// compile, 509 for a key whose type disagrees with the header's. Location
// "OpenNDX".
void OpenNDX(std::string_view name);
// Opens the comma-separated indexes of list (at most seven; the rest is
// ignored) and makes the first the controlling one; an empty list leaves
// natural order.
void OpenIndexList(std::string_view list);
// Closes every index of the current area; order becomes natural.
void CloseIndexes();
// Makes index n (1..index count; 0 = natural order) the controlling index and
// positions it on the current record. 518 for another n or an empty area.
void SetOrder(int n);

// ---------------------------------------------------------------------------
// Record positioning. Reaching an end sets the area's EOF or BOF flag and is
// not an error.

// Reads record n into the area (record reference, saved copy, values buffer);
// does not change the record number. 502 with BOF (n < 1) or EOF (n > record
// count) set and no record; a DOS code when the read fails; 506 when the
// area is empty.
ErrorCode GetRecord(std::int32_t n);
// Goes to record n whatever the filter: EOF when n is not a record, BOF when
// n is 1, FoundFlag set; the controlling index is positioned on the record.
void tb_Go(std::int32_t n);
// The first and last accepted record in the current order; none (EOF and BOF
// set, record number 0) when there is none.
void tb_GoTop();
void tb_GoBottom();
// Moves by trunc(|count|) accepted records (at least one step) forward or
// backward; at an end the area stays on the last accepted record with EOF or
// BOF set. 0 does nothing.
void tb_Skip(Real count);
// Soft seek in the controlling index: the first accepted record whose key is
// not below value; FoundFlag when its key matches (a character key beginning
// with the text; an equal numeric or date key). A date key reads value as a
// date text (MM/DD/YY, "9/9/97" works; years below 50 are 20YY); a numeric
// key reads it as a number.
void tb_Seek(std::string_view value);
// The same with a number: the key of a numeric index, the day number of a
// date index.
void tb_Seek(Real value);
// Installs (text not empty) or removes the filter; 517 when it does not
// compile or does not give a logical value, and then no filter is set.
void SetFilter(std::string_view text);
// Whether the current record passes the filter (false without a record).
bool Accept();
bool IsEof();
bool IsBof();
// Record count of the current table, 0 when the area is empty.
Real RecordCountAsNumber();
// Leaves the area without a current record: EOF and BOF set, record number
// 0, the blank record in the saved copy and the values buffer.
void NoCurrentRecord();

// ---------------------------------------------------------------------------
// Text between the table and the screen
//
// The engine works on the table's own bytes; everything above it shows and
// types UTF-8. Text crosses between the two only here.

// The bytes of the current table's text as UTF-8 for the screen: code page
// 437, NUL as a blank, 1..31 and 127 as the PC's symbols.
std::string DisplayText(std::string_view table_bytes);
// Typed UTF-8 text as the current table's bytes (code page 437): true with
// *table_bytes set; false when a character cannot be written, with
// *unmapped the first such character (U+FFFD for bytes that are not UTF-8)
// and *table_bytes what came before it.
bool EngineText(std::string_view utf8, std::string* table_bytes,
                char32_t* unmapped);
// The words that say so: "'ř' cannot be written in code page 437".
std::string UnwritableText(char32_t unmapped);

}  // namespace virno

#endif  // VIRNO_TABLE_TABLE_H_
