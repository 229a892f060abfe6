// dbf_fuzz.cpp - libFuzzer target for the DBF reader: the input is a table
// file of any family. It is opened; its structure is checked (the findings
// and the title's notices); every field is looked up by name and its text
// taken; every record the file holds is read in order, backwards and by
// jumps (so the record window both refills and shrinks its runs), turned
// into its typed values, and each field read and shown through the type
// table; then again with a window of at most 16 records and a memory map
// counted in 4 KB chunks, two at most, so that jumps over small files come
// from the map, and in runs both ways (DbfReadRun); then the table is
// closed. Any outcome but a crash, an
// out-of-bounds access or a hang is fine, yet what an open accepts must keep
// the promises the table engine relies on: records long enough for their
// fields, a field count that fits its byte, reads inside the record count,
// shown values of their display width, and a refusal that says why.
//
// The seed corpus in fuzz/corpus/dbf_fuzz/ is written by this binary:
//   VIRNO_DBF_SEEDS=fuzz/corpus/dbf_fuzz build-asan/fuzz/dbf_fuzz -runs=0
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "fuzz_files.h"
#include "table/table.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;
using testdata::TableSpec;

// A table with a field of every type, a deleted record and odd values.
TableSpec EveryType() {
  TableSpec t;
  t.fields = {{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}, {"BORN", 'D'},
              {"OK", 'L'},      {"NOTES", 'M'},        {"QTY", 'N', 3},
              {"F", 'F', 5, 1}, {"X", '?', 2}};
  t.records = {{{"Anna", "12.5", "19990909", "T", "1", "7", "1.5", "zz"}},
               {{"B\x8E", "-3", "", "", "", "", "", ""}, true},
               {{"", "1E3", "2024022", "?", "  12", "-", "x", ""}}};
  return t;
}

// A Visual FoxPro table of every type it has, NULLs and short varchars.
TableSpec VisualFoxPro() {
  TableSpec t;
  t.version = 0x32;
  const std::uint8_t nul = testdata::kNullableFlag;
  t.fields = {{"ID", 'I', 4, 0, 0},           {"NAME", 'V', 8, 0, nul},
              {"PRICE", 'Y', 8, 4, nul},      {"RATE", 'B', 8, 2, 0},
              {"STAMP", 'T', 8, 0, nul},      {"BLOB", 'Q', 6, 0, 0},
              {"NOTE", 'M', 4, 0, 0},         {"PIC", 'G', 4, 0, 0},
              {"OK", 'L', 1, 0, nul},         {"QTY", 'N', 6, 2, nul},
              {"_NullFlags", '0', 2, 0, 0x05}};
  t.records = {
      {{"1", "Anna", "12.5", "0.5", "20240315134530", "ab", "8", "9", "T",
        "1.5"}},
      {{"-7", testdata::kNull, testdata::kNull, "-1e10", testdata::kNull, "",
        "0", "0", testdata::kNull, testdata::kNull}},
      {{"3", "full wid", "-0.75", "0", "", "abcdef", "10", "0", "F", "*****"}}};
  return t;
}

// A dBASE 7 table of its own types.
TableSpec Dbase7() {
  TableSpec t;
  t.version = 0x8C;
  t.language_name = "DBWINUS0";
  t.fields = {{"ID", '+', 4},    {"A_LONG_FIELD_NAME", 'I', 4},
              {"PRICE", 'O', 8}, {"STAMP", '@', 8},
              {"NOTE", 'M', 10}, {"BIN", 'B', 10}};
  t.records = {{{"1", "-1", "43.65", "19000101", "1", "2"}},
               {{"2", "7", "-199.99", "20240315120000", "", ""}}};
  return t;
}

void WriteSeeds(const std::string& dir) {
  TableSpec plain = EveryType();
  TableSpec memo = EveryType();
  memo.version = 0x83;
  TableSpec empty = EveryType();
  empty.records.clear();
  TableSpec lying = EveryType();
  lying.record_count = 9;
  lying.eof_marker = false;
  TableSpec cut = EveryType();
  cut.size = static_cast<std::int64_t>(testdata::BuildDbf(cut).size()) - 9;
  TableSpec fox = VisualFoxPro();
  TableSpec dbase7 = Dbase7();
  TableSpec unknown = EveryType();
  unknown.version = 0x7B;
  TableSpec mark = EveryType();
  mark.terminator = false;
  TableSpec wide;
  for (int i = 0; i < 20; ++i) {
    wide.fields.push_back({"W" + std::to_string(i), i % 2 ? 'N' : 'C', 4, 0});
  }
  wide.generated = 12;
  const struct {
    const char* name;
    const TableSpec* spec;
  } seeds[] = {{"every_type.dbf", &plain},
               {"memo.dbf", &memo},
               {"empty.dbf", &empty},
               {"lying_count.dbf", &lying},
               {"wide.dbf", &wide},
               {"cut_record.dbf", &cut},
               {"visual_foxpro.dbf", &fox},
               {"dbase7.dbf", &dbase7},
               {"unknown_version.dbf", &unknown},
               {"no_end_mark.dbf", &mark}};
  for (const auto& s : seeds) {
    std::string error;
    if (!testdata::WriteDbf(dir + "/" + s.name, *s.spec, &error)) {
      std::fprintf(stderr, "dbf_fuzz: %s\n", error.c_str());
    }
  }
}

