// Opening and closing tables: header, fields, refusals of damaged headers,
// files shorter or longer than their header says, and that nothing is ever
// written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"

namespace virno {
namespace {

using testdata::FieldSpec;
using testdata::RecordSpec;
using testdata::TableSpec;

// Five fields whose widths give a record length of 1 + 20 + 8 + 10 + 1 + 10 = 50 and a header
// length of 32 + 5 * 32 + 1 = 193; most tests below reckon byte offsets from these two numbers.
// Per the VersionBytes table, version byte 0x83 opens as the dBase III family.
TableSpec PeopleSpec() {
  TableSpec spec;
  spec.version = 0x83;
  spec.fields = {{"NAME", 'C', 20, 0},
                 {"BIRTH", 'D', 8, 0},
                 {"AMOUNT", 'N', 10, 2},
                 {"ACTIVE", 'L', 1, 0},
                 {"NOTES", 'M', 10, 3}};
  // The bool after each value list marks the record deleted, so record 2 (JONES) is the deleted
  // one and its first byte reads '*'.
  spec.records = {{{"SMITH", "19610304", "1234.50", "T", "1"}, false},
                  {{"JONES", "", "-45.10", "F", ""}, true},
                  {{"BROWN", "20000229", "0.00", "?", "2"}, false}};
  return spec;
}

// The record bytes a DbfReadRecord returns, or the error code as text.
std::string ReadAsText(DBFTable& table, std::int32_t n) {
  // The pointer DbfReadRecord hands back points into the table's record window; AsText copies
  // record_length bytes from it so the text outlives the next read. A failed read becomes "error
  // <code>" so callers can compare codes and bytes as one string, e.g. "error 502" for a record
  // past the count.
  const std::uint8_t* record = nullptr;
  ErrorCode rc = DbfReadRecord(table, n, &record);
  if (rc != kOk) {
    std::string text = "error ";
    text += std::to_string(rc);
    return text;
  }
  return AsText(record, table.record_length);
}

// Tests use the fixture's WriteTable, WriteFile, Path and ReadWholeFile, all of which work in a
// temporary folder.
class DbfOpenTest : public TempDirTest {};

// Each offset is the previous offset plus the previous width, starting at 1 because byte 0 of a
// record is the deletion flag: 1, 1 + 20 = 21, 21 + 8 = 29, 29 + 10 = 39, 39 + 1 = 40. The memo
// field's decimals byte of 3 reads back as 0.
TEST_F(DbfOpenTest, ReadsHeaderFieldsAndOffsets) {
  std::string path = WriteTable("people.dbf", PeopleSpec());
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->OpenMark, kOpenMark);
  EXPECT_EQ(t->record_count, 3);
  EXPECT_EQ(t->last_record_read, 0);
  EXPECT_EQ(t->header_length, 32 + 5 * 32 + 1);
  EXPECT_EQ(t->record_length, 1 + 20 + 8 + 10 + 1 + 10);
  ASSERT_EQ(t->field_count, 5);
  const char* names[] = {"NAME", "BIRTH", "AMOUNT", "ACTIVE", "NOTES"};
  const char types[] = {'C', 'D', 'N', 'L', 'M'};
  const int widths[] = {20, 8, 10, 1, 10};
  const int decimals[] = {0, 0, 2, 0, 0};  // only N keeps its decimals byte
  const int offsets[] = {1, 21, 29, 39, 40};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(t->fields[i].name, names[i]);
    EXPECT_EQ(t->fields[i].type, types[i]);
    EXPECT_EQ(t->fields[i].width, widths[i]);
    EXPECT_EQ(t->fields[i].decimals, decimals[i]);
    EXPECT_EQ(t->offsets[i], offsets[i]);
  }

  // DbfFieldName takes a 1-based field number, so 3 is AMOUNT. Numbers out of range (0, past the
  // count, negative) still return kOk but give an empty name, which the preset "x" shows is
  // overwritten.
  std::string name;
  EXPECT_EQ(DbfFieldName(*t, 3, &name), kOk);
  EXPECT_EQ(name, "AMOUNT");
  for (int n : {0, 6, -1}) {
    name = "x";
    EXPECT_EQ(DbfFieldName(*t, n, &name), kOk);
    EXPECT_EQ(name, "") << n;
  }

