// Opening, walking and searching indexes written by the test-data builder:
// depths 0, 1 and 3, an empty index, leaf boundaries, seeks around every key,
// equal keys, and the page cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "ndx/ndx.h"
#include "ndx/ndx_test_util.h"
#include "util/util.h"

namespace virno {
namespace {

using test::Entry;
using testdata::NdxEntrySpec;
using testdata::NdxSpec;

// Keys K010, K020, ... with records in a scrambled order.
NdxSpec CharSpec(int keys, int leaf_keys, int interior_keys) {
  NdxSpec spec;
  spec.expression = "CODE";
  spec.key_length = 6;
  spec.leaf_keys = leaf_keys;
  spec.interior_keys = interior_keys;
  for (int i = 1; i <= keys; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%03d", i * 10);
    spec.entries.push_back(NdxEntrySpec{key, (i * 37) % 1009 + 1});
  }
  return spec;
}

std::unique_ptr<NDXIndex> Open(const std::string& path) {
  std::unique_ptr<NDXIndex> ndx;
  EXPECT_EQ(NdxOpen(path, &ndx), kOk) << path;
  return ndx;
}

std::vector<Entry> Reversed(std::vector<Entry> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

struct DepthCase {
  int keys;
  int leaf_keys;
  int interior_keys;
  int depth;
};

class NdxDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(NdxDepthTest, WalksBothWaysInKeyOrder) {
  const DepthCase c = GetParam();
  test::TempDir dir;
  NdxSpec spec = CharSpec(c.keys, c.leaf_keys, c.interior_keys);
  testdata::NdxLayout layout;
  auto ndx = Open(test::WriteIndex(dir, "t.ndx", spec, &layout));
  ASSERT_TRUE(ndx);
  EXPECT_EQ(ndx->depth, c.depth);
  EXPECT_EQ(layout.depth, c.depth);

  const std::vector<Entry> want = test::SortedEntries(spec);
  ErrorCode end = kOk;
  EXPECT_EQ(test::WalkIndex(*ndx, true, &end), want);
  EXPECT_EQ(end, kErrIndexEnd);
  EXPECT_EQ(test::WalkIndex(*ndx, false, &end), Reversed(want));
  EXPECT_EQ(end, kErrIndexTop);
  EXPECT_EQ(NdxClose(&ndx), kOk);
  EXPECT_FALSE(ndx);
}

// The records a scan visits, and after how many visits it stops (0: never).
struct ScanLog {
  std::vector<std::int32_t> records;
  std::size_t stop_after = 0;
};

bool LogVisit(void* context, std::int32_t record) {
  auto& log = *static_cast<ScanLog*>(context);
  log.records.push_back(record);
  return log.stop_after != 0 && log.records.size() == log.stop_after;
}

TEST_P(NdxDepthTest, ScansVisitEveryEntryInOrderAndStopWhereAsked) {
  const DepthCase c = GetParam();
  test::TempDir dir;
  NdxSpec spec = CharSpec(c.keys, c.leaf_keys, c.interior_keys);
  auto ndx = Open(test::WriteIndex(dir, "t.ndx", spec));
  ASSERT_TRUE(ndx);
  const std::vector<Entry> want = test::SortedEntries(spec);
  std::string key;
  std::int32_t rec = 0;
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "back");
    const std::vector<Entry> order = forward ? want : Reversed(want);
    // From the first entry to the end: every other entry, once, in order.
    ASSERT_EQ(forward ? NdxTop(*ndx, &key, &rec) : NdxBottom(*ndx, &key, &rec),
              kOk);
    ScanLog log;
    EXPECT_EQ(NdxScan(*ndx, forward, LogVisit, &log),
              forward ? kErrIndexEnd : kErrIndexTop);
    ASSERT_EQ(log.records.size(), order.size() - 1);
    for (std::size_t i = 0; i < log.records.size(); ++i) {
      EXPECT_EQ(log.records[i], order[i + 1].record) << i;
    }
    ASSERT_EQ(NdxCurrent(*ndx, &key, &rec), kOk);  // stays on the last
    EXPECT_EQ(key, order.back().key);
    // Stopped at every entry in turn: the position is on it, and a step
    // goes on from there.
    for (std::size_t k = 1; k + 1 < order.size(); ++k) {
      ASSERT_EQ(
          forward ? NdxTop(*ndx, &key, &rec) : NdxBottom(*ndx, &key, &rec),
          kOk);
      ScanLog stop;
      stop.stop_after = k;
      ASSERT_EQ(NdxScan(*ndx, forward, LogVisit, &stop), kOk);
      ASSERT_EQ(NdxCurrent(*ndx, &key, &rec), kOk);
      EXPECT_EQ(key, order[k].key);
      EXPECT_EQ(rec, order[k].record);
      ASSERT_EQ(forward ? NdxNext(*ndx, &key, &rec) : NdxPrev(*ndx, &key, &rec),
                kOk);
      EXPECT_EQ(key, order[k + 1].key);
    }
  }
  // An index of one entry: nothing to visit.
  NdxSpec one = CharSpec(1, 0, 0);
  auto single = Open(test::WriteIndex(dir, "one.ndx", one));
  ASSERT_TRUE(single);
  ASSERT_EQ(NdxTop(*single, &key, &rec), kOk);
  ScanLog log;
  EXPECT_EQ(NdxScan(*single, true, LogVisit, &log), kErrIndexEnd);
  EXPECT_TRUE(log.records.empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, NdxDepthTest,
                         ::testing::Values(DepthCase{5, 0, 0, 0},
                                           DepthCase{40, 4, 0, 1},
                                           DepthCase{54, 2, 2, 3},
                                           DepthCase{61, 3, 2, 3}));

TEST(NdxTree, EndsStayPutAndReportTheirEntry) {
  test::TempDir dir;
  auto ndx = Open(test::WriteIndex(dir, "t.ndx", CharSpec(9, 2, 2)));
  ASSERT_TRUE(ndx);
  std::string key;
  std::int32_t rec = 0;
  ASSERT_EQ(NdxBottom(*ndx, &key, &rec), kOk);
  EXPECT_EQ(key, "K090  ");
  EXPECT_EQ(NdxNext(*ndx, &key, &rec), kErrIndexEnd);
  EXPECT_EQ(key, "K090  ");
  EXPECT_EQ(NdxNext(*ndx, &key, &rec), kErrIndexEnd);
  ASSERT_EQ(NdxPrev(*ndx, &key, &rec), kOk);
  EXPECT_EQ(key, "K080  ");

  ASSERT_EQ(NdxTop(*ndx, &key, &rec), kOk);
  EXPECT_EQ(NdxPrev(*ndx, &key, &rec), kErrIndexTop);
  EXPECT_EQ(key, "K010  ");
  ASSERT_EQ(NdxNext(*ndx, &key, &rec), kOk);
  EXPECT_EQ(key, "K020  ");
}

TEST(NdxTree, StepsBackAndForthAcrossLeafBoundaries) {
  test::TempDir dir;
  NdxSpec spec = CharSpec(30, 3, 2);  // depth 2, a boundary every 3 keys
  auto ndx = Open(test::WriteIndex(dir, "t.ndx", spec));
  ASSERT_TRUE(ndx);
  const std::vector<Entry> want = test::SortedEntries(spec);
  std::string key;
  std::int32_t rec = 0;
  ASSERT_EQ(NdxTop(*ndx, &key, &rec), kOk);
  // Two forward, one back: every boundary is crossed in both directions.
  std::size_t at = 0;
  while (at + 2 < want.size()) {
    ASSERT_EQ(NdxNext(*ndx, &key, &rec), kOk);
    ASSERT_EQ(NdxNext(*ndx, &key, &rec), kOk);
    ASSERT_EQ(NdxPrev(*ndx, &key, &rec), kOk);
    ++at;
    ASSERT_EQ(key, want[at].key) << "after step " << at;
    ASSERT_EQ(rec, want[at].record);
    ASSERT_EQ(NdxCurrent(*ndx, &key, &rec), kOk);
    ASSERT_EQ(key, want[at].key);
  }
}

TEST(NdxTree, EmptyIndexReportsNoEntry) {
  test::TempDir dir;
  NdxSpec spec;
  spec.expression = "NAME";
  spec.key_length = 20;
  auto ndx = Open(test::WriteIndex(dir, "empty.ndx", spec));
  ASSERT_TRUE(ndx);
  EXPECT_EQ(ndx->depth, 0);
  std::string key = "x";
  std::int32_t rec = 7;
  EXPECT_EQ(NdxTop(*ndx, &key, &rec), kErrIndexEnd);
  EXPECT_EQ(rec, 0);
  EXPECT_TRUE(key.empty());
  EXPECT_EQ(NdxBottom(*ndx, &key, &rec), kErrIndexEnd);
  EXPECT_EQ(NdxSeek(*ndx, "A", &key, &rec), kErrIndexEnd);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(NdxFind(*ndx, "A", &key, &rec), kErrIndexEnd);
  EXPECT_EQ(NdxNext(*ndx, &key, &rec), kErrIndexEnd);
  EXPECT_EQ(NdxPrev(*ndx, &key, &rec), kErrIndexTop);
  EXPECT_EQ(NdxCurrent(*ndx, &key, &rec), kErrIndexEnd);
  EXPECT_EQ(NdxFindRecord(*ndx, "A", 1), kErrKeyNotFound);
}

// Seeks of every key, of a text between each pair, before the first and
// beyond the last, in a three-level tree.
TEST(NdxTree, SeeksAroundEveryCharacterKey) {
  test::TempDir dir;
  NdxSpec spec = CharSpec(54, 2, 2);
  auto ndx = Open(test::WriteIndex(dir, "t.ndx", spec));
  ASSERT_TRUE(ndx);
  const std::vector<Entry> want = test::SortedEntries(spec);
  std::string key;
  std::int32_t rec = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string exact = want[i].key.substr(0, 4);
    EXPECT_EQ(NdxSeek(*ndx, exact, &key, &rec), kOk) << exact;
    EXPECT_EQ(rec, want[i].record) << exact;
    EXPECT_EQ(NdxFind(*ndx, exact, &key, &rec), kOk) << exact;
    const std::string between = exact.substr(0, 3) + "5";  // K015 < K020
    const ErrorCode rc = NdxSeek(*ndx, between, &key, &rec);
    if (i + 1 < want.size()) {
      EXPECT_EQ(rc, kErrKeyNextFound) << between;
      EXPECT_EQ(rec, want[i + 1].record) << between;
      EXPECT_EQ(NdxFind(*ndx, between, &key, &rec), kErrKeyNotFound);
    } else {
      EXPECT_EQ(rc, kErrIndexEnd) << between;
      EXPECT_EQ(rec, want.back().record);
      EXPECT_EQ(key, want.back().key);
    }
  }
  EXPECT_EQ(NdxSeek(*ndx, "A", &key, &rec), kErrKeyNextFound);
  EXPECT_EQ(rec, want.front().record);
  EXPECT_EQ(NdxSeek(*ndx, "Z", &key, &rec), kErrIndexEnd);
  EXPECT_EQ(rec, want.back().record);
  // A prefix matches the first key that begins with it; NdxFind wants the
  // whole key.
  EXPECT_EQ(NdxSeek(*ndx, "K05", &key, &rec), kOk);
  EXPECT_EQ(key, "K050  ");
  EXPECT_EQ(NdxFind(*ndx, "K05", &key, &rec), kErrKeyNotFound);
  // A text longer than the key counts with its first key-length bytes.
  EXPECT_EQ(NdxSeek(*ndx, "K050  and more", &key, &rec), kOk);
  EXPECT_EQ(key, "K050  ");
}

TEST(NdxTree, SeeksAroundEveryNumericKey) {
  test::TempDir dir;
  NdxSpec spec;
  spec.expression = "AMOUNT";
  spec.numeric = true;
  spec.leaf_keys = 3;
  spec.interior_keys = 2;
  const std::vector<double> values = {-250.5, -3, 0, 0.01, 7, 42, 1e6, 1.5e9};
  for (std::size_t i = 0; i < values.size(); ++i) {
    spec.entries.push_back(NdxEntrySpec{testdata::NumericKey(values[i]),
                                        static_cast<std::int32_t>(i + 1)});
  }
  auto ndx = Open(test::WriteIndex(dir, "n.ndx", spec));
  ASSERT_TRUE(ndx);
  EXPECT_EQ(ndx->depth, 1);
  std::string key;
  std::int32_t rec = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto want = static_cast<std::int32_t>(i + 1);
    EXPECT_EQ(NdxSeek(*ndx, testdata::NumericKey(values[i]), &key, &rec), kOk);
    EXPECT_EQ(rec, want);
    EXPECT_EQ(key, testdata::NumericKey(values[i]));
    const double below = i == 0 ? -1e9 : (values[i - 1] + values[i]) / 2;
    EXPECT_EQ(NdxSeek(*ndx, testdata::NumericKey(below), &key, &rec),
              kErrKeyNextFound)
        << below;
    EXPECT_EQ(rec, want) << below;
  }
  EXPECT_EQ(NdxSeek(*ndx, testdata::NumericKey("2000000000"), &key, &rec),
            kErrIndexEnd);
  EXPECT_EQ(rec, static_cast<std::int32_t>(values.size()));
  NdxHeaderInfo info;
  ASSERT_EQ(NdxInfo(*ndx, &info), kOk);
  EXPECT_EQ(info.type, 'N');
  EXPECT_EQ(info.expression, "AMOUNT");
  EXPECT_EQ(info.key_length, 8);
}

