// The builder's NDX files as another program's NDX reader (Perl's XBase
// module, through tools/ndx_walk.pl) sees them: header fields, depth, and
// every entry in order. Skipped where that Perl module is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ndx/ndx_test_util.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"
#include "util/util.h"

namespace virno {
namespace {

using testdata::NdxSpec;

// Runs Perl with the XBase module loaded and an empty program, discarding all output; only a zero
// exit status counts as the module being present.
bool OracleAvailable() {
  return std::system("perl -MXBase -e 1 >/dev/null 2>&1") == 0;
}

// A table of n records: NAME C(12) "N<i*7 mod n>", AMOUNT N(9,2), BORN D.
testdata::TableSpec Table(int n) {
  // Writes no NDX index itself; each test case below builds its own keys from these records.
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 9, 2},
                 {"BORN", 'D', 8, 0}};
  for (int i = 1; i <= n; ++i) {
    char name[16];
    char amount[16];
    char born[16];
    // For n = 60 the multiplier 7 shares no factor with 60, so the names are N0000..N0059 each
    // exactly once but out of order: i = 1 gives N0007, i = 60 gives N0000.
    std::snprintf(name, sizeof name, "N%04d", (i * 7) % n);
    std::snprintf(amount, sizeof amount, "%.2f", (i % 9) * 12.5 - 40);
    // Years stay in 1950..1989 and days in 1..28, so every date is valid in every month; i = 1
    // gives 19510202.
    std::snprintf(born, sizeof born, "19%02d%02d%02d", 50 + i % 40,
                  1 + i % 12, 1 + i % 28);
    spec.records.push_back({{name, amount, born}, false});
  }
  return spec;
}

// One index to build and the layout and header the oracle must then report; depth 0 is a single
// leaf, and the oracle's level count is depth + 1.
struct WriterCase {
  const char* name;
  const char* expression;
  bool numeric;
  int leaf_keys;
  int interior_keys;
  bool unique;
  int depth;
  int keys;  // the first records indexed
};

TEST(NdxWriterOracle, TheOracleReadsWhatTheBuilderWrites) {
  if (!OracleAvailable()) {
    GTEST_SKIP() << "Perl's XBase module is missing (apt-get install "
                    "libdbd-xbase-perl): oracle cross-check skipped";
  }
  const WriterCase cases[] = {
      {"leaf", "NAME", false, 0, 0, false, 0, 20},
      {"two levels", "NAME", false, 5, 0, true, 1, 60},
      {"four levels", "UPPER(NAME)", false, 3, 2, false, 3, 60},
      {"numeric", "AMOUNT", true, 4, 3, false, 2, 60},
      {"date", "BORN", true, 6, 0, false, 1, 60},
  };
  // Equals the key count of every case but the first, so those cases index the whole table.
  constexpr int kRecords = 60;
  test::TempDir dir;
  const testdata::TableSpec table = Table(kRecords);
  std::string error;
  // The table is written once; each case then writes its own t.ndx over the previous one in the
  // same directory.
  ASSERT_TRUE(testdata::WriteDbf(dir.File("t.dbf"), table, &error)) << error;
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    NdxSpec spec;
    spec.expression = c.expression;
    spec.numeric = c.numeric;
    // Numeric cases request 12 too, yet the oracle must report a key length of 8 for them.
    spec.key_length = 12;
    spec.leaf_keys = c.leaf_keys;
    spec.interior_keys = c.interior_keys;
    spec.unique = c.unique;
    for (int i = 0; i < c.keys; ++i) {
      const auto& v = table.records[static_cast<std::size_t>(i)].values;
      // The NAME key is the raw field; UPPER(NAME) uses it unchanged because the names are already
      // upper-case.
      std::string key = v[0];
      if (std::string(c.expression) == "AMOUNT") {
        key = testdata::NumericKey(std::string_view(v[1]));
      } else if (std::string(c.expression) == "BORN") {
        char day[32];
        // Converts the stored date to a day number and prints it without decimals before it
        // becomes a numeric key.
        std::snprintf(day, sizeof day, "%.0f", DayFromStorage(v[2]));
        key = testdata::NumericKey(std::string_view(day));
      }
      // Record numbers start at 1, so record i of the table is entry i + 1.
      spec.entries.push_back({key, i + 1});
    }
    testdata::NdxLayout layout;
    const std::string ndx = test::WriteIndex(dir, "t.ndx", spec, &layout);
    ASSERT_EQ(layout.depth, c.depth);
    const std::string out = dir.File("oracle.txt");
    // The script path is relative, so the test must run from the directory holding tools; the
    // listing goes to a file, and any nonzero status fails the case.
    const std::string command = "tools/ndx_walk.pl " + ndx + " > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    test::OracleIndex oracle;
    ASSERT_TRUE(test::ReadOracle(out, &oracle));
    EXPECT_EQ(oracle.expression_raw, c.expression);
    EXPECT_EQ(oracle.key_type, c.numeric ? 1 : 0);
    EXPECT_EQ(oracle.key_length, c.numeric ? 8 : 12);
    EXPECT_EQ(oracle.unique, c.unique ? 1 : 0);
    EXPECT_EQ(oracle.levels, c.depth + 1);
    EXPECT_EQ(oracle.order_check, "ascending");
    // The builder's entries in the order an ascending walk must meet them, compared one by one
    // with the record numbers and keys the oracle printed.
    const std::vector<test::Entry> want = test::SortedEntries(spec);
    ASSERT_EQ(oracle.entries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(oracle.entries[i].first, want[i].record) << i;
      const std::string& printed = oracle.entries[i].second;
      if (c.numeric) {
        // The oracle prints numeric keys as a number, followed by a tab and more text, so only the
        // part before the first tab is compared.
        EXPECT_EQ(printed.substr(0, printed.find('\t')),
                  test::KeyNumberText(want[i].key))
            << i;
      } else {
        EXPECT_EQ(printed, want[i].key) << i;
      }
    }
  }
}

}  // namespace
}  // namespace virno