  DbfFieldListInfo info;
  std::vector<DBFField> list = {DBFField{"OLD", 'C', 1, 0}};
  // The list is replaced, not appended to: the OLD entry is gone and the size is exactly the field
  // count.
  ASSERT_EQ(DbfReadFieldList(*t, &info, &list), kOk);
  EXPECT_EQ(info.count, 5);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[4].name, "NOTES");
  EXPECT_EQ(info.record_length, t->record_length);
  // The year comes back as the raw header byte (124), not turned into a calendar year; only
  // DbfLastUpdate reads it as one.
  EXPECT_EQ(info.year, 124);
  EXPECT_EQ(info.month, 3);
  EXPECT_EQ(info.day, 15);

  // Thirty bytes: the deletion mark, the 20-byte NAME and the first 9 bytes of the blank BIRTH.
  EXPECT_EQ(ReadAsText(*t, 2).substr(0, 30), "*JONES                        ");
  EXPECT_EQ(t->last_record_read, 2);
  // A successful close also empties the unique_ptr.
  EXPECT_EQ(DbfClose(&t), kOk);
  EXPECT_EQ(t, nullptr);
}

// Small year bytes count from 2000, so 5 reads as 2005, while 96 and 124 count from 1900. A month
// or day that no calendar has yields the blank template of the current date format rather than an
// error.
TEST_F(DbfOpenTest, LastUpdateReadsTheYearByteThroughTheWindow) {
  struct Case {
    std::uint8_t year, month, day;
    const char* text;
    const char* iso;
  } cases[] = {
      {124, 3, 15, "03/15/2024", "2024-03-15"},  // years since 1900
      {96, 8, 17, "08/17/1996", "1996-08-17"},
      {100, 1, 1, "01/01/2000", "2000-01-01"},
      {5, 12, 31, "12/31/2005", "2005-12-31"},   // a writer storing year % 100
      {124, 13, 1, "  /  /    ", "    -  -  "},  // no month 13: no date
      {123, 2, 29, "  /  /    ", "    -  -  "},  // 2023 has no 29 February
  };
  for (const Case& c : cases) {
    TableSpec spec = PeopleSpec();
    spec.year = c.year;
    spec.month = c.month;
    spec.day = c.day;
    std::unique_ptr<DBFTable> t;
    ASSERT_EQ(DbfOpen(WriteTable("d.dbf", spec), &t), kOk);
    std::string text;
    EXPECT_EQ(DbfLastUpdate(*t, &text), kOk);
    EXPECT_EQ(text, c.text) << int{c.year};
    // The same table gives its date again in year-month-day order; the format is global, so
    // UtilReset must put it back before the next case checks the default order.
    SetDateFormat(DateFormat::kYearMonthDay);
    EXPECT_EQ(DbfLastUpdate(*t, &text), kOk);
    EXPECT_EQ(text, c.iso) << int{c.year};
    UtilReset();
    EXPECT_EQ(DbfClose(&t), kOk);
  }
}

