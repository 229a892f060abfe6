// dbf_read_bench.cpp - record reading throughput.
//
// Builds a 1,000,000-record table in a temporary folder and reads it:
//   PlainSequentialRead   the floor: the file read front to back in
//                         60000-byte blocks, each record's deletion byte seen
//   ReadRecordAndValues   every record through DbfReadRecord + RecordToValues
//   ReadRecordOnly        every record through DbfReadRecord
//   RandomWalk/adaptive   20,000 records in random order (as a walk in index
//                         order jumps), with the adaptive refill
//   RandomWalk/centred    the same walk with every refill a full centred
//                         window
// Each prints records per second ("records/s").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "table/table.h"
#include "testdata/testdata.h"

namespace {

constexpr std::int64_t kRecords = 1000000;
constexpr int kWalkLength = 20000;

struct BenchState {
  std::string dir;
  std::string table;
  std::vector<std::int32_t> walk;  // record numbers in random order
};

BenchState g_bench;

bool MakeTable() {
  g_bench.dir = virno::testdata::MakeTempDir("virno-bench-");
  if (g_bench.dir.empty()) return false;
  virno::testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 20, 0}, {"FIRST", 'C', 12, 0},
                 {"BIRTH", 'D', 8, 0}, {"AMOUNT", 'N', 10, 2},
                 {"QTY", 'N', 5, 0},   {"RATE", 'N', 7, 3},
                 {"ACTIVE", 'L', 1, 0}};
  spec.generated = kRecords;
  g_bench.table = g_bench.dir + "/bench.dbf";
  std::string error;
  if (!virno::testdata::WriteDbf(g_bench.table, spec, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::mt19937 random(42);
  std::uniform_int_distribution<std::int32_t> pick(1, kRecords);
  for (int i = 0; i < kWalkLength; ++i) g_bench.walk.push_back(pick(random));
  return true;
}

std::unique_ptr<virno::DBFTable> OpenTable(benchmark::State& state) {
  std::unique_ptr<virno::DBFTable> t;
  if (virno::DbfOpen(g_bench.table, &t) != virno::kOk) {
    state.SkipWithError("DbfOpen failed");
  }
  return t;
}

// Reports the rate of n records per iteration as records/s.
void CountRecords(benchmark::State& state, std::int64_t n) {
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// Reads record n and converts it into values; false (and the benchmark
// skipped) when the read fails.
bool ReadValues(benchmark::State& state, virno::DBFTable& t, std::int32_t n,
                std::vector<std::uint8_t>& values) {
  const std::uint8_t* record = nullptr;
  if (virno::DbfReadRecord(t, n, &record) != virno::kOk) {
    state.SkipWithError("read failed");
    return false;
  }
  virno::RecordToValues(t.fields, record, values.data());
  benchmark::DoNotOptimize(values.data());
  return true;
}

void PlainSequentialRead(benchmark::State& state) {
  int fd = open(g_bench.table.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  unsigned char header[32];
  if (pread(fd, header, sizeof header, 0) != 32) {
    state.SkipWithError("short header");
    close(fd);
    return;
  }
  std::size_t header_length = header[8] | header[9] << 8;
  std::size_t record_length = header[10] | header[11] << 8;
  std::size_t per_block = virno::kRecordWindowSize / record_length;
  std::vector<unsigned char> block(per_block * record_length);
  for (auto _ : state) {
    std::int64_t deleted = 0;
    std::int64_t seen = 0;
    off_t offset = static_cast<off_t>(header_length);
    while (seen < kRecords) {
      ssize_t got = pread(fd, block.data(), block.size(), offset);
      if (got <= 0) break;
      std::size_t records = static_cast<std::size_t>(got) / record_length;
      for (std::size_t r = 0; r < records && seen < kRecords; ++r, ++seen) {
        deleted += block[r * record_length] == '*';
      }
      offset += got;
    }
    benchmark::DoNotOptimize(deleted);
  }
  CountRecords(state, kRecords);
  close(fd);
}

void ReadRecordAndValues(benchmark::State& state) {
  std::unique_ptr<virno::DBFTable> t = OpenTable(state);
  if (!t) return;
  std::vector<std::uint8_t> values(virno::ValuesBufferSize(t->fields));
  for (auto _ : state) {
    for (std::int32_t n = 1; n <= t->record_count; ++n) {
      if (!ReadValues(state, *t, n, values)) break;
    }
  }
  CountRecords(state, kRecords);
  (void)virno::DbfClose(&t);
}

void ReadRecordOnly(benchmark::State& state) {
  std::unique_ptr<virno::DBFTable> t = OpenTable(state);
  if (!t) return;
  for (auto _ : state) {
    std::int64_t deleted = 0;
    for (std::int32_t n = 1; n <= t->record_count; ++n) {
      const std::uint8_t* record = nullptr;
      if (virno::DbfReadRecord(*t, n, &record) != virno::kOk) {
        state.SkipWithError("read failed");
        break;
      }
      deleted += record[0] == '*';
    }
    benchmark::DoNotOptimize(deleted);
  }
  CountRecords(state, kRecords);
  (void)virno::DbfClose(&t);
}

// Argument 1: the adaptive refill; 0: every refill the full centred window
// (the refill policy's counters are reset before each read, so it never sees
// a run of sparse refills).
void RandomWalk(benchmark::State& state) {
  bool adaptive = state.range(0) == 1;
  std::unique_ptr<virno::DBFTable> t = OpenTable(state);
  if (!t) return;
  std::vector<std::uint8_t> values(virno::ValuesBufferSize(t->fields));
  for (auto _ : state) {
    for (std::int32_t n : g_bench.walk) {
      if (!adaptive) {
        t->window.sparse_refills = 0;
        t->window.run = t->window.capacity;
      }
      if (!ReadValues(state, *t, n, values)) break;
    }
  }
  CountRecords(state, kWalkLength);
  (void)virno::DbfClose(&t);
}

BENCHMARK(PlainSequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecordAndValues)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecordOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomWalk)
    ->ArgName("adaptive")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!MakeTable()) {
    virno::testdata::RemoveTree(g_bench.dir);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  virno::testdata::RemoveTree(g_bench.dir);
  return 0;
}
