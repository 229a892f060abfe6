// Opening and closing tables: header, fields, refusals of damaged headers,
// files shorter or longer than their header says, and that nothing is ever
// written.
#include <sys/stat.h>

#include <random>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"

namespace virno {
namespace {

using testdata::FieldSpec;
using testdata::RecordSpec;
using testdata::TableSpec;

TableSpec PeopleSpec() {
  TableSpec spec;
  spec.version = 0x83;
  spec.fields = {{"NAME", 'C', 20, 0},
                 {"BIRTH", 'D', 8, 0},
                 {"AMOUNT", 'N', 10, 2},
                 {"ACTIVE", 'L', 1, 0},
                 {"NOTES", 'M', 10, 3}};
  spec.records = {{{"SMITH", "19610304", "1234.50", "T", "1"}, false},
                  {{"JONES", "", "-45.10", "F", ""}, true},
                  {{"BROWN", "20000229", "0.00", "?", "2"}, false}};
  return spec;
}

// The record bytes a DbfReadRecord returns, or the error code as text.
std::string ReadAsText(DBFTable& table, std::int32_t n) {
  const std::uint8_t* record = nullptr;
  ErrorCode rc = DbfReadRecord(table, n, &record);
  if (rc != kOk) {
    std::string text = "error ";
    text += std::to_string(rc);
    return text;
  }
  return AsText(record, table.record_length);
}

class DbfOpenTest : public TempDirTest {};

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
  ASSERT_EQ(DbfReadFieldList(*t, &info, &list), kOk);
  EXPECT_EQ(info.count, 5);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[4].name, "NOTES");
  EXPECT_EQ(info.record_length, t->record_length);
  EXPECT_EQ(info.year, 124);
  EXPECT_EQ(info.month, 3);
  EXPECT_EQ(info.day, 15);

  EXPECT_EQ(ReadAsText(*t, 2).substr(0, 30), "*JONES                        ");
  EXPECT_EQ(t->last_record_read, 2);
  EXPECT_EQ(DbfClose(&t), kOk);
  EXPECT_EQ(t, nullptr);
}

TEST_F(DbfOpenTest, LastUpdateShowsTwoDigitsOfTheYearByte) {
  struct Case {
    std::uint8_t year, month, day;
    const char* text;
  } cases[] = {
      {124, 3, 15, "03/15/24"},  // 2024 stored as years since 1900
      {96, 8, 17, "08/17/96"},
      {100, 1, 1, "01/01/00"},
      {5, 12, 31, "12/31/05"},  // a writer that stores the year mod 100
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
    EXPECT_EQ(DbfClose(&t), kOk);
  }
}