// Bytes 0x80-0xFF order after plain ASCII: a seek of an accented key finds
// it, and one of a plain key does not land on it.
TEST(NdxTree, CharacterKeysCompareAsUnsignedBytes) {
  test::TempDir dir;
  NdxSpec spec;
  spec.key_length = 8;
  spec.entries = {{"alpha", 1}, {"\xA5ub", 2}, {"Zeta", 3}, {"\x80x", 4}};
  auto ndx = Open(test::WriteIndex(dir, "u.ndx", spec));
  ASSERT_TRUE(ndx);
  ErrorCode end = kOk;
  const std::vector<Entry> walk = test::WalkIndex(*ndx, true, &end);
  ASSERT_EQ(walk.size(), 4u);
  EXPECT_EQ(walk[0].record, 3);  // Zeta
  EXPECT_EQ(walk[1].record, 1);  // alpha
  EXPECT_EQ(walk[2].record, 4);  // 0x80
  EXPECT_EQ(walk[3].record, 2);  // 0xA5
  std::string key;
  std::int32_t rec = 0;
  EXPECT_EQ(NdxSeek(*ndx, "\xA5u", &key, &rec), kOk);
  EXPECT_EQ(rec, 2);
  EXPECT_EQ(NdxSeek(*ndx, "b", &key, &rec), kErrKeyNextFound);
  EXPECT_EQ(rec, 4);
}

