// screen_bench.cpp - the program at other screen sizes, headless and in this
// process, on the table of ndx_bench: 1,000,000 generated records (NAME C20,
// CITY C12) browsed in the order of its 1,000,000-entry index on NAME.
//   first_screen/COLSxROWS  RunProgram from start-up to the first grid drawn
//                           and read at that size, ended at once with Esc
//                           (the close included); 240 x 25 and 80 x 67 show
//                           what the columns and the rows cost alone;
//   resize/COLSxROWS        from a resize event to the next screen drawn:
//                           mean over 2,000 alternations between 80 x 25 and
//                           that size (the grid laid out and filled again),
//                           the session with Esc alone subtracted;
//   floor/cells/COLSxROWS   the floor of any screen: every cell written once
//                           through the cell writer, as a run of text.
// bench/screen_bench.sh prints these with their goals: the first screen at
// 240 x 67 in at most twice the time of 80 x 25, a resize in at most 10 ms.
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
constexpr int kResizes = 2'000;

const bench::NameTable& Data() {
  static const bench::NameTable data =
      bench::WriteNameTable("virno-screen-bench", kRecords);
  return data;
}

// Seconds the program takes from start-up to its end on the key script
// (which must end the browse) on a terminal of cols x rows.
double TimedSession(const std::string& keys, int cols, int rows) {
  const bench::NameTable& d = Data();
  if (!HeadlessStartForTests(keys)) std::abort();
  PlatformTerminalSize(cols, rows, true);
  const char* const argv[] = {d.table.c_str(), d.index.c_str()};
  const auto start = std::chrono::steady_clock::now();
  const int status = RunProgram(2, argv);
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) std::abort();
  return std::chrono::duration<double>(end - start).count();
}

void BM_FirstScreen(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.SetIterationTime(TimedSession("Esc", cols, rows));
  }
}

void BM_Resize(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  // Down keys first, so that the current row is low in the window.
  std::string keys = "Down Down Down Down Down Down Down Down Down Down ";
  const std::string there =
      "Resize:" + std::to_string(cols) + "x" + std::to_string(rows) + " ";
  for (int i = 0; i < kResizes / 2; ++i) {
    keys += there + "Resize:80x25 ";
  }
  keys += "Esc";
  for (auto _ : state) {
    const double base = TimedSession(
        "Down Down Down Down Down Down Down Down Down Down Esc", 80, 25);
    const double total = TimedSession(keys, 80, 25);
    state.SetIterationTime((total - base) / kResizes);
  }
  state.counters["resizes"] = kResizes;
}

void BM_FloorCells(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  PlatformResetForTests();
  SetVideoSize(cols, rows);
  const std::string line(static_cast<std::size_t>(cols), 'x');
  for (auto _ : state) {
    for (int r = 0; r < rows; ++r) {
      CellRun run{.row = r,
                  .col = 0,
                  .left = 0,
                  .right = cols - 1,
                  .bottom = r,
                  .attr = 0x1E};
      RunText(run, line);
    }
    benchmark::DoNotOptimize(g_machine.cells.data());
  }
  PlatformResetForTests();
}

BENCHMARK(BM_FirstScreen)
    ->Name("first_screen")
    ->Args({80, 25})
    ->Args({240, 67})
    ->Args({240, 25})
    ->Args({80, 67})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
BENCHMARK(BM_Resize)
    ->Name("resize")
    ->Args({132, 43})
    ->Args({240, 67})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);
BENCHMARK(BM_FloorCells)
    ->Name("floor/cells")
    ->Args({80, 25})
    ->Args({240, 67})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return virno::bench::RunThenRemoveNameTables(argc, argv);
}
