// The table engine on every index of the fixtures in tests/data with its table:
// the order of tb_GoTop and tb_Skip(1) to the end is the fixture oracle's
// order, tb_Go finds every record's entry (the next skip goes on from it), and
// a seek of every key lands on the first record of that key with FoundFlag.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ndx/ndx_test_util.h"
#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

struct FixturePair {
  const char* index;
  const char* table;
};

const FixturePair kPairs[] = {
    {"generated/people_name.ndx", "generated/people.dbf"},
    {"generated/people_upper.ndx", "generated/people.dbf"},
    {"generated/people_amount.ndx", "generated/people.dbf"},
    {"generated/people_birth.ndx", "generated/people.dbf"},
    {"generated/empty_name.ndx", "generated/empty.dbf"},
    {"real/dbd-xbase/ndx-char.ndx", "real/dbd-xbase/ndx-char.dbf"},
    {"real/dbd-xbase/ndx-num.ndx", "real/dbd-xbase/ndx-num.dbf"},
    {"real/dbd-xbase/ndx-date.ndx", "real/dbd-xbase/ndx-date.dbf"},
    {"real/ndbfreaderex/test_ix.NDX", "real/ndbfreaderex/test_ix.DBF"},
    {"real/xbasej/classId.ndx", "real/xbasej/class.dbf"},
    {"real/xbasej/TchrClass.ndx", "real/xbasej/class.dbf"},
    {"real/xbasej/testupdidx.ndx", "real/xbasej/testupdidx.dbf"},
};

const std::string kFixtures = "tests/data/";

// What to type to seek the key the oracle printed: a number as printed, a
// date (YYYYMMDD, in the third column of a numeric date key or as the text
// of a date keyed as text) as the screen shows it, MM/DD/YYYY, so that every
// year can be sought; a text as its bytes. Empty when the key holds letters
// the oracle printed as UTF-8.
std::string SeekText(const WorkArea& wa, const std::string& printed) {
  const std::uint16_t type = wa.key_types[wa.order - 1];
  if (type == kKeyNumeric) return printed;
  if (type == kKeyDate) {
    const std::string ymd = wa.date_text_keys[wa.order - 1]
                                ? printed
                                : printed.substr(printed.find('\t') + 1);
    return StorageToScreen(ymd);
  }
  std::string bytes;
  return test::OracleKeyBytes(printed, &bytes) ? bytes : std::string();
}

class TableFixtureTest : public ::testing::TestWithParam<FixturePair> {
 protected:
  void SetUp() override {
    ErrorReset();
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    TableInit();
  }
  void TearDown() override {
    tb_UnUse();
    TableReset();
    ErrorReset();
  }
};

TEST_P(TableFixtureTest, WalksGoesAndSeeksAsTheOracleSays) {
  const FixturePair p = GetParam();
  test::OracleIndex oracle;
  ASSERT_TRUE(
      test::ReadOracle(kFixtures + "expected/" + p.index + ".txt", &oracle));
  tb_Use(kFixtures + p.table, nullptr, kFixtures + p.index);
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  WorkArea* wa = CurrentWorkArea();
  ASSERT_EQ(wa->order, 1);

  std::vector<std::int32_t> want;
  for (const auto& e : oracle.entries) want.push_back(e.first);
  std::vector<std::int32_t> walk;
  tb_GoTop();
  while (!IsEof() && walk.size() <= want.size()) {
    walk.push_back(wa->record_number);
    tb_Skip(1);
  }
  EXPECT_EQ(walk, want);

  for (std::size_t i = 0; i < want.size(); ++i) {
    tb_Go(want[i]);
    tb_Skip(1);
    if (i + 1 < want.size()) {
      EXPECT_EQ(wa->record_number, want[i + 1]) << "after record " << want[i];
    } else {
      EXPECT_TRUE(IsEof());
    }
  }

  std::size_t first = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (oracle.entries[i].second != oracle.entries[first].second) first = i;
    const std::string text = SeekText(*wa, oracle.entries[i].second);
    if (text.empty()) continue;
    SCOPED_TRACE("seek " + text);
    tb_Go(want.back());
    tb_Seek(text);
    EXPECT_TRUE(g_table.FoundFlag);
    EXPECT_EQ(wa->record_number, want[first]);
  }
  EXPECT_EQ(g_error.ErrorStatus, kOk);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TableFixtureTest,
                         ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<FixturePair>& p) {
                           return test::FixtureTestName(p.param.index);
                         });

}  // namespace
}  // namespace virno
