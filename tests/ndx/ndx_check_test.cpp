// NdxCheck: a sound index of any shape is walked without a finding and
// hands every entry to the visitor once, in key order; each kind of damage
// is named with the page where it is, and the walk goes on past it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ndx/ndx.h"
#include "ndx/ndx_test_util.h"
#include "testdata/ndx_writer.h"

namespace virno {
namespace {

using testdata::NdxEntrySpec;
using testdata::NdxSpec;

// Page size of the index: page p starts at byte p * 512, with page 0 holding the header.
constexpr std::int64_t kPage = 512;

// 40 keys K001..K040 for records 1..40 in leaves of 4 (pages 1-10) under
// one root (page 11), or, with interior_keys 3, under three interior pages
// (11: leaves 1-4, 12: 5-8, 13: 9-10) and a root (14). Entry size 16.
NdxSpec BaseSpec(int interior_keys = 0) {
  NdxSpec spec;
  spec.expression = "CODE";
  spec.key_length = 6;
  spec.leaf_keys = 4;
  spec.interior_keys = interior_keys;
  for (int i = 1; i <= 40; ++i) {
    char key[16];
    // Keys such as "K007" are four characters, shorter than key_length 6, so the writer pads them
    // to the key length.
    std::snprintf(key, sizeof key, "K%03d", i);
    spec.entries.push_back(NdxEntrySpec{key, i});
  }
  return spec;
}

// Queues a little-endian 32-bit write at byte at: 12 becomes 0C 00 00 00; the writer applies the
// patches after laying out the file.
void Patch32(NdxSpec* spec, std::int64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    spec->patches.emplace_back(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// Writes the text without its terminating NUL, so only the first characters of a key change:
// "K999" over "K005" keeps the padding behind it.
void PatchText(NdxSpec* spec, std::int64_t at, const char* text) {
  for (std::size_t i = 0; text[i] != 0; ++i) {
    spec->patches.emplace_back(at + static_cast<std::int64_t>(i),
                               static_cast<std::uint8_t>(text[i]));
  }
}

// Offsets of entry i (1-based) of page p: its child, record and key.
std::int64_t ChildAt(std::int64_t p, int i) {
  // A page is a 4-byte count followed by 16-byte entries of child, record and key: ChildAt(11, 4)
  // = 11 * 512 + 4 + 3 * 16 = 5684.
  return p * kPage + 4 + (i - 1) * 16;
}
std::int64_t RecordAt(std::int64_t p, int i) {
  return ChildAt(p, i) + 4;
}
std::int64_t KeyAt(std::int64_t p, int i) {
  return ChildAt(p, i) + 8;
}

struct Checked {
  ErrorCode rc = kOk;
  NdxCheckReport report;
  std::vector<test::Entry> visited;
};

// The visitor reads the key length from c.report.header through the context pointer, so it relies
// on the header being filled before the first entry is visited; a key is copied with that length.
Checked Check(const std::string& path, std::int32_t records = -1) {
  Checked c;
  c.rc = NdxCheck(
      path, records,
      [](void* context, std::int32_t record, const std::uint8_t* key) {
        auto& out = *static_cast<Checked*>(context);
        out.visited.push_back(
            {record, std::string(reinterpret_cast<const char*>(key),
                                 out.report.header.key_length)});
      },
      &c, &c.report);
  return c;
}

TEST(NdxCheck, SoundIndexesOfEveryShapeHaveNoFindings) {
  NdxSpec numeric;
  numeric.expression = "AMOUNT";
  numeric.numeric = true;
  numeric.leaf_keys = 2;
  numeric.interior_keys = 2;
  const char* values[] = {"-5", "0", "12.5", "-0.25", "1e6", "3", "3", "7"};
  for (int i = 0; i < 8; ++i) {
    numeric.entries.push_back(
        {testdata::NumericKey(std::string_view(values[i])), i + 1});
  }
  NdxSpec equal_keys = BaseSpec(2);
  // Every third record (3, 6, 9, ...) gets the key "SAME", making a run of 13 equal keys that
  // crosses leaf boundaries.
  for (auto& e : equal_keys.entries) e.key = e.record % 3 == 0 ? "SAME" : e.key;
  NdxSpec empty = BaseSpec();
  empty.entries.clear();
  NdxSpec one = BaseSpec();
  // Keeps K001 for record 1 only, so the root is itself the leaf.
  one.entries.resize(1);
  NdxSpec nul_padded = BaseSpec();
  nul_padded.key_pad = '\0';
  struct Shape {
    const char* name;
    NdxSpec spec;
    // Levels above the leaves: 0 when the root is a leaf, 1 for a root over leaves.
    int depth;
  };
  const Shape shapes[] = {
      {"one leaf level", BaseSpec(), 1},
      {"two interior levels", BaseSpec(3), 2},
      {"fan-out of three", BaseSpec(2), 3},
      {"numeric keys", numeric, 2},
      {"runs of equal keys", equal_keys, 3},
      {"empty", empty, 0},
      {"one entry", one, 0},
      {"keys padded with NULs", nul_padded, 1},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    test::TempDir dir;
    const std::string path = test::WriteIndex(dir, "ok.ndx", s.spec);
    // 1000 records exceed every record number in the specs, so no entry may be counted beyond the
    // table.
    const Checked c = Check(path, 1000);
    ASSERT_EQ(c.rc, kOk);
    EXPECT_TRUE(c.report.walked);
    for (const NdxFinding& f : c.report.findings) {
      // Each finding is reported with its page and words, so a failure shows what the check saw.
      ADD_FAILURE() << "page " << f.page << ": " << f.words;
    }
    EXPECT_EQ(c.report.beyond.count, 0);
    EXPECT_EQ(c.report.depth, s.depth);
    // The visited list must equal the entries sorted by key, which checks order as well as
    // completeness, including within the runs of equal keys.
    EXPECT_EQ(c.visited, test::SortedEntries(s.spec));
    EXPECT_EQ(c.report.entries,
              static_cast<std::int64_t>(s.spec.entries.size()));
    EXPECT_EQ(c.report.header.expression, s.spec.expression);
    EXPECT_EQ(c.report.numeric, s.spec.numeric);
  }
}

struct Damage {
  const char* name;
  int interior_keys;
  void (*damage)(NdxSpec*);
  NdxFault fault;
  std::int32_t page;  // where the finding must point
  const char* words;  // a part of its words
  bool walked;        // the header still allowed the walk
};

// Each row damages a BaseSpec; page 0 in a row means the header, and walked is false where the
// header fault keeps the tree from being walked at all.
const Damage kDamages[] = {
    {"cut inside the header", 0, [](NdxSpec* s) { s->size = 100; },
     NdxFault::kHeader, 0, "shorter than its header", false},
    {"cut before the root", 0, [](NdxSpec* s) { s->size = 6 * kPage + 100; },
     NdxFault::kHeader, 0, "root page 11 is beyond the end of the file", false},
    {"header counts pages the file lacks", 0,
     [](NdxSpec* s) { Patch32(s, 4, 40); }, NdxFault::kHeader, 0,
     "header: 40 pages, file: 12", true},
    {"key type 2", 0, [](NdxSpec* s) { s->key_type = 2; }, NdxFault::kHeader, 0,
     "key type 2", false},
    {"numeric key of 6 bytes", 0, [](NdxSpec* s) { s->key_type = 1; },
     NdxFault::kHeader, 0, "numeric key of length 6", false},
    {"key length 0", 0,
     [](NdxSpec* s) {
       // Bytes 12-13 hold the key length; assigning replaces every other patch, so only these two
       // bytes change.
       s->patches = {{12, 0}, {13, 0}};
     },
     NdxFault::kHeader, 0, "key length 0 does not fit entry size 16", false},
    {"entry size beyond a page", 0,
     [](NdxSpec* s) {
       // Bytes 18-19 read little-endian as 0x0210 = 528, an entry larger than a 512-byte page.
       s->patches = {{18, 0x10}, {19, 0x02}};
     },
     NdxFault::kHeader, 0, "does not fit entry size 528", false},
    {"root 0", 0, [](NdxSpec* s) { Patch32(s, 0, 0); }, NdxFault::kHeader, 0,
     "root page 0 is outside the 12 pages", false},
    {"no key expression", 0, [](NdxSpec* s) { s->expression = ""; },
     NdxFault::kHeader, 0, "no key expression", true},
    {"leaf count beyond its page", 0,
     [](NdxSpec* s) {
       // The low byte of leaf 3's count becomes 40, and 40 entries of 16 bytes do not fit in one
       // page.
       s->patches = {{3 * kPage, 40}};
     },
     NdxFault::kPage, 3, "40 leaf entries do not fit", true},
    {"leaf entry with a child", 0,
     [](NdxSpec* s) { Patch32(s, ChildAt(3, 2), 5); }, NdxFault::kPage, 3,
     "leaf entry 2 has child page 5", true},
    {"child beyond the pages", 0,
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 4), 12); }, NdxFault::kChild, 11,
     "entry 4 points to page 12, outside the 12 pages", true},
    {"child 0 in an interior page", 0,
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 6), 0); }, NdxFault::kChild, 11,
     "entry 6 points to page 0", true},
    {"child pointing at the root", 0,
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 3), 11); }, NdxFault::kChild, 11,
     "points to page 11, the root", true},
    {"two entries sharing a child", 0,
     [](NdxSpec* s) { Patch32(s, ChildAt(11, 2), 1); }, NdxFault::kChild, 11,
     "entry 2 points to page 1, reached already", true},
    {"cycle between two interior pages", 3,
     [](NdxSpec* s) {
       // The root's first child becomes page 12, page 12's first child becomes 11, and page 11's
       // first child becomes 12, so the walk reaches 12 again from page 11, where the finding is
       // placed.
       Patch32(s, ChildAt(14, 1), 12);
       Patch32(s, ChildAt(12, 1), 11);
       Patch32(s, ChildAt(11, 1), 12);
     },
     NdxFault::kChild, 11, "points to page 12, reached already", true},
    {"child beyond the end of the file", 0,
     [](NdxSpec* s) {
       Patch32(s, 4, 40);
       // The header now claims 40 pages, so page 30 passes the page-count check but lies past the
       // end of the 12-page file.
       Patch32(s, ChildAt(11, 5), 30);
     },
     NdxFault::kChild, 11, "points to page 30, beyond the end of the file",
     true},
    {"leaf where an interior page belongs", 3,
     [](NdxSpec* s) { Patch32(s, ChildAt(14, 2), 10); }, NdxFault::kDepth, 10,
     "a leaf at depth 1, the first leaf is at 2", true},
    {"keys out of order in a leaf", 0,
     [](NdxSpec* s) { PatchText(s, KeyAt(2, 1), "K999"); }, NdxFault::kOrder, 2,
     "entry 2 is below entry 1", true},
    {"leaf key above its parent entry", 0,
     [](NdxSpec* s) { PatchText(s, KeyAt(2, 4), "K009"); }, NdxFault::kOrder, 2,
     "entry 4 has a key outside the range", true},
    {"interior keys out of order", 0,
     [](NdxSpec* s) { PatchText(s, KeyAt(11, 3), "K000"); }, NdxFault::kOrder,
     11, "entry 3 is below entry 2", true},
};