// Every version byte of a known family opens with the 32-byte layout its
// family has; a byte of no family opens when its header explains itself
// (record length = 1 + the widths, descriptors ending at the header
// length), and is refused with 501 and words otherwise. 0x02 opens only when
// it has the layout (a table of another layout shares the byte).
TEST_F(DbfOpenTest, VersionBytes) {
  // extra_record_bytes makes the header's record length exceed 1 + the widths. A known family
  // accepts that (0x03 + 3 opens), but an unknown byte and 0x02 need the exact layout, so 0x7A + 3
  // and 0x02 + 3 are refused with kErrInvalidOperation.
  struct Case {
    std::uint8_t version;
    int extra_record_bytes;  // record length beyond the fields
    ErrorCode rc;
    DbfFamily family;
    bool known;
  } cases[] = {
      {0x03, 0, kOk, DbfFamily::kDbase3, true},
      {0x03, 3, kOk, DbfFamily::kDbase3, true},  // a family vouches for it
      {0x83, 0, kOk, DbfFamily::kDbase3, true},
      {0x8B, 0, kOk, DbfFamily::kDbase4, true},
      {0x43, 0, kOk, DbfFamily::kDbase4, true},
      {0xCB, 0, kOk, DbfFamily::kDbase4, true},
      {0xF5, 0, kOk, DbfFamily::kFoxPro, true},
      {0xFB, 0, kOk, DbfFamily::kFoxBase, true},
      {0x02, 0, kOk, DbfFamily::kFoxBase, true},
      {0x02, 3, kErrInvalidOperation, DbfFamily::kFoxBase, true},
      {0x7A, 0, kOk, DbfFamily::kUnknown, false},
      {0x7A, 3, kErrInvalidOperation, DbfFamily::kUnknown, false},
      {0x00, 0, kOk, DbfFamily::kUnknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.version} << " +" << c.extra_record_bytes);
    TableSpec spec = PeopleSpec();
    spec.version = c.version;
    // The natural length here is 50, so the extra cases write 53.
    spec.record_length = static_cast<std::uint16_t>(
        testdata::NaturalRecordLength(spec) + c.extra_record_bytes);
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(WriteTable("v.dbf", spec), &t), c.rc);
    // The code of a refusal is also left in g_error.LastError.
    EXPECT_EQ(g_error.LastError, c.rc);
    ASSERT_EQ(t != nullptr, c.rc == kOk);
    if (!t) {
      // A refused open names the file and gives words starting with the version byte.
      EXPECT_EQ(ErrorFile(), Path("v.dbf"));
      EXPECT_NE(ErrorWords().find("version byte 0x"), std::string::npos)
          << ErrorWords();
      continue;
    }
    EXPECT_EQ(t->family, c.family);
    // version is null exactly for bytes of no family, even when such a table opens.
    EXPECT_EQ(t->version != nullptr, c.known);
    EXPECT_EQ(t->field_count, 5);
    // Record 3's contents are checked only where the record length matches the fields.
    if (c.extra_record_bytes == 0) {
      EXPECT_NE(ReadAsText(*t, 3).find("BROWN"), std::string::npos);
    }
    // An unknown byte that still opens leaves exactly one kVersion finding and a notice; a known
    // one leaves neither.
    std::vector<DbfFinding> findings;
    DbfCheckStructure(*t, &findings);
    EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                            [](const DbfFinding& f) {
                              return f.kind == DbfFindingKind::kVersion;
                            }),
              c.known ? 0 : 1);
    EXPECT_EQ(DbfNotices(*t).empty(), c.known);
    EXPECT_EQ(DbfClose(&t), kOk);
  }
  // The words of a refusal say what is wrong.
  TableSpec spec = PeopleSpec();
  // The fields need 50 bytes; a record length of 60 does not explain itself, and the words give
  // both numbers.
  spec.version = 0x7A;
  spec.record_length = 60;
  std::unique_ptr<DBFTable> t;
  EXPECT_EQ(DbfOpen(WriteTable("v.dbf", spec), &t), kErrInvalidOperation);
  EXPECT_EQ(ErrorWords(),
            "version byte 0x7A is not a known DBF version (record length 60, "
            "the fields need 50)");
}

// A file of just the 32-byte header, with no descriptor terminator and no end-of-file byte, still
// opens as an empty table with an empty window.
TEST_F(DbfOpenTest, HeaderOnlyFileOpensWithNoFields) {
  TableSpec spec;  // no fields, no records
  spec.terminator = false;
  spec.eof_marker = false;
  spec.size = 32;  // the header length still says 33, as for any empty table
  std::string path = WriteTable("bare.dbf", spec);
  ASSERT_EQ(ReadWholeFile(path).size(), 32u);
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
  EXPECT_EQ(t->field_count, 0);
  EXPECT_TRUE(t->fields.empty());
  EXPECT_EQ(t->record_count, 0);
  EXPECT_EQ(t->window.count, 0);
  // The pointer starts non-null so the test shows a failed read sets it to null.
  const std::uint8_t* record = reinterpret_cast<const std::uint8_t*>("x");
  EXPECT_EQ(DbfReadRecord(*t, 1, &record), kErrEndOfFile);
  EXPECT_EQ(record, nullptr);
  FieldRef field;
  EXPECT_EQ(DbfFindField(*t, "NAME", &field), kErrNotFound);
  EXPECT_EQ(DbfClose(&t), kOk);
}

