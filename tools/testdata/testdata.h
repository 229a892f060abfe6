// testdata.h - builds test tables (DBF files of dBASE III, dBASE IV and 7,
// FoxPro and Visual FoxPro, and DBT memo files) from a short description,
// for tests, benchmarks, fuzz seeds and samples.
//
// The version byte decides the layout: 0x04 and 0x8C (dBASE 7) get the
// 68-byte header and 48-byte descriptors, 0x30..0x32 (Visual FoxPro) the
// field offsets and flags in the descriptors and the 263-byte backlink
// after the end mark; every other byte the dBASE III layout. Values are
// given as text and stored as their type stores them:
//   C, D, L, N, F   as text (N, F and 10-digit memos right-aligned); a C
//                   field wider than 255 keeps the high byte of its width in
//                   the decimals byte
//   I, +            integers: 4 bytes little-endian (Visual FoxPro) or
//                   big-endian with the sign bit inverted (dBASE 7)
//   Y               currency: the value * 10000, 8 bytes little-endian
//   B               Visual FoxPro: an 8-byte little-endian double; other
//                   families: a memo block number as 10 digits
//   O               dBASE 7 double: 8 bytes big-endian, made sortable
//   T               "YYYYMMDDhhmmss[.mmm]": Julian day and milliseconds, 4 + 4
//                   bytes little-endian; "" all zeros
//   @               the same text: big-endian double of milliseconds from
//                   0001-01-01 less a day; "" all zeros
//   V, Q            the value, and when shorter than the field, blanks (V) or
//                   zeros (Q) with the length in its last byte and the
//                   field's length bit set in _NullFlags
//   M, G, P, W      width 4: a block number in 4 bytes little-endian; else as
//                   text, right-aligned
//   0 (_NullFlags)  the bits of the record's NULL values and short V and Q
//                   values (bits beyond its width are lost)
// kNull as a value (written \N in a description) is a NULL: its field's
// NULL bit is set and its bytes are those of an empty value. A field is
// nullable when its flags have kNullableFlag.
//
// A TableSpec names the fields and the records (values as text), the version
// byte and header date, and raw overrides that make damaged files: a lying
// record count, header or record length, descriptors beyond the fields, a
// missing terminator or end-of-file byte, a cut, single patched bytes.
// Large tables are written record by record (generated records), so a
// million-record table never sits in memory.
//
// A description text (ParseDescription, the virno-mkdata tool) has one
// directive per line; '#' starts a comment line:
//   version HEX               version byte (03, 83, ...)
//   date YEAR MONTH DAY       header date bytes (YEAR counts from 1900)
//   field NAME TYPE [WIDTH [DECIMALS [FLAGS]]]   FLAGS in hex
//   record V1|V2|...          an active record, values in field order
//   deleted V1|V2|...         a record marked deleted
//   generate N                N generated records after the listed ones
//   count N                   record count stored in the header
//   header_length N           header length stored in the header
//   record_length N           record length stored in the header
//   extra NAME TYPE [WIDTH [DECIMALS]]   a descriptor beyond the fields
//   no_terminator             no 0x0D after the descriptors
//   no_eof                    no 0x1A after the last record
//   size N                    the file cut (or zero-extended) to N bytes
//   patch OFFSET HEX          one byte set after everything else
//   memo TEXT                 the next memo text of the DBT file
//   memo_size N               the DBT file cut to N bytes
// Values and memo texts take the escapes \\ \t \r \n \| and \xNN.
#ifndef VIRNO_TOOLS_TESTDATA_TESTDATA_H_
#define VIRNO_TOOLS_TESTDATA_TESTDATA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace virno::testdata {

struct FieldSpec {
  std::string name;  // written as up to 11 bytes (31 in dBASE 7), NUL-padded
  char type = 'C';
  int width = 0;  // 0: the type's usual width (D 8, L 1, I and + 4, B O T
                  // Y @ 8, 0 1, else 10); C up to 65535
  int decimals = 0;
  std::uint8_t flags = 0;  // Visual FoxPro field flags (kNullableFlag ...)
};