TEST(NdxCheck, EachDamageIsNamedWithItsPage) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    test::TempDir dir;
    NdxSpec spec = BaseSpec(d.interior_keys);
    d.damage(&spec);
    const std::string path = test::WriteIndex(dir, "bad.ndx", spec);
    const Checked c = Check(path, 40);
    ASSERT_EQ(c.rc, kOk);
    EXPECT_EQ(c.report.walked, d.walked);
    bool found = false;
    std::string all;
    for (const NdxFinding& f : c.report.findings) {
      all += "page " + std::to_string(f.page) + ": " + f.words + "\n";
      if (f.fault == d.fault && f.page == d.page &&
          f.words.find(d.words) != std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << all;
    // Damage may drop entries, but no entry may be visited more often than the spec holds.
    EXPECT_LE(c.visited.size(), spec.entries.size());
  }
}

TEST(NdxCheck, TheWalkGoesOnPastABadPage) {
  // Leaf 3 cannot be read; the other nine leaves are still visited.
  test::TempDir dir;
  NdxSpec spec = BaseSpec();
  // A count of 200 entries does not fit in leaf 3, so its keys K009..K012 (sorted positions 8 to
  // 11) are skipped and the other leaves are still walked.
  spec.patches = {{3 * kPage, 200}};
  const Checked c = Check(test::WriteIndex(dir, "bad.ndx", spec), 40);
  ASSERT_EQ(c.rc, kOk);
  std::vector<test::Entry> want = test::SortedEntries(BaseSpec());
  want.erase(want.begin() + 8, want.begin() + 12);
  EXPECT_EQ(c.visited, want);
  EXPECT_EQ(c.report.entries, 36);
}

