// dbf_types_bench.cpp - the table families and field types:
//   OpenVariant/<table>  DbfOpen and DbfClose of each table of
//                        tests/data/variants (run from the project root)
//   FilterVisualFoxPro   the filter ID > 500000 .AND. PRICE < 250 .AND.
//                        YEAR(STAMP) >= 2000 over a Visual FoxPro table of
//                        1,000,000 records with I, Y and T fields, through
//                        the table engine (SetFilter, tb_GoTop, tb_Skip)
//   FilterDbase3         the same filter over the same values in a
//                        dBASE III table (N, N and D fields)
// Prints the ratio of the two filters (goal: the Visual FoxPro one within
// 1.5x of the dBASE III one).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "rate_reporter.h"
#include "table/table.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;

constexpr std::int32_t kRecords = 1000000;
constexpr const char* kFilter =
    "ID > 500000 .AND. PRICE < 250 .AND. YEAR(STAMP) >= 2000";

// The values of record r: ID r, PRICE 0.00..999.99 spread by a
// multiplication, STAMP a date from 1950 to 2019 (with a time of day in the
// Visual FoxPro table).
struct Values {
  std::string id;
  std::string price;
  std::string date;  // YYYYMMDD
  std::string time;  // hhmmss
};

Values ValuesOf(std::int32_t r) {
  const std::int64_t cents = std::int64_t{r} * 7919 % 100000;
  char price[32];
  std::snprintf(price, sizeof price, "%lld.%02lld",
                static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", 1950 + r % 70, 1 + r % 12,
                1 + r % 28);
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d", r % 24, r % 60, r % 59);
  return {std::to_string(r), price, date, time};
}

bool Accepted(const Values& v, std::int32_t r) {
  return r > 500000 && std::stod(v.price) < 250 &&
         std::stoi(v.date.substr(0, 4)) >= 2000;
}

struct BenchTables {
  std::string folder;
  std::int64_t matches = 0;
};

// Writes both tables once (or, with make false, only says whether they were
// written: null when not): record bytes encoded by the test-data builder.
BenchTables* Tables(bool make = true) {
  static std::unique_ptr<BenchTables> made;
  if (made || !make) return made.get();
  made = std::make_unique<BenchTables>([] {
    BenchTables t;
    t.folder = testdata::MakeTempDir("virno_types_bench");
    testdata::TableSpec fox;
    fox.version = 0x30;
    fox.fields = {{"ID", 'I', 4},
                  {"PRICE", 'Y', 8, 4},
                  {"STAMP", 'T', 8},
                  {"NAME", 'C', 20}};
    testdata::TableSpec db3;
    db3.fields = {{"ID", 'N', 10},
                  {"PRICE", 'N', 14, 4},
                  {"STAMP", 'D', 8},
                  {"NAME", 'C', 20}};
    for (testdata::TableSpec* spec : {&fox, &db3}) {
      spec->record_count = kRecords;
      spec->eof_marker = false;
      std::ofstream out(t.folder + (spec == &fox ? "/FOX.DBF" : "/DB3.DBF"),
                        std::ios::binary);
      const std::vector<std::uint8_t> header = testdata::BuildDbf(*spec);
      out.write(reinterpret_cast<const char*>(header.data()),
                static_cast<std::streamsize>(header.size()));
      std::string record;
      for (std::int32_t r = 1; r <= kRecords; ++r) {
        const Values v = ValuesOf(r);
        const std::string stamp = spec == &fox ? v.date + v.time : v.date;
        const std::string name = "NAME" + std::to_string(r);
        const std::string values[] = {v.id, v.price, stamp, name};
        record.assign(1, ' ');
        for (std::size_t i = 0; i < 4; ++i) {
          bool is_short = false;
          record += testdata::EncodedValue(spec->version, spec->fields[i],
                                           values[i], &is_short);
        }
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
        if (spec == &fox && Accepted(v, r)) ++t.matches;
      }
    }
    return t;
  }());
  return made.get();
}

void Filter(benchmark::State& state, const char* table) {
  BenchTables& b = *Tables();
  ErrorReset();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  TableInit();
  tb_Use(b.folder + "/" + table, nullptr, "");
  SetFilter(kFilter);
  if (g_error.ErrorStatus != kOk) {
    state.SkipWithError("the table or the filter failed");
    return;
  }
  std::int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (tb_GoTop(); !IsEof(); tb_Skip(1)) ++matches;
  }
  if (matches != b.matches) {
    state.SkipWithError("the filter selected other records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["matches"] = static_cast<double>(matches);
  tb_UnUse();
}

void BM_FilterVisualFoxPro(benchmark::State& state) {
  Filter(state, "FOX");
}
void BM_FilterDbase3(benchmark::State& state) {
  Filter(state, "DB3");
}
BENCHMARK(BM_FilterVisualFoxPro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDbase3)->Unit(benchmark::kMillisecond);

void OpenVariant(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    std::unique_ptr<DBFTable> t;
    if (DbfOpen(path, &t) != kOk || DbfClose(&t) != kOk) {
      state.SkipWithError("the table does not open");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// One benchmark per table of variants/tables.tsv.
void RegisterVariants() {
  std::ifstream in("tests/data/variants/tables.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string path = line.substr(0, line.find('\t'));
    benchmark::RegisterBenchmark(("OpenVariant/" + path).c_str(),
                                 [path](benchmark::State& s) {
                                   OpenVariant(s,
                                               "tests/data/variants/" + path);
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
}

// The ratio of the two filters, after the usual report.
void PrintRatio(double fox_rate, double db3_rate) {
  std::printf(
      "filter over Visual FoxPro %.0f records/s, over dBASE III %.0f "
      "records/s: the Visual FoxPro table takes %.2fx the time (goal: "
      "within 1.5x)\n",
      fox_rate, db3_rate, db3_rate / fox_rate);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterVariants();
  benchmark::Initialize(&argc, argv);
  bench::TwoRateReporter reporter("BM_FilterVisualFoxPro", "BM_FilterDbase3",
                                  PrintRatio);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (BenchTables* t = Tables(false)) testdata::RemoveTree(t->folder);
  benchmark::Shutdown();
  return 0;
}
