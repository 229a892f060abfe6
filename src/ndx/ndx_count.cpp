// ndx_count.cpp - NdxCountEntries: how many entries an index holds, counted
// by reading its tree level by level from the root, or, for a tree of more
// pages than the caller allows, estimated from a sample of paths.
//
// The walk reads pages through the cache but never moves the position:
// PagePath and current_level stay as they were, so a movement after it goes
// on from where it stood. Every child pointer is taken through ChildOf, so a
// pointer outside the file, to the root, or to a page met before (a cycle,
// a shared child) makes the index malformed here as in any movement.
#include <algorithm>
#include <vector>

#include "ndx/ndx.h"
#include "ndx/ndx_int.h"

namespace virno {

namespace {

// Pages of a level sampled when the level holds more than the pages left to
// read: paths from evenly spaced pages down to a leaf.
constexpr std::size_t kSamplePaths = 32;

// Fetches page p for level (0 = leaves) and checks its form: a leaf on level
// 0, an interior page above it, its count fitting the page.
ErrorCode LevelPage(NDXIndex& ndx, std::int32_t p, int level,
                    const std::uint8_t** page) {
  const ErrorCode rc = GetPage(ndx, p, page);
  if (rc != kOk) return rc;
  const bool leaf = PageIsLeaf(*page);
  if (leaf != (level == 0) || !PageFits(ndx, *page, leaf)) {
    return kErrNotNdx;
  }
  return kOk;
}

// The children of interior page p, appended to *children in order.
ErrorCode Children(NDXIndex& ndx, std::int32_t p, int level,
                   std::vector<std::int32_t>* children) {
  const std::uint8_t* page = nullptr;
  ErrorCode rc = LevelPage(ndx, p, level, &page);
  if (rc != kOk) return rc;
  // All of them before the next page is fetched: the bytes stay valid only
  // until then.
  const int n = PageCount(page) + 1;
  for (int i = 1; i <= n; ++i) {
    std::int32_t child = 0;
    rc = ChildOf(ndx, p, page, i, &child);
    if (rc != kOk) return rc;
    children->push_back(child);
  }
  return kOk;
}

// The subtree size of page p on level, estimated along one path: the
// children of each interior page times those of the one below it (the middle
// child is followed), times the entries of the leaf reached. Pages met on
// the path are counted into *pages.
ErrorCode PathEstimate(NDXIndex& ndx, std::int32_t p, int level, double* size,
                       std::int64_t* pages) {
  double product = 1;
  for (; level >= 0; --level) {
    const std::uint8_t* page = nullptr;
    const ErrorCode rc = LevelPage(ndx, p, level, &page);
    if (rc != kOk) return rc;
    ++*pages;
    const int count = PageCount(page);
    if (level == 0) {
      product *= count;
      break;
    }
    product *= count + 1;
    // Through its entry table, not ChildOf: a page reached on a sampled
    // path only is not recorded as met (a later movement may reach it from
    // its parent), and an entry outside the file ends the path.
    const int middle = (count + 2) / 2;
    const std::int32_t child = GetLong(EntryAt(ndx, page, middle));
    if (child < 1 || child >= ndx.next_free || child == ndx.root) {
      return kErrNotNdx;
    }
    p = child;
  }
  *size = product;
  return kOk;
}

}  // namespace

ErrorCode NdxCountEntries(NDXIndex& index, std::int64_t max_pages,
                          NdxEntryCount* count) {
  *count = NdxEntryCount{};
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  const std::int16_t level_before = index.current_level;
  std::vector<std::int32_t> current = {index.root};
  std::int64_t pages = 0;
  ErrorCode rc = kOk;
  for (int level = index.depth; level >= 0 && rc == kOk; --level) {
    const auto n = static_cast<std::int64_t>(current.size());
    if (pages + n <= max_pages) {
      // The whole level.
      if (level == 0) {
        for (const std::int32_t p : current) {
          const std::uint8_t* page = nullptr;
          rc = LevelPage(index, p, 0, &page);
          if (rc != kOk) break;
          count->entries += PageCount(page);
        }
        count->exact = true;
        count->pages = pages + n;
        break;
      }
      std::vector<std::int32_t> next;
      for (const std::int32_t p : current) {
        rc = Children(index, p, level, &next);
        if (rc != kOk) break;
      }
      pages += n;
      current.swap(next);
      continue;
    }
    // Too many pages: the mean of paths from evenly spaced pages, times the
    // pages of the level.
    const std::size_t samples = std::min(kSamplePaths, current.size());
    double sum = 0;
    for (std::size_t k = 0; k < samples && rc == kOk; ++k) {
      const std::size_t at = (2 * k + 1) * current.size() / (2 * samples);
      double size = 0;
      rc = PathEstimate(index, current[at], level, &size, &pages);
      sum += size;
    }
    count->entries = static_cast<std::int64_t>(
        sum / static_cast<double>(samples) * static_cast<double>(n) + 0.5);
    count->exact = false;
    count->pages = pages;
    break;
  }
  index.current_level = level_before;
  if (rc != kOk) {
    *count = NdxEntryCount{};
    return NdxDone(rc);
  }
  return NdxDone(kOk);
}

}  // namespace virno