// A name stops at the first NUL within its 11 bytes; an 11-character name has no NUL and uses them
// all.
TEST_F(DbfOpenTest, FieldNamesEndAtNulOrFillAllElevenBytes) {
  TableSpec spec;
  spec.fields = {
      {"AB", 'C', 3, 0}, {"ELEVENCHARS", 'C', 2, 0}, {"MiXed", 'N', 4, 1}};
  spec.records = {{{"abc", "de", "1.5"}, false}};
  // Bytes after the NUL of the first name are not part of it.
  spec.patches = {{32 + 3, 'Z'}};
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(WriteTable("names.dbf", spec), &t), kOk);
  ASSERT_EQ(t->field_count, 3);
  EXPECT_EQ(t->fields[0].name, "AB");
  EXPECT_EQ(t->fields[1].name, "ELEVENCHARS");
  EXPECT_EQ(t->fields[2].name, "MiXed");
  EXPECT_EQ(t->fields[2].decimals, 1);
  // Found by its whole name or its first ten characters, as an expression
  // names it.
  for (const char* name : {"ELEVENCHARS", "elevenchar", "ELEVENCHARX"}) {
    FieldRef ref;
    EXPECT_EQ(DbfFindField(*t, name, &ref), kOk) << name;
    EXPECT_EQ(ref.number, 2) << name;
  }
  FieldRef ref;
  EXPECT_EQ(DbfFindField(*t, "ELEVEN", &ref), kErrNotFound);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(DbfOpenTest, DamagedHeadersAreRefused) {
  // n one-byte character fields F1..Fn and a single record; 255 of them is the largest count that
  // opens.
  auto with_fields = [](int n) {
    TableSpec spec;
    for (int i = 1; i <= n; ++i) {
      spec.fields.push_back(
          {std::string("F").append(std::to_string(i)), 'C', 1, 0});
    }
    spec.records = {{{"x"}, false}};
    return spec;
  };
  struct Case {
    const char* what;
    TableSpec spec;
    ErrorCode rc;
  };
  std::vector<Case> cases;
  cases.push_back({"255 descriptors", with_fields(255), kOk});
  cases.push_back({"256 descriptors", with_fields(256), kErrFieldCount});
  TableSpec extra = with_fields(255);
  extra.extra_descriptors = {{"MORE", 'C', 1, 0}};
  // The header length is made one descriptor longer, so the extra descriptor lies inside the
  // header and counts as a 256th field.
  extra.header_length = testdata::NaturalHeaderLength(extra) + 32;
  cases.push_back(
      {"256th descriptor beyond the header's fields", extra, kErrFieldCount});
  TableSpec zero = PeopleSpec();
  zero.record_length = 0;
  cases.push_back({"record length 0", zero, kErrNotDbf});
  TableSpec short_record = PeopleSpec();
  short_record.record_length = testdata::NaturalRecordLength(short_record) - 1;
  cases.push_back({"record length below the widths", short_record, kErrNotDbf});
  TableSpec long_record = PeopleSpec();
  long_record.record_length = testdata::NaturalRecordLength(long_record) + 3;
  cases.push_back({"record length above the widths", long_record, kOk});
  TableSpec inside = PeopleSpec();
  // 191 is one byte short of 192, where the five descriptors end.
  inside.header_length = 32 + 5 * 32 - 1;
  cases.push_back({"header length inside the descriptors", inside, kErrNotDbf});
  TableSpec no_end = PeopleSpec();
  // 192 leaves no room for the terminator, yet the table opens because the descriptors fit.
  no_end.header_length = 32 + 5 * 32;  // records right after the descriptors
  cases.push_back({"header length without the terminator", no_end, kOk});
  TableSpec hidden = PeopleSpec();
  hidden.extra_descriptors = {{"HIDDEN", 'C', 5, 0}};
  cases.push_back(
      {"descriptor the header length leaves out", hidden, kErrNotDbf});
  // Another end mark than 0x0D, where the header length says the
  // descriptors end: the table opens.
  for (int mark : {0x00, 0x2D, 0x20}) {
    TableSpec other = PeopleSpec();
    other.patches = {{32 + 5 * 32, static_cast<std::uint8_t>(mark)}};
    cases.push_back({"end mark other than 0x0D", other, kOk});
  }
  TableSpec no_mark = PeopleSpec();
  no_mark.terminator = false;
  // Without a terminator a header length of 194 leaves two bytes unexplained, so the table is
  // refused.
  no_mark.header_length = 32 + 5 * 32 + 2;
  cases.push_back({"no end mark and a header length that does not fit", no_mark,
                   kErrNotDbf});
  TableSpec negative = PeopleSpec();
  negative.record_count = -1;
  cases.push_back({"negative record count", negative, kErrNotDbf});

  for (const Case& c : cases) {
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(WriteTable("bad.dbf", c.spec), &t), c.rc) << c.what;
    EXPECT_EQ(t != nullptr, c.rc == kOk) << c.what;
    if (t) {
      EXPECT_EQ(DbfClose(&t), kOk);
    }
  }

  std::unique_ptr<DBFTable> t;
  EXPECT_EQ(DbfOpen(Path("missing.dbf"), &t), kErrFileNotFound);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(ErrorFile(), Path("missing.dbf"));
  // A three-byte file cannot hold a header and is a read error, not kErrNotDbf.
  EXPECT_EQ(DbfOpen(WriteFile("short.dbf", {0x03, 0, 0}), &t), kErrDiskRead);
  EXPECT_EQ(t, nullptr);
}

