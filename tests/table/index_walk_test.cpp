// Walks in index order over a table large enough for its records to come
// from the memory map: the records met, forward and back, one by one and in
// hops, with and without a filter (one the scan plan takes and one it does
// not), equal the index's entries in key order (records beyond the table
// passed over), and the record shown is the record's own bytes; a seek
// under a filter lands on the first accepted entry at or after the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using test::TableTest;

constexpr int kRecords = 20000;
constexpr int kStale = 40;  // entries naming records beyond the table

struct Row {
  std::string name;  // C(12), blank-padded
  int amount = 0;
};

class IndexWalkTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    std::mt19937 random(5);
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 12}, {"AMOUNT", 'N', 6}};
    testdata::NdxSpec ndx;
    ndx.expression = "NAME";
    ndx.key_length = 12;
    ndx.leaf_keys = 7;
    ndx.interior_keys = 5;
    for (int r = 1; r <= kRecords + kStale; ++r) {
      std::string name(4 + random() % 8, ' ');
      for (char& c : name) c = "ABCDEFGHIJ"[random() % 10];
      name.resize(12, ' ');
      Row row{name, static_cast<int>(random() % 1000)};
      if (r <= kRecords) {
        spec.records.push_back({{row.name, std::to_string(row.amount)}, false});
        rows_.push_back(row);
      }
      ndx.entries.push_back({row.name, r});
    }
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File("WALK.DBF"), spec, &error)) << error;
    WriteIndex("WALKNAME.NDX", ndx);
    entries_ = ndx.entries;
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) {
                return a.key != b.key ? a.key < b.key : a.record < b.record;
              });
    tb_Use(File("WALK"), nullptr, File("WALKNAME"));
    ASSERT_EQ(g_error.ErrorStatus, kOk);
  }

  // The records of the index in key order that exist and pass keep.
  std::vector<std::int32_t> Expected(
      const std::function<bool(const Row&)>& keep) const {
    std::vector<std::int32_t> out;
    for (const auto& e : entries_) {
      if (e.record <= kRecords &&
          keep(rows_[static_cast<std::size_t>(e.record - 1)])) {
        out.push_back(e.record);
      }
    }
    return out;
  }

  // The records met by steps of count from the first (or last) record, each
  // checked against its own bytes.
  std::vector<std::int32_t> Walk(int count) {
    std::vector<std::int32_t> met;
    count > 0 ? tb_GoTop() : tb_GoBottom();
    while (!(count > 0 ? IsEof() : IsBof()) && met.size() <= kRecords) {
      const WorkArea& wa = *CurrentWorkArea();
      met.push_back(wa.record_number);
      const Row& row = rows_[static_cast<std::size_t>(wa.record_number - 1)];
      EXPECT_EQ(std::string(wa.saved.begin() + 1, wa.saved.begin() + 13),
                row.name)
          << wa.record_number;
      EXPECT_EQ(std::string(wa.record + 1, wa.record + 13), row.name);
      tb_Skip(count);
    }
    return met;
  }

  std::vector<Row> rows_;                        // record r is rows_[r-1]
  std::vector<testdata::NdxEntrySpec> entries_;  // in key order
};

std::vector<std::int32_t> EveryNth(const std::vector<std::int32_t>& v,
                                   std::size_t n) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < v.size(); i += n) out.push_back(v[i]);
  return out;
}