// A key stored with NUL padding is found by the text without it.
TEST(NdxTree, NulPaddedKeysAreFoundByTheirText) {
  test::TempDir dir;
  NdxSpec spec;
  spec.key_length = 9;
  spec.key_pad = '\0';
  spec.entries = {{"JAVA101", 1}, {"JAVA5", 2}, {"JAVA102D", 3}};
  auto ndx = Open(test::WriteIndex(dir, "nul.ndx", spec));
  ASSERT_TRUE(ndx);
  std::string key;
  std::int32_t rec = 0;
  EXPECT_EQ(NdxSeek(*ndx, "JAVA5", &key, &rec), kOk);
  EXPECT_EQ(rec, 2);
  EXPECT_EQ(NdxFind(*ndx, "JAVA5", &key, &rec), kOk);
  // Blank-padded, the text sorts above the NUL-padded key.
  EXPECT_EQ(NdxSeek(*ndx, "JAVA5    ", &key, &rec), kErrIndexEnd);
}

struct RunCase {
  const char* name;
  std::vector<std::int32_t> records;  // in stored order
  bool sorted;
  int leaf_keys;
};

// Equal keys 4, 9, 12 (ascending, descending, split over leaves) between
// other keys: a record of the run is found wherever it stands; one that is
// not in the run gives 510 on the run's first entry.
TEST(NdxTree, FindRecordScansTheWholeRunOfEqualKeys) {
  const RunCase cases[] = {
      {"ascending", {4, 9, 12}, true, 0},
      {"descending", {12, 9, 4}, false, 0},
      {"over leaves", {4, 9, 12}, true, 2},
      {"descending over leaves", {12, 9, 4}, false, 2},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    NdxSpec spec;
    spec.key_length = 5;
    spec.sort = c.sorted;
    spec.leaf_keys = c.leaf_keys;
    spec.entries.push_back({"AAA", 1});
    for (std::int32_t r : c.records) spec.entries.push_back({"SAME", r});
    spec.entries.push_back({"ZZZ", 2});
    auto ndx = Open(test::WriteIndex(dir, "run.ndx", spec));
    ASSERT_TRUE(ndx);
    std::string key;
    std::int32_t rec = 0;
    for (std::int32_t r : c.records) {
      EXPECT_EQ(NdxFindRecord(*ndx, "SAME ", r), kOk) << r;
      ASSERT_EQ(NdxCurrent(*ndx, &key, &rec), kOk);
      EXPECT_EQ(rec, r);
    }
    EXPECT_EQ(NdxFindRecord(*ndx, "SAME ", 10), kErrKeyNotFound);
    ASSERT_EQ(NdxCurrent(*ndx, &key, &rec), kOk);
    EXPECT_EQ(rec, c.records.front());
    // The next step goes on from the run's first entry.
    ASSERT_EQ(NdxNext(*ndx, &key, &rec), kOk);
    EXPECT_EQ(rec, c.records[1]);
    EXPECT_EQ(NdxFindRecord(*ndx, "SAMF ", 9), kErrKeyNotFound);
    EXPECT_EQ(NdxFindRecord(*ndx, "ZZZZZ", 2), kErrKeyNotFound);
  }
}

