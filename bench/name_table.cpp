/*
 * Writes the benchmarks' shared name table and its NAME index into a new temporary folder, and
 * removes those folders once the benchmarks have run. WriteNameTable records each folder it makes
 * in g_written, and RunThenRemoveNameTables deletes every recorded folder only after
 * RunSpecifiedBenchmarks returns, so tables written by any benchmark during the run stay in place
 * until the run ends.
 */
#include "name_table.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "testdata/testdata.h"

namespace virno::bench {
namespace {

const testdata::FieldSpec kName{"NAME", 'C', kNameKeyLength, 0};

// The folders WriteNameTable made.
std::vector<std::string> g_written;

}  // namespace

std::string NameKey(std::int64_t r) {
  return testdata::StoredValue(kName, testdata::GeneratedValue(kName, r));
}

NameTable WriteNameTable(const std::string& tag, std::int64_t records) {
  NameTable t;
  t.dir = testdata::MakeTempDir(tag);
  g_written.push_back(t.dir);
  t.table = t.dir + "/BIG.DBF";
  t.index = t.dir + "/BIGNAME.NDX";
  testdata::TableSpec table;
  table.fields = {kName, {"CITY", 'C', 12, 0}};
  table.generated = records;
  std::string error;
  if (!testdata::WriteDbf(t.table, table, &error)) std::abort();
  testdata::NdxSpec ndx;
  ndx.expression = "NAME";
  ndx.key_length = kNameKeyLength;
  ndx.entries.reserve(static_cast<std::size_t>(records));
  for (std::int64_t r = 1; r <= records; ++r) {
    // Entries are pushed in record order 1..records, and each one pairs NameKey(r) with record r.
    ndx.entries.push_back({NameKey(r), static_cast<std::int32_t>(r)});
  }
  if (!testdata::WriteNdx(t.index, ndx, &error, &t.layout)) std::abort();
  return t;
}

int RunThenRemoveNameTables(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Unrecognized flags end the run with status 1 before any table is written.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& dir : g_written) testdata::RemoveTree(dir);
  return 0;
}

}  // namespace virno::bench