TEST(NdxCheck, RecordsOutsideTheTableAreCountedNotVisited) {
  test::TempDir dir;
  NdxSpec spec = BaseSpec();
  // Clears the low byte of K002's record field, turning record 2 into 0; with a table of 38
  // records, records 39 and 40 are beyond it as well, so 3 are counted and 37 visited.
  spec.patches.emplace_back(RecordAt(1, 2), 0);  // K002 names record 0
  const Checked c = Check(test::WriteIndex(dir, "i.ndx", spec), 38);
  ASSERT_EQ(c.rc, kOk);
  EXPECT_EQ(c.report.beyond.count, 3);
  EXPECT_EQ(c.report.beyond.first, (std::vector<std::int64_t>{0, 39, 40}));
  EXPECT_EQ(SampleText(c.report.beyond), "0, 39, 40");
  EXPECT_EQ(c.visited.size(), 37u);
  for (const NdxFinding& f : c.report.findings) ADD_FAILURE() << f.words;
}

TEST(NdxCheck, SamplesKeepTheFirstTwentyAndCountTheRest) {
  RecordSample s;
  // Adds 2, 4, ..., 50: count sees all 25, first keeps only the first kSampleRecords, ending at
  // 40, and the text marks the rest with "...".
  for (int r = 1; r <= 25; ++r) SampleAdd(&s, r * 2);
  EXPECT_EQ(s.count, 25);
  ASSERT_EQ(s.first.size(), kSampleRecords);
  EXPECT_EQ(s.first.back(), 40);
  EXPECT_EQ(SampleText(s),
            "2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, "
            "36, 38, 40, ...");
  RecordSample few;
  SampleAdd(&few, 7);
  EXPECT_EQ(SampleText(few), "7");
}

