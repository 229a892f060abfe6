// Damaged indexes: truncated files, bad header fields, lying counts, child
// pointers out of range, shared, cyclic or too deep. Each must give 509 or a
// DOS code at open or on the walk or seek that meets the fault; nothing may
// crash, read outside a page or run without end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ndx/ndx.h"
#include "ndx/ndx_test_util.h"
#include "testdata/testdata.h"
#include "util/util.h"

namespace virno {
namespace {

using testdata::NdxEntrySpec;
using testdata::NdxSpec;

constexpr std::int64_t kPage = 512;

// 40 keys in leaves of 4 (pages 1-10) under one root (page 11), or, with
// interior_keys 3, under three interior pages (11: leaves 1-4, 12: 5-8,
// 13: 9-10) and a root (14).
NdxSpec BaseSpec(int interior_keys = 0) {
  NdxSpec spec;
  spec.expression = "CODE";
  spec.key_length = 6;  // entry size 16
  spec.leaf_keys = 4;
  spec.interior_keys = interior_keys;
  for (int i = 1; i <= 40; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%03d", i);
    spec.entries.push_back(NdxEntrySpec{key, i});
  }
  return spec;
}

void Patch32(NdxSpec* spec, std::int64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    spec->patches.emplace_back(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// Offset of the child field of entry i (1-based) of page p, entry size 16.
std::int64_t ChildAt(std::int64_t p, int i) { return p * kPage + 4 + (i - 1) * 16; }

bool IsEnd(ErrorCode rc) {
  return rc == kOk || rc == kErrKeyNotFound || rc == kErrKeyNextFound ||
         rc == kErrIndexEnd || rc == kErrIndexTop;
}

// Counts the entries a scan visits; stops a scan that would go on past
// limit (an entry met twice).
struct VisitCount {
  std::size_t visits = 0;
  std::size_t limit = 0;
};

bool CountVisit(void* context, std::int32_t) {
  auto& count = *static_cast<VisitCount*>(context);
  return ++count.visits > count.limit;
}

// Opens, scans and walks both ways and seeks every key; returns the first
// code that is neither a success nor a documented end (0 when there is
// none).
ErrorCode FirstFault(const std::string& path, std::size_t entries) {
  std::unique_ptr<NDXIndex> ndx;
  ErrorCode rc = NdxOpen(path, &ndx);
  if (rc != kOk) {
    EXPECT_FALSE(ndx);
    return rc;
  }
  ErrorCode fault = kOk;
  // Scans first, so that they meet the faults before the walks do.
  for (bool forward : {true, false}) {
    std::string key;
    std::int32_t rec = 0;
    rc = forward ? NdxTop(*ndx, &key, &rec) : NdxBottom(*ndx, &key, &rec);
    VisitCount count{0, entries};
    if (rc == kOk) rc = NdxScan(*ndx, forward, CountVisit, &count);
    EXPECT_LE(count.visits, entries);  // no entry is met twice
    if (fault == kOk && !IsEnd(rc)) fault = rc;
  }
  for (bool forward : {true, false}) {
    ErrorCode end = kOk;
    const std::vector<test::Entry> walk =
        test::WalkIndex(*ndx, forward, &end, entries + 1);
    EXPECT_LE(walk.size(), entries);  // no entry is met twice
    if (fault == kOk && !IsEnd(end)) fault = end;
  }
  std::string key;
  std::int32_t rec = 0;
  for (std::size_t i = 1; i <= entries; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "K%03zu", i);
    rc = NdxSeek(*ndx, text, &key, &rec);
    if (fault == kOk && !IsEnd(rc)) fault = rc;
    rc = NdxFindRecord(*ndx, text, static_cast<std::int32_t>(i));
    if (fault == kOk && !IsEnd(rc)) fault = rc;
  }
  EXPECT_EQ(NdxClose(&ndx), kOk);
  return fault;
}

struct CorruptCase {
  const char* name;
  void (*damage)(NdxSpec*);
  int interior_keys;
  ErrorCode want;
};

const CorruptCase kCases[] = {
    {"intact", [](NdxSpec*) {}, 0, kOk},
    {"intact two levels", [](NdxSpec*) {}, 3, kOk},
    {"cut inside the header", [](NdxSpec* s) { s->size = 200; }, 0,
     kErrDiskRead},
    {"cut before the root", [](NdxSpec* s) { s->size = 6 * kPage + 100; }, 0,
     kErrDiskRead},
    {"child beyond the end of the file",
     [](NdxSpec* s) {
       Patch32(s, 4, 40);
       Patch32(s, ChildAt(11, 5), 30);
     },
     0, kErrDiskRead},
    {"key length 0",
     [](NdxSpec* s) { s->patches = {{12, 0}, {13, 0}}; }, 0, kErrNotNdx},
    {"key length above entry size - 8",
     [](NdxSpec* s) { s->patches = {{12, 9}}; }, 0, kErrNotNdx},
    {"huge key length", [](NdxSpec* s) { s->patches = {{13, 0xFF}}; }, 0,
     kErrNotNdx},
    {"big-endian key type", [](NdxSpec* s) { s->key_type = 0x0100; }, 0,
     kErrNotNdx},
    {"numeric key of 6 bytes", [](NdxSpec* s) { s->key_type = 1; }, 0,
     kErrNotNdx},
    {"root 0", [](NdxSpec* s) { Patch32(s, 0, 0); }, 0, kErrNotNdx},
    {"root at the next free page", [](NdxSpec* s) { Patch32(s, 0, 12); }, 0,
     kErrNotNdx},
    {"negative next free page",
     [](NdxSpec* s) { Patch32(s, 4, 0xFFFFFFF0u); }, 0, kErrNotNdx},
    {"leaf count beyond its page",
     [](NdxSpec* s) { s->patches = {{3 * kPage, 40}}; }, 0, kErrNotNdx},
    {"first leaf count beyond its page",
     [](NdxSpec* s) { s->patches = {{1 * kPage, 32}}; }, 0, kErrNotNdx},
    {"root count beyond its page",
     [](NdxSpec* s) { s->patches = {{11 * kPage, 32}}; }, 0, kErrNotNdx},
    {"root count over zeroed entries",
     [](NdxSpec* s) { s->patches = {{11 * kPage, 20}}; }, 0, kErrNotNdx},
    {"child beyond the next free page",
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 4), 12); }, 0, kErrNotNdx},
    {"child 0 in an interior page",
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 6), 0); }, 0, kErrNotNdx},
    {"negative child", [](NdxSpec* s) { Patch32(s, ChildAt(11, 2), 0xFFFFFFFFu); },
     0, kErrNotNdx},
    {"child pointing at the root",
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 3), 11); }, 0, kErrNotNdx},
    {"two entries sharing a child",
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 2), 1); }, 0, kErrNotNdx},
    {"trailing pointer sharing a child",
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 10), 9); }, 0, kErrNotNdx},
    {"interior page pointing back to the root",
     [](NdxSpec* s) { Patch32(s, ChildAt(12, 2), 14); }, 3, kErrNotNdx},
    {"interior page pointing to its sibling",
     [](NdxSpec* s) { Patch32(s, ChildAt(12, 1), 13); }, 3, kErrNotNdx},
    {"cycle between two interior pages",
     [](NdxSpec* s) {
       Patch32(s, ChildAt(14, 1), 12);
       Patch32(s, ChildAt(12, 1), 11);
       Patch32(s, ChildAt(11, 1), 12);
     },
     3, kErrNotNdx},
    {"leaf where an interior page belongs",
     [](NdxSpec* s) { Patch32(s, ChildAt(14, 2), 10); }, 3, kErrNotNdx},
    {"interior page where a leaf belongs",
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 2), 13); }, 3, kErrNotNdx},
};

