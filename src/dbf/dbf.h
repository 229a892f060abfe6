// dbf.h - dBASE III table files (DBF): the header and field descriptors kept
// as a DBFTable, the field-name hash, field lookup and field text, the record
// window through which every record is read without copying, and the memo
// files beside a table with memo fields (dBASE III and IV/7 .DBT, FoxPro
// .FPT; their layout is at the memo section below).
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
  std::uint8_t flags = 0;  // descriptor byte 18: the Visual FoxPro field flags
                           // (0x04 binary); other families leave it unused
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
};

enum class MemoKind : std::uint8_t {
  kEmpty,   // no memo (block 0, a blank field) or a memo of 0 bytes
  kText,    // text: shown in the table's code page
  kBinary,  // binary: an FPT picture or OLE block, a G/P/W/B field, a
            // binary-flagged field, or NUL bytes among its first
            // kMemoSniffSize bytes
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