TEST(NdxCheck, PageFaultsBeyondTwentyAreCounted) {
  // Every one of 30 leaves claims 255 entries.
  test::TempDir dir;
  // 120 keys in leaves of 4 make 30 leaves; a count of 255 on each gives 30 page faults, of which
  // kNdxPageFindings are kept and one kMore finding counts the remaining 10.
  NdxSpec spec = BaseSpec();
  spec.entries.clear();
  for (int i = 1; i <= 120; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%03d", i);
    spec.entries.push_back({key, i});
  }
  testdata::NdxLayout layout;
  (void)testdata::BuildNdx(spec, &layout);
  ASSERT_EQ(layout.leaves.size(), 30u);
  for (const std::int32_t leaf : layout.leaves) {
    spec.patches.emplace_back(leaf * kPage, 255);
  }
  const Checked c = Check(test::WriteIndex(dir, "i.ndx", spec), 120);
  ASSERT_EQ(c.report.findings.size(), kNdxPageFindings + 1);
  EXPECT_EQ(c.report.findings.back().fault, NdxFault::kMore);
  EXPECT_EQ(c.report.findings.back().words, "10 more page faults");
  EXPECT_TRUE(c.visited.empty());
}

TEST(NdxCheck, TenLevelsAreSoundElevenAreTooDeep) {
  // One key per leaf and three children per interior page: 3^9 keys make
  // ten levels, one more eleven.
  for (int keys : {19683, 19684}) {
    SCOPED_TRACE(keys);
    test::TempDir dir;
    NdxSpec spec = BaseSpec();
    // One key per leaf and two keys per interior page, which gives three children per interior
    // page.
    spec.leaf_keys = 1;
    spec.interior_keys = 2;
    spec.entries.clear();
    for (int i = 1; i <= keys; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "K%05d", i);
      spec.entries.push_back({key, i});
    }
    testdata::NdxLayout layout;
    const Checked c =
        Check(test::WriteIndex(dir, "deep.ndx", spec, &layout), keys);
    ASSERT_EQ(c.rc, kOk);
    // layout.depth counts the levels above the leaves, so one is added for the leaf level.
    ASSERT_EQ(layout.depth + 1, keys == 19683 ? 10 : 11);
    if (keys == 19683) {
      for (const NdxFinding& f : c.report.findings) ADD_FAILURE() << f.words;
      EXPECT_EQ(c.report.depth, 9);
      EXPECT_EQ(c.visited.size(), 19683u);
    } else {
      ASSERT_FALSE(c.report.findings.empty());
      EXPECT_EQ(c.report.findings[0].fault, NdxFault::kDepth);
      EXPECT_NE(c.report.findings[0].words.find("deeper than 10 levels"),
                std::string::npos);
      EXPECT_LT(c.visited.size(), 19684u);
    }
  }
}

TEST(NdxCheck, AMissingFileIsACodeNotAFinding) {
  test::TempDir dir;
  NdxCheckReport report;
  // A missing file returns a code before any visit, so a null visitor and context are enough here,
  // and no finding is written.
  EXPECT_EQ(NdxCheck(dir.File("none.ndx"), 1, nullptr, nullptr, &report),
            kErrFileNotFound);
  EXPECT_TRUE(report.findings.empty());
}

}  // namespace
}  // namespace virno
