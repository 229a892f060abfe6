// load_bench.cpp - the whole program under load: build/virno runs headless
// on a generated table of 5,000,000 records (about 600 MB) and an index on
// its NAME (about 200 MB), written into a temporary folder and removed at
// the end (also when the run is interrupted or aborts), with a filter that
// accepts only the last record. Each benchmark is one session of the
// program with a longer key script than the one before, so the difference
// between two is the cost of the keys added:
//   Open          the table opens, the first screen is drawn, Esc;
//   Filter        F9 with the filter: the grid moves to the one record it
//                 accepts, which lies at the end (a scan of the table);
//   FilterBottom  then Ctrl-PgDn (found at once: the last record);
//   FilterTop     then Ctrl-PgUp (a scan of the whole table from record 1);
// and the same four in the order of the index (Indexed...), where the scans
// walk the index and the records come from the memory map of the table:
// the accepted record, R5000000-NAME, is near the middle of the name order.
// Each runs three times and prints its mean wall time and the peak resident
// size of the program (getrusage of the child). Memory stays flat when the
// peak of the scans is that of Open. After each session its last screen is
// checked: the grid's first row shows the accepted record and nothing else
// is shown.
//
// VIRNO_LOAD_RECORDS changes the number of records (e.g. 100000 for a quick
// run). bench/load.sh builds and runs this.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"

namespace {

namespace fs = std::filesystem;
using namespace virno;

struct LoadTable {
  std::string folder;
  std::int64_t records = 0;
  std::int64_t bytes = 0;
  std::int64_t index_bytes = 0;
  double write_seconds = 0;
  std::string last_name;  // NAME of the last record
};

std::int64_t Records() {
  const char* n = std::getenv("VIRNO_LOAD_RECORDS");
  return n != nullptr && std::atoll(n) > 0 ? std::atoll(n) : 5000000;
}

// NAME C(30), CITY C(24), STATE C(2), AMOUNT N(12,2), SINCE D, ACTIVE L,
// NOTE C(40): 118 bytes a record. NAME of record r is "R<r>-NAME".
bool g_written = false;  // Table() made the folder

LoadTable& Table() {
  static LoadTable t = [] {
    LoadTable l;
    l.records = Records();
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 30},      {"CITY", 'C', 24}, {"STATE", 'C', 2},
                   {"AMOUNT", 'N', 12, 2}, {"SINCE", 'D'},    {"ACTIVE", 'L'},
                   {"NOTE", 'C', 40}};
    spec.generated = l.records;
    l.folder = testdata::MakeTempDir("virno_load");
    bench::RemoveFolderAtEnd(l.folder);  // also when interrupted or aborted
    g_written = true;
    l.last_name = testdata::GeneratedValue(spec.fields[0], l.records);
    const auto start = std::chrono::steady_clock::now();
    // Written by a child process, so that this one stays small: a session's
    // peak resident size counts the memory of the process it was forked
    // from.
    const pid_t writer = ::fork();
    if (writer == 0) {
      std::string error;
      if (l.folder.empty() ||
          !testdata::WriteDbf(l.folder + "/LOAD.DBF", spec, &error)) {
        std::fprintf(stderr, "load_bench: cannot write the table: %s\n",
                     error.c_str());
        ::_exit(1);
      }
      testdata::NdxSpec ndx;
      ndx.expression = "NAME";
      ndx.key_length = 30;
      ndx.entries.reserve(static_cast<std::size_t>(l.records));
      for (std::int64_t r = 1; r <= l.records; ++r) {
        ndx.entries.push_back(
            {testdata::StoredValue(spec.fields[0],
                                   testdata::GeneratedValue(spec.fields[0], r)),
             static_cast<std::int32_t>(r)});
      }
      if (!testdata::WriteNdx(l.folder + "/LOADNAME.NDX", ndx, &error)) {
        std::fprintf(stderr, "load_bench: cannot write the index: %s\n",
                     error.c_str());
        ::_exit(1);
      }
      ::_exit(0);
    }
    bench::WatchChild(writer);
    int status = 0;
    const pid_t waited = writer < 0 ? writer : ::waitpid(writer, &status, 0);
    bench::WatchChild(0);
    if (writer < 0 || waited != writer || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      if (!l.folder.empty()) testdata::RemoveTree(l.folder);
      std::exit(1);
    }
    l.write_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    l.bytes = static_cast<std::int64_t>(fs::file_size(l.folder + "/LOAD.DBF"));
    l.index_bytes =
        static_cast<std::int64_t>(fs::file_size(l.folder + "/LOADNAME.NDX"));
    std::printf(
        "table: %lld records, %.0f MB, index %.0f MB, written in "
        "%.1f s\n",
        static_cast<long long>(l.records), static_cast<double>(l.bytes) / 1e6,
        static_cast<double>(l.index_bytes) / 1e6, l.write_seconds);
    return l;
  }();
  return t;
}

// build/virno beside this binary's folder (build/bench/load_bench).
std::string ProgramPath() {
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "virno")
      .string();
}

struct SessionResult {
  int status = -1;
  double seconds = 0;
  long peak_kb = 0;
  std::string last_screen;  // the screen recorded by the last Snap
};