TEST_F(DbfOpenTest, VersionByteNeedsLowBitsThree) {
  struct Case {
    std::uint8_t version;
    ErrorCode rc;
  } cases[] = {{0x03, kOk},
               {0x83, kOk},
               {0x8B, kOk},  // low three bits are 3
               {0xF5, kErrInvalidOperation},
               {0x04, kErrInvalidOperation},
               {0x30, kErrInvalidOperation}};
  for (const Case& c : cases) {
    TableSpec spec = PeopleSpec();
    spec.version = c.version;
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(WriteTable("v.dbf", spec), &t), c.rc) << int{c.version};
    EXPECT_EQ(g_error.LastError, c.rc);
    EXPECT_EQ(t != nullptr, c.rc == kOk);
    if (t) {
      EXPECT_EQ(DbfClose(&t), kOk);
    }
  }
}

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
  const std::uint8_t* record = reinterpret_cast<const std::uint8_t*>("x");
  EXPECT_EQ(DbfReadRecord(*t, 1, &record), kErrEndOfFile);
  EXPECT_EQ(record, nullptr);
  FieldRef field;
  EXPECT_EQ(DbfFindField(*t, "NAME", &field), kErrNotFound);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(DbfOpenTest, FieldNamesEndAtNulOrAfterTenCharacters) {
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
  EXPECT_EQ(t->fields[1].name, "ELEVENCHAR");
  EXPECT_EQ(t->fields[2].name, "MiXed");
  EXPECT_EQ(t->fields[2].decimals, 1);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(DbfOpenTest, DamagedHeadersAreRefused) {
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
  inside.header_length = 32 + 5 * 32 - 1;
  cases.push_back({"header length inside the descriptors", inside, kErrNotDbf});
  TableSpec no_end = PeopleSpec();
  no_end.header_length = 32 + 5 * 32;  // records right after the descriptors
  cases.push_back({"header length without the terminator", no_end, kOk});
  TableSpec hidden = PeopleSpec();
  hidden.extra_descriptors = {{"HIDDEN", 'C', 5, 0}};
  cases.push_back(
      {"descriptor the header length leaves out", hidden, kErrNotDbf});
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
  EXPECT_EQ(DbfOpen(WriteFile("short.dbf", {0x03, 0, 0}), &t), kErrDiskRead);
  EXPECT_EQ(t, nullptr);
}

TEST_F(DbfOpenTest, RecordCountComesFromTheHeaderAlone) {
  TableSpec five = PeopleSpec();
  five.records.push_back({{"GREEN"}, false});
  five.records.push_back({{"WHITE"}, false});

  // A count larger than the file: the records that are not there fail to
  // read with a DOS code, from any direction and more than once.
  TableSpec larger = five;
  larger.record_count = 8;
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(WriteTable("larger.dbf", larger), &t), kOk);
  EXPECT_EQ(t->record_count, 8);
  for (std::int32_t n : {6, 8, 5, 7, 1, 6}) {
    std::string got = ReadAsText(*t, n);
    if (n <= 5) {
      EXPECT_NE(got.find(n == 5 ? "WHITE" : "SMITH"), std::string::npos);
    } else {
      EXPECT_EQ(got, "error 100") << n;
    }
  }
  EXPECT_EQ(ReadAsText(*t, 9), "error 502");
  EXPECT_EQ(DbfClose(&t), kOk);

  // A smaller count: the records after it are ignored.
  TableSpec smaller = five;
  smaller.record_count = 3;
  ASSERT_EQ(DbfOpen(WriteTable("smaller.dbf", smaller), &t), kOk);
  EXPECT_NE(ReadAsText(*t, 3).find("BROWN"), std::string::npos);
  EXPECT_EQ(ReadAsText(*t, 4), "error 502");
  EXPECT_EQ(t->window.count, 0);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(DbfOpenTest, TruncatedLastRecordFailsToRead) {
  TableSpec spec = PeopleSpec();
  spec.eof_marker = false;
  std::size_t full = testdata::BuildDbf(spec).size();
  spec.size = static_cast<std::int64_t>(full) - 10;
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(WriteTable("cut.dbf", spec), &t), kOk);
  EXPECT_NE(ReadAsText(*t, 2).find("JONES"), std::string::npos);
  EXPECT_EQ(ReadAsText(*t, 3), "error 100");
  EXPECT_EQ(g_error.LastError, kErrDiskRead);
  EXPECT_NE(ReadAsText(*t, 1).find("SMITH"), std::string::npos);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(DbfOpenTest, DamagedBytesGiveCodesNeverBadReads) {
  // Random bytes in the header and descriptors, sometimes a cut file: every
  // outcome is an error code, and every record handed out lies inside the
  // window (the sanitizer build checks each byte read).
  const std::vector<std::uint8_t> good = testdata::BuildDbf(PeopleSpec());
  const std::size_t structure = 32 + 5 * 32 + 1;
  std::mt19937 random(3);
  auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(random() % n);
  };
  for (int i = 0; i < 400; ++i) {
    std::vector<std::uint8_t> bytes = good;
    for (std::size_t k = 1 + below(4); k > 0; --k) {
      bytes[below(structure)] = static_cast<std::uint8_t>(random());
    }
    if (below(4) == 0) bytes.resize(below(bytes.size()));
    std::unique_ptr<DBFTable> t;
    ErrorCode rc = DbfOpen(WriteFile("damaged.dbf", bytes), &t);
    ASSERT_TRUE(rc == kOk || rc == kErrDiskRead || rc == kErrNotDbf ||
                rc == kErrInvalidOperation || rc == kErrFieldCount)
        << "case " << i << ": " << rc;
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
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::vector<std::uint8_t> before = ReadWholeFile(path);
  struct stat st_before;
  ASSERT_EQ(stat(path.c_str(), &st_before), 0);

  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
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
  EXPECT_EQ(DbfClose(&t), kErrDbfNotOpen);
  raw->OpenMark = kOpenMark;
  EXPECT_EQ(DbfClose(&t), kOk);
  EXPECT_EQ(DbfClose(&t), kErrDbfNotOpen);
}

}  // namespace
}  // namespace virno
