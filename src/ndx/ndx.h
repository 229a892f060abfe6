// ndx.h - dBASE III single-key B-tree indexes (NDX): opening an index and
// reading its header, the ten-page cache, key search and ordered traversal,
// and the count of its entries.
//
// An index is only ever read: no page and no header is written back, so an
// index that another program changed meanwhile is never damaged.
//
// File layout: 512-byte pages, page p at byte p * 512; little-endian.
// Header, page 0:
//   offset  size  meaning
//   0       4     root page number
//   4       4     next free page number = pages in the file
//   8       4     reserved
//   12      2     key length in bytes
//   14      2     maximum keys per page (not used)
//   16      2     key type: 0 character, 1 numeric (8-byte keys, dates too);
//                 any other value is refused (0x0100 marks big-endian keys)
//   18      2     entry size: 8 bytes of child and record number, the key,
//                 padding
//   20      3     reserved
//   23      1     bit 0 set: unique index
//   24      100   key expression, ended by a NUL
// Index page (every page but 0):
//   0                      1   number of keyed entries n (bytes 1-3 unused)
//   4 + (i-1) * entry size     entry i, i = 1..n: child page (4), record
//                              number (4), key (key length), padding
//   4 + n * entry size     4   interior pages: the trailing child pointer,
//                              counted as entry n + 1
// A page is a leaf when it has no entries or the child of its first entry is
// 0. Leaf entries name records; the child of interior entry i holds the keys
// up to entry i's key, the trailing child those above the last key.
//
// Keys: a character key is the key text padded to the key length (blanks,
// or NULs in some writers) and compares byte by byte as unsigned values; a
// numeric key is the 8-byte key of util.h and compares with CompareNumKeys.
// Equal keys may stand in any record order.
//
// Every operation checks OpenMark first (518 when the index is not open) and
// leaves its code in g_error.LastError as well as returning it. A malformed
// index gives 509 wherever the fault is met; nothing loops or reads outside a
// page.
#ifndef VIRNO_NDX_NDX_H_
#define VIRNO_NDX_NDX_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "platform/platform.h"

namespace virno {

constexpr std::size_t kNdxPageSize = 512;
constexpr int kNdxCacheSlots = 10;   // pages an index keeps cached
constexpr int kNdxMaxLevels = 10;    // levels of the path, root included
constexpr std::size_t kNdxHeaderCopy = 124;
constexpr std::size_t kNdxExpressionSize = 100;
constexpr std::uint32_t kNdxClockLimit = 0x7FFFFFFF;

// One level of the position: a page and the entry chosen in it.
struct PathEntry {
  std::int32_t page = 0;   // page number; 0 = level not in use
  std::int16_t entry = 0;  // 1-based entry index; n + 1 = trailing pointer
};

struct CacheSlot {
  std::unique_ptr<std::uint8_t[]> buffer;  // kNdxPageSize bytes
  std::int32_t page = -1;  // page held; -1 = none (a failed read)
  std::uint32_t stamp = 0;  // clock value of the last hand-out
};

struct NDXIndex {
  std::int16_t OpenMark = 0;  // 505 while open
  DosFile file;
  // The position from the root (level depth) down to the leaf (level 0).
  std::array<PathEntry, kNdxMaxLevels> PagePath{};
  std::int16_t current_level = 0;  // level whose page is current, normally 0
  std::int16_t depth = 0;          // levels below the root; 0 = root is a leaf
  // The cache: kNdxCacheSlots slots, plus one used only when every cached
  // page lies on the path (a descent through ten levels).
  std::array<CacheSlot, kNdxCacheSlots + 1> slots;
  std::uint32_t clock = 0;         // last stamp handed out
  std::int16_t slots_in_use = 0;   // 0..slot_limit (+1, see above)
  std::int16_t slot_limit = kNdxCacheSlots;
  std::array<std::uint8_t, kNdxHeaderCopy> header{};  // header bytes 0-123

  // Decoded from the header at open, checked there.
  std::int32_t root = 0;
  std::int32_t next_free = 0;       // pages at or beyond it do not exist
  std::uint16_t key_length = 0;     // 1..entry_size - 8; 8 when numeric
  std::uint16_t entry_size = 0;
  bool numeric = false;             // header key type 1
  bool unique = false;

  // Tree check: for each page of the file met as a child so far, the parent
  // slot it was reached from, (parent page << 9 | entry index) + 1; 0 = not
  // met yet. A page reached from two places (a cycle, a shared child) makes
  // the index malformed, so no walk can revisit pages without end.
  std::vector<std::uint64_t> parent_slot;

