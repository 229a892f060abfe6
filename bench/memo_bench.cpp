// memo_bench.cpp - memo reading against a hand-written floor.
//
// Writes a memo file of each layout (dBASE III and IV .DBT, FoxPro .FPT)
// twice in a temporary folder: 2,000 memos of 200 bytes and 16 memos of
// 1 MB. Then, for each file:
//   MemoRead     every memo through MemoRead into one reused buffer
//   MemoStat     every memo's size and kind only
//   PreadFloor   the floor: one pread of each memo's bytes, whose offsets
//                and lengths are known from the writer, into one buffer
// Each prints bytes per second; after the report one line per file gives
// MemoRead's and MemoStat's time over the floor's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "testdata/memo_writer.h"
#include "testdata/testdata.h"

namespace {

using virno::testdata::MemoFileSpec;
using virno::testdata::MemoFormat;

// One written memo file, holding what the three benchmarks need to read it back: block numbers for
// the library calls and byte offsets for the pread floor.
struct MemoSet {
  std::string name;  // e.g. "fpt/200"
  std::string path;
  // Passed to MemoOpen: 0x8B for the dBASE IV file, 0x83 for the other two.
  std::uint8_t version = 0x83;
  // Each memo's starting block, as WriteMemoFile returned it, in write order.
  std::vector<std::uint64_t> blocks;
  std::vector<std::int64_t> offsets;  // of each memo's bytes
  std::size_t memo_size = 0;
};

struct BenchState {
  std::string dir;
  std::vector<MemoSet> sets;  // layout x size, see Sets()
};

// Function-local static, so MakeSets, the benchmarks and main all share one instance, built on its
// first call.
BenchState& State() {
  static BenchState s;
  return s;
}

constexpr MemoFormat kFormats[] = {MemoFormat::kDbt3, MemoFormat::kDbt4,
                                   MemoFormat::kFpt};
const char* const kFormatNames[] = {"dbt3", "dbt4", "fpt"};
// Indexed together with kCounts by z, so each file holds 2,000 x 200 = 400,000 or 16 x 1,048,576 =
// 16,777,216 memo bytes.
constexpr std::size_t kSizes[] = {200, 1 << 20};
constexpr std::size_t kCounts[] = {2000, 16};

bool MakeSets() {
  BenchState& s = State();
  s.dir = virno::testdata::MakeTempDir("virno-memo-bench-");
  if (s.dir.empty()) return false;
  // The sets are pushed in the order f * 2 + z, and AllSets' arguments 0..5 index them in that
  // order; for example, argument 5 is the FoxPro file of 1 MB memos, named "fpt/1048576".
  for (std::size_t f = 0; f < 3; ++f) {
    for (std::size_t z = 0; z < 2; ++z) {
      MemoSet set;
      set.name = std::string(kFormatNames[f]) + "/" + std::to_string(kSizes[z]);
      MemoFileSpec spec;
      spec.format = kFormats[f];
      for (std::size_t i = 0; i < kCounts[z]; ++i) {
        // Memo i is filled with one letter cycling from 'a' through 'z', then gets a CR LF pair
        // every 72 bytes from offset 70; a 200-byte memo has them at 70-71 and 142-143.
        std::string text(kSizes[z], static_cast<char>('a' + i % 26));
        for (std::size_t at = 70; at < text.size(); at += 72) {
          text[at] = '\r';
          text[at + 1] = '\n';
        }
        spec.memos.push_back(virno::testdata::Memo(std::move(text)));
      }
      std::vector<std::uint32_t> blocks;
      // The file name carries the format and z, for example dbt41.dbt for the dBASE IV file of 1
      // MB memos.
      set.path = s.dir + "/" + kFormatNames[f] + std::to_string(z) +
                 (kFormats[f] == MemoFormat::kFpt ? ".fpt" : ".dbt");
      std::string error;
      if (!virno::testdata::WriteMemoFile(set.path, spec, &blocks, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
      }
      const std::uint32_t bs = virno::testdata::MemoBlockSize(spec);
      // dBASE III memo bytes start at the block itself; the other layouts have 8 bytes before the
      // text. With a block size of 64, block 3 of an FPT file gives 3 * 64 + 8 = 200.
      const std::int64_t header = kFormats[f] == MemoFormat::kDbt3 ? 0 : 8;
      for (std::uint32_t b : blocks) {
        set.blocks.push_back(b);
        set.offsets.push_back(static_cast<std::int64_t>(b) * bs + header);
      }
      set.memo_size = kSizes[z];
      set.version = kFormats[f] == MemoFormat::kDbt4 ? 0x8B : 0x83;
      s.sets.push_back(std::move(set));
    }
  }
  return true;
}

// Bytes count only the memo text: iterations x memos x memo size, so one pass over a 200-byte file
// is 400,000 bytes. The label is the set name, which RatioReporter uses to pair up the three
// benchmarks.
void SetBytes(benchmark::State& state, const MemoSet& set) {
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(set.blocks.size() *
                                                    set.memo_size));
  state.SetLabel(set.name);
}

void BM_MemoRead(benchmark::State& state) {
  // range(0) is the set's index from AllSets, in MakeSets order.
  const MemoSet& set = State().sets[static_cast<std::size_t>(state.range(0))];
  std::unique_ptr<virno::MemoFile> memo;
  if (virno::MemoOpen(set.path, set.version, &memo) != virno::kOk) {
    state.SkipWithError("cannot open the memo file");
    return;
  }
  std::string data;
  virno::MemoInfo info;
  for (auto _ : state) {
    // data is reused for every read, and any memo that does not come back at its full written size
    // ends the run.
    for (std::uint64_t b : set.blocks) {
      if (virno::MemoRead(*memo, b, 'M', 0, virno::kMemoCap, &data, &info) !=
              virno::kOk ||
          data.size() != set.memo_size) {
        state.SkipWithError("memo not read whole");
        return;
      }
      benchmark::DoNotOptimize(data.data());
    }
  }
  SetBytes(state, set);
  (void)virno::MemoClose(&memo);
}

void BM_MemoStat(benchmark::State& state) {
  const MemoSet& set = State().sets[static_cast<std::size_t>(state.range(0))];
  std::unique_ptr<virno::MemoFile> memo;
  if (virno::MemoOpen(set.path, set.version, &memo) != virno::kOk) {
    state.SkipWithError("cannot open the memo file");
    return;
  }
  virno::MemoInfo info;
  for (auto _ : state) {
    for (std::uint64_t b : set.blocks) {
      // Only the reported size is checked, since MemoStat returns no bytes.
      if (virno::MemoStat(*memo, b, 'M', 0, &info) != virno::kOk ||
          info.size != set.memo_size) {
        state.SkipWithError("memo size wrong");
        return;
      }
    }
  }
  SetBytes(state, set);
  (void)virno::MemoClose(&memo);
}

// The floor does no header or block parsing: it reads exactly memo_size bytes at each offset
// MakeSets computed.
void BM_PreadFloor(benchmark::State& state) {
  const MemoSet& set = State().sets[static_cast<std::size_t>(state.range(0))];
  const int fd = ::open(set.path.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open the memo file");
    return;
  }
  std::string data(set.memo_size, '\0');
  for (auto _ : state) {
    for (std::int64_t at : set.offsets) {
      if (::pread(fd, data.data(), set.memo_size, at) !=
          static_cast<ssize_t>(set.memo_size)) {
        state.SkipWithError("short read");
        break;
      }
      benchmark::DoNotOptimize(data.data());
    }
  }
  SetBytes(state, set);
  ::close(fd);
}

// One argument per set, 0 through 5, matching the six sets MakeSets writes.
void AllSets(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < 6; ++i) b->Arg(i);
}

