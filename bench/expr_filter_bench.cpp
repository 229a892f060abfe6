// expr_filter_bench.cpp - the filter CITY = 'BOSTON' .AND. AMOUNT > 500
// evaluated with ex_evaluate over every record of a generated table of
// 1,000,000 records, beside a hand-written loop that makes the same test with
// memcmp and a number parse. Both read the records the same way
// (DbfReadRecord), so the difference is the cost of the expression engine.
// Prints records per second of each and their ratio.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "dbf/dbf.h"
#include "expr/expr.h"
#include "rate_reporter.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;

constexpr std::int64_t kRecords = 1000000;
// The hand-written loop and the count kept while writing must select the same records as this
// text, or both benchmarks report an error.
constexpr const char* kFilter = "CITY = 'BOSTON' .AND. AMOUNT > 500";

struct BenchTable {
  std::string folder;
  std::unique_ptr<DBFTable> table;
  // Both benchmarks compare their own count to this one.
  std::int64_t matches = 0;  // what the filter selects, counted when written
};

// NAME C(20), CITY C(12), AMOUNT N(10,2), QTY N(5): cities cycle through
// five names (BOSTON among them), amounts spread over -100..899.99.
BenchTable& Table() {
  // Built on the first call only, so the table is written and opened once and shared by both
  // benchmarks; it stays open until main closes it.
  static BenchTable t = [] {
    BenchTable b;
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 20},
                   {"CITY", 'C', 12},
                   {"AMOUNT", 'N', 10, 2},
                   {"QTY", 'N', 5}};
    // The header has to carry the final count up front, since the records are appended after it by
    // hand.
    spec.record_count = static_cast<std::int32_t>(kRecords);
    // The end-of-file byte is written by the loop below, after the last record.
    spec.eof_marker = false;
    b.folder = testdata::MakeTempDir("virno_expr_bench");
    std::string path = b.folder + "/bench.dbf";
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint8_t> header = testdata::BuildDbf(spec);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    static constexpr const char* kCities[] = {"BOSTON", "CHICAGO", "DENVER",
                                              "BOSTONIAN", "AUSTIN"};
    std::uint32_t seed = 12345;
    for (std::int64_t r = 1; r <= kRecords; ++r) {
      // A linear congruential step, so every run writes the same amounts: (seed >> 8) % 100000 is
      // 0..99999, and minus 10000 gives -10000..89999 cents, i.e. -100.00..899.99.
      seed = seed * 1103515245u + 12345u;
      std::int64_t cents =
          static_cast<std::int64_t>(seed >> 8) % 100000 - 10000;
      // r % 5 picks the city: records 5, 10, … are BOSTON and 3, 8, … are BOSTONIAN.
      const char* city = kCities[r % 5];
      char record[64];
      // One record is a space for the deletion flag, then each field padded or cut to its width: 1
      // + 20 + 12 + 10 + 5 = 48 bytes, within the 64-byte buffer; the amount is right-aligned with
      // leading spaces.
      int n = std::snprintf(record, sizeof record, " %-20.20s%-12.12s%10.2f%5d",
                            ("NAME" + std::to_string(r)).c_str(), city,
                            static_cast<double>(cents) / 100,
                            static_cast<int>(r % 1000));
      out.write(record, n);
      // cents > 50000 is exactly AMOUNT > 500 (50001 cents is 500.01). Comparing only 6 bytes also
      // counts BOSTONIAN, so the filter's '=' must stop at the length of 'BOSTON' for the counts
      // to agree.
      if (std::strncmp(city, "BOSTON", 6) == 0 && cents > 50000) {
        ++b.matches;
      }
    }
    out.put('\x1A');
    out.close();
    // Opened only after close, so the file is complete when read.
    if (DbfOpen(path, &b.table) != kOk) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      std::exit(1);
    }
    return b;
  }();
  return t;
}

void BM_ExprFilter(benchmark::State& state) {
  BenchTable& b = Table();
  std::unique_ptr<ExprCode> code;
  std::string message;
  // The filter is compiled once, outside the timed loop, so only evaluation is measured.
  if (ex_GetStack(&code, kExprSize) != kOk ||
      ex_Parse(kFilter, &message, code.get(), kExprSize) != kOk) {
    state.SkipWithError("the filter does not compile");
    return;
  }
  // These buffers receive each result and are reused for every record.
  std::uint8_t key[kMaxText];
  std::string text;
  text.reserve(kMaxText);
  std::uint16_t key_length = 0;
  std::uint16_t type = 0;
  std::int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (std::int32_t n = 1; n <= b.table->record_count; ++n) {
      const std::uint8_t* record = nullptr;
      if (DbfReadRecord(*b.table, n, &record) != kOk ||
          ex_evaluate(b.table.get(), record, key, &text, &key_length, &type,
                      code.get(), kExprSize) != kOk) {
        state.SkipWithError("evaluation failed");
        return;
      }
      // A record counts when the second character of the result text is 'T'.
      matches += text[1] == 'T';
    }
  }
  if (matches != b.matches) {
    state.SkipWithError("the filter selected other records");
  }
  // Counting records per iteration makes the reported rate records per second, the figure
  // PrintRatio compares.
  state.SetItemsProcessed(state.iterations() * b.table->record_count);
  state.counters["matches"] = static_cast<double>(matches);
}

void BM_HandWrittenLoop(benchmark::State& state) {
  BenchTable& b = Table();
  FieldRef city;
  FieldRef amount;
  if (DbfFindField(*b.table, "CITY", &city) != kOk ||
      DbfFindField(*b.table, "AMOUNT", &amount) != kOk) {
    state.SkipWithError("fields missing");
    return;
  }
  std::int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (std::int32_t n = 1; n <= b.table->record_count; ++n) {
      const std::uint8_t* record = nullptr;
      if (DbfReadRecord(*b.table, n, &record) != kOk) {
        state.SkipWithError("read failed");
        return;
      }
      const char* c = reinterpret_cast<const char*>(record) + city.offset;
      const char* a = reinterpret_cast<const char*>(record) + amount.offset;
      const char* end = a + amount.width;
      // std::from_chars does not skip leading spaces, so they are stepped over first; if parsing
      // fails, value stays 0 and the record is not counted.
      while (a < end && *a == ' ') {
        ++a;
      }
      double value = 0;
      std::from_chars(a, end, value);
      // The same 6-byte comparison as the writer's count, so BOSTONIAN matches here too.
      matches += std::memcmp(c, "BOSTON", 6) == 0 && value > 500;
    }
  }
  if (matches != b.matches) {
    state.SkipWithError("the loop selected other records");
  }
  state.SetItemsProcessed(state.iterations() * b.table->record_count);
  state.counters["matches"] = static_cast<double>(matches);
}

BENCHMARK(BM_ExprFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond);

// The ratio of the two rates, after the usual report.
void PrintRatio(double expr_rate, double loop_rate) {
  std::printf(
      "filter %.0f records/s, hand-written loop %.0f records/s: "
      "the loop is %.2fx faster (goal: within 4x)\n",
      expr_rate, loop_rate, loop_rate / expr_rate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The rates of these two benchmarks are handed to PrintRatio in this order: the filter's, then
  // the loop's.
  bench::TwoRateReporter reporter("BM_ExprFilter", "BM_HandWrittenLoop",
                                  PrintRatio);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  (void)DbfClose(&Table().table);
  // The table is closed on the line above, so it is no longer open when its folder is removed.
  testdata::RemoveTree(Table().folder);
  benchmark::Shutdown();
  return 0;
}