  std::uint64_t page_reads = 0;  // pages read from the file since open
};

// Opens the index file (the name as given, resolved as DosOpen does), checks
// its header, computes the depth from the root along first children and
// positions on the first entry.
// On failure *index is null and nothing stays open.
// Returns 0; 514; a DOS code (2, 100 for a file shorter than 256 bytes or a
// page that cannot be read); 509 for a malformed index: key type other than
// 0 and 1, key length 0 or above entry size - 8, a numeric key length other
// than 8, a root outside 1..next free - 1, more than ten levels, or a bad
// page on the first path.
ErrorCode NdxOpen(std::string_view name, std::unique_ptr<NDXIndex>* index);

// Closes the file and frees the index and its cache; *index becomes null.
// 518 (and nothing freed) when it is not open.
ErrorCode NdxClose(std::unique_ptr<NDXIndex>* index);

struct NdxHeaderInfo {
  char type = 'C';          // 'N' for a numeric header, 'C' otherwise
  std::string expression;   // header bytes 24.. up to the first NUL
  std::uint16_t key_length = 0;
  bool unique = false;      // header byte 23, bit 0
};
// The header's description of the key. 518 when not open.
ErrorCode NdxInfo(const NDXIndex& index, NdxHeaderInfo* info);

// Hands out the 512 bytes of page p through the cache: a cached page is
// stamped and returned; otherwise a free slot is filled or, when all are in
// use, the slot with the oldest stamp whose page is not on the path from
// the current level up to the root is reused (its page is dropped). Pages at
// or beyond the next free page read as zeros.
// *page stays valid until the next GetPage that has to reuse its slot.
// Returns 0, 514, or the DOS code of a failed read (*page is then null).
ErrorCode GetPage(NDXIndex& index, std::int32_t p, const std::uint8_t** page);

// Empties the cache (the position is kept as page numbers and entry indexes,
// so the next step reads the pages it needs again). For tests and
// benchmarks of cold reads.
void NdxDropCache(NDXIndex& index);

// How many entries an index holds: counted, or estimated when its tree has
// more pages than the count may read.
struct NdxEntryCount {
  std::int64_t entries = 0;  // leaf entries, each naming a record
  bool exact = false;        // counted over every leaf, not estimated
  std::int64_t pages = 0;    // pages the count looked at
};

// Counts the entries of the index by reading its tree level by level from
// the root while the pages of the next level fit into max_pages. When a
// level holds more pages than that, the count is estimated instead: paths
// from 32 evenly spaced pages of that level down to a leaf, each giving the
// product of the children of its pages and the entries of its leaf; their
// mean times the pages of the level (exact for a tree whose pages below the
// level are filled alike). So at most about max_pages plus 32 paths of
// pages are read, whatever the size of the index. The position of the index
// is not moved. Returns 0; 518 when not open; 509 for a malformed page or
// child pointer; a DOS code for a failed read (*count is then all 0).
ErrorCode NdxCountEntries(NDXIndex& index, std::int64_t max_pages,
                          NdxEntryCount* count);

// The outcome of the positioning operations below: the key of the entry
// reached (key length bytes for a character index, the raw 8 bytes for a
// numeric one; empty when there is none) and its record number (0 = none).
// A search value is a text for a character index, compared over its own
// length only (a longer text over the key length); for a numeric index its
// first 8 bytes are the 8-byte key (missing bytes count as zeros).

// Positions on the first entry whose key is not below value.
// Returns 0 when that key matches (equal over the value's length for a
// character index), 511 when it is greater, 512 when every key is below
// (positioned on the last entry; an empty index gives record 0).
ErrorCode NdxSeek(NDXIndex& index, std::string_view value, std::string* key,
                  std::int32_t* record);
// As NdxSeek, but 0 only for an exact key (a character key equal to the
// value followed by blanks or NULs only); 510 when the key reached differs;
// 512 when every key is below.
ErrorCode NdxFind(NDXIndex& index, std::string_view value, std::string* key,
                  std::int32_t* record);
// Positions on the entry of key value and record r, looked for through the
// whole run of entries whose key matches value, in whatever record order
// they stand. 0 when found; 510 when value is not in the index (position as
// NdxSeek leaves it) or r is not in its run (positioned on the run's first
// entry); 518 when not open; a DOS code or 509 when a page fails.
ErrorCode NdxFindRecord(NDXIndex& index, std::string_view value,
                        std::int32_t r);
// First and last entry. 0, or 512 (record 0) when the index is empty.
ErrorCode NdxTop(NDXIndex& index, std::string* key, std::int32_t* record);
ErrorCode NdxBottom(NDXIndex& index, std::string* key, std::int32_t* record);
// The next and previous entry in key order. 512 at the last entry, 513 at the
// first; the position then stays where it was (key and record are those of
// the entry the position stays on).
ErrorCode NdxNext(NDXIndex& index, std::string* key, std::int32_t* record);
ErrorCode NdxPrev(NDXIndex& index, std::string* key, std::int32_t* record);
// A walk over many entries (a scan in index order): steps forward or back
// entry by entry from the position, as NdxNext and NdxPrev do, and calls
// visit(context, record) with the record number of each entry reached, a
// leaf's entries straight from its page, until visit returns true: the
// position is then on that entry and 0 is returned. 512 (forward) or 513
// (back) at the end of the index, the position then on the last entry
// reached; a DOS code or 509 when a page fails.
// REQUIRES: visit does not use the index.
using NdxVisit = bool (*)(void* context, std::int32_t record);
ErrorCode NdxScan(NDXIndex& index, bool forward, NdxVisit visit, void* context);
// The entry the position names. 512 (record 0, empty key) when its leaf has
// no entries.
ErrorCode NdxCurrent(NDXIndex& index, std::string* key, std::int32_t* record);

// ---------------------------------------------------------------------------
// Checking an index file
//
// NdxCheck reads an index page by page, without the cache and without
// stopping at the first fault, walks its tree from the root and says what
// is wrong with it: the header, every page met, the child pointers, the
// depth of the leaves, the order of the keys, and the record numbers the
// leaf entries name. It hands every leaf entry naming a record of the table
// to a visitor in key order, so that the table engine can compare the keys
// with the records (table.h, CheckTable).
//
// Memory: the pages of the path from the root (at most kNdxMaxLevels of
// 512 bytes with the bounds of their keys) and one bit per page of the
// file; nothing per entry.

enum class NdxFault : std::uint8_t {
  kHeader,  // a header field that cannot be, or a file shorter than it says
  kPage,    // a page cut by the end of the file, whose count does not fit,
            // or a leaf entry that has a child page
  kChild,   // a child pointer outside the file's pages, to the header or the
            // root, or to a page reached already (a cycle or a shared page)
  kDepth,   // a leaf at another depth than the first leaf, or a path of more
            // than kNdxMaxLevels levels
  kOrder,   // keys out of order in a page, or outside the range the entry
            // above gives them
  kRecord,  // leaf entries naming no record of the table
  kMore,    // page faults beyond the first kNdxPageFindings
};

constexpr std::size_t kNdxPageFindings = 20;  // page faults listed one by one

struct NdxFinding {
  NdxFault fault = NdxFault::kHeader;
  std::int32_t page = 0;  // the page concerned; 0 = the header or the file
  std::string words;      // one line, e.g. "keys out of order: entry 3 is
                          // below entry 2"
};

// Record numbers of one kind of fault: how many, and the first few.
constexpr std::size_t kSampleRecords = 20;
struct RecordSample {
  std::int64_t count = 0;
  std::vector<std::int64_t> first;  // at most kSampleRecords, as met
};
// Counts record and keeps it while fewer than kSampleRecords are kept.
void SampleAdd(RecordSample* sample, std::int64_t record);
// The numbers kept, "3, 7, 12", followed by ", ..." when more were counted.
std::string SampleText(const RecordSample& sample);

// Called for each leaf entry in key order with its record number (inside
// 1..the record count given to NdxCheck) and its key (key length bytes,
// valid during the call only).
using NdxEntryVisit = void (*)(void* context, std::int32_t record,
                               const std::uint8_t* key);

struct NdxCheckReport {
  NdxHeaderInfo header;      // as the header reads, sound or not
  bool numeric = false;      // header key type 1
  bool walked = false;       // the header was sound enough to walk the tree
  std::int64_t entries = 0;  // leaf entries met
  std::int64_t pages = 0;    // pages met in the walk
  int depth = 0;             // levels below the root, as the first leaf is
  RecordSample beyond;       // entries naming record numbers outside
                             // 1..record count (0 and negatives too)
  std::vector<NdxFinding> findings;  // the header's and the pages' faults
};

// Checks the index file name (resolved as DosOpen does; opened for reading
// and closed again). record_count is the table's (negative: unknown, then
// only numbers below 1 count as beyond it). visit (when not null) receives
// every entry naming a record of the table.
// Returns 0 when the file could be read to the end of the walk (the
// findings say what is wrong); the DOS code when it cannot be opened or a
// read fails (not for a file that merely ends early: that is a finding).
ErrorCode NdxCheck(std::string_view name, std::int32_t record_count,
                   NdxEntryVisit visit, void* context, NdxCheckReport* report);

}  // namespace virno

#endif  // VIRNO_NDX_NDX_H_
