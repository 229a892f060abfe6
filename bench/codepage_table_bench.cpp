// codepage_table_bench.cpp - what code pages cost the browser:
//   first_screen/COLS/ROWS        RunProgram from start-up to the first grid
//                                 drawn, ended at once with Esc, on a table
//                                 of 100,000 records of cp1252 text (eight
//                                 character fields): declared cp1252 by its
//                                 language driver, and the same bytes
//                                 declared code page 437 (both read the
//                                 sample of the UTF-8 test at open);
//                                 chosen with --codepage cp1252 and cp437
//                                 (nothing read at open); declaring nothing
//                                 (the guess too). Each session starts with
//                                 the code-page tables dropped, as a new
//                                 process does; times are processor time.
//   filter/<page>/<filter>        tb_GoTop under a filter only the last of
//                                 1,000,000 records passes, the table read
//                                 as cp1252 and as code page 437: a
//                                 comparison of bytes, and UPPER, which
//                                 changes case in the page's letters.
// Each is repeated and the medians are compared. Prints the ratios with
// their goals: the first screen of the cp1252 table at most 1.10 times that
// of the same table read as 437 (declared, and chosen); a filter scan as
// fast in cp1252 as in 437. Also what reading the evidence at open and the
// guess add.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/platform.h"
#include "table/table.h"
#include "testdata/testdata.h"
#include "util/codepage.h"

namespace {

using namespace virno;

constexpr std::int32_t kScreenRecords = 100000;
constexpr std::int32_t kFilterRecords = 1000000;

std::string Cp1252(const std::string& utf8) {
  std::string bytes;
  if (!EncodeTyped(CodePage{kCp1252}, utf8, &bytes).ok) std::abort();
  return bytes;
}

// Writes a table of records (values in field order, cp1252 bytes) that
// cycle through rows, record by record; the last record gets last.
void WriteTable(const std::string& path, std::uint8_t ldid,
                const std::vector<testdata::FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& rows,
                std::int32_t records, const std::vector<std::string>& last) {
  testdata::TableSpec spec;
  spec.fields = fields;
  spec.language_driver = ldid;
  spec.record_count = records;
  spec.eof_marker = false;
  std::ofstream out(path, std::ios::binary);
  const std::vector<std::uint8_t> header = testdata::BuildDbf(spec);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  std::string record;
  for (std::int32_t r = 1; r <= records; ++r) {
    const std::vector<std::string>& values =
        r == records ? last : rows[static_cast<std::size_t>(r) % rows.size()];
    record.assign(1, ' ');
    for (std::size_t f = 0; f < fields.size(); ++f) {
      record += testdata::StoredValue(fields[f], values[f]);
    }
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  if (!out) std::abort();
}

struct Tables {
  std::string folder;
  std::string declared;     // the screen table, language driver 0x57
  std::string declared437;  // the same records, language driver 0x01
  std::string undeclared;
  std::string filter;  // the filter table, 0x57
};

// The tables, written on first use; null when create is false and none
// were written.
Tables* Data(bool create = true) {
  static std::unique_ptr<Tables> tables;
  if (tables || !create) return tables.get();
  tables = std::make_unique<Tables>([] {
    Tables d;
    d.folder = testdata::MakeTempDir("virno-codepage-bench");
    const std::vector<testdata::FieldSpec> screen_fields = {
        {"NAME", 'C', 20},   {"CITY", 'C', 16},    {"STREET", 'C', 24},
        {"NOTE", 'C', 30},   {"COUNTRY", 'C', 14}, {"CONTACT", 'C', 20},
        {"REMARK", 'C', 40}, {"CODE", 'C', 8}};
    const char* const names[] = {"José Muñoz",       "Jürgen Müller",
                                 "François Lefèvre", "Åsa Lindström",
                                 "Zoë Brontë",       "Øystein Ødegård"};
    const char* const cities[] = {"Málaga",   "Zürich", "Besançon",
                                  "Göteborg", "Genève", "Tromsø"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 6; ++i) {
      std::string street = "Straße ";
      street += std::to_string(i * 7);
      std::string code = "C";
      code += std::to_string(1000 + i);
      rows.push_back({Cp1252(names[i]), Cp1252(cities[i]), Cp1252(street),
                      Cp1252("déjà vu, señor, naïve café"),
                      Cp1252(i % 2 ? "España" : "Österreich"),
                      Cp1252(names[(i + 3) % 6]),
                      Cp1252("Bemerkung für Frühjahr – «très» “bien”"), code});
    }
    d.declared = d.folder + "/DECLARED.DBF";
    d.undeclared = d.folder + "/UNDECL.DBF";
    d.declared437 = d.folder + "/DECL437.DBF";
    WriteTable(d.declared, 0x57, screen_fields, rows, kScreenRecords, rows[0]);
    WriteTable(d.declared437, 0x01, screen_fields, rows, kScreenRecords,
               rows[0]);
    WriteTable(d.undeclared, 0x00, screen_fields, rows, kScreenRecords,
               rows[0]);
    const std::vector<testdata::FieldSpec> filter_fields = {{"NAME", 'C', 20},
                                                            {"CITY", 'C', 16}};
    std::vector<std::vector<std::string>> filter_rows;
    for (int i = 0; i < 6; ++i) {
      filter_rows.push_back({Cp1252(names[i]), Cp1252(cities[i])});
    }
    d.filter = d.folder + "/FILTER.DBF";
    WriteTable(d.filter, 0x57, filter_fields, filter_rows, kFilterRecords,
               {"Zachary Quinn", Cp1252("Århus")});
    return d;
  }());
  return tables.get();
}

// Seconds of processor time of this thread.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds from start-up to the end of a session that ends at
// once (processor time, not the clock: the machine these run on is shared,
// and a session waits for nothing but its reads from the page cache).
double FirstScreen(std::vector<std::string> args, int cols, int rows) {
  CodePageReset();  // a new process builds its code-page tables again
  if (!HeadlessStartForTests("Esc")) std::abort();
  PlatformTerminalSize(cols, rows, true);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  const double start = ThreadSeconds();
  const int status = RunProgram(static_cast<int>(argv.size()), argv.data());
  const double end = ThreadSeconds();
  if (status != 0) std::abort();
  return end - start;
}

// The ways the screen table is opened, in the order of kHows.
constexpr const char* kHows[] = {"declared", "declared437", "chosen1252",
                                 "chosen437", "guessed"};
constexpr int kHowCount = 5;

// Each iteration opens the table in every way once, in an order that turns
// with the iteration, so that no way always follows another; the counters
// give each way's mean in microseconds, the manual time their sum.
void BM_FirstScreen(benchmark::State& state) {
  const Tables& d = *Data();
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const std::vector<std::string> args[kHowCount] = {
      {d.declared},
      {d.declared437},
      {"--codepage", "cp1252", d.declared},
      {"--codepage", "cp437", d.declared},
      {d.undeclared}};
  // One session of each first: glibc loads its converter of a page once per
  // process, which the sessions after it do not repeat however the
  // code-page state is dropped.
  for (const auto& a : args) (void)FirstScreen(a, cols, rows);
  double total[kHowCount] = {};
  int turn = 0;
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < kHowCount; ++k) {
      const int how = (turn + k) % kHowCount;
      const double t = FirstScreen(args[how], cols, rows);
      total[how] += t;
      sum += t;
    }
    ++turn;
    state.SetIterationTime(sum);
  }
  for (int how = 0; how < kHowCount; ++how) {
    state.counters[kHows[how]] = benchmark::Counter(
        total[how] * 1e6 / static_cast<double>(state.iterations()));
  }
}

