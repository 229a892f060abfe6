// Indexes that disagree with the table: an index of another table, whose
// keys the records never give, and an index not rebuilt after a record's key
// changed. Going to a record (tb_Go, as every grid repaint does) must put
// the index on that record's own entry, so that the next skip goes on from
// it instead of from wherever a search for the record's key lands.
#include <gtest/gtest.h>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using test::TableTest;

std::int32_t Rec() {
  return CurrentWorkArea()->record_number;
}

// An index of another table: entries for these records in this order, with
// keys ("K10", "K11", ...) that no record of the people table gives.
testdata::NdxSpec ForeignIndex(const std::vector<std::int32_t>& records) {
  testdata::NdxSpec spec;
  spec.expression = "NAME";
  spec.key_length = 10;
  spec.leaf_keys = 3;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string key = "K";
    key.append(std::to_string(i + 10));
    spec.entries.push_back({key, records[i]});
  }
  return spec;
}

// The name index with record 7 (MILLER) filed under a stale key, MILL,
// that still sorts where MILLER stands.
testdata::NdxSpec StaleIndex() {
  testdata::NdxSpec spec = test::NameIndex();
  for (testdata::NdxEntrySpec& e : spec.entries) {
    if (e.record == 7) e.key = "MILL";
  }
  return spec;
}

struct Case {
  const char* what;
  bool stale;  // false: the keys of another table
  std::int32_t go;
  std::int32_t after;   // the record tb_Skip(1) must reach
  std::int32_t before;  // and tb_Skip(-1) from go
};

TEST_F(TableTest, GoToARecordWhoseKeyTheIndexLacksKeepsItsPlace) {
  const std::vector<std::int32_t> foreign = {4, 8, 2, 6, 10, 1, 3, 5, 7, 9};
  const std::vector<std::int32_t> by_name = {3, 8, 5, 2, 9, 10, 7, 1, 4, 6};
  const Case cases[] = {
      {"another table's index, first entry", false, 4, 8, 4},
      {"another table's index, middle", false, 6, 10, 2},
      {"another table's index, last entry", false, 9, 9, 7},
      {"a stale key", true, 7, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIndex("X.NDX", c.stale ? StaleIndex() : ForeignIndex(foreign));
    tb_Use(File("PEOPLE"), nullptr, File("X"));
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    EXPECT_EQ(WalkForward(), c.stale ? by_name : foreign);
    tb_Go(c.go);
    tb_Skip(1);
    EXPECT_EQ(Rec(), c.after);
    tb_Go(c.go);
    tb_Skip(-1);
    EXPECT_EQ(Rec(), c.before);
    tb_UnUse();
  }
}

}  // namespace
}  // namespace virno
