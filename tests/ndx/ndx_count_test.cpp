// Counting the entries of an index: exact over every leaf when the tree is
// small enough, estimated from sampled paths when it is not, at a bounded
// number of page reads either way; the position is not moved, and a
// malformed tree is an error, not a count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ndx/ndx.h"
#include "ndx/ndx_test_util.h"

namespace virno {
namespace {

using testdata::NdxEntrySpec;
using testdata::NdxSpec;

NdxSpec Keys(int keys, int leaf_keys, int interior_keys) {
  NdxSpec spec;
  spec.expression = "CODE";
  spec.key_length = 8;
  spec.leaf_keys = leaf_keys;
  spec.interior_keys = interior_keys;
  for (int i = 1; i <= keys; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%06d", i);
    spec.entries.push_back(NdxEntrySpec{key, i});
  }
  return spec;
}

std::unique_ptr<NDXIndex> Open(const std::string& path) {
  std::unique_ptr<NDXIndex> ndx;
  EXPECT_EQ(NdxOpen(path, &ndx), kOk) << path;
  return ndx;
}

TEST(NdxCount, ExactWhenTheTreeFitsEstimatedWhenItDoesNot) {
  struct Case {
    int keys, leaf_keys, interior_keys;
    std::int64_t max_pages;
    bool exact;
  };
  const Case cases[] = {
      {0, 0, 0, 100, true},      // an empty root leaf
      {1, 0, 0, 1, true},        // one leaf
      {12, 3, 2, 100, true},     // three levels
      {1000, 10, 4, 1000, true},
      {1000, 10, 4, 20, false},  // 100 leaves, 20 pages allowed
      {5000, 7, 5, 50, false},
      {4999, 50, 50, 3, false},  // the root and its children only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys) + " keys, " +
                 std::to_string(c.max_pages) + " pages");
    test::TempDir dir;
    testdata::NdxLayout layout;
    auto ndx = Open(test::WriteIndex(
        dir, "c.ndx", Keys(c.keys, c.leaf_keys, c.interior_keys), &layout));
    ASSERT_TRUE(ndx);
    const std::uint64_t reads = ndx->page_reads;
    NdxEntryCount count;
    ASSERT_EQ(NdxCountEntries(*ndx, c.max_pages, &count), kOk);
    EXPECT_EQ(count.exact, c.exact);
    if (c.exact) {
      EXPECT_EQ(count.entries, c.keys);
      EXPECT_LE(count.pages, c.max_pages);
    } else {
      // Leaves filled alike but the last: within a tenth of the truth.
      EXPECT_NEAR(static_cast<double>(count.entries), c.keys, c.keys / 10.0);
      EXPECT_LE(count.pages, c.max_pages + 32 * (layout.depth + 1));
    }
    // What was read is what it says it looked at, at most (some pages came
    // from the cache).
    EXPECT_LE(ndx->page_reads - reads,
              static_cast<std::uint64_t>(count.pages));
  }
}

// A large index is not walked: the count reads a few hundred pages of its
// thousands.
TEST(NdxCount, ALargeIndexCostsAFewPages) {
  test::TempDir dir;
  testdata::NdxLayout layout;
  auto ndx =
      Open(test::WriteIndex(dir, "big.ndx", Keys(200'000, 0, 0), &layout));
  ASSERT_TRUE(ndx);
  const std::uint64_t reads = ndx->page_reads;
  NdxEntryCount count;
  ASSERT_EQ(NdxCountEntries(*ndx, 256, &count), kOk);
  EXPECT_FALSE(count.exact);
  EXPECT_NEAR(static_cast<double>(count.entries), 200'000, 20'000);
  EXPECT_LT(ndx->page_reads - reads, 256u + 32u * 4u);
  EXPECT_GT(layout.pages, 5000);
  std::remove(dir.File("big.ndx").c_str());
}

TEST(NdxCount, ThePositionStaysWhereItWas) {
  test::TempDir dir;
  auto ndx = Open(test::WriteIndex(dir, "p.ndx", Keys(300, 4, 3)));
  ASSERT_TRUE(ndx);
  std::string key;
  std::int32_t record = 0;
  ASSERT_EQ(NdxSeek(*ndx, "K000150", &key, &record), kOk);
  NdxDropCache(*ndx);  // the count's pages are read anew
  NdxEntryCount count;
  ASSERT_EQ(NdxCountEntries(*ndx, 1000, &count), kOk);
  EXPECT_EQ(count.entries, 300);
  ASSERT_EQ(NdxNext(*ndx, &key, &record), kOk);
  EXPECT_EQ(record, 151);
  ASSERT_EQ(NdxPrev(*ndx, &key, &record), kOk);
  ASSERT_EQ(NdxPrev(*ndx, &key, &record), kOk);
  EXPECT_EQ(record, 149);
}

// A child pointer that leads to a page met before, or outside the file, is
// malformed in the exact count and on a sampled path alike; a closed index
// has nothing to count.
TEST(NdxCount, MalformedTreesAreErrors) {
  int counted = 0;
  for (const std::int64_t max_pages : {std::int64_t{1000}, std::int64_t{2}}) {
    for (const std::int32_t bad_child : {1, 9999}) {
      SCOPED_TRACE(std::to_string(max_pages) + " pages, child " +
                   std::to_string(bad_child));
      test::TempDir dir;
      NdxSpec spec = Keys(60, 4, 3);
      testdata::NdxLayout layout;
      (void)testdata::BuildNdx(spec, &layout);
      // Every child of the root points to bad_child: page 1 (the first
      // leaf, met again through each entry) or a page beyond the file.
      const std::int64_t root = std::int64_t{layout.root} * 512;
      for (int i = 0; i < 4; ++i) {
        const std::int64_t at = root + 4 + i * layout.entry_size;
        for (int b = 0; b < 4; ++b) {
          spec.patches.push_back(
              {at + b, static_cast<std::uint8_t>(bad_child >> (8 * b))});
        }
      }
      std::unique_ptr<NDXIndex> ndx;
      const ErrorCode open = NdxOpen(test::WriteIndex(dir, "m.ndx", spec), &ndx);
      if (open != kOk) {
        EXPECT_EQ(open, kErrNotNdx);  // the first path is checked at open
        continue;
      }
      NdxEntryCount count;
      EXPECT_EQ(NdxCountEntries(*ndx, max_pages, &count), kErrNotNdx);
      EXPECT_EQ(count.entries, 0);
      ++counted;
    }
  }
  EXPECT_GE(counted, 2);  // the damage past the first path reached the count
  NDXIndex closed;
  NdxEntryCount count;
  EXPECT_EQ(NdxCountEntries(closed, 10, &count), kErrNdxNotOpen);
}

}  // namespace
}  // namespace virno