TEST_F(IndexWalkTest, WalksMeetTheEntriesInKeyOrder) {
  struct Case {
    const char* filter;
    std::function<bool(const Row&)> keep;
  } cases[] = {
      {"", [](const Row&) { return true; }},
      {"AMOUNT >= 900", [](const Row& r) { return r.amount >= 900; }},
      {"AMOUNT + 0 < 40", [](const Row& r) { return r.amount < 40; }},
      {"NAME = 'AB' .OR. AMOUNT = 7",
       [](const Row& r) { return r.name.starts_with("AB") || r.amount == 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    SetFilter(c.filter);
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    const std::vector<std::int32_t> want = Expected(c.keep);
    ASSERT_GT(want.size(), 20u);
    EXPECT_EQ(Walk(1), want);
    std::vector<std::int32_t> back = want;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Walk(-1), back);
    EXPECT_EQ(Walk(7), EveryNth(want, 7));
  }
  // The walks jumped across the file: their records came from the map.
  EXPECT_NE(CurrentWorkArea()->table->map.file, nullptr);
}

TEST_F(IndexWalkTest, SeekUnderAFilterLandsOnTheFirstAcceptedEntry) {
  SetFilter("AMOUNT >= 990");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const std::vector<std::int32_t> accepted =
      Expected([](const Row& r) { return r.amount >= 990; });
  for (const char* key : {"A", "CD", "FFF", "IJ"}) {
    SCOPED_TRACE(key);
    tb_Seek(key);
    // The first accepted entry whose key is not below the value.
    std::int32_t want = 0;
    for (const auto& e : entries_) {
      if (e.key.compare(0, std::string(key).size(), key) >= 0 &&
          e.record <= kRecords &&
          std::find(accepted.begin(), accepted.end(), e.record) !=
              accepted.end()) {
        want = e.record;
        break;
      }
    }
    ASSERT_NE(want, 0);
    EXPECT_EQ(CurrentWorkArea()->record_number, want);
    EXPECT_FALSE(IsEof());
    tb_Skip(1);  // and the walk goes on from there
    const auto at = std::find(accepted.begin(), accepted.end(), want);
    ASSERT_NE(at + 1, accepted.end());
    EXPECT_EQ(CurrentWorkArea()->record_number, *(at + 1));
  }
}

// A walk under a filter that meets a damaged leaf stops on the last record
// it read: the record in hand, the values and the record number agree (the
// leaf before the damage ends with record 10, LEE).
TEST_F(TableTest, AWalkStoppedByADamagedLeafStandsOnTheLastRecordRead) {
  testdata::NdxSpec spec = test::NameIndex();  // leaves of 3 entries
  testdata::NdxLayout layout;
  std::string error;
  ASSERT_TRUE(testdata::WriteNdx(File("DAMAGED.NDX"), spec, &error, &layout));
  ASSERT_EQ(layout.leaves.size(), 4u);
  // The third leaf claims more entries than its page holds.
  spec.patches = {{std::int64_t{layout.leaves[2]} * 512, 40}};
  ASSERT_TRUE(testdata::WriteNdx(File("DAMAGED.NDX"), spec, &error));
  // One filter the scan plan takes and one it does not.
  for (const char* filter : {"NAME = 'NOBODY'", "UPPER(NAME) = 'NOBODY'"}) {
    for (const bool skip : {false, true}) {
      SCOPED_TRACE(std::string(filter) + (skip ? ", skip" : ", top"));
      tb_Use(File("PEOPLE"), nullptr, File("DAMAGED"));
      ASSERT_EQ(g_error.ErrorStatus, kOk);
      if (skip) tb_Go(3);  // ADAMS, the first entry
      SetFilter(filter);
      ASSERT_EQ(g_error.ErrorStatus, kOk);
      skip ? tb_Skip(1) : tb_GoTop();
      EXPECT_NE(g_error.ErrorStatus, kOk);
      const WorkArea& wa = *CurrentWorkArea();
      EXPECT_EQ(wa.record_number, 10);
      ASSERT_NE(wa.record, nullptr);
      EXPECT_EQ(std::string(wa.record + 1, wa.record + 11), "LEE       ");
      EXPECT_EQ(std::string(wa.saved.begin() + 1, wa.saved.begin() + 11),
                "LEE       ");
      tb_UnUse();
      ErrorReset();
      g_error.HaltOnError = false;
      g_error.ShowErrors = false;
    }
  }
}

}  // namespace
}  // namespace virno