TEST(NdxCorrupt, EveryFaultGivesAnErrorCode) {
  for (const CorruptCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    NdxSpec spec = BaseSpec(c.interior_keys);
    c.damage(&spec);
    testdata::NdxLayout layout;
    const std::string path = test::WriteIndex(dir, "bad.ndx", spec, &layout);
    ASSERT_EQ(layout.root, c.interior_keys ? 14 : 11);
    EXPECT_EQ(FirstFault(path, spec.entries.size()), c.want);
  }
}

// A chain of pages, each interior page's first child the next page, the
// last a leaf of one entry: levels pages in all.
std::vector<std::uint8_t> Chain(int levels) {
  std::vector<std::uint8_t> file(static_cast<std::size_t>(levels + 1) * 512);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      file[at + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(v >> (8 * i));
    }
  };
  put(0, 1);
  put(4, static_cast<std::uint32_t>(levels + 1));
  file[12] = 6;
  file[18] = 16;
  for (int p = 1; p <= levels; ++p) {
    const std::size_t at = static_cast<std::size_t>(p) * 512;
    file[at] = 1;
    std::memcpy(&file[at + 12], "K001  ", 6);
    if (p < levels) {
      put(at + 4, static_cast<std::uint32_t>(p + 1));
    } else {
      put(at + 8, 1);
    }
  }
  return file;
}

TEST(NdxCorrupt, TenLevelsOpenElevenAreRefused) {
  test::TempDir dir;
  for (int levels : {10, 11, 40}) {
    SCOPED_TRACE(levels);
    const std::string path = dir.File("chain.ndx");
    std::string error;
    ASSERT_TRUE(testdata::WriteBytes(path, Chain(levels), &error)) << error;
    std::unique_ptr<NDXIndex> ndx;
    const ErrorCode rc = NdxOpen(path, &ndx);
    if (levels == 10) {
      ASSERT_EQ(rc, kOk);
      EXPECT_EQ(ndx->depth, 9);
      std::string key;
      std::int32_t rec = 0;
      EXPECT_EQ(NdxSeek(*ndx, "K001", &key, &rec), kOk);
      EXPECT_EQ(rec, 1);
      // The trailing pointers are 0: the step beyond the entry is refused.
      EXPECT_EQ(NdxNext(*ndx, &key, &rec), kErrNotNdx);
      EXPECT_EQ(NdxClose(&ndx), kOk);
    } else {
      EXPECT_EQ(rc, kErrNotNdx);
      EXPECT_FALSE(ndx);
    }
  }
}

}  // namespace
}  // namespace virno
