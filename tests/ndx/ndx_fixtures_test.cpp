// Every NDX file of the fixtures in tests/data against what the fixture oracle (an
// independent reader) saw in it: header, depth, the order of a full walk both
// ways, its recorded seeks, and a seek and a record lookup of every key.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "ndx/ndx.h"
#include "ndx/ndx_test_util.h"
#include "util/util.h"
#include "fixtures.h"

namespace virno {
namespace {

constexpr const char* kFixtures = "tests/data/";

const char* const kIndexes[] = {
    "generated/people_name.ndx",     "generated/people_upper.ndx",
    "generated/people_amount.ndx",   "generated/people_birth.ndx",
    "generated/empty_name.ndx",      "real/dbd-xbase/ndx-char.ndx",
    "real/dbd-xbase/ndx-num.ndx",    "real/dbd-xbase/ndx-date.ndx",
    "real/ndbfreaderex/test_ix.NDX", "real/xbasej/classId.ndx",
    "real/xbasej/TchrClass.ndx",     "real/xbasej/testupdidx.ndx",
};

// The search value of an oracle seek: text for a character index, the
// 8-byte key of the number (or of the day of a YYYYMMDD date) otherwise.
std::string SearchValue(const test::OracleIndex& oracle,
                        const std::string& value) {
  if (oracle.key_type == 0) {
    std::string bytes;
    EXPECT_TRUE(test::OracleKeyBytes(value, &bytes)) << value;
    return bytes;
  }
  NumKey k{};
  if (oracle.date) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", DayFromStorage(value));
    k = NumKeyFromText(text);
  } else {
    k = NumKeyFromText(value);
  }
  return std::string(reinterpret_cast<const char*>(k.data()), k.size());
}

class NdxFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NdxFixtureTest, AgreesWithTheOracle) {
  const std::string name = GetParam();
  test::OracleIndex oracle;
  ASSERT_TRUE(test::ReadOracle(
      std::string(kFixtures) + "expected/" + name + ".txt", &oracle));
  std::unique_ptr<NDXIndex> ndx;
  ASSERT_EQ(NdxOpen(std::string(kFixtures) + name, &ndx), kOk);

  NdxHeaderInfo info;
  ASSERT_EQ(NdxInfo(*ndx, &info), kOk);
  EXPECT_EQ(info.expression, oracle.expression_raw);
  EXPECT_EQ(info.type, oracle.key_type == 0 ? 'C' : 'N');
  EXPECT_EQ(info.key_length, oracle.key_length);
  EXPECT_EQ(ndx->depth, oracle.levels - 1);

  ErrorCode end = kOk;
  const std::vector<test::Entry> walk = test::WalkIndex(*ndx, true, &end);
  EXPECT_EQ(end, kErrIndexEnd);
  ASSERT_EQ(walk.size(), oracle.entries.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    ASSERT_EQ(walk[i].record, oracle.entries[i].first) << "entry " << i;
    const std::string& printed = oracle.entries[i].second;
    if (oracle.key_type != 0) {
      // A date key prints its day number, then the date.
      EXPECT_EQ(test::KeyNumberText(walk[i].key), printed.substr(0, printed.find('\t')));
    } else if (std::string bytes; test::OracleKeyBytes(printed, &bytes)) {
      EXPECT_EQ(walk[i].key, bytes) << "entry " << i;
    }
  }
  std::vector<test::Entry> back = test::WalkIndex(*ndx, false, &end);
  EXPECT_EQ(end, walk.empty() ? kErrIndexEnd : kErrIndexTop);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, walk);

  std::string key;
  std::int32_t rec = 0;
  for (const test::OracleSeek& s : oracle.seeks) {
    SCOPED_TRACE("seek " + s.value);
    const ErrorCode rc = NdxSeek(*ndx, SearchValue(oracle, s.value), &key, &rec);
    if (s.how == "exact") {
      EXPECT_EQ(rc, kOk);
      EXPECT_EQ(rec, s.record);
    } else if (s.how == "after") {
      EXPECT_EQ(rc, kErrKeyNextFound);
      EXPECT_EQ(rec, s.record);
    } else {
      EXPECT_EQ(rc, kErrIndexEnd);
      EXPECT_EQ(rec, walk.empty() ? 0 : walk.back().record);
    }
  }

  // Every key: a seek lands on the first entry of its run, and every entry
  // is found by its key and record number.
  for (std::size_t i = 0; i < walk.size(); ++i) {
    std::size_t first = i;
    while (first > 0 && walk[first - 1].key == walk[i].key) --first;
    ASSERT_EQ(NdxSeek(*ndx, walk[i].key, &key, &rec), kOk) << i;
    EXPECT_EQ(rec, walk[first].record) << i;
    ASSERT_EQ(NdxFindRecord(*ndx, walk[i].key, walk[i].record), kOk) << i;
    ASSERT_EQ(NdxCurrent(*ndx, &key, &rec), kOk);
    EXPECT_EQ(rec, walk[i].record);
  }
  EXPECT_EQ(NdxClose(&ndx), kOk);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NdxFixtureTest,
                         ::testing::ValuesIn(kIndexes),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return test::FixtureTestName(p.param);
                         });

}  // namespace
}  // namespace virno
