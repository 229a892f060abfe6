// testdata.h - builds dBASE III test files (DBF tables, DBT memo files) from
// a short description, for tests, benchmarks, fuzz seeds and samples.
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
//   field NAME TYPE [WIDTH [DECIMALS]]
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
  std::string name;  // written as up to 11 bytes, NUL-padded
  char type = 'C';
  int width = 0;  // 0: the type's usual width (D 8, L 1, M 10, else 10)
  int decimals = 0;
};

struct RecordSpec {
  std::vector<std::string> values;  // in field order; missing ones blank
  bool deleted = false;
};

struct TableSpec {
  std::vector<FieldSpec> fields;
  std::vector<RecordSpec> records;
  std::int64_t generated = 0;  // records of GeneratedValue after records
  std::uint8_t version = 0x03;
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
// others left-aligned; blank-padded and cut to the width.
std::string StoredValue(const FieldSpec& field, std::string_view value);
// The value of field for generated record r (1-based, counted over the whole
// table), before StoredValue: C "R<r>-<field name>", N a number with the
// field's decimals that varies with r (negative for every third record),
// D a valid date, L one of T F Y N, M blank. Generated record r is marked
// deleted when r is a multiple of 17.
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

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_TESTDATA_H_
