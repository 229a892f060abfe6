// ndx_search.cpp - key search and ordered traversal of an NDX index:
// NdxSeek, NdxFind, NdxFindRecord, NdxTop, NdxBottom, NdxNext, NdxPrev,
// NdxScan, NdxCurrent.
//
// The position is the PagePath: a page and an entry index per level, from
// the root down to a leaf entry. Entry bytes are always taken from the cache
// again, so a position stays valid whatever the cache dropped meanwhile.
#include <algorithm>
#include <cstring>

#include "ndx/ndx_int.h"
#include "util/util.h"

namespace virno {

namespace {

// A search value prepared once per operation.
struct SearchKey {
  bool numeric = false;
  std::string_view text;  // character index: compared over its length
  NumKey number{};        // numeric index
};

SearchKey PrepareSearch(const NDXIndex& ndx, std::string_view value) {
  SearchKey s;
  s.numeric = ndx.numeric;
  if (s.numeric) {
    std::memcpy(s.number.data(), value.data(),
                std::min(value.size(), s.number.size()));
  } else {
    s.text = value.substr(0, ndx.key_length);
  }
  return s;
}

// -1 when the key is below the search value, 0 when it matches, 1 above.
int CompareKey(const std::uint8_t* key, const SearchKey& s) {
  if (s.numeric) return CompareNumKeys(key, s.number.data()) - 1;
  if (s.text.empty()) return 0;
  const int c = std::memcmp(key, s.text.data(), s.text.size());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

PathEntry& At(NDXIndex& ndx, int level) {
  return ndx.PagePath[static_cast<std::size_t>(level)];
}

// Makes page_no the page of level and chooses its first entry (forward) or
// its last one (the trailing pointer of an interior page).
ErrorCode EnterPage(NDXIndex& ndx, int level, std::int32_t page_no,
                    bool forward) {
  At(ndx, level) = PathEntry{page_no, 0};
  const std::uint8_t* page = nullptr;
  ErrorCode rc = LoadLevel(ndx, level, &page);
  if (rc != kOk) return rc;
  const int n = PageCount(page);
  At(ndx, level).entry =
      static_cast<std::int16_t>(forward ? 1 : (level == 0 ? n : n + 1));
  return kOk;
}

// Goes down from the chosen entry of level to the leaf, entering every page
// below at its first or last entry.
ErrorCode DescendEdge(NDXIndex& ndx, int level, bool forward) {
  for (int l = level; l > 0; --l) {
    const std::uint8_t* page = nullptr;
    ErrorCode rc = LoadLevel(ndx, l, &page);
    if (rc != kOk) return rc;
    std::int32_t child = 0;
    rc = ChildOf(ndx, At(ndx, l).page, page, At(ndx, l).entry, &child);
    if (rc != kOk) return rc;
    rc = EnterPage(ndx, l - 1, child, forward);
    if (rc != kOk) return rc;
  }
  ndx.current_level = 0;
  return kOk;
}

// The number of entries of the current leaf. REQUIRES: the path is set.
ErrorCode LeafCount(NDXIndex& ndx, int* n) {
  const std::uint8_t* page = nullptr;
  ErrorCode rc = LoadLevel(ndx, 0, &page);
  if (rc == kOk) *n = PageCount(page);
  return rc;
}

// One entry forward (or back) in key order, climbing to the lowest level
// that has a next entry and coming down its edge. Leaves without entries
// are passed over. 512 (513) at the end, the path then unchanged.
ErrorCode Step(NDXIndex& ndx, bool forward) {
  const std::array<PathEntry, kNdxMaxLevels> start = ndx.PagePath;
  for (;;) {
    int level = 0;
    for (;;) {
      const std::uint8_t* page = nullptr;
      ErrorCode rc = LoadLevel(ndx, level, &page);
      if (rc != kOk) return rc;
      const int last = PageCount(page) + (level == 0 ? 0 : 1);
      PathEntry& e = At(ndx, level);
      if (forward && e.entry < last) {
        e.entry = static_cast<std::int16_t>(std::max<int>(e.entry, 0) + 1);
        break;
      }
      if (!forward && e.entry > 1) {
        e.entry = static_cast<std::int16_t>(std::min<int>(e.entry, last + 1) -
                                            1);
        break;
      }
      if (level == ndx.depth) {
        ndx.PagePath = start;
        ndx.current_level = 0;
        return forward ? kErrIndexEnd : kErrIndexTop;
      }
      ++level;
    }
    ErrorCode rc = DescendEdge(ndx, level, forward);
    if (rc != kOk) return rc;
    int n = 0;
    rc = LeafCount(ndx, &n);
    if (rc != kOk) return rc;
    if (n > 0) return kOk;
  }
}

// Comes down from the root to the first leaf entry whose key is not below
// s. *found is false when the leaf reached has no such entry (the entry
// index is then its count).
ErrorCode DescendToKey(NDXIndex& ndx, const SearchKey& s, bool* found) {
  *found = false;
  std::int32_t page_no = ndx.root;
  for (int level = ndx.depth; level >= 0; --level) {
    At(ndx, level) = PathEntry{page_no, 0};
    const std::uint8_t* page = nullptr;
    ErrorCode rc = LoadLevel(ndx, level, &page);
    if (rc != kOk) return rc;
    const int n = PageCount(page);
    int i = 1;
    while (i <= n && CompareKey(EntryAt(ndx, page, i) + 8, s) < 0) ++i;
    if (level == 0) {
      *found = i <= n;
      At(ndx, 0).entry = static_cast<std::int16_t>(*found ? i : n);
      break;
    }
    At(ndx, level).entry = static_cast<std::int16_t>(i);
    rc = ChildOf(ndx, At(ndx, level).page, page, i, &page_no);
    if (rc != kOk) return rc;
  }
  ndx.current_level = 0;
  return kOk;
}

// The key and record number of the current leaf entry.
ErrorCode Current(NDXIndex& ndx, std::string* key, std::int32_t* record) {
  key->clear();
  *record = 0;
  const std::uint8_t* page = nullptr;
  ErrorCode rc = LoadLevel(ndx, 0, &page);
  if (rc != kOk) return rc;
  const int n = PageCount(page);
  if (n == 0) return kErrIndexEnd;
  const int i = std::clamp<int>(At(ndx, 0).entry, 1, n);
  const std::uint8_t* entry = EntryAt(ndx, page, i);
  *record = GetLong(entry + 4);
  key->assign(reinterpret_cast<const char*>(entry + 8), ndx.key_length);
  return kOk;
}

enum class SeekOutcome { kEqual, kAbove, kNone };

// The descent shared by NdxSeek and NdxFind. When the leaf reached holds no
// key that is not below the value (an interior key that promised more), the
// first entry after it decides.
ErrorCode SeekPosition(NDXIndex& ndx, std::string_view value,
                       std::string* key, std::int32_t* record,
                       SeekOutcome* outcome) {
  key->clear();
  *record = 0;
  const SearchKey s = PrepareSearch(ndx, value);
  bool found = false;
  ErrorCode rc = DescendToKey(ndx, s, &found);
  if (rc != kOk) return rc;
  if (!found) {
    rc = Step(ndx, true);
    if (rc == kErrIndexEnd) {
      *outcome = SeekOutcome::kNone;
      rc = Current(ndx, key, record);
      return rc == kErrIndexEnd ? kOk : rc;
    }
    if (rc != kOk) return rc;
  }
  rc = Current(ndx, key, record);
  if (rc != kOk) return rc;
  const int c = CompareKey(reinterpret_cast<const std::uint8_t*>(key->data()),
                           s);
  *outcome = c == 0 ? SeekOutcome::kEqual : SeekOutcome::kAbove;
  return kOk;
}

bool BlankOrNul(std::string_view rest) {
  return std::all_of(rest.begin(), rest.end(),
                     [](char c) { return c == ' ' || c == '\0'; });
}

}  // namespace

ErrorCode NdxSeek(NDXIndex& index, std::string_view value, std::string* key,
                  std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  SeekOutcome outcome = SeekOutcome::kNone;
  ErrorCode rc = SeekPosition(index, value, key, record, &outcome);
  if (rc != kOk) return NdxDone(rc);
  switch (outcome) {
    case SeekOutcome::kEqual:
      return NdxDone(kOk);
    case SeekOutcome::kAbove:
      return NdxDone(kErrKeyNextFound);
    case SeekOutcome::kNone:
      break;
  }
  return NdxDone(kErrIndexEnd);
}

ErrorCode NdxFind(NDXIndex& index, std::string_view value, std::string* key,
                  std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  SeekOutcome outcome = SeekOutcome::kNone;
  ErrorCode rc = SeekPosition(index, value, key, record, &outcome);
  if (rc != kOk) return NdxDone(rc);
  if (outcome == SeekOutcome::kNone) return NdxDone(kErrIndexEnd);
  const bool exact =
      outcome == SeekOutcome::kEqual &&
      (index.numeric ||
       BlankOrNul(std::string_view(*key).substr(
           std::min(value.size(), static_cast<std::size_t>(index.key_length)))));
  return NdxDone(exact ? kOk : kErrKeyNotFound);
}

ErrorCode NdxFindRecord(NDXIndex& index, std::string_view value,
                        std::int32_t r) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  std::string key;
  std::int32_t record = 0;
  ErrorCode rc = NdxSeek(index, value, &key, &record);
  if (rc == kErrKeyNextFound || rc == kErrIndexEnd) {
    return NdxDone(kErrKeyNotFound);
  }
  if (rc != kOk) return rc;
  const std::array<PathEntry, kNdxMaxLevels> run_start = index.PagePath;
  const SearchKey s = PrepareSearch(index, value);
  for (;;) {
    if (record == r) return NdxDone(kOk);
    rc = Step(index, true);
    if (rc == kErrIndexEnd) break;
    if (rc != kOk) return NdxDone(rc);
    rc = Current(index, &key, &record);
    if (rc != kOk) return NdxDone(rc);
    if (CompareKey(reinterpret_cast<const std::uint8_t*>(key.data()), s) != 0) {
      break;
    }
  }
  index.PagePath = run_start;
  index.current_level = 0;
  return NdxDone(kErrKeyNotFound);
}

ErrorCode NdxTop(NDXIndex& index, std::string* key, std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  key->clear();
  *record = 0;
  for (PathEntry& e : index.PagePath) e = PathEntry{};
  ErrorCode rc = EnterPage(index, index.depth, index.root, true);
  if (rc == kOk) rc = DescendEdge(index, index.depth, true);
  int n = 0;
  if (rc == kOk) rc = LeafCount(index, &n);
  if (rc == kOk && n == 0 && index.depth > 0) {
    rc = Step(index, true);  // passes leaves without entries
  }
  if (rc == kOk || rc == kErrIndexEnd) rc = Current(index, key, record);
  return NdxDone(rc);
}

ErrorCode NdxBottom(NDXIndex& index, std::string* key, std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  key->clear();
  *record = 0;
  for (PathEntry& e : index.PagePath) e = PathEntry{};
  ErrorCode rc = EnterPage(index, index.depth, index.root, false);
  if (rc == kOk) rc = DescendEdge(index, index.depth, false);
  int n = 0;
  if (rc == kOk) rc = LeafCount(index, &n);
  if (rc == kOk && n == 0 && index.depth > 0) rc = Step(index, false);
  if (rc == kOk || rc == kErrIndexTop) rc = Current(index, key, record);
  return NdxDone(rc);
}

ErrorCode NdxNext(NDXIndex& index, std::string* key, std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  const ErrorCode step = Step(index, true);
  if (step != kOk && step != kErrIndexEnd) return NdxDone(step);
  const ErrorCode rc = Current(index, key, record);
  return NdxDone(rc != kOk ? rc : step);
}

ErrorCode NdxPrev(NDXIndex& index, std::string* key, std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  const ErrorCode step = Step(index, false);
  if (step != kOk && step != kErrIndexTop) return NdxDone(step);
  const ErrorCode rc = Current(index, key, record);
  if (rc == kErrIndexEnd) return NdxDone(kErrIndexTop);  // an empty index
  return NdxDone(rc != kOk ? rc : step);
}

ErrorCode NdxScan(NDXIndex& index, bool forward, NdxVisit visit,
                  void* context) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  for (;;) {
    ErrorCode rc = Step(index, forward);
    if (rc != kOk) return NdxDone(rc);
    // The rest of the leaf Step reached, entry by entry from its page.
    const std::uint8_t* page = nullptr;
    rc = LoadLevel(index, 0, &page);
    if (rc != kOk) return NdxDone(rc);
    const int n = PageCount(page);
    PathEntry& e = At(index, 0);
    for (;;) {
      const int i = std::clamp<int>(e.entry, 1, n);
      if (visit(context, GetLong(EntryAt(index, page, i) + 4))) {
        return NdxDone(kOk);
      }
      if (forward ? e.entry >= n : e.entry <= 1) break;
      e.entry = static_cast<std::int16_t>(e.entry + (forward ? 1 : -1));
    }
  }
}

ErrorCode NdxCurrent(NDXIndex& index, std::string* key, std::int32_t* record) {
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  return NdxDone(Current(index, key, record));
}

}  // namespace virno