BENCHMARK(BM_MemoRead)->Apply(AllSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoStat)->Apply(AllSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreadFloor)->Apply(AllSets)->Unit(benchmark::kMicrosecond);

// Prints, per memo file, the time of MemoRead and MemoStat over the floor's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps one time per label and function: the run itself when there are no repetitions, or the
  // median when there are. Mean, stddev and runs with zero iterations are skipped, and a later
  // matching run overwrites an earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!(run.aggregate_name.empty() || run.aggregate_name == "median") ||
          run.iterations == 0) {
        continue;
      }
      // All three benchmarks use microseconds, so the ratios printed by Finalize have no unit.
      const double seconds =
          run.GetAdjustedRealTime();  // per iteration, in the run's unit
      times_[run.report_label][run.run_name.function_name] = seconds;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [label, t] : times_) {
      // A function with no recorded time reads as 0, so a skipped MemoRead prints 0.00x instead of
      // being left out.
      auto get = [&t](const char* name) {
        auto it = t.find(name);
        return it == t.end() ? 0.0 : it->second;
      };
      const double floor = get("BM_PreadFloor");
      // Labels without a positive floor time print no line. For example, a MemoRead time of 300
      // against a floor of 100 prints 3.00x.
      if (floor <= 0) continue;
      std::printf("%-12s MemoRead %.2fx the pread floor, MemoStat %.2fx\n",
                  label.c_str(), get("BM_MemoRead") / floor,
                  get("BM_MemoStat") / floor);
    }
  }

 private:
  // Label to function name to time per iteration. The outer map is ordered, so the lines come out
  // sorted by label, and dbt3/1048576 comes before dbt3/200.
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The files must exist before any benchmark runs, because each one indexes State().sets; if
  // writing fails, nothing is run.
  if (!MakeSets()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  virno::testdata::RemoveTree(State().dir);
  benchmark::Shutdown();
  return 0;
}
