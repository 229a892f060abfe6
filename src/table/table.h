// table.h - the table engine: work areas, opening and closing tables,
// record positioning, and the typed copy of the current record.
//
// ValuesBuffer: the current record in typed form, read by the form view.
// Layout (a byte string):
//   offset  size              meaning
//   0       1                 deleted flag: 1 when the deletion byte is '*'
//   1       per field, in field order, its slot by how its type is shown
//           (FieldType::shown):
//     text (C)      min(width, 255) + 1   length byte, then the field's
//                                         first 255 bytes
//     date (D)      11                    length byte (10, or 8 in the
//                                         classic format), then the date as
//                                         screen text (MM/DD/YYYY unless the
//                                         date format is another; separators
//                                         alone when empty), blank-padded to
//                                         10
//     logical (L)   1                     1 for T, t, Y, y; else 0
//     number (N, F) sizeof(Real)          the field's value as a Real (host
//                                         byte order, not aligned): 0 when
//                                         the text is blank or not a number
//     other types   0                     nothing: the form shows them from
//                                         the record through their formatter
#ifndef VIRNO_TABLE_TABLE_H_
#define VIRNO_TABLE_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf.h"
#include "expr/expr.h"
#include "ndx/ndx.h"
#include "util/codepage.h"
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
// Fills a record image with the blank value of every field (its type's
// blank: C, M, D blanks; L 'T'; N, F blanks ending in the digit 0; binary
// numbers 0; T empty). Fields of an unknown type are left as they are.
// Nothing happens when record is null. REQUIRES: record holds 1 + the sum of
// the field widths bytes.
void BlankRecord(const std::vector<DBFField>& fields, std::uint8_t* record);

// Slot readers. REQUIRES: offset is the slot offset of a field of the
// matching type (ValuesSlotOffset) in a filled buffer.
bool ValuesDeleted(const std::uint8_t* values);
// The text of a C or D slot.
std::string_view ValuesText(const std::uint8_t* values, std::size_t offset);
Real ValuesNumber(const std::uint8_t* values, std::size_t offset);
bool ValuesLogical(const std::uint8_t* values, std::size_t offset);

// The value of a number written as text, read as N fields are read
// (ReadNumberText): blanks around it, "," for the point; blank text and
// anything that is not a number give 0.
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

// The memo file of a work area, as tb_Use found it.
enum class MemoFileState : std::uint8_t {
  kNone,        // the table has no memo fields and its header names no memo
  kOpen,        // open and sound
  kDamaged,     // open, but shorter than its header or with block size 0:
                // every memo in it shows as damaged
  kMissing,     // no file of any companion name beside the table
  kUnreadable,  // there, but it could not be opened (memo_error says why)
};

struct WorkArea {
  std::unique_ptr<DBFTable> table;
  std::unique_ptr<MemoFile> memo;  // the memo file (kOpen, kDamaged); its
                                   // layout, name and block size are there
  MemoFileState memo_state = MemoFileState::kNone;
  ErrorCode memo_error = kOk;  // kUnreadable: the DOS code of the open
  std::string memo_bytes;      // buffer of the memo cells (MemoCellOf)
  // The code page the table's text is read in and why (see Code pages
  // below); table->code_page is code_page.page.
  CodePageChoice code_page;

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
  // The filter as a scan plan (ex_Plan), when it has one; null: records are
  // tested by evaluating filter_code.
  std::unique_ptr<ExprPlan> filter_plan;
  std::string index_key;  // the key of the last index step (kept to save
                          // its allocation on every step)
  bool eof = false;       // the last positioning ran past the end
  bool bof = false;       // ... past the beginning
};

