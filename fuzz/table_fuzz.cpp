// table_fuzz.cpp - libFuzzer target for the table engine over damaged files:
// a table and an index, both from the input, are opened together with
// tb_Use (fatal errors off) and the record pointer is moved every way the
// browser moves it: to the top and bottom, skipping through both ends, going
// to record numbers taken from the input (out of range included), seeking
// keys, under a filter (one on a memo field among them), in natural order
// and back in index order. The text of the table is decoded in the code page
// chosen for it, and the filter changes case in its letters.
//
// Input: two bytes (little-endian) giving the length of the table file, the
// table file, then the index file (none when it is empty). The last eight
// bytes of the table part, when there are that many, also give two record
// numbers, and its first three a seek text. A memo file of one header block
// stands beside the table, so a table of version 0x83 opens.
//
// Beyond the sanitizers the engine must keep its promises: a walk ends (at
// most as many steps as the index has entries or the table records, plus
// one); a current record is always one of the table's records.
//
// The seed corpus in fuzz/corpus/table_fuzz/ is written by this binary:
//   VIRNO_TABLE_SEEDS=fuzz/corpus/table_fuzz build-asan/fuzz/table_fuzz -runs=0
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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
  t.fields = {{"NAME", 'C', 6},
              {"AMOUNT", 'N', 6, 2},
              {"JOINED", 'D'},
              {"OK", 'L'},
              {"NOTES", 'M'}};
  const char* names[] = {"ADAMS", "BAKER", "CLARK", "ADAMS", "EVANS"};
  for (int r = 0; r < 5; ++r) {
    t.records.push_back({{names[r], std::to_string(r * 7 - 9),
                          "2001010" + std::to_string(r), r % 2 ? "T" : "F", ""},
                         r == 2});
  }
  return t;
}

void WriteSeeds(const std::string& dir) {
  testdata::TableSpec memo = Table();
  memo.version = 0x83;
  testdata::TableSpec lying = Table();
  lying.record_count = 9;
  const testdata::NdxSpec flat = fuzz::SeedNameIndex(0);
  const testdata::NdxSpec deep = fuzz::SeedNameIndex(1);
  const testdata::NdxSpec amount = fuzz::SeedAmountIndex(false);
  fuzz::WriteSeedFiles(
      dir, {
               {"natural", fuzz::PackTableInput(Table(), nullptr)},
               {"name_index", fuzz::PackTableInput(Table(), &flat)},
               {"deep_index", fuzz::PackTableInput(memo, &deep)},
               {"numeric_index", fuzz::PackTableInput(lying, &amount)},
           });
}

struct Files {
  std::string dir;
  bool ready = false;
};

// The folder of the files, made once and removed at exit (the state is
// never destroyed, so the exit handler can still read it).
Files& Folder() {
  static Files* f = [] {
    auto* files = new Files;
    files->dir = testdata::MakeTempDir("virno_table_fuzz");
    testdata::MemoSpec memo;
    std::string error;
    files->ready = !files->dir.empty() &&
                   testdata::WriteDbt(files->dir + "/T.DBT", memo, &error);
    std::atexit(+[] { testdata::RemoveTree(Folder().dir); });
    return files;
  }();
  return *f;
}

// The area's promises after a move.
void Check(const WorkArea& wa) {
  if (wa.record != nullptr &&
      (wa.record_number < 1 || wa.record_number > wa.table->record_count)) {
    std::abort();  // a record in hand that is not the one the number says
  }
}

// Skips from the current record to an end; the steps a walk may take.
void Walk(WorkArea& wa, bool forward, std::int64_t limit) {
  for (std::int64_t steps = 0;; ++steps) {
    if (steps > limit) std::abort();  // the walk does not end
    g_error.ErrorStatus = kOk;
    tb_Skip(forward ? 1 : -1);
    Check(wa);
    if (g_error.ErrorStatus != kOk || (forward ? wa.eof : wa.bof)) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_TABLE_SEEDS")) WriteSeeds(dir);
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
  std::int32_t numbers[2] = {0, 0};
  if (in.dbf_size >= 8) std::memcpy(numbers, in.dbf + in.dbf_size - 8, 8);

  ErrorReset();
  TableInit();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  tb_Use(files.dir + "/T", nullptr, in.ndx_size > 0 ? files.dir + "/I" : "");
  WorkArea* wa = CurrentWorkArea();
  if (wa != nullptr) {
    Check(*wa);
    // Whether the index fits the table: its count and first keys, read
    // without moving the current record; and whether the file could serve
    // the table, opened on its own.
    const std::int32_t before = wa->record_number;
    (void)IndexMismatchWords(1);
    if (wa->record_number != before) std::abort();
    Check(*wa);
    std::string expression;
    (void)IndexServesTable(files.dir + "/I", &expression);
    // The code page chosen from the table's bytes reads them all.
    (void)CodePageDescription();
    (void)DisplayText(
        std::string_view(reinterpret_cast<const char*>(in.dbf), in.dbf_size));
    // Walks are bounded by the entries an index can hold (its pages) or the
    // records the table has, whichever the order follows.
    const std::int64_t limit =
        static_cast<std::int64_t>(in.ndx_size + in.dbf_size + 2);
    for (int order = wa->index_count; order >= 0; --order) {
      SetOrder(order);
      tb_GoTop();
      Check(*wa);
      Walk(*wa, true, limit);
      tb_GoBottom();
      Check(*wa);
      Walk(*wa, false, limit);
      // Record numbers from -1 to count + 1, as the browser asks for them
      // (beyond that tb_Skip back would pass over each missing number).
      const std::int64_t count = wa->table->record_count;
      auto in_range = [count](std::int64_t n) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(
            INT32_MAX, ((n % (count + 3)) + count + 3) % (count + 3) - 1));
      };
      const auto last = static_cast<std::int32_t>(count);
      for (const std::int32_t n :
           {in_range(numbers[0]), in_range(numbers[1]), 0, 1, last,
            last < INT32_MAX ? last + 1 : last}) {
        tb_Go(n);
        Check(*wa);
        tb_Skip(1);
        Check(*wa);
        tb_Skip(-2.5);
        Check(*wa);
      }
      tb_Seek(std::string(reinterpret_cast<const char*>(in.dbf),
                          std::min<std::size_t>(in.dbf_size, 3)));
      Check(*wa);
      tb_Seek(static_cast<Real>(numbers[0]));
      Check(*wa);
      SetFilter("OK .AND. .NOT. DELETED() .AND. UPPER(NAME) >= LOWER(NAME)");
      tb_GoBottom();
      Walk(*wa, false, limit);
      // Memo values: "$" over the whole memo, LEN, the first characters.
      SetFilter("'A' $ NOTES .OR. LEN(NOTES) > 3 .OR. NOTES = 'x'");
      tb_GoTop();
      Walk(*wa, true, limit);
      SetFilter("");
    }
    tb_UnUse();
  }
  TableReset();
  return 0;
}
