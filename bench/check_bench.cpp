// check_bench.cpp - the check of a generated table of 1,000,000 records
// (CheckTable without indexes) beside the filter-scan floor: a hand-written
// loop that reads the file through a 60,000-byte window and memcmp's one
// field per record. Then the index check on 1,000,000 entries: the walk of
// the index alone (NdxCheck), and the whole check of the table with it
// (walk, every record's key computed and compared). Prints the ratio of
// the table check to the floor and the index check's times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "table/table.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;

constexpr std::int32_t kRecords = 1000000;
// The floor scan reads only whole records per read, so with the 57-byte records that Files writes,
// this gives 60000 / 57 = 1052 records a read.
constexpr std::size_t kWindow = 60000;

struct BenchFiles {
  std::string folder;
  std::string table;
  std::string index;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint16_t city_offset = 0;
};

// The product is taken in 64 bits because 1,000,000 × 7919 overflows int32. Since 7919 shares no
// factor with 1,000,000, records 1..1,000,000 get distinct names, so no two index keys are equal:
// r = 1 gives NAME0007919, r = 200 gives NAME0583800, and r = 1,000,000 gives NAME0000000.
std::string NameOf(std::int32_t r) {
  char name[32];
  std::snprintf(name, sizeof name, "NAME%07lld",
                static_cast<long long>(std::int64_t{r} * 7919 % kRecords));
  return name;
}

// main deletes the folder only when this is set, so a run whose filter matched no benchmark does
// not build the files just to remove them.
bool g_files_made = false;  // Files() wrote the table and its index

// NAME C(20), CITY C(12), AMOUNT N(10,2), QTY N(5), JOINED D, ACTIVE L;
// the index on NAME, every record under its key.

BenchFiles& Files() {
  // The static lambda runs once, on the first call. Every benchmark calls Files() before its timed
  // loop, so writing the files is never timed.
  static BenchFiles f = [] {
    g_files_made = true;
    BenchFiles b;
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 20},      {"CITY", 'C', 12},
                   {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5},
                   {"JOINED", 'D', 8},     {"ACTIVE", 'L', 1}};
    spec.record_count = kRecords;
    spec.eof_marker = false;
    b.folder = testdata::MakeTempDir("virno_check_bench");
    b.table = b.folder + "/BENCH.DBF";
    b.index = b.folder + "/BENCHNAM.NDX";
    b.header_length = testdata::NaturalHeaderLength(spec);
    b.record_length = testdata::NaturalRecordLength(spec);
    // CITY starts after the one-byte deletion flag and the 20-byte NAME.
    b.city_offset = 21;
    std::ofstream out(b.table, std::ios::binary);
    const std::vector<std::uint8_t> header = testdata::BuildDbf(spec);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    // BOSTONIAN also begins with BOSTON, so the floor's 6-byte compare matches r % 5 == 0 and r %
    // 5 == 3, which is 400,000 of the records.
    static constexpr const char* kCities[] = {"BOSTON", "CHICAGO", "DENVER",
                                              "BOSTONIAN", "AUSTIN"};
    testdata::NdxSpec ndx;
    ndx.expression = "NAME";
    ndx.key_length = 20;
    ndx.entries.reserve(kRecords);
    std::uint32_t seed = 12345;
    for (std::int32_t r = 1; r <= kRecords; ++r) {
      // This is a linear congruential step that wraps in unsigned 32 bits. (seed >> 8) % 100000 -
      // 10000 gives cents from -10000 to 89999, that is -100.00 to 899.99, which always fits
      // N(10,2).
      seed = seed * 1103515245u + 12345u;
      const std::int64_t cents =
          static_cast<std::int64_t>(seed >> 8) % 100000 - 10000;
      const std::string name = NameOf(r);
      char record[80];
      // The leading space is an undeleted flag. The precisions pad or cut each field to its width,
      // giving 1+20+12+10+5+8+1 = 57 bytes. Days stop at 28, so every date is valid in any month.
      const int n = std::snprintf(
          record, sizeof record, " %-20.20s%-12.12s%10.2f%5d%04d%02d%02d%c",
          name.c_str(), kCities[r % 5], static_cast<double>(cents) / 100,
          static_cast<int>(r % 1000), 1950 + r % 70, 1 + r % 12, 1 + r % 28,
          "TFYN"[r % 4]);
      out.write(record, n);
      ndx.entries.push_back({name, r});
    }
    out.close();
    std::string error;
    // This failure happens inside the static initializer, where there is no benchmark State to
    // skip, so the process exits instead.
    if (!testdata::WriteNdx(b.index, ndx, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return b;
  }();
  return f;
}