// ---------------------------------------------------------------------------
// Long operations: progress and cancel
//
// An operation that walks records (a filter scan in tb_GoTop, tb_GoBottom,
// tb_Skip and tb_Seek; an export, a find, a check) reports its progress
// through one hook that the application registers in g_table.progress:
//
//   ProgressMeter meter;
//   ProgressBegin(&meter, total);          // records it may walk, 0 unknown
//   for (each record) {
//     ...
//     if (ProgressStep(&meter)) break;     // the hook said stop
//   }
//   ProgressEnd(&meter);
//
// ProgressStep calls the hook with kStep every g_table.progress_interval
// records (so a short walk never calls it), and ProgressEnd calls it with
// kEnd once after a walk that called it with kStep. The hook decides what to
// show and when (the application draws a progress line once the operation
// has taken 300 ms, and polls the keyboard for Esc); it returns true to stop
// the operation. Once a hook has said stop, g_table.cancelled stays set and
// every later walk stops at its first kStep without calling the hook, until
// the application clears it (at its next operation).
//
// A movement that is stopped leaves the work area exactly as before it
// began: the same current record, flags, values buffer and index position.

enum class ProgressEvent : std::uint8_t {
  kStep,  // done of total records walked so far; the hook may say stop
  kEnd,   // the walk is over (done, total as at its last step)
};

// Returns true to stop the operation.
using ProgressHook = bool (*)(ProgressEvent event, std::int64_t done,
                              std::int64_t total);

constexpr std::int64_t kProgressInterval = 4096;

struct ProgressMeter {
  std::int64_t total = 0;  // records the walk may take; 0 = not known
  std::int64_t done = 0;   // records walked
  std::int64_t next = 0;   // done at which the hook is called next
  bool reported = false;   // the hook was called with kStep
  bool stopped = false;    // the hook said stop (or the operation was
                           // cancelled before)
};

// Starts a meter for a walk of at most total records.
void ProgressBegin(ProgressMeter* meter, std::int64_t total);
// The report behind ProgressStep: calls the hook (or stops at once when the
// operation was cancelled); true to stop.
bool ProgressReport(ProgressMeter* meter);
// Counts one record; true when the operation must stop.
inline bool ProgressStep(ProgressMeter* meter) {
  ++meter->done;
  return meter->done >= meter->next && ProgressReport(meter);
}
// Ends the walk: kEnd when the hook was called with kStep.
void ProgressEnd(ProgressMeter* meter);

// Where the current area stands: enough to put it back after a movement
// was stopped.
struct TablePosition {
  bool valid = false;  // an area was open
  std::int32_t record_number = 0;
  bool eof = false;
  bool bof = false;
  bool found = false;       // FoundFlag
  std::uint16_t order = 0;  // the controlling index (1-based; 0 = none)
  std::array<PathEntry, kNdxMaxLevels> path{};  // its position
  std::int16_t level = 0;
};

// The position of the current area (valid false when it is empty).
TablePosition SavePosition();
// Puts the current area back where position says: its record re-read into
// the values buffer, its flags, FoundFlag and the controlling index's
// position. Nothing happens when the area changed (another controlling
// index) or position is not valid.
void RestorePosition(const TablePosition& position);