// Each refusal says in words what is wrong, and names the file.
TEST_F(DbfOpenTest, RefusalsSayWhatIsWrong) {
  struct Case {
    const char* what;
    TableSpec spec;
    ErrorCode rc;
    const char* words;
  };
  std::vector<Case> cases;
  TableSpec header = PeopleSpec();
  header.size = 20;
  cases.push_back(
      {"cut header", header, kErrDiskRead,
       "the file is 20 bytes long, shorter than a DBF header (32)"});
  TableSpec empty = PeopleSpec();
  empty.size = 0;
  cases.push_back({"empty file", empty, kErrDiskRead, "the file is empty"});
  TableSpec descriptors = PeopleSpec();
  descriptors.size = 32 + 2 * 32 + 10;
  cases.push_back({"cut descriptors", descriptors, kErrDiskRead,
                   "the file ends inside the field descriptors (106 bytes)"});
  TableSpec short_record = PeopleSpec();
  short_record.record_length = 49;
  cases.push_back({"short record", short_record, kErrNotDbf,
                   "record length 49 is shorter than the fields (50)"});
  TableSpec inside = PeopleSpec();
  inside.header_length = 40;
  cases.push_back(
      {"header length", inside, kErrNotDbf,
       "header length 40 ends inside the field descriptors (they end at byte "
       "192)"});
  TableSpec negative = PeopleSpec();
  negative.record_count = -1;
  cases.push_back({"negative count", negative, kErrNotDbf,
                   "the header's record count is negative (-1)"});
  TableSpec zero = PeopleSpec();
  zero.record_length = 0;
  cases.push_back({"record length 0", zero, kErrNotDbf, "record length 0"});
  for (const Case& c : cases) {
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(WriteTable("said.dbf", c.spec), &t), c.rc) << c.what;
    EXPECT_EQ(ErrorFile(), Path("said.dbf")) << c.what;
    EXPECT_EQ(ErrorWords(), c.words) << c.what;
  }
}

// A read that fails is an error of its own, with the device's words; it is
// never taken for the end of the descriptors or of the records.
TEST_F(DbfOpenTest, ReadFailuresAreNotShortFiles) {
  // Each case makes every read from the given byte offset fail: 10 is inside the header, 100
  // inside the descriptors (bytes 32 to 191), 193 the first record byte. Every one must give code
  // 161 and the platform's error text, never a short-file code.
  const std::string path = WriteTable("io.dbf", PeopleSpec());
  struct Case {
    std::int64_t from;
    const char* words;
  } cases[] = {{10, "reading the header failed"},
               {100, "reading the field descriptors failed"},
               {193, "reading records 1 to 3 failed"}};
  for (const Case& c : cases) {
    g_platform.fail_reads_from = c.from;
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(path, &t), 161) << c.from;
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(ErrorFile(), path);
    EXPECT_EQ(ErrorWords(), std::string(c.words) + ": " + std::strerror(EIO));
  }
  // Once open, a failed refill is 161 too.
  g_platform.fail_reads_from = -1;
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
  // Emptying the window forces the next read to refill from the file.
  t->window.count = 0;  // forget the records read at open
  // Record 2 spans bytes 243 to 292 (193 + 50), so a failure from 244 hits its refill; once
  // failures stop, the same read succeeds.
  g_platform.fail_reads_from = 193 + 51;
  const std::uint8_t* record = nullptr;
  EXPECT_EQ(DbfReadRecord(*t, 2, &record), 161);
  EXPECT_EQ(ErrorFile(), path);
  g_platform.fail_reads_from = -1;
  EXPECT_EQ(DbfReadRecord(*t, 2, &record), kOk);
  EXPECT_EQ(DbfClose(&t), kOk);
}