SessionResult RunSession(const std::string& keys, bool indexed) {
  SessionResult r;
  const std::string screens = Table().folder + "/screens.txt";
  const std::string program = ProgramPath();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VIRNO_CONSOLE", "headless", 1);
    ::setenv("VIRNO_KEYS", keys.c_str(), 1);
    ::setenv("VIRNO_SCREEN", screens.c_str(), 1);
    ::unsetenv("NO_COLOR");
    ::unsetenv("VIRNO_WINDOW");
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(Table().folder.c_str()) != 0) ::_exit(125);
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (indexed) {
      ::execl(program.c_str(), program.c_str(), "LOAD", "LOADNAME", nullptr);
    } else {
      ::execl(program.c_str(), program.c_str(), "LOAD", nullptr);
    }
    ::_exit(127);
  }
  bench::WatchChild(pid);
  int wstatus = 0;
  struct rusage usage {};
  ::wait4(pid, &wstatus, 0, &usage);
  bench::WatchChild(0);
  r.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.peak_kb = usage.ru_maxrss;
  // Every session ends "Snap Esc": the screen before Esc is the last but one
  // recorded (the last is the screen the program leaves at its end).
  std::ifstream in(screens);
  std::vector<std::string> recorded(1);
  for (std::string l; std::getline(in, l);) {
    if (l == "--") {
      recorded.emplace_back();
    } else {
      recorded.back() += l + "\n";
    }
  }
  if (recorded.size() >= 3) r.last_screen = recorded[recorded.size() - 3];
  return r;
}

// Whether the screen's grid shows the last record on its first row, no
// other record below it, and its number in the record line.
bool ShowsOnlyTheLastRecord(const std::string& screen) {
  const std::string& name = Table().last_name;
  std::istringstream in(screen);
  std::string title;
  std::getline(in, title);
  const std::string count = std::to_string(Table().records);
  if (title.find(" REC " + count + "/" + count + " ") == std::string::npos) {
    return false;
  }
  int rows_with_records = 0;
  bool first_is_last = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("-NAME") == std::string::npos) continue;
    if (++rows_with_records == 1) {
      first_is_last = line.find(name + " ") != std::string::npos;
    }
  }
  return rows_with_records == 1 && first_is_last;
}

void RunAndReport(benchmark::State& state, const std::string& keys,
                  bool filtered, bool indexed = false) {
  (void)Table();
  SessionResult r;
  for (auto _ : state) {
    r = RunSession(keys, indexed);
    state.SetIterationTime(r.seconds);
  }
  state.counters["peak_RSS_MB"] = static_cast<double>(r.peak_kb) / 1024.0;
  state.counters["records"] = static_cast<double>(Table().records);
  if (r.status != 0) {
    state.SkipWithError(
        ("the program ended with status " + std::to_string(r.status)).c_str());
  } else if (filtered && !ShowsOnlyTheLastRecord(r.last_screen)) {
    std::fprintf(stderr, "%s", r.last_screen.c_str());
    state.SkipWithError("the screen does not show the one accepted record");
  }
}

std::string FilterKeys() {
  return "F9 \"NAME = '" + Table().last_name + "'\" Enter Snap";
}

void BM_Open(benchmark::State& state) {
  RunAndReport(state, "Snap Esc", false);
}

void BM_Filter(benchmark::State& state) {
  RunAndReport(state, FilterKeys() + " Esc", true);
}

void BM_FilterBottom(benchmark::State& state) {
  RunAndReport(state, FilterKeys() + " C-PgDn Snap Esc", true);
}

void BM_FilterTop(benchmark::State& state) {
  RunAndReport(state, FilterKeys() + " C-PgDn Snap C-PgUp Snap Esc", true);
}

void BM_IndexedOpen(benchmark::State& state) {
  RunAndReport(state, "Snap Esc", false, true);
}

void BM_IndexedFilter(benchmark::State& state) {
  RunAndReport(state, FilterKeys() + " Esc", true, true);
}

void BM_IndexedFilterBottom(benchmark::State& state) {
  RunAndReport(state, FilterKeys() + " C-PgDn Snap Esc", true, true);
}

void BM_IndexedFilterTop(benchmark::State& state) {
  RunAndReport(state, FilterKeys() + " C-PgDn Snap C-PgUp Snap Esc", true,
               true);
}

BENCHMARK(BM_Open)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_Filter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FilterBottom)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FilterTop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_IndexedOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_IndexedFilter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_IndexedFilterBottom)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_IndexedFilterTop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// After the usual report: the cost of each key (the difference between a
// session and the one before it) and the peak resident sizes side by side.
class LoadReporter : public benchmark::ConsoleReporter {
 public:
  LoadReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto rss = run.counters.find("peak_RSS_MB");
      sessions_.push_back(
          {run.run_name.function_name, run.GetAdjustedRealTime(),
           rss == run.counters.end() ? 0.0 : rss->second.value});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* keys[] = {"open, first screen, Esc", "F9 with the filter",
                          "Ctrl-PgDn", "Ctrl-PgUp"};
    double before = 0;
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
      if (i % std::size(keys) == 0) {
        std::printf("%s\n", i == 0 ? "record order" : "index order (NAME)");
        before = 0;
      }
      std::printf("  %-26s %9.1f ms   peak RSS of the session %6.1f MB\n",
                  keys[i % std::size(keys)], sessions_[i].ms - before,
                  sessions_[i].rss_mb);
      before = sessions_[i].ms;
    }
    std::printf("table %lld records, %.0f MB; index %.0f MB\n",
                static_cast<long long>(Table().records),
                static_cast<double>(Table().bytes) / 1e6,
                static_cast<double>(Table().index_bytes) / 1e6);
  }

 private:
  struct Session {
    std::string name;
    double ms = 0;
    double rss_mb = 0;
  };
  std::vector<Session> sessions_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  LoadReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_written && !Table().folder.empty()) {
    testdata::RemoveTree(Table().folder);
  }
  benchmark::Shutdown();
  return 0;
}