TEST(NdxTree, HeaderInfoAndUniqueFlag) {
  test::TempDir dir;
  NdxSpec spec = CharSpec(3, 0, 0);
  spec.expression = "UPPER(NAME)";
  spec.unique = true;
  auto ndx = Open(test::WriteIndex(dir, "h.ndx", spec));
  ASSERT_TRUE(ndx);
  NdxHeaderInfo info;
  ASSERT_EQ(NdxInfo(*ndx, &info), kOk);
  EXPECT_EQ(info.type, 'C');
  EXPECT_EQ(info.expression, "UPPER(NAME)");
  EXPECT_EQ(info.key_length, 6);
  EXPECT_TRUE(info.unique);
}

TEST(NdxTree, ClosedOrMissingIndex) {
  std::unique_ptr<NDXIndex> ndx;
  EXPECT_EQ(NdxOpen("tests/ndx/no-such-index.ndx", &ndx), kErrFileNotFound);
  EXPECT_FALSE(ndx);
  EXPECT_EQ(NdxClose(&ndx), kErrNdxNotOpen);
  NDXIndex closed;
  std::string key;
  std::int32_t rec = 0;
  NdxHeaderInfo info;
  EXPECT_EQ(NdxTop(closed, &key, &rec), kErrNdxNotOpen);
  EXPECT_EQ(NdxSeek(closed, "A", &key, &rec), kErrNdxNotOpen);
  EXPECT_EQ(NdxFindRecord(closed, "A", 1), kErrNdxNotOpen);
  EXPECT_EQ(NdxNext(closed, &key, &rec), kErrNdxNotOpen);
  EXPECT_EQ(NdxInfo(closed, &info), kErrNdxNotOpen);
  EXPECT_EQ(g_error.LastError, kErrNdxNotOpen);
}