// Reads every field of record through the type table and shows it; the
// shown text always has the field's display width.
void ReadFields(const DBFTable& t, const std::uint8_t* record) {
  const NullFlags flags = NullFlagsOf(t.fields, record);
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    FieldValue v;
    ReadField(t.fields[i], record + t.offsets[i], flags, &v);
    if (FormatField(t.fields[i], v).size() !=
        static_cast<std::size_t>(FieldDisplayWidth(t.fields[i]))) {
      std::abort();
    }
  }
}

// Reads record n and fills values from it; false when it cannot be read.
bool Visit(DBFTable& t, std::int32_t n, std::vector<std::uint8_t>* values) {
  const std::uint8_t* record = nullptr;
  if (DbfReadRecord(t, n, &record) != kOk) return false;
  if (record == nullptr) std::abort();
  RecordToValues(t.fields, record, values->data());
  ReadFields(t, record);
  return true;
}

void Exercise(DBFTable& t) {
  std::size_t widths = 1;
  for (const DBFField& f : t.fields) widths += f.width;
  if (t.record_length < widths || t.fields.size() > kMaxFields ||
      t.field_count != t.fields.size()) {
    std::abort();  // DbfOpen accepted a header the engine cannot use
  }
  if (t.record_count > t.header_record_count || t.record_count < 0 ||
      (t.cut_record != 0 && t.cut_record != t.record_count)) {
    std::abort();  // more records than the header counts, or a cut inside
  }
  std::vector<DbfFinding> findings;
  DbfCheckStructure(t, &findings);
  (void)DbfNotices(t);
  std::vector<std::uint8_t> values(ValuesBufferSize(t.fields));
  std::vector<std::uint8_t> blank(t.record_length);
  BlankRecord(t.fields, blank.data());
  RecordToValues(t.fields, blank.data(), values.data());
  ReadFields(t, blank.data());
  for (const DBFField& f : t.fields) {
    FieldRef ref;
    (void)DbfFindField(t, f.name, &ref);
    char type = 0;
    std::string_view text;
    if (DbfFieldText(t, f.name, blank.data(), &type, &text) == kOk &&
        text.size() != ref.width) {
      std::abort();
    }
  }
  std::string name;
  (void)DbfFieldName(t, 1, &name);
  (void)DbfLastUpdate(t, &name);
  // In order until the file ends (at most the records it can hold).
  std::int32_t last = 0;
  while (last < t.record_count && Visit(t, last + 1, &values)) ++last;
  for (std::int32_t n = last; n >= 1; --n) (void)Visit(t, n, &values);
  // Jumps across the table, as a walk in index order makes them.
  for (std::int32_t i = 0, n = 1; i < 64 && last > 0; ++i) {
    n = static_cast<std::int32_t>((n * 7919L + 13) % last) + 1;
    (void)Visit(t, n, &values);
  }
  // A small window and map: the jumps soon come from the map.
  const std::uint8_t* record = nullptr;
  t.window.capacity = std::min<std::int32_t>(t.window.capacity, 16);
  (void)DbfReadRecord(t, 0, &record);  // empties the window
  if (!t.map.tried) {
    t.map.chunk_bytes = 4096;
    t.map.budget = 2;
  }
  for (std::int32_t i = 0, n = 1; i < 64 && last > 0; ++i) {
    n = static_cast<std::int32_t>((n * 7919L + 13) % last) + 1;
    (void)Visit(t, n, &values);
  }
  for (bool forward : {true, false}) {
    std::int32_t n = forward ? 1 : last;
    std::int32_t run = 0;
    while (n >= 1 && n <= last &&
           DbfReadRun(t, n, forward, &record, &run) == kOk) {
      if (record == nullptr || run < 1) std::abort();
      for (std::int32_t i = 0; i < run; ++i) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) *
                                  t.record_length * (forward ? 1 : -1);
        ReadFields(t, record + at);
      }
      n += forward ? run : -run;
    }
  }
  (void)DbfReadRecord(t, 0, &record);
  if (t.record_count < INT32_MAX) {
    (void)DbfReadRecord(t, t.record_count + 1, &record);
    if (record != nullptr) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_DBF_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string path =
      "/tmp/virno-dbf-fuzz-" + std::to_string(::getpid()) + ".dbf";
  std::unique_ptr<DBFTable> table;
  if (fuzz::WriteFile(path, data, size)) {
    ErrorReset();
    const ErrorCode rc = DbfOpen(path, &table);
    if (rc == kOk) {
      Exercise(*table);
      if (DbfClose(&table) != kOk) std::abort();
    } else if (ErrorFile() != path) {
      std::abort();  // a refusal names the file
    }
  }
  std::remove(path.c_str());
  return 0;
}
