// dbf.h - DBF table files of every common family (dBASE III, IV and 7,
// FoxBASE, FoxPro 2, Visual FoxPro, shapefile attribute tables): the header
// and field descriptors kept as a DBFTable, the field-name hash, field
// lookup, the field types (one row per type: how it is read, its kind in
// expressions, its display width and how it is shown), the record window
// through which every record is read without copying, the checks that say
// what is wrong with a table, and the memo files beside a table with memo
// fields (dBASE III and IV/7 .DBT, FoxPro .FPT; their layout is at the memo
// section below).
//
// DBF file layout (little-endian):
//   offset  size  meaning
//   0       1     version byte; its family decides the layout (DbfVersion)
//   1       1     year of last update (years since 1900; some writers: % 100)
//   2       1     month of last update
//   3       1     day of last update
//   4       4     record count
//   8       2     header length: file offset of record 1
//   10      2     record length, deletion byte included
//   12      16    reserved
//   28      1     table flags
//   29      1     language driver (code page mark)
//   30      2     reserved
//   dBASE 7 only:
//   32      32    language driver name, NUL-padded
//   64      4     reserved
//   then the field descriptors, ended by 0x0D (another byte is taken when the
//   header length leaves room for exactly the descriptors and that byte):
//     32-byte descriptor (every family but dBASE 7):
//       0   11  name, NUL-padded (all 11 bytes may be letters)
//       11  1   type letter
//       12  4   Visual FoxPro: offset of the field in the record
//       16  1   width (a C field with decimals: + 256 * decimals, when the
//               record length adds up that way)
//       17  1   decimals
//       18  1   Visual FoxPro field flags (kFieldSystem ...)
//     48-byte descriptor (dBASE 7):
//       0   32  name, NUL-padded
//       32  1   type letter
//       33  1   width
//       34  1   decimals
//   Visual FoxPro: 263 bytes of backlink follow the end mark. Records always
//   start at the header length.
//   header length + (r-1) * record length: record r, a deletion byte (blank
//   or '*') followed by the fields.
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
#include "util/codepage.h"
#include "util/util.h"