// Visual FoxPro field flags.
constexpr std::uint8_t kSystemFlag = 0x01;
constexpr std::uint8_t kNullableFlag = 0x02;
constexpr std::uint8_t kBinaryFlag = 0x04;

// The value that stands for NULL.
inline const std::string kNull = std::string("\0NULL", 5);

struct RecordSpec {
  std::vector<std::string> values;  // in field order; missing ones blank
  bool deleted = false;
};

struct TableSpec {
  std::vector<FieldSpec> fields;
  std::vector<RecordSpec> records;
  std::int64_t generated = 0;  // records of GeneratedValue after records
  std::uint8_t version = 0x03;
  std::uint8_t language_driver = 0;  // header byte 29
  std::string language_name;         // dBASE 7: the driver's name
  std::uint8_t year = 124;  // header date bytes: 2024-03-15
  std::uint8_t month = 3;
  std::uint8_t day = 15;
  // Raw overrides; unset means the value that fits the table.
  std::optional<std::int32_t> record_count;
  std::optional<std::uint16_t> header_length;
  std::optional<std::uint16_t> record_length;
  std::vector<FieldSpec> extra_descriptors;  // after the fields; not part of
                                             // the records or the lengths
  bool terminator = true;                    // 0x0D after the descriptors
  bool eof_marker = true;                    // 0x1A after the last record
  std::optional<std::int64_t> size;  // file cut or zero-extended to this
  std::vector<std::pair<std::int64_t, std::uint8_t>> patches;  // set last
};

struct MemoSpec {
  std::vector<std::string> texts;    // each from a new 512-byte block
  std::optional<std::int64_t> size;  // file cut or zero-extended to this
};

// The width a field is written with (its own, or the type's usual one).
int FieldWidth(const FieldSpec& field);
// Header length and record length as the table's own layout gives them.
std::uint16_t NaturalHeaderLength(const TableSpec& spec);
std::uint16_t NaturalRecordLength(const TableSpec& spec);
// A value as stored in a field of that width: N and M right-aligned, all
// others left-aligned; blank-padded and cut to the width. (The text types
// of every family; EncodedValue stores the others.)
std::string StoredValue(const FieldSpec& field, std::string_view value);
// A value as a table of that version byte stores it (see the top of this
// file); *short_length is set when a V or Q value is shorter than its field.
std::string EncodedValue(std::uint8_t version, const FieldSpec& field,
                         std::string_view value, bool* short_length);
// The value of field for generated record r (1-based, counted over the whole
// table), before StoredValue: C "R<r>-<field name>", N a number with the
// field's decimals that varies with r (negative for every third record),
// D a valid date, L one of T F Y N, M blank; I and + an integer below a
// million, Y B O a number with 4 decimals (both negative for every third
// record), T and @ a date and time, V "R<r>" and the field name (shorter for
// every third record). Generated record r is marked deleted when r is a
// multiple of 17.
std::string GeneratedValue(const FieldSpec& field, std::int64_t r);
bool GeneratedDeleted(std::int64_t r);

// The whole DBF file in memory.
std::vector<std::uint8_t> BuildDbf(const TableSpec& spec);
// Writes the DBF file (records streamed). False with *error set on failure.
bool WriteDbf(const std::string& path, const TableSpec& spec,
              std::string* error);

// The DBT file: a 512-byte header block holding the next free block number,
// then each text from its own block, ended by 1A 1A.
std::vector<std::uint8_t> BuildDbt(const MemoSpec& spec);
// The block number of each text.
std::vector<std::int32_t> MemoBlocks(const MemoSpec& spec);
bool WriteDbt(const std::string& path, const MemoSpec& spec,
              std::string* error);

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& data,
                std::string* error);

// Reads a description text (see the top of this file) into spec and memo.
// False with *error naming the line on a bad directive.
bool ParseDescription(std::string_view text, TableSpec* spec, MemoSpec* memo,
                      std::string* error);

// A fresh folder under $TMPDIR (or /tmp); empty on failure.
std::string MakeTempDir(std::string_view prefix);
// Removes a folder and everything in it.
void RemoveTree(const std::string& path);
// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> FolderNames(const std::string& dir);

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_TESTDATA_H_
