// check_fuzz.cpp - libFuzzer target for the check of a table and its index
// (CheckTable, and through it NdxCheck, the engine's header findings, the
// type readers and MemoStat): a table and an index, both from the input,
// are checked together, as `virno --check T I` does.
//
// Input: two bytes (little-endian) giving the length of the table file, the
// table file, then the index file (none when it is empty). A fixed dBASE III
// memo file stands beside the table (two memos, the second without its end
// mark), so that memo references lead somewhere.
//
// Beyond the sanitizers the check must keep its promises: it returns 0 or
// says in words why the table cannot be read; every finding names its file
// and has words; the findings are bounded (a sample per kind, not a line
// per record); no more records are read than the file can hold.
//
// The seed corpus in fuzz/corpus/check_fuzz/ is written by this binary:
//   VIRNO_CHECK_SEEDS=fuzz/corpus/check_fuzz build-asan/fuzz/check_fuzz -runs=0
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "error/error.h"
#include "fuzz_files.h"
#include "table/table.h"
#include "table_input.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;

testdata::TableSpec Table() {
  testdata::TableSpec t;
  t.version = 0x83;
  t.fields = {{"NAME", 'C', 6},
              {"AMOUNT", 'N', 6, 2},
              {"JOINED", 'D'},
              {"OK", 'L'},
              {"NOTES", 'M'}};
  const char* names[] = {"ADAMS", "BAKER", "CLARK", "ADAMS", "EVANS"};
  const char* notes[] = {"1", "", "2", "9", ""};
  for (int r = 0; r < 5; ++r) {
    t.records.push_back(
        {{names[r], std::to_string(r * 7 - 9), "2001010" + std::to_string(r),
          r % 2 ? "T" : "F", notes[r]},
         r == 2});
  }
  return t;
}

void WriteSeeds(const std::string& dir) {
  testdata::TableSpec lying = Table();
  lying.record_count = 9;
  testdata::TableSpec bad_values = Table();
  bad_values.records[1].values = {"X", "12A", "20241340", "Q", "B"};
  testdata::NdxSpec stale = fuzz::SeedNameIndex(1);
  stale.entries[2].key = "ZED";
  stale.entries.pop_back();
  const testdata::NdxSpec flat = fuzz::SeedNameIndex(0);
  const testdata::NdxSpec amount = fuzz::SeedAmountIndex(true);
  fuzz::WriteSeedFiles(
      dir,
      {
          {"sound", fuzz::PackTableInput(Table(), &flat)},
          {"stale_deep_index", fuzz::PackTableInput(Table(), &stale)},
          {"lying_count_numeric_index", fuzz::PackTableInput(lying, &amount)},
          {"bad_values", fuzz::PackTableInput(bad_values, nullptr)},
      });
}

struct Files {
  std::string dir;
  bool ready = false;
};

// The folder of the files, made once and removed at exit.
Files& Folder() {
  static Files* f = [] {
    auto* files = new Files;
    files->dir = testdata::MakeTempDir("virno_check_fuzz");
    testdata::MemoSpec memo;
    memo.texts = {"first memo", "second memo"};
    memo.size = 512 * 3 - 100;  // the second memo loses its end mark
    std::string error;
    files->ready = !files->dir.empty() &&
                   testdata::WriteDbt(files->dir + "/T.DBT", memo, &error);
    std::atexit(+[] { testdata::RemoveTree(Folder().dir); });
    return files;
  }();
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_CHECK_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Files& files = Folder();
  fuzz::TableInput in;
  if (!files.ready || !fuzz::SplitTableInput(data, size, &in) ||
      !fuzz::WriteTableInput(files.dir, in)) {
    return 0;
  }
  ErrorReset();
  std::vector<std::string> indexes;
  if (in.ndx_size > 0) indexes.push_back(files.dir + "/I");
  CheckReport report;
  const ErrorCode rc =
      CheckTable(files.dir + "/T", indexes, nullptr, nullptr, &report);
  if (rc != kOk) {
    if (report.error_words.empty() || !report.findings.empty()) std::abort();
    return 0;
  }
  // Each record takes at least one byte of the file besides the header.
  if (report.records < 0 ||
      report.records > static_cast<std::int64_t>(in.dbf_size)) {
    std::abort();
  }
  // A finding per header fault, two per field (values, memos), the page
  // faults of an index (listed, then counted), and its verdicts.
  const std::size_t fields = in.dbf_size / 32 + 1;
  if (report.findings.size() > 16 + 2 * fields + kNdxPageFindings + 1 + 16) {
    std::abort();
  }
  for (const CheckFinding& f : report.findings) {
    if (f.file.empty() || f.words.empty() ||
        CheckFindingText(f).find(f.words) == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