void Check(benchmark::State& state, bool with_index) {
  BenchFiles& f = Files();
  std::vector<std::string> indexes;
  if (with_index) indexes.push_back(f.index);
  CheckReport report;
  // The report is checked each iteration, so a time is kept only for a check that found nothing
  // and counted every record.
  for (auto _ : state) {
    if (CheckTable(f.table, indexes, nullptr, nullptr, &report) != kOk ||
        !report.findings.empty() || report.records != kRecords) {
      state.SkipWithError("the check found something or failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CheckTable(benchmark::State& state) {
  Check(state, false);
}
void BM_CheckTableAndIndex(benchmark::State& state) {
  Check(state, true);
}

void BM_IndexWalk(benchmark::State& state) {
  BenchFiles& f = Files();
  NdxCheckReport report;
  // visited is passed as the callback's context and counted through it. It is reset each iteration
  // so that the comparison with kRecords covers one walk.
  std::int64_t visited = 0;
  for (auto _ : state) {
    visited = 0;
    if (NdxCheck(
            f.index, kRecords,
            [](void* context, std::int32_t, const std::uint8_t*) {
              ++*static_cast<std::int64_t*>(context);
            },
            &visited, &report) != kOk ||
        visited != kRecords || !report.findings.empty()) {
      state.SkipWithError("the walk failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The floor: the records read through a 60,000-byte window, one field
// compared per record.
void BM_ScanFloor(benchmark::State& state) {
  BenchFiles& f = Files();
  DosFile file;
  if (DosOpen(f.table, &file) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  const std::size_t per_window = kWindow / f.record_length;
  std::vector<std::uint8_t> window(per_window * f.record_length);
  std::int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (std::int32_t first = 1; first <= kRecords;) {
      // The last read is shorter. With 1052 records a read, 950 full windows cover 999,400
      // records, leaving 600.
      const std::size_t n = std::min<std::size_t>(
          per_window, static_cast<std::size_t>(kRecords - first + 1));
      // The offset is computed in 64 bits: header plus (first - 1) record lengths.
      const std::int64_t at =
          f.header_length +
          static_cast<std::int64_t>(first - 1) * f.record_length;
      if (DosReadAt(file, at, window.data(), n * f.record_length) != 0) {
        state.SkipWithError("read failed");
        return;
      }
      for (std::size_t i = 0; i < n; ++i) {
        matches +=
            std::memcmp(window.data() + i * f.record_length + f.city_offset,
                        "BOSTON", 6) == 0;
      }
      first += static_cast<std::int32_t>(n);
    }
    // Without this, the compare loop's result is unused and the loop could be dropped.
    benchmark::DoNotOptimize(matches);
  }
  (void)DosClose(&file);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTableAndIndex)->Unit(benchmark::kMillisecond);

// Prints the figures that matter after the usual report.
class CheckReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Only individual runs and the median are kept, not the mean or spread aggregates. When
      // several arrive for one name, the last one assigned wins.
      if (!(run.aggregate_name.empty() || run.aggregate_name == "median")) {
        continue;
      }
      // The time is in the unit set at registration, milliseconds here.
      const double ms = run.GetAdjustedRealTime();
      const std::string& name = run.run_name.function_name;
      if (name == "BM_ScanFloor") floor_ = ms;
      if (name == "BM_CheckTable") table_ = ms;
      if (name == "BM_IndexWalk") walk_ = ms;
      if (name == "BM_CheckTableAndIndex") both_ = ms;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Each field stays 0 until its benchmark reports, so a line is printed only when every
    // benchmark it uses has run.
    if (floor_ > 0 && table_ > 0) {
      std::printf(
          "table check of 1,000,000 records: %.1f ms, scan floor %.1f ms: "
          "%.2fx the floor (goal: within 3x)\n",
          table_, floor_, table_ / floor_);
    }
    if (walk_ > 0 && both_ > 0 && table_ > 0) {
      std::printf(
          "index check of 1,000,000 entries: walk %.1f ms; with every "
          "record's key compared %.1f ms beyond the table check\n",
          walk_, both_ - table_);
    }
  }

 private:
  double floor_ = 0;
  double table_ = 0;
  double walk_ = 0;
  double both_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CheckReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Files() returns the already built static here, so calling it builds nothing.
  if (g_files_made) testdata::RemoveTree(Files().folder);
  benchmark::Shutdown();
  return 0;
}
