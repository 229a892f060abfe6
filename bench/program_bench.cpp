// program_bench.cpp - the whole program, headless and in this process, on
// the table of ndx_bench: 1,000,000 generated records (NAME C20, CITY C12)
// with a 1,000,000-entry index on NAME (key length 20), browsed in index
// order on the 80 x 25 screen.
//   first_screen   RunProgram from start-up to the first grid drawn and
//                  read, ended at once with Esc (the close included);
//   key/Down       mean time of one Down over 10,000 Downs: after the 21st
//                  each scrolls the grid by one record (22 rows repainted);
//   key/PgDn       mean time of one PgDn over 10,000 (21 records on, 22
//                  rows repainted);
//   key/CtrlPgDn   mean time of one Ctrl-PgDn over 10,000 (the last entry
//                  of the index, one row painted, 21 blanked).
// A key's time is the session with the keys less the session with Esc
// alone, divided by the number of keys. bench/program_bench.sh prints these
// beside the engine floors of ndx_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "name_table.h"
#include "platform/platform.h"

namespace {

using namespace virno;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kKeys = 10'000;

const bench::NameTable& Data() {
  static const bench::NameTable data =
      bench::WriteNameTable("virno-program-bench", kRecords);
  return data;
}

// Seconds the program takes from start-up to its end on the key script
// (which must end the browse).
double TimedSession(const std::string& keys) {
  const bench::NameTable& d = Data();
  if (!HeadlessStartForTests(keys)) std::abort();
  const char* const argv[] = {d.table.c_str(), d.index.c_str()};
  const auto start = std::chrono::steady_clock::now();
  const int status = RunProgram(2, argv);
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) std::abort();
  return std::chrono::duration<double>(end - start).count();
}

void BM_FirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(TimedSession("Esc"));
  }
}

void BM_Key(benchmark::State& state, const std::string& key) {
  std::string keys;
  for (int i = 0; i < kKeys; ++i) {
    keys += key + " ";
  }
  keys += "Esc";
  for (auto _ : state) {
    const double base = TimedSession("Esc");
    const double total = TimedSession(keys);
    state.SetIterationTime((total - base) / kKeys);
  }
  state.counters["keys"] = kKeys;
}

BENCHMARK(BM_FirstScreen)
    ->Name("first_screen")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Key, Down, std::string("Down"))
    ->Name("key/Down")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Key, PgDn, std::string("PgDn"))
    ->Name("key/PgDn")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Key, CtrlPgDn, std::string("C-PgDn"))
    ->Name("key/CtrlPgDn")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return virno::bench::RunThenRemoveNameTables(argc, argv);
}