// The filters, in cp1252 bytes: only the last record passes each (in both
// pages: its name is ASCII, the others' letters change case in each).
const char* const kFilters[] = {"NAME = 'Zachary' .AND. CITY = 'Århus'",
                                "UPPER(NAME) = 'ZACHARY QUINN'"};

void BM_Filter(benchmark::State& state, bool as437, int which) {
  const Tables& d = *Data();
  ErrorReset();
  TableInit();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  if (as437) SetTableCodePage(CodePage{kCp437});
  tb_Use(d.filter, nullptr, "");
  SetFilter(Cp1252(kFilters[which]));
  if (g_error.ErrorStatus != kOk) {
    state.SkipWithError("the filter does not compile");
    return;
  }
  for (auto _ : state) {
    tb_GoTop();
    if (CurrentWorkArea()->record_number != kFilterRecords) {
      state.SkipWithError("the filter found another record");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFilterRecords);
  tb_UnUse();
  TableReset();
}

// Prints the ratios after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!(run.aggregate_name.empty() || run.aggregate_name == "median")) {
        continue;
      }
      const std::string name = run.run_name.function_name;
      if (name == "first_screen") {
        for (const char* how : kHows) {
          const auto it = run.counters.find(how);
          if (it != run.counters.end()) {
            times_[name + "/" + how + "/" + run.run_name.args] = it->second;
          }
        }
      } else {
        times_[name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* size : {"80/25", "240/67"}) {
      const double declared = Time("first_screen/declared", size);
      const double declared437 = Time("first_screen/declared437", size);
      const double chosen = Time("first_screen/chosen1252", size);
      const double chosen437 = Time("first_screen/chosen437", size);
      const double guessed = Time("first_screen/guessed", size);
      if (declared437 <= 0 || chosen437 <= 0) continue;
      std::printf(
          "first screen %s (us): cp1252 declared %.0f, the same table "
          "declared 437 %.0f (%.2fx); chosen %.0f and %.0f (%.2fx) (goal: at "
          "most 1.10x) %s\n",
          size, declared, declared437, declared / declared437, chosen,
          chosen437, chosen / chosen437,
          declared / declared437 <= 1.10 && chosen / chosen437 <= 1.10
              ? "met"
              : "NOT MET");
      std::printf(
          "  reading the evidence at open adds %.0f us (declared against "
          "chosen), the guess %.0f us more\n",
          declared - chosen, guessed - declared);
    }
    for (const char* filter : {"equals", "upper"}) {
      const double as437 = Time(std::string("filter/cp437/") + filter, "");
      const double cp1252 = Time(std::string("filter/cp1252/") + filter, "");
      if (as437 <= 0) continue;
      std::printf(
          "filter scan (%s): cp1252 %.2fx the time of code page 437 (goal: "
          "as fast, at most 1.05x) %s\n",
          filter, cp1252 / as437, cp1252 / as437 <= 1.05 ? "met" : "NOT MET");
    }
  }

 private:
  double Time(const std::string& name, const std::string& args) const {
    const auto it = times_.find(name + "/" + args);
    return it == times_.end() ? 0 : it->second;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("first_screen", BM_FirstScreen)
      ->Args({80, 25})
      ->Args({240, 67})
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(40)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true);
  const char* const filters[] = {"equals", "upper"};
  for (int page = 0; page < 2; ++page) {
    for (int which = 0; which < 2; ++which) {
      benchmark::RegisterBenchmark(
          (std::string("filter/") + (page == 0 ? "cp1252/" : "cp437/") +
           filters[which])
              .c_str(),
          [page, which](benchmark::State& s) {
            BM_Filter(s, page == 1, which);
          })
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const Tables* t = Data(false)) testdata::RemoveTree(t->folder);
  benchmark::Shutdown();
  return 0;
}
