// scan_bench.cpp - filter scans of the table engine beside hand-written
// floors over the same files, in one run. The table: 1,000,000 generated
// records of NAME C(30), CITY C(24), STATE C(2), AMOUNT N(12,2), SINCE D,
// ACTIVE L, NOTE C(40) (118 bytes a record) and an index on NAME, written
// into a temporary folder and removed at the end, also when the run is
// interrupted (Ctrl-C, kill) or aborts.
//
//   natural/<filter>   SetFilter, then tb_GoTop in record order: a filter
//                      that matches nothing walks every record;
//   floor/window       the floor of those: the file read in 60,000-byte
//                      windows with pread, memcmp of NAME in every record;
//   indexed/filter     the NAME filter in the order of the index;
//   indexed/skip       tb_GoTop and tb_Skip(1) to the end in index order,
//                      no filter (every record made current);
//   floor/index_map    the floor of those: the leaves read once each with
//                      pread, every record touched through a memory map of
//                      the table and NAME compared with memcmp.
// Each runs five times; the best time is kept, and the ratios to the floors
// are printed at the end, in wall time and in processor time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "error/error.h"
#include "table/table.h"
#include "temp_folder.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"
#include "util/util.h"

namespace {

using namespace virno;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kNameWidth = 30;
// Compared with NAME in every record; no record holds it.
constexpr char kMissing[] = "NOBODY AT ALL";

struct ScanData {
  std::string dir;
  std::string table;
  std::string index;
  testdata::NdxLayout layout;
};

bool g_written = false;  // Data() wrote the files

const ScanData& Data() {
  static const ScanData data = [] {
    g_written = true;
    ScanData d;
    d.dir = testdata::MakeTempDir("virno-scan-bench");
    bench::RemoveFolderAtEnd(d.dir);  // also when interrupted or aborted
    d.table = d.dir + "/SCAN.DBF";
    d.index = d.dir + "/SCANNAME.NDX";
    testdata::TableSpec spec;
    spec.fields = {
        {"NAME", 'C', kNameWidth}, {"CITY", 'C', 24}, {"STATE", 'C', 2},
        {"AMOUNT", 'N', 12, 2},    {"SINCE", 'D'},    {"ACTIVE", 'L'},
        {"NOTE", 'C', 40}};
    spec.generated = kRecords;
    std::string error;
    if (d.dir.empty() || !testdata::WriteDbf(d.table, spec, &error)) {
      std::fprintf(stderr, "scan_bench: %s\n", error.c_str());
      std::abort();
    }
    testdata::NdxSpec ndx;
    ndx.expression = "NAME";
    ndx.key_length = kNameWidth;
    ndx.entries.reserve(static_cast<std::size_t>(kRecords));
    for (std::int64_t r = 1; r <= kRecords; ++r) {
      ndx.entries.push_back(
          {testdata::StoredValue(spec.fields[0],
                                 testdata::GeneratedValue(spec.fields[0], r)),
           static_cast<std::int32_t>(r)});
    }
    if (!testdata::WriteNdx(d.index, ndx, &error, &d.layout)) {
      std::fprintf(stderr, "scan_bench: %s\n", error.c_str());
      std::abort();
    }
    return d;
  }();
  return data;
}

void OpenEngine(bool indexed) {
  ErrorReset();
  TableInit();
  tb_Use(Data().table, nullptr, indexed ? Data().index : "");
  if (g_error.ErrorStatus != kOk) std::abort();
}

void CloseEngine() {
  tb_UnUse();
  TableReset();
}

// --- The engine -------------------------------------------------------------

// SetFilter(filter), then tb_GoTop: no record matches, so every record is
// read and tested.
void BM_FilterScan(benchmark::State& state, bool indexed,
                   const std::string& filter) {
  OpenEngine(indexed);
  SetFilter(filter);
  if (g_error.ErrorStatus != kOk) state.SkipWithError("the filter failed");
  for (auto _ : state) {
    tb_GoTop();
    if (CurrentWorkArea()->record_number != 0) {
      state.SkipWithError("a record matched");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  CloseEngine();
}

void BM_SkipWalk(benchmark::State& state) {
  OpenEngine(true);
  std::int64_t records = 0;
  for (auto _ : state) {
    tb_GoTop();
    while (!IsEof()) {
      ++records;
      tb_Skip(1);
    }
  }
  if (records != state.iterations() * kRecords) {
    state.SkipWithError("the walk missed records");
  }
  state.SetItemsProcessed(records);
  CloseEngine();
}

// --- Floors -----------------------------------------------------------------

struct RawHeader {
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
};

RawHeader ReadRawHeader(int fd) {
  std::uint8_t head[32];
  if (::pread(fd, head, sizeof head, 0) != 32) std::abort();
  return {GetWord(head + 8), GetWord(head + 10)};
}

void BM_FloorWindow(benchmark::State& state) {
  const int fd = ::open(Data().table.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  const RawHeader h = ReadRawHeader(fd);
  const std::size_t per_window = kRecordWindowSize / h.record_length;
  std::vector<std::uint8_t> window(per_window * h.record_length);
  const std::size_t missing = std::strlen(kMissing);
  std::int64_t matches = 0;
  for (auto _ : state) {
    std::int64_t seen = 0;
    off_t at = h.header_length;
    while (seen < kRecords) {
      const ssize_t got = ::pread(fd, window.data(), window.size(), at);
      if (got <= 0) std::abort();
      const std::size_t n = static_cast<std::size_t>(got) / h.record_length;
      for (std::size_t i = 0; i < n && seen < kRecords; ++i, ++seen) {
        matches += std::memcmp(window.data() + i * h.record_length + 1,
                               kMissing, missing) == 0;
      }
      at += got;
    }
  }
  benchmark::DoNotOptimize(matches);
  state.SetItemsProcessed(state.iterations() * kRecords);
  ::close(fd);
}

// Every leaf in key order, each read once; fn gets each entry's record.
template <typename Fn>
void WalkLeaves(int fd, int entry_size, std::int32_t page, int level, Fn& fn) {
  std::uint8_t buf[512];
  if (::pread(fd, buf, sizeof buf, static_cast<off_t>(page) * 512) != 512) {
    std::abort();
  }
  const int n = buf[0];
  if (level == 0) {
    for (int i = 0; i < n; ++i) fn(GetLong(buf + 4 + i * entry_size + 4));
    return;
  }
  for (int i = 0; i <= n; ++i) {
    WalkLeaves(fd, entry_size, GetLong(buf + 4 + i * entry_size), level - 1,
               fn);
  }
}

void BM_FloorIndexMap(benchmark::State& state) {
  const ScanData& d = Data();
  const int index = ::open(d.index.c_str(), O_RDONLY);
  const int table = ::open(d.table.c_str(), O_RDONLY);
  struct stat st {};
  if (index < 0 || table < 0 || ::fstat(table, &st) != 0) std::abort();
  std::uint8_t head[512];
  if (::pread(index, head, sizeof head, 0) != 512) std::abort();
  const std::int32_t root = GetLong(head);
  const int entry_size = GetWord(head + 18);
  const RawHeader h = ReadRawHeader(table);
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, table, 0);
  if (map == MAP_FAILED) std::abort();
  const auto* base = static_cast<const std::uint8_t*>(map);
  const std::size_t missing = std::strlen(kMissing);
  std::int64_t matches = 0;
  std::int64_t records = 0;
  auto visit = [&](std::int32_t r) {
    const std::uint8_t* p = base + h.header_length +
                            static_cast<std::size_t>(r - 1) * h.record_length;
    matches += std::memcmp(p + 1, kMissing, missing) == 0;
    ++records;
  };
  for (auto _ : state)
    WalkLeaves(index, entry_size, root, d.layout.depth, visit);
  benchmark::DoNotOptimize(matches);
  if (records != state.iterations() * kRecords) {
    state.SkipWithError("the walk missed records");
  }
  state.SetItemsProcessed(records);
  ::munmap(map, size);
  ::close(table);
  ::close(index);
}

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5)
      ->ComputeStatistics("min", Min)
      ->ReportAggregatesOnly(true);
}

const std::string kNameFilter = std::string("NAME = '") + kMissing + "'";

// Prints each scan's best time beside its floor's and their ratio, in wall
// time and in processor time (the machine may be shared: processor time
// leaves out the time the benchmark waited for a processor).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "min") {
        best_[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                             run.GetAdjustedCPUTime()};
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const Times window = Best("floor/window");
    const Times index = Best("floor/index_map");
    std::printf("\n%-38s %8s %8s %6s %8s %8s %6s\n",
                "best of 5 (1,000,000 records)", "wall ms", "floor", "ratio",
                "cpu ms", "floor", "ratio");
    for (const auto& [name, t] : best_) {
      if (name.rfind("floor/", 0) == 0) continue;
      const Times f = name.rfind("natural/", 0) == 0 ? window : index;
      std::printf("%-38s %8.1f %8.1f %5.2fx %8.1f %8.1f %5.2fx\n", name.c_str(),
                  t.wall, f.wall, f.wall > 0 ? t.wall / f.wall : 0, t.cpu,
                  f.cpu, f.cpu > 0 ? t.cpu / f.cpu : 0);
    }
  }

 private:
  struct Times {
    double wall = 0;  // ms
    double cpu = 0;
  };
  Times Best(const std::string& name) const {
    const auto it = best_.find(name);
    return it == best_.end() ? Times{} : it->second;
  }
  std::map<std::string, Times> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Configure(benchmark::RegisterBenchmark("floor/window", BM_FloorWindow));
  const std::vector<std::string> filters = {
      kNameFilter,    "AMOUNT > 99999999",         "SINCE < CTOD('01/01/1800')",
      "'ZZZ' $ NOTE", "STATE = 'ZZ' .AND. ACTIVE", "UPPER(CITY) = 'NOWHERE'",
  };
  for (const std::string& f : filters) {
    Configure(benchmark::RegisterBenchmark(("natural/" + f).c_str(),
                                           BM_FilterScan, false, f));
  }
  Configure(benchmark::RegisterBenchmark("floor/index_map", BM_FloorIndexMap));
  Configure(benchmark::RegisterBenchmark(("indexed/" + kNameFilter).c_str(),
                                         BM_FilterScan, true, kNameFilter));
  Configure(benchmark::RegisterBenchmark("indexed/skip", BM_SkipWalk));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_written) testdata::RemoveTree(Data().dir);
  return 0;
}