// A header counting more records than the file holds: the records that are
// there are read, a last one cut short with blanks for its missing bytes;
// the header's count is kept apart and the findings say so.
TEST_F(DbfOpenTest, FileShorterThanItsHeaderSays) {
  // GREEN and WHITE give five records of 50 bytes after a 193-byte header.
  TableSpec five = PeopleSpec();
  five.records.push_back({{"GREEN"}, false});
  five.records.push_back({{"WHITE"}, false});
  const std::size_t header = 32 + 5 * 32 + 1;
  const std::size_t length = testdata::NaturalRecordLength(five);

  struct Case {
    const char* what;
    std::int32_t count;     // in the header
    std::int64_t size;      // of the file; -1 the whole file
    std::int32_t readable;  // record_count
    std::int32_t cut;       // cut_record
    std::vector<std::string> findings;
  } cases[] = {
      {"count larger, end-of-file byte kept",
       8,
       -1,
       5,
       0,
       {"header: 8 records, file: 5"}},
      {"count larger, cut inside record 5",
       8,
       static_cast<std::int64_t>(header + 4 * length + 12),
       5,
       5,
       {"header: 8 records, file: 5", "record 5 is cut short: 12 of 50 bytes"}},
      {"right count, cut inside record 5",
       5,
       static_cast<std::int64_t>(header + 4 * length + 1),
       5,
       5,
       {"record 5 is cut short: 1 of 50 bytes"}},
      {"count 2147483647",
       INT32_MAX,
       -1,
       5,
       0,
       {"header: 2147483647 records, file: 5"}},
      {"no records at all",
       8,
       static_cast<std::int64_t>(header),
       0,
       0,
       {"header: 8 records, file: 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableSpec spec = five;
    spec.record_count = c.count;
    // A cut file ends partway into record 5: 193 + 4 * 50 + 12 leaves its first 12 bytes.
    if (c.size >= 0) spec.size = c.size;
    std::unique_ptr<DBFTable> t;
    ASSERT_EQ(DbfOpen(WriteTable("short.dbf", spec), &t), kOk);
    EXPECT_EQ(t->header_record_count, c.count);
    EXPECT_EQ(t->record_count, c.readable);
    EXPECT_EQ(t->cut_record, c.cut);
    // Record 5 is read twice, once more after reads of other records; numbers past the readable
    // count must give 502 even when the header counts them.
    for (std::int32_t n : {5, 4, 1, 5, c.readable + 1, c.count}) {
      const std::string got = ReadAsText(*t, n);
      if (n > c.readable) {
        EXPECT_EQ(got, "error 502") << n;
      } else if (n == 5) {
        const std::string whole =
            RecordBytes(testdata::BuildDbf(five), header, length, 5);
        // Bytes of record 5 present in the file, e.g. 12 for the second case; the rest of the
        // record reads back as blanks.
        const std::size_t there =
            c.cut == 5 ? static_cast<std::size_t>(c.size) - header - 4 * length
                       : length;
        EXPECT_EQ(got,
                  whole.substr(0, there) + std::string(length - there, ' '))
            << n;
      } else {
        EXPECT_NE(got.find(n == 1 ? "SMITH" : "GREEN"), std::string::npos) << n;
      }
    }
    std::vector<DbfFinding> findings;
    DbfCheckStructure(*t, &findings);
    std::vector<std::string> words;
    for (const DbfFinding& f : findings) words.push_back(f.words);
    EXPECT_EQ(words, c.findings);
    // Notices appear only where the header's count is not 5; a cut last record under the right
    // count gives a finding but no notice.
    EXPECT_EQ(DbfNotices(*t).empty(), c.count == 5);
    EXPECT_EQ(DbfClose(&t), kOk);
  }

  // A smaller count: the records after it are ignored, and said to be there.
  TableSpec smaller = five;
  // With a count of 3 the table reads records 1 to 3 and refuses record 4 although its bytes are
  // there.
  smaller.record_count = 3;
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(WriteTable("smaller.dbf", smaller), &t), kOk);
  EXPECT_NE(ReadAsText(*t, 3).find("BROWN"), std::string::npos);
  EXPECT_EQ(ReadAsText(*t, 4), "error 502");
  EXPECT_EQ(t->window.count, 0);
  std::vector<DbfFinding> findings;
  DbfCheckStructure(*t, &findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].words,
            "the file holds 5 whole records, the header counts 3");
  EXPECT_TRUE(DbfNotices(*t).empty());
  EXPECT_EQ(DbfClose(&t), kOk);
}