namespace virno {

constexpr std::size_t kMaxFields = 255;  // descriptors a table may have
constexpr std::size_t kRecordWindowSize = 60000;  // bytes

// ---------------------------------------------------------------------------
// Versions and families

// The family of a version byte: the layout of the header and descriptors,
// and how the types that differ between families are stored.
enum class DbfFamily : std::uint8_t {
  kDbase3,        // 0x03, 0x83
  kDbase4,        // 0x43, 0x63, 0x8B, 0xCB
  kDbase7,        // 0x04, 0x8C: 68-byte header, 48-byte descriptors
  kFoxBase,       // 0x02, 0xFB
  kFoxPro,        // 0xF5
  kVisualFoxPro,  // 0x30, 0x31, 0x32: field flags, NULLs, backlink area
  kUnknown,       // any other byte; opens when its header is self-consistent
};

struct DbfVersion {
  std::uint8_t byte = 0;
  DbfFamily family = DbfFamily::kUnknown;
  std::string_view name;  // "dBASE III with memo", ...
  bool memo = false;      // a memo file belongs to the table
};

// The row of a known version byte; null for any other byte.
const DbfVersion* FindDbfVersion(std::uint8_t byte);

// Visual FoxPro field flags (descriptor byte 18).
constexpr std::uint8_t kFieldSystem = 0x01;    // hidden system column
constexpr std::uint8_t kFieldNullable = 0x02;  // may hold NULL
constexpr std::uint8_t kFieldBinary = 0x04;    // no code-page translation
constexpr std::uint8_t kFieldAutoIncrement = 0x08;

// ---------------------------------------------------------------------------
// Fields

// How a field's bytes are stored: one row of the type table per kind
// (FieldTypeOf). The letter alone does not decide it: I is a little-endian
// integer in Visual FoxPro and a sortable big-endian one in dBASE 7, B a
// double in Visual FoxPro and a memo block elsewhere.
enum class StoredAs : std::uint8_t {
  kByLetter,       // not resolved yet: the letter read as dBASE III reads it
  kCharacter,      // C  text, blank-padded
  kNumeric,        // N  number as text
  kFloat,          // F  number as text, as N
  kDate,           // D  YYYYMMDD
  kLogical,        // L  T F Y N ? or blank
  kMemo,           // M  text in the memo file: 10 digits or 4 bytes
  kGeneral,        // G  OLE object in the memo file
  kPicture,        // P  picture in the memo file
  kBlob,           // W  binary data in the memo file
  kBinaryMemo,     // B  (dBASE) binary data in the memo file
  kInteger,        // I  (Visual FoxPro) 4-byte little-endian
  kLong,           // I  (dBASE 7) 4-byte big-endian, sign bit inverted
  kAutoIncrement,  // +  (dBASE 7) stored as kLong
  kDouble,         // B  (Visual FoxPro) 8-byte little-endian IEEE double
  kDouble7,        // O  (dBASE 7) 8-byte big-endian double, made sortable
  kCurrency,       // Y  8-byte little-endian integer, value * 10000
  kDateTime,       // T  Julian day and milliseconds, 4 + 4 bytes
  kTimestamp,      // @  (dBASE 7) big-endian double of milliseconds
  kVarchar,        // V  text whose length may be in its last byte
  kVarbinary,      // Q  bytes whose length may be in the last byte
  kNullFlags,      // 0  _NullFlags: the NULL and length bits, hidden
  kUnknown,        // a letter no row knows, or a width its row cannot read
};

struct DBFField {
  std::string name;           // as stored (up to 11 characters, 31 in dBASE 7)
  char type = 0;              // the type letter as stored
  std::uint16_t width = 0;    // bytes in the record
  std::uint8_t decimals = 0;  // N, F, B (double) and O; else 0
  StoredAs kind = StoredAs::kByLetter;  // resolved by DbfOpen
  std::uint8_t flags = 0;               // Visual FoxPro field flags; else 0
  std::int16_t null_bit = -1;    // bit of _NullFlags set when NULL; -1 none
  std::int16_t length_bit = -1;  // V, Q: bit set when the value is shorter
                                 // than the field; -1 none
};

// The bits of a record's _NullFlags column; empty when the table has none.
struct NullFlags {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

// A field's value as its type reads it.
struct FieldValue {
  bool null = false;       // the field's NULL bit is set; nothing else holds
  bool empty = false;      // a blank value: blank number, empty date, '?'
                           // or blank logical, memo without a block
  bool malformed = false;  // bytes that do not read as the type: shown as
                           // stored, blank in expressions
  Real number = 0;  // numbers; D, T, @: the Julian day number (0 = empty)
  std::int32_t millis = 0;  // T, @: milliseconds since midnight
  bool logical = false;     // L
  std::string_view bytes;   // C, V: the value's characters (C: the whole
                            // field); Q: its bytes; other types: the field's
                            // stored bytes
  std::uint32_t block = 0;  // memo kinds: the block number, 0 = none
};

// What a field type yields in an expression.
enum class ValueClass : std::uint8_t { kNone, kText, kNumber, kDate, kLogical };

// How the browse shows a field: through the input field of its class, or as
// the text its formatter makes.
enum class ShownAs : std::uint8_t {
  kText,       // text field over the value's characters
  kNumber,     // number field
  kDate,       // date field
  kLogical,    // the stored character
  kFormatted,  // the formatted text
  kMemo,       // what the memo it names holds (the table layer's memo cell)
  kHidden,     // not shown (_NullFlags)
};

// One row of the type table.
struct FieldType {
  StoredAs kind = StoredAs::kUnknown;
  char letter = 0;
  std::string_view name;                 // "Character", "Integer", ...
  ValueClass value = ValueClass::kNone;  // kind in expressions
  ShownAs shown = ShownAs::kFormatted;
  std::uint16_t storage = 0;  // bytes the type needs; 0 = any width
  // Cells a value takes on the screen (before the NULL mark's room).
  int (*display_width)(const DBFField& field) = nullptr;
  // Reads the field's bytes (field.width of them).
  void (*read)(const DBFField& field, const std::uint8_t* bytes,
               FieldValue* value) = nullptr;
  // The value as the browse shows it: exactly display width characters.
  void (*format)(const DBFField& field, const FieldValue& value,
                 std::string* text) = nullptr;
  // Writes the field's blank value (field.width bytes).
  void (*blank)(const DBFField& field, std::uint8_t* bytes) = nullptr;
};

// The row of a field; the kUnknown row for a field no row reads.
const FieldType& FieldTypeOf(const DBFField& field);
// The kind a type letter names in a family, whatever the width.
StoredAs LetterKind(char letter, DbfFamily family);
// The kind a descriptor's letter and width give in a family: kUnknown when
// the type cannot read that width.
StoredAs ResolveStoredAs(char letter, std::uint16_t width, DbfFamily family);

// The mark of a NULL value, in the grid and the form alike.
constexpr std::string_view kNullMark = ".NULL.";

// The _NullFlags bits of a record of a table with these fields.
NullFlags NullFlagsOf(const std::vector<DBFField>& fields,
                      const std::uint8_t* record);
// Reads field (whose bytes start at bytes) with the NULL and length bits of
// flags. REQUIRES: bytes holds field.width bytes.
void ReadField(const DBFField& field, const std::uint8_t* bytes,
               const NullFlags& flags, FieldValue* value);
// Cells the field's values take: the type's display width, at least the
// NULL mark for a field that may hold NULL.
int FieldDisplayWidth(const DBFField& field);
// The value as shown: the NULL mark, or the type's formatted text; exactly
// FieldDisplayWidth characters.
std::string FormatField(const DBFField& field, const FieldValue& value);
// Whether the field is shown at all (_NullFlags is not).
bool FieldShown(const DBFField& field);

// How a number stored as text reads: leading and trailing blanks (and NULs)
// are passed over, then an optional sign, digits with one "." (or one ","
// when there is no "."), and an optional exponent.
enum class NumberText : std::uint8_t {
  kNumber,     // a number: *value
  kBlank,      // nothing but blanks: *value 0
  kMalformed,  // anything else (an overflow mark "*****", letters): *value 0
};
NumberText ReadNumberText(std::string_view text, Real* value);

// ---------------------------------------------------------------------------
// Tables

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
  std::int32_t wasteful_refills = 0;  // refills in a row that served under
                                      // 1 / kWasteFactor of what they read
};

// The table file as a memory map, from which records are handed out while
// the access jumps across the file (a walk in index order): no read per
// record, and the memory the map takes is bounded. The file is counted in
// chunks; a chunk becomes resident when a record in it is handed out, and
// when more than budget chunks are resident the oldest is given back
// (DosReleaseMapped), so that walking a table of any size keeps at most
// budget * chunk_bytes of it in memory.
constexpr std::size_t kMapChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kMapBudgetChunks = 32;
// Records handed out from the map in a row, each next to the one before,
// after which the access counts as sequential and the window takes over.
constexpr std::int32_t kMapSequentialRun = 64;

void FreeFileMap(FileMap* map);  // unmaps and deletes (the map's deleter)

struct RecordMap {
  std::unique_ptr<FileMap, void (*)(FileMap*)> file{nullptr, FreeFileMap};
  bool tried = false;   // a map was made, or refused; never tried again
  bool active = false;  // records outside the window come from the map
  std::size_t chunk_bytes = kMapChunkBytes;  // set before the map is made
  std::size_t budget = kMapBudgetChunks;     // chunks resident at most, >= 1
  std::vector<std::uint8_t> resident;  // per chunk: 1 = handed out since it
                                       // was last given back
  std::vector<std::size_t> ring;       // the resident chunks, oldest first,
  std::size_t ring_first = 0;          // a circular buffer of budget slots
  std::size_t ring_count = 0;
  std::int32_t last = 0;        // the record last handed out from the map
  std::int32_t sequential = 0;  // of them in a row, each next to the last
};

struct MemoFile;  // the memo file beside a table (memo section below)

struct DBFTable {
  std::int16_t OpenMark = 0;  // 505 while properly open
  DosFile file;
  std::string name;  // the name the table was opened under
  DbfFamily family = DbfFamily::kDbase3;
  const DbfVersion* version = nullptr;  // null for an unknown version byte
  // Records that can be read: the header's count, or fewer when the file
  // ends first (a last record cut short counts, its missing bytes read as
  // blanks).
  std::int32_t record_count = 0;
  std::int32_t header_record_count = 0;  // the count the header states
  std::int32_t cut_record = 0;  // the record the end of the file cuts; 0 none
  std::int64_t file_size = 0;
  std::int32_t last_record_read = 0;  // 0 after open
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint16_t descriptors_end = 0;            // offset of the end mark
  std::uint8_t end_mark = 0x0D;                 // the byte found there
  std::array<std::uint16_t, 513> field_hash{};  // see dbf_int.h
  std::uint8_t hash_method = 1;                 // 1..8
  std::vector<DBFField> fields;
  std::vector<std::uint16_t> offsets;  // of each field in the record image;
                                       // the deletion byte is offset 0
  std::uint8_t field_count = 0;
  int null_flags_field = -1;  // index of _NullFlags in fields; -1 none
  std::array<std::uint8_t, 32> header{};  // the file's first 32 bytes
  std::string language_driver;            // dBASE 7: the driver's name
  // The code page the table's text is read in: code page 437 as opened; the
  // table layer sets the page it chooses (tb_Use) or is told. The letters of
  // UPPER, LOWER and the IS... functions follow it.
  CodePage code_page;
  RecordWindow window;
  RecordMap map;
  // The memo file the table layer opened beside the table, for the
  // evaluator's memo values; null when there is none. Not owned: the table
  // layer clears it before it closes the memo file.
  const MemoFile* memo = nullptr;
};

// Opens the named file (complete name with extension, resolved as
// DosResolveName does) and builds its DBFTable: header, fields, offsets,
// field hash, the records the file really holds, and the record window
// filled from record 1.
// On failure *table is null, nothing stays open, and the error's detail
// (SetErrorDetail) names the file and says what is wrong.
// Returns 0, a DOS code (100 when the file ends inside its header or its
// descriptors, 161 when a read fails), 501 (a version byte whose header no
// layout explains), 503 (more than 255 fields), 508 (record length 0 or
// smaller than 1 + the field widths, header length inside the descriptors,
// no end mark, a negative record count), 514.
ErrorCode DbfOpen(std::string_view name, std::unique_ptr<DBFTable>* table);
// Closes and frees; 506 when the table is not properly open.
ErrorCode DbfClose(std::unique_ptr<DBFTable>* table);

struct DbfFieldListInfo {
  std::uint16_t record_length = 0;
  std::uint16_t descriptors_end = 0;  // offset of the end mark
  std::uint8_t end_mark = 0;          // the byte there
  std::uint8_t day = 0;               // last update, header bytes 3, 2, 1
  std::uint8_t month = 0;
  std::uint8_t year = 0;  // years since 1900
  int count = 0;          // fields read
};
// Reads the field descriptors from the file into list (cleared first), with
// their kinds, flags and NULL bits resolved. 506 when the table is not
// properly open; 503 for more than 255; 100 when the file ends inside them;
// 161 when the read fails; 508 when no end mark can be found. The error's
// detail says which.
ErrorCode DbfReadFieldList(DBFTable& table, DbfFieldListInfo* info,
                           std::vector<DBFField>* list);

struct FieldRef {
  int number = 0;  // 1-based; 0 = not found
  char type = 0;
  std::uint16_t width = 0;
  std::uint16_t offset = 0;
  std::uint8_t decimals = 0;
};
// Looks a field up by name through the field hash: the first 10 characters
// of the name, upper-cased, against the first 10 of the stored one (so a
// name stored in all 11 bytes, or a long dBASE 7 name, is found by its first
// 10). 515 with number 0 when there is no such field.
ErrorCode DbfFindField(const DBFTable& table, std::string_view name,
                       FieldRef* field);
// Looks the field up like DbfFindField and returns its type and its width
// bytes inside record (a view, no copy). 515 (text empty) when unknown.
ErrorCode DbfFieldText(const DBFTable& table, std::string_view name,
                       const std::uint8_t* record, char* type,
                       std::string_view* text);
// Name of field n (1-based); empty for n out of range. 506 when not open.
ErrorCode DbfFieldName(const DBFTable& table, int n, std::string* name);
// The last-update date of the header as a day number: the year byte counts
// years since 1900, and its last two digits are read as a two-digit year is
// (below 50 is 20YY: 124 and 24 are both 2024). 0 when the month or day is
// not a date. 506 when not open.
ErrorCode DbfLastUpdateDay(const DBFTable& table, Real* day);
// The same as screen text in the date format (util.h); the empty date's text
// when it is no date. 506 when not open.
ErrorCode DbfLastUpdate(const DBFTable& table, std::string* text);

// ---------------------------------------------------------------------------
// Checks: what is wrong with an open table's structure, as findings (the
// refusals of DbfOpen say the same in their detail).

enum class DbfFindingKind : std::uint8_t {
  kVersion,        // a version byte of no known family (opened: its header
                   // is self-consistent)
  kShortFile,      // the header counts more records than the file holds
  kCutRecord,      // the last record the file holds is cut short
  kExtraRecords,   // the file holds more whole records than the header counts
  kTrailingBytes,  // bytes after the records besides one end-of-file 0x1A
  kRecordLength,   // record length longer than the fields need
  kHeaderLength,   // bytes between the end mark and record 1 that no layout
                   // explains
  kEndMark,        // the descriptors end with a byte other than 0x0D
  kFieldWidth,     // a field whose type cannot read its width
  kNullFlags,      // _NullFlags shorter than the bits its fields need
};

struct DbfFinding {
  DbfFindingKind kind = DbfFindingKind::kVersion;
  std::string words;  // one line, e.g. "header: 12 records, file: 9"
};

// Appends the findings about the table's header, descriptors and size to
// *findings. Per-record findings (deletion flags, values that do not read)
// come from reading the records: ReadField's malformed.
void DbfCheckStructure(const DBFTable& table,
                       std::vector<DbfFinding>* findings);
// The notices the title line carries for the table: a version byte of no
// known family ("version byte 0x7B"), a file shorter than its header says
// ("header: 12 records, file: 9"). Empty when there is nothing to say.
std::vector<std::string> DbfNotices(const DBFTable& table);

// Makes record n available in the window and points *record at its first
// byte (the deletion byte); the bytes stay valid until the next refill or
// close. While the records asked for jump across the file (each refill
// serving a record or two), they are handed out from a memory map of the
// file instead (RecordMap), valid until close; the window takes over again
// once the access is sequential. The record cut by the end of the file
// (cut_record) reads with its missing bytes as blanks. 506 not open; 502 (and a
// null *record, empty window) when n is not 1..record count; a DOS code when
// the refill fails: 161 for a failed read, 100 when the file no longer holds
// record n (it changed since the open); the window then holds the whole records
// that were read and *record is left unchanged. The detail names the table.
ErrorCode DbfReadRecord(DBFTable& table, std::int32_t n,
                        const std::uint8_t** record);
// DbfReadRecord for a walk through the records in one direction: makes
// record n available and points *record at it, and *run receives the
// records the window holds from n on in that direction (n included; the
// next forward is record_length bytes further, the next backward as many
// bytes before). A window that does not hold n is refilled starting at n
// (forward) or ending at n (backward), so that a walk reads each record
// once. Codes as DbfReadRecord (*run 0 when it is not 0). A walk that takes
// the other records of the run by pointer sets last_record_read to each
// record it takes (RECNO() in an expression reads it).
ErrorCode DbfReadRun(DBFTable& table, std::int32_t n, bool forward,
                     const std::uint8_t** record, std::int32_t* run);
// Reads records from start on into the window (one positioned read); the
// window then holds the whole records read. 100 when the file ends first,
// 161 when the read fails.
ErrorCode FillWindow(DBFTable& table, std::int32_t start);

// ---------------------------------------------------------------------------
// Memo files
//
// A memo field of a record holds a block number into the memo file beside
// the table; block 0 (or a blank field) is no memo. Three layouts:
//
// dBASE III .DBT (512-byte blocks, little-endian):
//   offset   size  meaning
//   0        4     next free block
//   n*512    ...   memo n: its text up to the first 0x1A (writers end it with
//                  1A 1A and pad the block); it may run over several blocks.
//                  A text with no 0x1A ends at the end of the file.
// dBASE IV and 7 .DBT (little-endian):
//   0        4     next free block
//   8        8     the table's base name (dBASE IV)
//   20       2     block size in bytes; 0 means 512
//   n*bs     4     FF FF 08 00: the block header of a memo
//   n*bs+4   4     length, counting these 8 header bytes
//   n*bs+8   ...   the memo: length - 8 bytes, over as many blocks as needed
// FoxPro .FPT (big-endian):
//   0        4     next free block
//   6        2     block size in bytes
//   n*bs     4     block type: 0 picture, 1 text, 2 OLE object
//   n*bs+4   4     data length, not counting the header
//   n*bs+8   ...   the data
//   Blocks that would start inside the first 512 bytes hold no memo.
//
// Which layout a memo has is decided memo by memo: in an .FPT file, FoxPro's;
// in a .DBT file, dBASE IV's when the referenced block (at the header's
// block size) begins with FF FF 08 00, else dBASE III's.
//
// A memo is read with bounded work: never more than kMemoCap bytes of it,
// never a buffer larger than the bytes the file really holds, and no more of
// the file than the memo needs (a dBASE III text is scanned block by block
// up to its 0x1A).

enum class MemoLayout : std::uint8_t {
  kDbt3,  // dBASE III .DBT
  kDbt4,  // dBASE IV / 7 .DBT
  kFpt,   // FoxPro .FPT
};

constexpr std::size_t kMemoHeaderSize = 512;   // header bytes of every layout
constexpr std::uint64_t kMemoCap = 16u << 20;  // most bytes read of a memo
constexpr std::size_t kMemoSniffSize = 8192;   // first bytes looked at for NULs

struct MemoFile {
  std::int16_t OpenMark = 0;  // 505 while properly open
  DosFile file;
  MemoLayout layout = MemoLayout::kDbt3;  // of the file as a whole: the
                                          // extension, and for a .DBT the
                                          // first memo block or the version
  std::uint32_t block_size = 512;       // bytes; 0 = unusable (an FPT saying 0)
  std::uint32_t dbt4_block_size = 512;  // .DBT: where dBASE IV block headers
                                        // are looked for (header bytes 20-21)
  std::uint32_t next_free = 0;          // the header's next free block
  std::int64_t size = 0;                // bytes of the file when opened
  // Why the file as a whole cannot place a memo (every memo in it reads as
  // damaged): "empty memo file", "memo file shorter than its header",
  // "memo block size 0"; null for a sound header.
  const char* damage = nullptr;
  // Memos looked up in the file since it was opened (MemoRead and MemoStat
  // of a block other than 0), so that a caller can tell that a piece of
  // work read none.
  mutable std::uint64_t lookups = 0;
};

enum class MemoKind : std::uint8_t {
  kEmpty,   // no memo (block 0, a blank field) or a memo of 0 bytes
  kText,    // text: shown in the table's code page
  kBinary,  // binary: an FPT picture or OLE block, a G/P/W/B field, NUL
            // bytes among its first kMemoSniffSize bytes, or in a
            // binary-flagged M field any control byte there but TAB, LF,
            // FF and CR (a flagged field that holds text is text)
};

struct MemoInfo {
  MemoKind kind = MemoKind::kEmpty;
  std::uint64_t size = 0;  // bytes of the memo in the file (a length past the
                           // end of the file counts what is there); at most
                           // kMemoCap for a dBASE III text
  bool cut = false;        // the memo is longer than kMemoCap ("memo cut at
                           // 16 MB"): only its first kMemoCap bytes are read
  // What is wrong with a damaged memo, null when sound: a reference past
  // the end of the file or inside its header, a length past the end or
  // shorter than the block header, an unknown block type, a file that
  // cannot place memos (MemoFile::damage).
  const char* damage = nullptr;
  std::uint32_t block_type = 1;  // FPT block type; 1 for .DBT memos
};

// Whether a field of this type holds a memo reference in a table with this
// version byte: M, G, P, W, and B outside Visual FoxPro (0x30-0x32), where B
// is a double.
bool IsMemoType(char type, std::uint8_t version);
// Whether the version byte says the table is Visual FoxPro (0x30-0x32).
bool IsVisualFoxPro(std::uint8_t version);
// Whether the table should have a memo file: a memo-type field, a version
// byte of a table with memo (0x83, 0x8B, 0x8C, 0xCB, 0xF5), or a Visual
// FoxPro table whose flags (header byte 28) have 0x02.
bool TableHasMemo(const std::array<std::uint8_t, 32>& header,
                  const std::vector<DBFField>& fields);

// The block number a memo field's stored bytes hold: a 4-byte field is a
// little-endian number (Visual FoxPro), any other width ASCII digits with
// blanks (or NULs) around them; blanks only are block 0 (no memo).
// False (and *block 0) for anything else: not a reference.
bool MemoBlockOf(std::string_view stored, std::uint64_t* block);

// The memo file's name for a table file name: the third character of the
// file name's own extension (after the last "." of the base name) becomes
// 'T' ("../data/people.dbf" gives "../data/people.dbt").
std::string DbtNameFor(std::string_view table_name);
// The FoxPro memo file's name: a ".dbf" extension (any case) becomes ".fpt"
// in the same case letter by letter; other names as DbtNameFor.
std::string FptNameFor(std::string_view table_name);
// The names under which a table's memo file is looked for, most likely
// first: the FoxPro name first for a FoxPro version byte (0x30-0x32, 0xF5),
// else the dBASE name; each is resolved as DosOpen does (as written,
// upper-cased, then without regard to case).
std::vector<std::string> MemoCompanionNames(std::string_view table_name,
                                            std::uint8_t version);

// Opens a memo file and reads its header. The layout comes from the name's
// extension (.fpt FoxPro, .dbt dBASE; another extension: FoxPro for a
// FoxPro version byte, else dBASE), and for a .DBT from the block at the
// first data block (a dBASE IV block header) or, when that block holds no
// memo, the version byte (bit 3 with bit 7: dBASE IV-style memo). A file
// shorter than its header opens, with MemoFile::damage set.
// On failure *memo is null. DOS codes (2 when the file is missing), 514.
ErrorCode MemoOpen(std::string_view name, std::uint8_t version,
                   std::unique_ptr<MemoFile>* memo);
// Opens the first of MemoCompanionNames that exists. 2 when none does; the
// DOS code of the first name found that fails to open.
ErrorCode MemoOpenCompanion(std::string_view table_name, std::uint8_t version,
                            std::unique_ptr<MemoFile>* memo);
// Closes and frees; 519 when the memo file is not properly open.
ErrorCode MemoClose(std::unique_ptr<MemoFile>* memo);

// Reads memo block (a block number from MemoBlockOf) of a field of type
// field_type with field_flags (descriptor byte 18 in Visual FoxPro, else
// 0): *data receives its first min(size, limit, kMemoCap) bytes (its
// capacity is kept for the next read), *info what it is. A damaged memo is
// not an error: info->damage says what is wrong and *data holds the bytes
// that are there. Returns 0; 519 when the file is not open; a DOS code when
// a read fails; 514 when the buffer cannot be had.
ErrorCode MemoRead(const MemoFile& memo, std::uint64_t block, char field_type,
                   std::uint8_t field_flags, std::uint64_t limit,
                   std::string* data, MemoInfo* info);
// The same *info as MemoRead, without the memo's bytes: reads the block
// header and the first kMemoSniffSize bytes (a dBASE III text is scanned up
// to its 0x1A with a small buffer).
ErrorCode MemoStat(const MemoFile& memo, std::uint64_t block, char field_type,
                   std::uint8_t field_flags, MemoInfo* info);

}  // namespace virno

#endif  // VIRNO_DBF_DBF_H_