bool Cached(const NDXIndex& ndx, std::int32_t page) {
  for (int i = 0; i < ndx.slots_in_use; ++i) {
    if (ndx.slots[static_cast<std::size_t>(i)].page == page) return true;
  }
  return false;
}

// Ten slots full, an eleventh page drops the least recently used page that
// is not on the path; root and current leaf stay although they are older.
TEST(NdxCache, EleventhPageEvictsOldestOffThePath) {
  test::TempDir dir;
  testdata::NdxLayout layout;
  auto ndx = Open(test::WriteIndex(dir, "c.ndx", CharSpec(60, 4, 0), &layout));
  ASSERT_TRUE(ndx);
  ASSERT_EQ(ndx->depth, 1);
  ASSERT_GE(layout.leaves.size(), 12u);
  NdxDropCache(*ndx);
  std::string key;
  std::int32_t rec = 0;
  ASSERT_EQ(NdxTop(*ndx, &key, &rec), kOk);  // root, first leaf
  EXPECT_EQ(ndx->slots_in_use, 2);
  const std::uint64_t reads = ndx->page_reads;
  const std::uint8_t* page = nullptr;
  for (std::size_t i = 1; i <= 8; ++i) {
    ASSERT_EQ(GetPage(*ndx, layout.leaves[i], &page), kOk);
  }
  EXPECT_EQ(ndx->slots_in_use, kNdxCacheSlots);
  ASSERT_EQ(GetPage(*ndx, layout.leaves[9], &page), kOk);  // the eleventh
  EXPECT_EQ(ndx->slots_in_use, kNdxCacheSlots);
  EXPECT_TRUE(Cached(*ndx, layout.root));
  EXPECT_TRUE(Cached(*ndx, layout.leaves[0]));
  EXPECT_FALSE(Cached(*ndx, layout.leaves[1]));
  EXPECT_TRUE(Cached(*ndx, layout.leaves[2]));
  EXPECT_EQ(ndx->page_reads, reads + 9);
  // Touching leaf 2 makes leaf 3 the oldest.
  ASSERT_EQ(GetPage(*ndx, layout.leaves[2], &page), kOk);
  ASSERT_EQ(GetPage(*ndx, layout.leaves[10], &page), kOk);
  EXPECT_FALSE(Cached(*ndx, layout.leaves[3]));
  EXPECT_TRUE(Cached(*ndx, layout.leaves[2]));
  // The position survived: the next entry needs no page read.
  const std::uint64_t before = ndx->page_reads;
  ASSERT_EQ(NdxNext(*ndx, &key, &rec), kOk);
  EXPECT_EQ(key, "K020  ");
  EXPECT_EQ(ndx->page_reads, before);
}