// A file that changes under the open table: a refill that finds the end of
// the file early is 100, with the table named.
TEST_F(DbfOpenTest, FileCutAfterTheOpenFailsToRead) {
  TableSpec spec = PeopleSpec();
  const std::string path = WriteTable("cut.dbf", spec);
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
  // 193 + 50 + 10 = 253 keeps record 1 whole and 10 bytes of record 2, and drops record 3.
  ASSERT_EQ(::truncate(path.c_str(), 32 + 5 * 32 + 1 + 50 + 10), 0);
  t->window.count = 0;  // forget the records read at open
  EXPECT_EQ(ReadAsText(*t, 3), "error 100");
  EXPECT_EQ(ErrorFile(), path);
  // Record 1 lies wholly before the cut, so it still reads after the failed one.
  EXPECT_NE(ReadAsText(*t, 1).find("SMITH"), std::string::npos);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(DbfOpenTest, DamagedBytesGiveCodesNeverBadReads) {
  // Random bytes in the header and descriptors, sometimes a cut file: every
  // outcome is an error code, and every record handed out lies inside the
  // window (the sanitizer build checks each byte read).
  const std::vector<std::uint8_t> good = testdata::BuildDbf(PeopleSpec());
  // Damage goes only into the header and descriptors, bytes 0 to 192.
  const std::size_t structure = 32 + 5 * 32 + 1;
  // A fixed seed makes the 400 damaged files the same on every run.
  std::mt19937 random(3);
  auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(random() % n);
  };
  for (int i = 0; i < 400; ++i) {
    std::vector<std::uint8_t> bytes = good;
    for (std::size_t k = 1 + below(4); k > 0; --k) {
      bytes[below(structure)] = static_cast<std::uint8_t>(random());
    }
    // One case in four is also cut to a random length shorter than the file.
    if (below(4) == 0) bytes.resize(below(bytes.size()));
    std::unique_ptr<DBFTable> t;
    ErrorCode rc = DbfOpen(WriteFile("damaged.dbf", bytes), &t);
    ASSERT_TRUE(rc == kOk || rc == kErrDiskRead || rc == kErrNotDbf ||
                rc == kErrInvalidOperation || rc == kErrFieldCount)
        << "case " << i << ": " << rc;
    if (rc != kOk) {
      EXPECT_FALSE(ErrorWords().empty()) << "case " << i << ": " << rc;
    }
    if (rc != kOk) continue;
    const RecordWindow& w = t->window;
    std::vector<std::int32_t> numbers = {
        0, 1, 2, 3, 4, t->record_count, t->record_count + 1};
    for (int k = 0; k < 10; ++k) {
      numbers.push_back(static_cast<std::int32_t>(random() % 1000));
    }
    unsigned sum = 0;
    for (std::int32_t n : numbers) {
      const std::uint8_t* record = nullptr;
      rc = DbfReadRecord(*t, n, &record);
      ASSERT_TRUE(rc == kOk || rc == kErrDiskRead || rc == kErrEndOfFile)
          << "case " << i << " record " << n << ": " << rc;
      if (rc != kOk) continue;
      // Every record handed out lies within the window's buffer, from its start to start + size.
      ASSERT_GE(record, w.buffer.get());
      ASSERT_LE(record + t->record_length, w.buffer.get() + w.size);
      for (std::size_t b = 0; b < t->record_length; ++b) sum += record[b];
      for (const DBFField& f : t->fields) {
        char type = 0;
        std::string_view text;
        if (DbfFieldText(*t, f.name, record, &type, &text) == kOk) {
          for (char c : text) sum += static_cast<unsigned char>(c);
        }
      }
    }
    volatile unsigned keep = sum;  // the bytes must really be read
    (void)keep;
    EXPECT_EQ(DbfClose(&t), kOk);
  }
}