struct TableState {
  std::array<std::unique_ptr<WorkArea>, kWorkAreas> WorkAreas;  // slot n-1
  std::uint16_t CurrentArea = 1;                                // 1..10
  bool FoundFlag = false;  // set by tb_Seek and tb_Go
  // The words of the last filter or index key that failed to compile or to
  // give its kind of value ("unknown field NOFIELD in the key of
  // PEOPLE.NDX"), for the error box; empty after one that worked.
  std::string expression_fault;
  // The alias of the table tb_Use is opening, for the fatal box while the
  // area is still empty; empty when no open is under way.
  std::string opening_alias;
  // Long operations (see above): the application's hook (null: none, no
  // walk stops), the records between its calls, and whether it said stop.
  ProgressHook progress = nullptr;
  std::int64_t progress_interval = kProgressInterval;
  bool cancelled = false;
  // The code page the user chose (--codepage, the code-page command): every
  // table is read in it; none = each table's own choice.
  std::optional<CodePage> chosen_code_page;
  // Decodes table text for the screen in place of the table's code page
  // when set (tests that need text wider than any code page makes it).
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
// memo file and the indexes of index_list, replacing what the area held, and
// goes to the first record. The memo file is looked for when TableHasMemo
// says so, under MemoCompanionNames; one that is missing, unreadable or
// damaged does not stop the table: memo_state says what was found. The code
// page of its text is chosen before the indexes open (see Code pages
// below). values is the caller's values buffer (resized to fit) or null to
// have one allocated. A name of blanks only closes the area. Location
// "tb_Use".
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
// natural order. Blanks around a name are ignored, and empty names skipped.
void OpenIndexList(std::string_view list);
// Opens one more index as OpenNDX does (it becomes the controlling one) and
// adds its base name to the area's index names; true when it opened. A
// failure goes to HandleError as OpenNDX's and leaves the names as they were.
bool AddIndex(std::string_view name);
// Whether the index file can serve the current table: it opens, and its key
// expression (into *expression, up to its first NUL) compiles against the
// table and gives a key of the header's type. Reports nothing: a file that
// does not serve is answered false, and nothing stays open.
bool IndexServesTable(std::string_view file, std::string* expression);
// What is wrong, in words, when index n (1-based) of the current area does
// not look as if it belongs to its table and is up to date; empty when it
// does, or when the table has no records. Two things are looked at: its
// entry count (NdxCountEntries over at most kIndexCheckPages pages, an
// estimate beyond) against the record count, when they differ by more than
// 1% (an estimate: when one is more than twice the other), and the keys of
// its first kIndexCheckEntries entries against the keys their records give
// now:
//   "CUSTNAME.NDX holds 12 entries for 5,000 records: it may belong to
//   another table or be out of date"
//   "CUSTNAME.NDX: the keys of its first entries do not match their
//   records: it may belong to another table or be out of date"
// The area's current record and the position of the controlling index stay
// as they were; a failure of the index is not reported here (a movement
// meets it).
constexpr std::int64_t kIndexCheckPages = 256;
constexpr int kIndexCheckEntries = 5;
std::string IndexMismatchWords(int n);
// Closes every index of the current area; order becomes natural.
void CloseIndexes();
// Makes index n (1..index count; 0 = natural order) the controlling index and
// positions it on the current record. 518 for another n or an empty area.
void SetOrder(int n);

// ---------------------------------------------------------------------------
// Record positioning. Reaching an end sets the area's EOF or BOF flag and is
// not an error. The walks of tb_GoTop, tb_GoBottom, tb_Skip and tb_Seek over
// records the filter rejects report their progress through g_table.progress
// and stop when it says so (see Long operations above): the area is then as
// it was before the call, and g_table.cancelled is set.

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
// with the text; an equal numeric or date key). A date key reads value with
// DayFromDateText (MM/DD/YY, MM/DD/YYYY, YYYY-MM-DD in the date order of
// g_util; a text that is no date seeks the empty date); a numeric key reads
// it as a number.
void tb_Seek(std::string_view value);
// The same with a number: the key of a numeric index, the day number of a
// date index.
void tb_Seek(Real value);
// Whether the controlling index's key can hold no lower-case letter (its
// expression is UPPER(...), or such calls joined by "+"), so that a key
// sought in it is upper-cased first (UpperTableText). False without a
// controlling index.
bool ControllingKeyIsUpper();
// Installs (text not empty) or removes (text empty) the filter. A text that
// does not compile against the table (515 for an unknown field, 517 for any
// other fault) or does not give a logical value (517) goes to HandleError
// and leaves the filter in force as it was; then *check (when not null) and
// g_table.expression_fault say what is wrong, and check->position where in
// text (its length when the whole of it is at fault).
void SetFilter(std::string_view text, ExprCheck* check = nullptr);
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
// Memo cells: what a memo field of the current record shows.

enum class MemoMark : std::uint8_t {
  kEmpty,    // no memo, or a memo of 0 bytes
  kText,     // text: its first line is in MemoCell::text
  kBinary,   // binary: a mark with its size
  kDamaged,  // the memo cannot be read as stored: MemoCell::damage says why
  kMissing,  // the memo file is missing or could not be opened
};

// The longest first line a memo cell carries (the grid and the form cut it
// further to their columns).
constexpr std::size_t kMemoLineMax = kMaxText;

struct MemoCell {
  MemoMark mark = MemoMark::kEmpty;
  std::string text;              // kText: up to the first CR or LF, at most
                                 // kMemoLineMax bytes
  std::uint64_t size = 0;        // bytes of the memo (kText, kBinary, kDamaged:
                                 // what is readable of it)
  bool cut = false;              // longer than 16 MB ("memo cut at 16 MB")
  const char* damage = nullptr;  // kDamaged: what is wrong, in a few words
};

// What field n (1-based) of the current record of work area area (1..10)
// shows as a memo: its kind and size, and for a text its first line
// (MemoRead of its first kMemoLineMax + 1 bytes: never the whole memo). With
// whole not null, *whole receives the whole memo instead (at most kMemoCap
// bytes, for the viewer; empty when there is none). A blank reference is
// kEmpty even without a memo file. Without a current record the cell is
// kEmpty. Never calls HandleError: a read failure shows as kDamaged with the
// damage "memo file unreadable" and its code is returned.
// Returns 0; 506 when the area is empty or not 1..10; 515 when n is not a
// field; 501 when field n is not a memo field (IsMemoType); a DOS code or
// 514 from reading.
ErrorCode MemoCellIn(int area, int n, MemoCell* cell,
                     std::string* whole = nullptr);
// MemoCellIn of the current work area.
ErrorCode MemoCellOf(int n, MemoCell* cell);

// The marks a memo cell shows instead of text (the README lists them).
constexpr std::string_view kMemoDamagedMark = "damaged memo";
constexpr std::string_view kMemoMissingMark = "memo file missing";
constexpr std::string_view kMemoBinaryCutMark = "binary, over 16 MB";
// What a memo cell shows, as UTF-8 for the screen: a text's first line
// (DisplayText: controls as visible marks), "binary, 1,234 bytes" (the size
// with its digits grouped; kMemoBinaryCutMark past 16 MB), the damaged or
// missing mark, nothing for an empty memo.
std::string MemoCellText(const MemoCell& cell);

// ---------------------------------------------------------------------------
// Code pages
//
// tb_Use chooses the code page a table's text is read in (ChooseCodePage):
// the page the user chose (g_table.chosen_code_page); else the .cpg file
// beside the table (its name with the extension .cpg, in any case); the
// language-driver byte; the dBASE 7 language driver name; a guess from a
// sample of the table's text; code page 437. A declared single-byte page
// gives way to UTF-8 when the text sampled is UTF-8 throughout. The sample
// is bounded: the field names, the character and varchar values of the
// records in the first and the last 64 KB of records, and the first 4 KB of
// the text memos of at most 16 of those records.

// The code page of the current area's text and why it is that one; code
// page 437 by default without an open table.
CodePageChoice TableCodePage();
// Reads the text of every open table in page from now on, as chosen by the
// user (source kOption), and makes the tables opened later take it too.
void SetTableCodePage(CodePage page);
// The code page in use in a few words for the title line: its name and
// whether it was "declared" (a .cpg file, the language-driver byte or
// name), "guessed" or "chosen" by the user: "cp1252 (guessed)". Empty for
// code page 437 unless the user chose it: the DOS default, the page every
// table was read in before code pages were chosen, whether it was declared,
// guessed or the default (CodePageDescription says which).
std::string CodePageTitle();
// The code page in use and where it came from, in one line: "cp866, DOS
// Cyrillic (Russian): declared by the language driver byte 0x65", "utf-8,
// Unicode (UTF-8): guessed from the table's text, which is UTF-8 although
// the .cpg file beside the table declares cp1252"; empty without a table.
std::string CodePageDescription();
// The two parts of CodePageDescription: the page ("cp866, DOS Cyrillic
// (Russian)") and where it came from ("declared by the language driver byte
// 0x65"); empty without a table.
std::string CodePageName();
std::string CodePageOrigin();
// table_bytes upper-cased as UPPER upper-cases text of the current table
// (the letters of its code page; the length stays): a seek on an index
// whose key is UPPER(...) upper-cases what was typed with it.
std::string UpperTableText(std::string_view table_bytes);

// ---------------------------------------------------------------------------
// Text between the table and the screen
//
// The engine works on the table's own bytes; everything above it shows and
// types UTF-8. Text crosses between the two only here, in the code page of
// the current table (code page 437 without one).

// The bytes of the current table's text as UTF-8 for the screen
// (DecodeShown): every byte or character shows, trailing blanks included; a
// byte that does not decode shows as one replacement mark, NUL as a blank,
// other controls as visible marks, never as themselves.
std::string DisplayText(std::string_view table_bytes);
// Typed UTF-8 text as the current table's bytes (EncodeTyped): true with
// *table_bytes set; false when a character cannot be written, with
// *unmapped the first such character (U+FFFD for bytes that are not UTF-8)
// and *table_bytes what came before it.
bool EngineText(std::string_view utf8, std::string* table_bytes,
                char32_t* unmapped);
// The words that say so: "'ř' cannot be written in code page 1252".
std::string UnwritableText(char32_t unmapped);
// How many characters of the typed text stand before byte position of the
// table bytes EngineText makes of it (a fault the compiler names in those
// bytes, for a prompt's cursor, which counts characters); the count of all
// of them when position is at or past their end.
int TypedCharsBefore(std::string_view typed, std::size_t position);

// ---------------------------------------------------------------------------
// Checks: what is wrong with a table and its indexes (virno --check).
//
// CheckTable opens the files itself, for reading, in no work area, and never
// calls HandleError. It walks each index (NdxCheck), keeping per record of
// the table the key the index files it under, then reads the records once,
// in record order, checking each record and giving each index the key the
// record's values give. Findings are collected, never printed.
//
// Memory: per index, 9 bytes per record of the table (the key the index
// holds for it, itself when it has at most 8 bytes, else a 64-bit digest of
// it, and a byte of bookkeeping), plus a set of key digests for a unique
// index; the table is read through its record window. A digest can hide a
// stale key only when two different keys share it (one in 2^64).

// What a finding is about.
enum class CheckWhat : std::uint8_t {
  kStructure,     // the table's header, descriptors and size
  kRecordRead,    // a record that cannot be read
  kDeletionFlag,  // deletion flags other than blank and '*'
  kValue,         // values of a field that do not read as its type
  kMemo,          // the memo file, or memos that are damaged
  kIndexFile,     // an index that cannot be read
  kIndexTree,     // an index's header and pages
  kIndexKey,      // an index's key expression against the table
  kIndexEntries,  // entries beyond the table; records missing, doubled or
                  // under stale keys
  kForeign,       // an index that seems to belong to another table
};

enum class CheckPlace : std::uint8_t {
  kFile,    // the file as a whole (record numbers, if any, are in the words)
  kRecord,  // one record
  kPage,    // one page of an index
};

struct CheckFinding {
  std::string file;  // the file concerned, as named
  CheckWhat what = CheckWhat::kStructure;
  CheckPlace place = CheckPlace::kFile;
  std::int64_t number = 0;  // the record or page number
  std::string words;        // one line
};

// The finding as one line: "NAME.NDX page 12: keys out of order ...",
// "PEOPLE.DBF record 9: ...", "PEOPLE.DBF: ...".
std::string CheckFindingText(const CheckFinding& finding);

// Told now and then how far the check is: done of total units (records
// read, index entries walked).
using CheckProgress = void (*)(void* context, std::int64_t done,
                               std::int64_t total);

struct CheckReport {
  std::vector<CheckFinding> findings;
  std::int64_t records = 0;  // records read
  std::int64_t entries = 0;  // index entries walked, every index
  // When the table cannot be read at all: what and which file, in words
  // ("File Not Found: CUSTOMER.DBF").
  std::string error_words;
};

// Checks table (".DBF" added when its name has no extension) and the
// indexes named (".NDX" added likewise). progress, when not null, is called
// at least every 65536 units with context.
// Table findings: the header against the file, a record cut short, deletion
// flags other than blank and '*', per field the values that do not read as
// its type (the first kSampleRecords record numbers and the count), memo
// references that do not read or lead to damaged memos, a memo file that is
// missing or damaged.
// Index findings: an index that cannot be opened or read; the header and
// page faults of NdxCheck; a key expression that does not compile for the
// table or whose type disagrees with the header; entries naming
// records beyond the table; records missing from the index or in it more
// than once; records filed under keys their values no longer give (stale
// keys); an index that seems to belong to another table.
// Returns 0 when the table could be read (the findings say what is wrong);
// otherwise the code that stopped it, with report->error_words.
ErrorCode CheckTable(std::string_view table,
                     const std::vector<std::string>& indexes,
                     CheckProgress progress, void* context,
                     CheckReport* report);

// ---------------------------------------------------------------------------
// Export: the view written out as text
//
// The records of the current work area's view (those the filter accepts, in
// the controlling index's order or record order) go out as CSV (RFC 4180:
// CRLF line ends, a field holding a comma, a quote, CR or LF between quotes
// with its quotes doubled, a header row of names), TSV (LF line ends, a
// header row, and inside values \t, \n, \r and \\ for a tab, LF, CR and a
// backslash) or JSON Lines (one object per record, the field names as keys).
// Everything is UTF-8 (no byte-order mark). Text is decoded from the code
// page the table's text is read in (TableCodePage: the user's choice, or
// the one chosen at open). The values:
//   C, V          the text decoded exactly from the table's code page,
//                 trailing blanks and NULs dropped
//   N, F          the stored number: no blanks, no "+", "." as the point,
//                 no leading zeros, the decimals as stored ("  -045.10"
//                 gives -45.10)
//   I, +          the integer; Y the currency with its 4 decimals
//   B, O          the double in the shortest text that reads back as it
//   D             YYYY-MM-DD; T, @ YYYY-MM-DDTHH:MM:SS (.mmm when the
//                 milliseconds are not 0)
//   L             true or false
//   M             the memo's text in full (MemoRead, up to its first 16 MB;
//                 a damaged memo as far as the file holds it); a binary
//                 memo (G, P, W, dBASE B, a binary M) and Q as base64
//   NULL          empty in CSV and TSV, null in JSON; so are a blank number,
//                 date or date-time, a number of '*' only (a shapefile's
//                 NULL, a dBASE overflow), a logical "?" or blank, a field
//                 without a memo and a memo whose file is missing
// A value that does not read as its type (a number "12-3", a date
// "19991399", a logical "X") is written as its stored text (a string in
// JSON). A number is a JSON number, true/false JSON's literals. The last
// column, _deleted, says whether the record is marked deleted; without
// deleted records (with_deleted false) there is no such column.

enum class ExportFormat : std::uint8_t { kCsv, kTsv, kJsonLines };

// Where an export's bytes go: write gets each run of bytes in order and
// returns false when they could not be written (the export then stops).
struct ExportSink {
  bool (*write)(void* context, std::string_view bytes) = nullptr;
  void* context = nullptr;
};

struct ExportOptions {
  ExportFormat format = ExportFormat::kCsv;
  // Field numbers (1-based) of the current table, in the order written;
  // empty = every shown field (not _NullFlags) in table order.
  std::vector<int> fields;
  bool with_deleted = true;  // false: deleted records are left out
  // Called every progress_interval records written or passed over with
  // the records walked so far and the table's record count; returns true
  // to stop the export (it then ends with outcome->cancelled). Null: never
  // stops.
  bool (*progress)(void* context, std::int64_t done,
                   std::int64_t total) = nullptr;
  void* progress_context = nullptr;
  std::int64_t progress_interval = 4096;
};

struct ExportOutcome {
  std::int64_t records = 0;        // records written
  std::int64_t memos_cut = 0;      // memos longer than 16 MB, written cut
  std::int64_t memos_missing = 0;  // memo values the missing memo file held
  std::int64_t memos_damaged = 0;  // damaged memos, written as far as they
                                   // could be read
  bool cancelled = false;          // the progress hook stopped the export
  std::string words;  // why the export failed: "File Not Found: ..."
};

// Writes the current work area's view through sink, from its first record
// to its last; the work area's current record, flags and index position
// are as they were afterwards. Returns 0 (also when cancelled); 506 when no
// table is open; 515 for a field number that is not a shown field; kErrFailed
// when the sink could not write; the code of a record, index or memo that
// could not be read (outcome->words says what failed: "Disk Read Error:
// PEOPLE.DBF: ..."). Engine failures go through HandleError: run it with
// HaltOnError off.
ErrorCode ExportView(const ExportOptions& options, const ExportSink& sink,
                     ExportOutcome* outcome);

// How an exported value is written in JSON.
enum class ExportKind : std::uint8_t { kNull, kText, kNumber, kBoolean };

struct ExportValue {
  ExportKind kind = ExportKind::kNull;
  std::string text;  // UTF-8: the text, number or "true"/"false"; "" for null
};

// Field n (1-based) of the current record as an export writes it, before
// any quoting or escaping, its text decoded from the table's code page.
// 506 without a table, 515 when n is not a field; a memo that could not be
// read gives its code. Without a current record every value is the blank
// record's.
ErrorCode ExportFieldValue(int n, ExportValue* value);
// Appends text as a TSV value holds it: \t, \n, \r and \\ for a tab, LF, CR
// and a backslash (a value on one line).
void AppendTsv(std::string_view text, std::string* out);

// The field numbers of a comma-separated list of field names (table bytes,
// blanks around names ignored, empty names skipped) in the current table.
// 515 (and *bad the name) for a name the table has no shown field of; 506
// without a table. An empty list gives no numbers.
ErrorCode ExportFieldNumbers(std::string_view list, std::vector<int>* numbers,
                             std::string* bad);

// ---------------------------------------------------------------------------
// Find: a text in the shown fields of the view's records
//
// A field matches when the text occurs in it without regard to case (the
// letters of the table's code page): a C, V, N, F or L field in its stored
// bytes, a text memo in its text (up to 16 MB), a D, T, @, I, +, Y, B or O
// field in the text the browser shows for it (FormatField). NULL values,
// binary memos and Q fields never match.

struct FindRequest {
  std::string text;  // what to find, in the table's code page; not empty
  // The fields looked in (1-based field numbers), in the order they are
  // shown; a search goes through them in this order (backward: reversed).
  std::vector<int> fields;
  bool forward = true;
  // Where in the current record the search starts: the index into fields
  // of the first field looked at (forward: it and those after it;
  // backward: it and those before it). Outside the list: the current
  // record is passed over.
  int from = 0;
  // As ExportOptions::progress, with the records walked.
  bool (*progress)(void* context, std::int64_t done,
                   std::int64_t total) = nullptr;
  void* progress_context = nullptr;
  std::int64_t progress_interval = 4096;
};

struct FindResult {
  bool found = false;
  int index = -1;  // into FindRequest::fields of the field found
  bool cancelled = false;
};

// Looks for the text from the current record on, in the view's order (the
// filter's records in the controlling index's order), forward or backward.
// Found: the record is current. Not found or cancelled: the current record,
// flags and index position are as they were. Returns 0 (also when nothing
// was found); 506 without a table, 515 for a field number that is not a
// field; the code of a record, index or memo that could not be read (the
// area then as before).
ErrorCode FindInView(const FindRequest& request, FindResult* result);

}  // namespace virno

#endif  // VIRNO_TABLE_TABLE_H_
