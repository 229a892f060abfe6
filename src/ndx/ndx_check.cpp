// ndx_check.cpp - the check of an index file, page by page: NdxCheck,
// SampleAdd, SampleText.
//
// The walk goes depth first from the root with a stack of the pages of the
// path. Every page is read once with one positioned read; a bit per page
// of the file marks the pages reached, so a cycle or a page shared by two
// parents is a finding and never a second visit. Each page on the stack
// carries the bounds its parent entry gives its keys: the keys under
// interior entry i are at most its key and at least the key of entry i - 1.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "ndx/ndx_int.h"
#include "util/util.h"

namespace virno {

namespace {

// A page on the path of the walk.
struct Frame {
  std::int32_t page = 0;
  int level = 0;       // 0 = the root
  int count = 0;       // keyed entries
  int next_child = 1;  // the next entry whose child is to be walked
  std::array<std::uint8_t, kNdxPageSize> bytes{};
  std::string low;   // keys below may not stand here; empty = no bound
  std::string high;  // keys above may not stand here; empty = no bound
};

struct Walk {
  DosFile file;
  std::int64_t file_pages = 0;  // whole or partial pages the file holds
  std::int32_t next_free = 0;
  std::int32_t root = 0;
  std::uint16_t key_length = 0;
  std::uint16_t entry_size = 0;
  bool numeric = false;
  std::int32_t record_count = -1;
  NdxEntryVisit visit = nullptr;
  void* context = nullptr;
  NdxCheckReport* report = nullptr;
  std::size_t page_faults = 0;  // page findings, listed or counted
  std::vector<bool> reached;    // per page below next_free and in the file
  int leaf_level = -1;          // level of the first leaf; -1 = none yet
};

std::string Text(std::int64_t n) {
  return std::to_string(n);
}

void Find(Walk& w, NdxFault fault, std::int32_t page, std::string words) {
  if (page != 0 && fault != NdxFault::kHeader) {
    if (++w.page_faults > kNdxPageFindings) return;
  }
  w.report->findings.push_back({fault, page, std::move(words)});
}

// Key order: -1, 0, 1 as a is below, equal to or above b.
int Compare(const Walk& w, const std::uint8_t* a, const std::uint8_t* b) {
  if (w.numeric) return CompareNumKeys(a, b) - 1;
  const int c = std::memcmp(a, b, w.key_length);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const std::uint8_t* KeyBytes(const std::string& key) {
  return reinterpret_cast<const std::uint8_t*>(key.data());
}

const std::uint8_t* Entry(const Walk& w, const Frame& f, int i) {
  return f.bytes.data() + kNdxPageHead +
         static_cast<std::size_t>(i - 1) * w.entry_size;
}

// The header's fields, checked. False when the tree cannot be walked.
bool CheckHeaderFields(Walk& w, const std::uint8_t* h, std::int64_t size) {
  NdxCheckReport& r = *w.report;
  w.root = GetLong(h);
  w.next_free = GetLong(h + 4);
  w.key_length = GetWord(h + 12);
  const std::uint16_t key_type = GetWord(h + 16);
  w.entry_size = GetWord(h + 18);
  w.numeric = key_type == 1;
  r.numeric = w.numeric;
  r.header.type = w.numeric ? 'N' : 'C';
  r.header.expression.assign(reinterpret_cast<const char*>(h + 24),
                             CStringLength(h + 24, kNdxExpressionSize));
  r.header.key_length = w.key_length;
  r.header.unique = (h[23] & 1) != 0;
  bool walkable = true;
  if (r.header.expression.find_first_not_of(' ') == std::string::npos) {
    Find(w, NdxFault::kHeader, 0, "the header holds no key expression");
  }
  if (key_type > 1) {
    Find(w, NdxFault::kHeader, 0,
         "key type " + Text(key_type) +
             " is neither character (0) nor numeric (1)");
    walkable = false;
  }
  if (w.key_length == 0 || w.entry_size < 8 ||
      w.key_length > w.entry_size - 8 ||
      kNdxPageHead + w.entry_size > kNdxPageSize) {
    Find(w, NdxFault::kHeader, 0,
         "key length " + Text(w.key_length) + " does not fit entry size " +
             Text(w.entry_size));
    walkable = false;
  } else if (w.numeric && w.key_length != 8) {
    Find(w, NdxFault::kHeader, 0,
         "numeric key of length " + Text(w.key_length) + " (it takes 8)");
    walkable = false;
  }
  const std::int64_t page = static_cast<std::int64_t>(kNdxPageSize);
  w.file_pages = (size + page - 1) / page;
  if (w.root < 1 || w.root >= w.next_free) {
    Find(w, NdxFault::kHeader, 0,
         "root page " + Text(w.root) + " is outside the " + Text(w.next_free) +
             " pages the header counts");
    walkable = false;
  } else if (w.root >= w.file_pages) {
    Find(w, NdxFault::kHeader, 0,
         "root page " + Text(w.root) + " is beyond the end of the file (" +
             Text(size) + " bytes)");
    walkable = false;
  }
  if (w.next_free > w.file_pages) {
    Find(
        w, NdxFault::kHeader, 0,
        "header: " + Text(w.next_free) + " pages, file: " + Text(w.file_pages));
  }
  return walkable;
}

// Reads page p into frame f. False (with a finding) when the file ends
// before the page does; a DOS code in *rc when the read fails.
bool ReadPage(Walk& w, std::int32_t p, Frame* f, ErrorCode* rc) {
  f->bytes.fill(0);
  std::size_t got = 0;
  const int dos = DosReadAtMost(
      w.file,
      static_cast<std::int64_t>(p) * static_cast<std::int64_t>(kNdxPageSize),
      f->bytes.data(), kNdxPageSize, &got);
  if (dos != 0) {
    *rc = static_cast<ErrorCode>(dos);
    return false;
  }
  ++w.report->pages;
  if (got < kNdxPageSize) {
    Find(w, NdxFault::kPage, p,
         "cut by the end of the file (" + Text(static_cast<std::int64_t>(got)) +
             " of 512 bytes)");
    return false;
  }
  return true;
}

// The keys of a page against each other and against the bounds of its
// parent entry; one finding of each at most per page. With every interior
// page in order and every page inside its bounds, the leaves follow each
// other in order too.
void CheckKeys(Walk& w, const Frame& f) {
  for (int i = 2; i <= f.count; ++i) {
    if (Compare(w, Entry(w, f, i) + 8, Entry(w, f, i - 1) + 8) < 0) {
      Find(w, NdxFault::kOrder, f.page,
           "keys out of order: entry " + Text(i) + " is below entry " +
               Text(i - 1));
      break;
    }
  }
  for (int i = 1; i <= f.count; ++i) {
    const std::uint8_t* key = Entry(w, f, i) + 8;
    if ((!f.low.empty() && Compare(w, key, KeyBytes(f.low)) < 0) ||
        (!f.high.empty() && Compare(w, key, KeyBytes(f.high)) > 0)) {
      Find(w, NdxFault::kOrder, f.page,
           "entry " + Text(i) + " has a key outside the range of its " +
               "parent entry");
      break;
    }
  }
}

// The entries of a leaf: record numbers, children that should be 0, and
// the visit in key order.
void WalkLeaf(Walk& w, const Frame& f) {
  if (w.leaf_level < 0) {
    w.leaf_level = f.level;
    w.report->depth = f.level;
  } else if (f.level != w.leaf_level) {
    Find(w, NdxFault::kDepth, f.page,
         "a leaf at depth " + Text(f.level) + ", the first leaf is at " +
             Text(w.leaf_level));
  }
  CheckKeys(w, f);
  bool child_reported = false;
  for (int i = 1; i <= f.count; ++i) {
    const std::uint8_t* entry = Entry(w, f, i);
    const std::int32_t child = GetLong(entry);
    if (child != 0 && !child_reported) {
      Find(w, NdxFault::kPage, f.page,
           "leaf entry " + Text(i) + " has child page " + Text(child));
      child_reported = true;
    }
    const std::int32_t record = GetLong(entry + 4);
    ++w.report->entries;
    if (record < 1 || (w.record_count >= 0 && record > w.record_count)) {
      SampleAdd(&w.report->beyond, record);
    } else if (w.visit != nullptr) {
      w.visit(w.context, record, entry + 8);
    }
  }
}

// The child of entry i of interior frame f, checked; 0 when it is not to be
// walked.
std::int32_t ChildToWalk(Walk& w, const Frame& f, int i) {
  const std::int32_t c = GetLong(Entry(w, f, i));
  const std::string at = "entry " + Text(i) + " points to page " + Text(c);
  if (c < 1 || c >= w.next_free) {
    Find(w, NdxFault::kChild, f.page,
         at + ", outside the " + Text(w.next_free) + " pages");
    return 0;
  }
  if (c == w.root) {
    Find(w, NdxFault::kChild, f.page, at + ", the root");
    return 0;
  }
  if (c >= w.file_pages) {
    Find(w, NdxFault::kChild, f.page, at + ", beyond the end of the file");
    return 0;
  }
  if (w.reached[static_cast<std::size_t>(c)]) {
    Find(w, NdxFault::kChild, f.page,
         at + ", reached already (a cycle or a shared page)");
    return 0;
  }
  w.reached[static_cast<std::size_t>(c)] = true;
  return c;
}

// The bounds of the child of entry i of f: above the key of entry i - 1,
// up to the key of entry i (the trailing child: above the last key).
void ChildBounds(const Walk& w, const Frame& f, int i, std::string* low,
                 std::string* high) {
  const auto key_of = [&](int k) {
    return std::string(reinterpret_cast<const char*>(Entry(w, f, k) + 8),
                       w.key_length);
  };
  *low = i > 1 ? key_of(i - 1) : f.low;
  *high = i <= f.count ? key_of(i) : f.high;
}

ErrorCode WalkTree(Walk& w) {
  std::vector<std::unique_ptr<Frame>> stack;
  const auto push = [&](std::int32_t p, int level, ErrorCode* rc) -> Frame* {
    std::unique_ptr<Frame> f(new (std::nothrow) Frame);
    if (!f) {
      *rc = kErrMemory;
      return nullptr;
    }
    f->page = p;
    f->level = level;
    if (!ReadPage(w, p, f.get(), rc)) return nullptr;
    f->count = PageCount(f->bytes.data());
    const bool leaf = PageIsLeaf(f->bytes.data());
    const std::size_t used = kNdxPageHead +
                             static_cast<std::size_t>(f->count) * w.entry_size +
                             (leaf ? 0 : 4);
    if (used > kNdxPageSize) {
      Find(w, NdxFault::kPage, p,
           Text(f->count) + (leaf ? " leaf" : "") +
               " entries do not fit a page of " + Text(w.entry_size) +
               "-byte entries");
      return nullptr;
    }
    stack.push_back(std::move(f));
    return stack.back().get();
  };
  ErrorCode rc = kOk;
  w.reached[static_cast<std::size_t>(w.root)] = true;
  Frame* root = push(w.root, 0, &rc);
  if (root == nullptr) return rc;
  while (!stack.empty()) {
    Frame& f = *stack.back();
    if (PageIsLeaf(f.bytes.data())) {
      WalkLeaf(w, f);
      stack.pop_back();
      continue;
    }
    if (f.next_child == 1) CheckKeys(w, f);
    if (f.next_child > f.count + 1) {
      stack.pop_back();
      continue;
    }
    const int i = f.next_child++;
    const std::int32_t c = ChildToWalk(w, f, i);
    if (c == 0) continue;
    if (f.level + 1 >= kNdxMaxLevels) {
      Find(w, NdxFault::kDepth, f.page,
           "entry " + Text(i) + " leads deeper than " + Text(kNdxMaxLevels) +
               " levels");
      continue;
    }
    std::string low;
    std::string high;
    ChildBounds(w, f, i, &low, &high);
    Frame* child = push(c, f.level + 1, &rc);
    if (rc != kOk) return rc;
    if (child != nullptr) {
      child->low = std::move(low);
      child->high = std::move(high);
    }
  }
  return kOk;
}

}  // namespace

void SampleAdd(RecordSample* sample, std::int64_t record) {
  ++sample->count;
  if (sample->first.size() < kSampleRecords) sample->first.push_back(record);
}

std::string SampleText(const RecordSample& sample) {
  std::string out;
  for (const std::int64_t n : sample.first) {
    if (!out.empty()) out += ", ";
    out += std::to_string(n);
  }
  if (sample.count > static_cast<std::int64_t>(sample.first.size())) {
    out += ", ...";
  }
  return out;
}

ErrorCode NdxCheck(std::string_view name, std::int32_t record_count,
                   NdxEntryVisit visit, void* context, NdxCheckReport* report) {
  *report = NdxCheckReport{};
  Walk w;
  w.record_count = record_count;
  w.visit = visit;
  w.context = context;
  w.report = report;
  int dos = DosOpen(name, &w.file);
  if (dos != 0) return NdxDone(static_cast<ErrorCode>(dos));
  std::int64_t size = 0;
  dos = DosFileSize(w.file, &size);
  std::array<std::uint8_t, kNdxPageSize> head{};
  std::size_t got = 0;
  if (dos == 0) dos = DosReadAtMost(w.file, 0, head.data(), head.size(), &got);
  ErrorCode rc = static_cast<ErrorCode>(dos);
  if (rc == kOk && got < kNdxHeaderCopy) {
    Find(w, NdxFault::kHeader, 0,
         "the file (" + Text(size) + " bytes) is shorter than its header");
  } else if (rc == kOk && CheckHeaderFields(w, head.data(), size)) {
    try {
      w.reached.assign(static_cast<std::size_t>(
                           std::min<std::int64_t>(w.next_free, w.file_pages)),
                       false);
    } catch (const std::bad_alloc&) {
      rc = kErrMemory;
    }
    if (rc == kOk) {
      report->walked = true;
      rc = WalkTree(w);
    }
  }
  if (w.page_faults > kNdxPageFindings) {
    report->findings.push_back(
        {NdxFault::kMore, 0,
         Text(static_cast<std::int64_t>(w.page_faults - kNdxPageFindings)) +
             " more page faults"});
  }
  const int closed = DosClose(&w.file);
  if (rc == kOk) rc = static_cast<ErrorCode>(closed);
  return NdxDone(rc);
}

}  // namespace virno