TEST_F(DbfOpenTest, EndOfFileBytesChangeNothing) {
  TableSpec spec = PeopleSpec();
  std::vector<std::string> seen;
  // Variant 0 has no end-of-file byte, 1 has one and 2 has three more 0x1A bytes after it; all
  // three must read the same four records, the fourth giving 502.
  for (int variant = 0; variant < 3; ++variant) {
    spec.eof_marker = variant != 0;
    std::vector<std::uint8_t> bytes = testdata::BuildDbf(spec);
    if (variant == 2) bytes.insert(bytes.end(), {0x1A, 0x1A, 0x1A});
    std::unique_ptr<DBFTable> t;
    ASSERT_EQ(DbfOpen(WriteFile("eof.dbf", bytes), &t), kOk);
    std::string all;
    for (std::int32_t n = 1; n <= 4; ++n) all += ReadAsText(*t, n) + "|";
    seen.push_back(all);
    EXPECT_EQ(DbfClose(&t), kOk);
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_NE(seen[0].find("error 502"), std::string::npos);
}

TEST_F(DbfOpenTest, ReadOnlyFileIsBrowsedAndLeftUnchanged) {
  std::string path = WriteTable("keep.dbf", PeopleSpec());
  // The file is made read-only, so opening and reading must need no write access; the bytes and
  // modification time are compared after close.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::vector<std::uint8_t> before = ReadWholeFile(path);
  struct stat st_before;
  ASSERT_EQ(stat(path.c_str(), &st_before), 0);

  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
  // The order mixes forward and back reads with numbers 0 and 4, which are out of range, to drive
  // refills; only the side effects matter.
  for (std::int32_t n : {1, 3, 2, 0, 4, 1}) (void)ReadAsText(*t, n);
  std::string text;
  EXPECT_EQ(DbfLastUpdate(*t, &text), kOk);
  EXPECT_EQ(DbfClose(&t), kOk);

  struct stat st_after;
  ASSERT_EQ(stat(path.c_str(), &st_after), 0);
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(st_after.st_mtim.tv_sec, st_before.st_mtim.tv_sec);
  EXPECT_EQ(st_after.st_mtim.tv_nsec, st_before.st_mtim.tv_nsec);
}

TEST_F(DbfOpenTest, ClosedTableIsRefused) {
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(WriteTable("c.dbf", PeopleSpec()), &t), kOk);
  DBFTable* raw = t.get();
  // A cleared OpenMark makes every call refuse the table with kErrDbfNotOpen.
  raw->OpenMark = 0;  // as a descriptor that is not properly open
  const std::uint8_t* record = nullptr;
  EXPECT_EQ(DbfReadRecord(*raw, 1, &record), kErrDbfNotOpen);
  EXPECT_EQ(FillWindow(*raw, 1), kErrDbfNotOpen);
  std::string text;
  EXPECT_EQ(DbfFieldName(*raw, 1, &text), kErrDbfNotOpen);
  EXPECT_EQ(DbfLastUpdate(*raw, &text), kErrDbfNotOpen);
  FieldRef field;
  EXPECT_EQ(DbfFindField(*raw, "NAME", &field), kErrDbfNotOpen);
  DbfFieldListInfo info;
  std::vector<DBFField> list;
  EXPECT_EQ(DbfReadFieldList(*raw, &info, &list), kErrDbfNotOpen);
  // The refused close leaves the table in t, so restoring the mark lets the next close succeed;
  // that close empties t, and a further close is refused.
  EXPECT_EQ(DbfClose(&t), kErrDbfNotOpen);
  raw->OpenMark = kOpenMark;
  EXPECT_EQ(DbfClose(&t), kOk);
  EXPECT_EQ(DbfClose(&t), kErrDbfNotOpen);
}

}  // namespace
}  // namespace virno
