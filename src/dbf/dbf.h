// dbf.h - dBASE III table files (DBF): the header and field descriptors kept
// as a DBFTable, the field-name hash, field lookup and field text, the record
// window through which every record is read without copying, and the DBT
// memo file that must stand beside a table with memo fields.
//
// DBF file layout (little-endian):
//   offset  size  meaning
//   0       1     version byte; accepted when (byte & 7) == 3; 0x83 = memo
//   1       1     year of last update (years since 1900)
//   2       1     month of last update
//   3       1     day of last update
//   4       4     record count
//   8       2     header length: file offset of record 1
//   10      2     record length, deletion byte included
//   12      20    reserved
//   32      32*n  field descriptors, ended by 0x0D:
//                   0  11  name, ended by the first NUL
//                   11 1   type letter
//                   16 1   width
//                   17 1   decimals (type N)
//   header length + (r-1) * record length: record r, a deletion byte (blank
//   or '*') followed by the fields as text.
//
// Files are opened for reading only and never written.
#ifndef VIRNO_DBF_DBF_H_
#define VIRNO_DBF_DBF_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "platform/platform.h"

namespace virno {

constexpr std::size_t kMaxFields = 255;          // descriptors a table may have
constexpr std::size_t kRecordWindowSize = 60000;  // bytes

struct DBFField {
  std::string name;        // up to 10 characters, case as stored
  char type = 0;           // descriptor byte 11, not validated
  std::uint8_t width = 0;
  std::uint8_t decimals = 0;  // type N only, else 0
};

// The block of consecutive records read with one positioned read.
// Invariant: buffer holds records first .. first + count - 1 in file order.
struct RecordWindow {
  std::unique_ptr<std::uint8_t[]> buffer;  // capacity * record length bytes
  std::int32_t capacity = 0;  // records the buffer holds, at least 1
  std::int32_t first = 1;     // number of the first record held
  std::int32_t count = 0;     // records held, 0..capacity
  std::size_t size = 0;       // capacity * record length
  // Access-pattern bookkeeping: refills that served only a record or two in
  // a row (a walk in index order) shrink the run read; sequential access
  // grows it back to capacity.
  std::int32_t run = 0;  // records a refill reads: capacity, less when shrunk
  std::int32_t sparse_refills = 0;
  std::int32_t served = 0;  // distinct records handed out since the refill
};

struct DBFTable {
  std::int16_t OpenMark = 0;  // 505 while properly open
  DosFile file;
  std::int32_t record_count = 0;
  std::int32_t last_record_read = 0;  // 0 after open
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::array<std::uint16_t, 513> field_hash{};  // see dbf_int.h
  std::uint8_t hash_method = 1;                 // 1..8
  std::vector<DBFField> fields;
  std::vector<std::uint16_t> offsets;  // of each field in the record image;
                                       // the deletion byte is offset 0
  std::uint8_t field_count = 0;
  std::array<std::uint8_t, 32> header{};  // the file's first 32 bytes
  RecordWindow window;
};

struct DBTMemo {
  DosFile file;
  std::int16_t OpenMark = 0;  // 505 while properly open
};

// Opens the named file (complete name with extension, resolved as
// DosResolveName does) and builds its DBFTable: header, fields, offsets,
// field hash, and the record window filled from record 1.
// On failure *table is null and nothing stays open.
// Returns 0, a DOS code, 501 (version byte), 503 (more than 255 fields),
// 508 (record length 0 or smaller than 1 + the field widths, header length
// inside the descriptors), 514.
ErrorCode DbfOpen(std::string_view name, std::unique_ptr<DBFTable>* table);
// Closes and frees; 506 when the table is not properly open.
ErrorCode DbfClose(std::unique_ptr<DBFTable>* table);

struct DbfFieldListInfo {
  std::uint16_t record_length = 0;
  std::uint8_t day = 0;    // last update, header bytes 3, 2, 1
  std::uint8_t month = 0;
  std::uint8_t year = 0;   // years since 1900
  int count = 0;           // fields read
};
// Reads the field descriptors from the file into list (cleared first).
// 506 when the table is not properly open; 503 for more than 255.
ErrorCode DbfReadFieldList(DBFTable& table, DbfFieldListInfo* info,
                           std::vector<DBFField>* list);

struct FieldRef {
  int number = 0;        // 1-based; 0 = not found
  char type = 0;
  std::uint8_t width = 0;
  std::uint16_t offset = 0;
  std::uint8_t decimals = 0;
};
// Looks a field up by name (upper-cased, cut to 10) through the field hash.
// 515 with number 0 when there is no such field.
ErrorCode DbfFindField(const DBFTable& table, std::string_view name,
                       FieldRef* field);
// Looks the field up like DbfFindField and returns its type and its width
// bytes inside record (a view, no copy). 515 (text empty) when unknown.
ErrorCode DbfFieldText(const DBFTable& table, std::string_view name,
                       const std::uint8_t* record, char* type,
                       std::string_view* text);
// Name of field n (1-based); empty for n out of range. 506 when not open.
ErrorCode DbfFieldName(const DBFTable& table, int n, std::string* name);
// Last-update date as a date text MM/DD/YY. 506 when not open.
ErrorCode DbfLastUpdate(const DBFTable& table, std::string* text);

// Makes record n available in the window and points *record at its first
// byte (the deletion byte); the bytes stay valid until the next refill or
// close. 506 not open; 502 (and a null *record, empty window) when n is not
// 1..record count; a DOS code when the refill fails, 100 when the file ends
// before record n (the window then holds the whole records that were read;
// *record is left unchanged).
ErrorCode DbfReadRecord(DBFTable& table, std::int32_t n,
                        const std::uint8_t** record);
// Reads records from start on into the window (one positioned read); the
// window then holds the whole records read. 100 when the file ends first.
ErrorCode FillWindow(DBFTable& table, std::int32_t start);

// Opens the memo file: it must exist and hold a full 512-byte header.
// On failure *memo is null. DOS codes (100 when shorter than 512 bytes), 514.
ErrorCode DbtOpen(std::string_view name, std::unique_ptr<DBTMemo>* memo);
ErrorCode DbtClose(std::unique_ptr<DBTMemo>* memo);
// The memo file's name for a table file name: the third character of the
// file name's own extension (after the last "." of the base name) becomes
// 'T' ("../data/people.dbf" gives "../data/people.dbt").
std::string DbtNameFor(std::string_view table_name);

}  // namespace virno

#endif  // VIRNO_DBF_DBF_H_