TEST(NdxCache, ColdSeekReadsOnePagePerLevel) {
  test::TempDir dir;
  auto ndx = Open(test::WriteIndex(dir, "c.ndx", CharSpec(61, 3, 2)));
  ASSERT_TRUE(ndx);
  ASSERT_EQ(ndx->depth, 3);
  NdxDropCache(*ndx);
  const std::uint64_t before = ndx->page_reads;
  std::string key;
  std::int32_t rec = 0;
  ASSERT_EQ(NdxSeek(*ndx, "K300", &key, &rec), kOk);
  EXPECT_EQ(ndx->page_reads - before, 4u);
}

// At the clock's limit the stamps are renumbered in their order, so the
// least recently used page stays the one evicted next.
TEST(NdxCache, ClockLimitRenumbersStampsInOrder) {
  test::TempDir dir;
  testdata::NdxLayout layout;
  auto ndx = Open(test::WriteIndex(dir, "c.ndx", CharSpec(60, 4, 0), &layout));
  ASSERT_TRUE(ndx);
  NdxDropCache(*ndx);
  const std::uint8_t* page = nullptr;
  for (std::size_t i = 0; i < 10; ++i) {
    ASSERT_EQ(GetPage(*ndx, layout.leaves[i], &page), kOk);
  }
  ndx->clock = kNdxClockLimit;
  ASSERT_EQ(GetPage(*ndx, layout.leaves[0], &page), kOk);  // a hit
  EXPECT_EQ(ndx->clock, 10u);
  std::vector<std::uint32_t> stamps;
  for (int i = 0; i < ndx->slots_in_use; ++i) {
    stamps.push_back(ndx->slots[static_cast<std::size_t>(i)].stamp);
  }
  // Leaf 0 was renumbered 0 and then stamped 10; leaves 1..9 got 1..9.
  EXPECT_EQ(stamps,
            (std::vector<std::uint32_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (PathEntry& e : ndx->PagePath) e = PathEntry{};
  ASSERT_EQ(GetPage(*ndx, layout.leaves[10], &page), kOk);
  EXPECT_FALSE(Cached(*ndx, layout.leaves[1]));
  EXPECT_TRUE(Cached(*ndx, layout.leaves[0]));
}

}  // namespace
}  // namespace virno
