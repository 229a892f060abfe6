// ndx_file.cpp - opening and closing an NDX index, its header, the page
// cache and the checks every page passes before it is read: NdxOpen,
// NdxClose, NdxInfo, GetPage, NdxDropCache.
//
// The cache hands pages out by stamp (least recently used first) but never
// reuses the slot of a page on the path from the current level up to the
// root, so the pages of a descent stay resident while it goes on. Evicted
// pages are dropped: the file is never written.
#include <algorithm>
#include <cstring>
#include <new>

#include "ndx/ndx_int.h"
#include "util/util.h"

namespace virno {

namespace {

constexpr std::size_t kOpenRead = 256;  // bytes read at open

// Hands out the next stamp. When the clock has reached its limit the stamps
// of the slots in use are renumbered 0, 1, ... in their order first and the
// clock restarts at the number of slots in use.
std::uint32_t NextStamp(NDXIndex& ndx) {
  if (ndx.clock < kNdxClockLimit) return ++ndx.clock;
  const int used = ndx.slots_in_use;
  std::array<int, kNdxCacheSlots + 1> order{};
  for (int i = 0; i < used; ++i) order[static_cast<std::size_t>(i)] = i;
  std::sort(order.begin(), order.begin() + used, [&](int a, int b) {
    return ndx.slots[static_cast<std::size_t>(a)].stamp <
           ndx.slots[static_cast<std::size_t>(b)].stamp;
  });
  for (int k = 0; k < used; ++k) {
    ndx.slots[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]
        .stamp = static_cast<std::uint32_t>(k);
  }
  ndx.clock = static_cast<std::uint32_t>(used);
  return ndx.clock;
}

bool OnPath(const NDXIndex& ndx, std::int32_t page) {
  for (int level = ndx.current_level; level <= ndx.depth; ++level) {
    if (ndx.PagePath[static_cast<std::size_t>(level)].page == page) return true;
  }
  return false;
}

// The slot a page that is not cached goes into: a free one, or the oldest
// page off the path. The extra slot is taken only when every page cached
// lies on the path. -1 when memory is short.
int ChooseSlot(NDXIndex& ndx) {
  int victim = -1;
  if (ndx.slots_in_use >= ndx.slot_limit) {
    for (int i = 0; i < ndx.slots_in_use; ++i) {
      const CacheSlot& s = ndx.slots[static_cast<std::size_t>(i)];
      if (OnPath(ndx, s.page)) continue;
      if (victim < 0 ||
          s.stamp < ndx.slots[static_cast<std::size_t>(victim)].stamp) {
        victim = i;
      }
    }
    if (victim >= 0) return victim;
  }
  const int next = ndx.slots_in_use;
  if (next >= static_cast<int>(ndx.slots.size())) return -1;
  CacheSlot& s = ndx.slots[static_cast<std::size_t>(next)];
  s.buffer.reset(new (std::nothrow) std::uint8_t[kNdxPageSize]);
  if (!s.buffer) return -1;
  ++ndx.slots_in_use;
  return next;
}

// Checks the header copy and decodes it into the index.
// Reads the header's numbers into ndx and checks them; *why says what is
// wrong when they do not make an index.
ErrorCode CheckHeader(NDXIndex& ndx, std::string* why) {
  const std::uint8_t* h = ndx.header.data();
  ndx.root = GetLong(h);
  ndx.next_free = GetLong(h + 4);
  ndx.key_length = GetWord(h + 12);
  const std::uint16_t key_type = GetWord(h + 16);
  ndx.entry_size = GetWord(h + 18);
  ndx.unique = (h[23] & 1) != 0;
  ndx.numeric = key_type == 1;
  if (key_type > 1) {
    *why = "key type " + std::to_string(key_type) +
           " is neither character (0) nor numeric (1)";
    return kErrNotNdx;
  }
  if (ndx.key_length == 0 || ndx.entry_size < 8 ||
      ndx.key_length > ndx.entry_size - 8) {
    *why = "key length " + std::to_string(ndx.key_length) +
           " does not fit an entry of " + std::to_string(ndx.entry_size) +
           " bytes";
    return kErrNotNdx;
  }
  if (ndx.numeric && ndx.key_length != 8) {
    *why = "a numeric key of " + std::to_string(ndx.key_length) +
           " bytes (8 needed)";
    return kErrNotNdx;
  }
  if (ndx.root < 1 || ndx.root >= ndx.next_free) {
    *why = "root page " + std::to_string(ndx.root) +
           " is not below the page count " + std::to_string(ndx.next_free);
    return kErrNotNdx;
  }
  return kOk;
}

// Follows the first children from the root to a leaf; the depth is the
// number of interior pages met. More than kNdxMaxLevels levels is malformed.
ErrorCode ComputeDepth(NDXIndex& ndx) {
  std::int32_t page_no = ndx.root;
  for (int levels = 1; levels <= kNdxMaxLevels; ++levels) {
    const std::uint8_t* page = nullptr;
    ErrorCode rc = GetPage(ndx, page_no, &page);
    if (rc != kOk) return rc;
    const bool leaf = PageIsLeaf(page);
    if (!PageFits(ndx, page, leaf)) return kErrNotNdx;
    if (leaf) {
      ndx.depth = static_cast<std::int16_t>(levels - 1);
      return kOk;
    }
    rc = ChildOf(ndx, page_no, page, 1, &page_no);
    if (rc != kOk) return rc;
  }
  return kErrNotNdx;
}

ErrorCode SizeTreeCheck(NDXIndex& ndx) {
  std::int64_t size = 0;
  const int dos = DosFileSize(ndx.file, &size);
  if (dos != 0) return static_cast<ErrorCode>(dos);
  const std::int64_t pages = std::min<std::int64_t>(
      ndx.next_free, (size + static_cast<std::int64_t>(kNdxPageSize) - 1) /
                         static_cast<std::int64_t>(kNdxPageSize));
  try {
    ndx.parent_slot.assign(static_cast<std::size_t>(std::max<std::int64_t>(
                               pages, 0)),
                           0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  return kOk;
}

}  // namespace

ErrorCode NdxDone(ErrorCode code) {
  g_error.LastError = code;
  return code;
}

bool PageFits(const NDXIndex& ndx, const std::uint8_t* page, bool leaf) {
  const std::size_t used =
      kNdxPageHead +
      static_cast<std::size_t>(PageCount(page)) * ndx.entry_size +
      (leaf ? 0 : 4);
  return used <= kNdxPageSize;
}

ErrorCode LoadLevel(NDXIndex& ndx, int level, const std::uint8_t** page) {
  ndx.current_level = static_cast<std::int16_t>(level);
  ErrorCode rc =
      GetPage(ndx, ndx.PagePath[static_cast<std::size_t>(level)].page, page);
  if (rc != kOk) return rc;
  const bool leaf = PageIsLeaf(*page);
  if (leaf != (level == 0) || !PageFits(ndx, *page, leaf)) return kErrNotNdx;
  return kOk;
}

ErrorCode ChildOf(NDXIndex& ndx, std::int32_t parent, const std::uint8_t* page,
                  int i, std::int32_t* child) {
  const std::int32_t c = GetLong(EntryAt(ndx, page, i));
  if (c < 1 || c >= ndx.next_free || c == ndx.root) return kErrNotNdx;
  const auto slot = static_cast<std::size_t>(c);
  if (slot < ndx.parent_slot.size()) {
    const std::uint64_t from =
        (static_cast<std::uint64_t>(parent) << 9 | static_cast<unsigned>(i)) +
        1;
    std::uint64_t& seen = ndx.parent_slot[slot];
    if (seen == 0) {
      seen = from;
    } else if (seen != from) {
      return kErrNotNdx;
    }
  }
  *child = c;
  return kOk;
}

ErrorCode GetPage(NDXIndex& ndx, std::int32_t p, const std::uint8_t** page) {
  *page = nullptr;
  for (int i = 0; i < ndx.slots_in_use; ++i) {
    CacheSlot& s = ndx.slots[static_cast<std::size_t>(i)];
    if (s.page == p) {
      s.stamp = NextStamp(ndx);
      *page = s.buffer.get();
      return kOk;
    }
  }
  const int chosen = ChooseSlot(ndx);
  if (chosen < 0) return NdxDone(kErrMemory);
  CacheSlot& s = ndx.slots[static_cast<std::size_t>(chosen)];
  std::memset(s.buffer.get(), 0, kNdxPageSize);
  s.page = -1;
  s.stamp = NextStamp(ndx);
  if (p >= 0 && p < ndx.next_free) {
    const int dos = DosReadAt(
        ndx.file, static_cast<std::int64_t>(p) * static_cast<std::int64_t>(kNdxPageSize),
        s.buffer.get(), kNdxPageSize);
    if (dos != 0) return NdxDone(static_cast<ErrorCode>(dos));
    ++ndx.page_reads;
  }
  s.page = p;
  *page = s.buffer.get();
  return kOk;
}

void NdxDropCache(NDXIndex& ndx) {
  for (CacheSlot& s : ndx.slots) {
    s.buffer.reset();
    s.page = -1;
    s.stamp = 0;
  }
  ndx.slots_in_use = 0;
}

ErrorCode NdxOpen(std::string_view name, std::unique_ptr<NDXIndex>* index) {
  index->reset();
  std::unique_ptr<NDXIndex> ndx(new (std::nothrow) NDXIndex);
  if (!ndx) return NdxDone(kErrMemory);
  const int dos = DosOpen(name, &ndx->file);
  if (dos != 0) {
    return NdxDone(SetErrorDetail(static_cast<ErrorCode>(dos), name, ""));
  }
  std::array<std::uint8_t, kOpenRead> head{};
  auto rc =
      static_cast<ErrorCode>(DosReadAt(ndx->file, 0, head.data(), head.size()));
  std::string why;
  if (rc == kErrDiskRead) {
    why = "the file is shorter than an index header (" +
          std::to_string(kOpenRead) + " bytes)";
  } else if (rc != kOk) {
    why = "reading the header failed";
  }
  if (rc == kOk) {
    std::memcpy(ndx->header.data(), head.data(), kNdxHeaderCopy);
    ndx->clock = 0;
    ndx->slots_in_use = 0;
    ndx->slot_limit = kNdxCacheSlots;
    ndx->OpenMark = kOpenMark;
    rc = CheckHeader(*ndx, &why);
  }
  if (rc == kOk) rc = SizeTreeCheck(*ndx);
  if (rc == kOk) {
    rc = ComputeDepth(*ndx);
    if (rc == kOk) {
      std::string key;
      std::int32_t record = 0;
      rc = NdxTop(*ndx, &key, &record);
      if (rc == kErrIndexEnd) rc = kOk;  // an empty index opens
    }
    if (rc == kErrDiskRead) {
      why = "the file ends inside a page of the tree";
    } else if (rc == kErrNotNdx) {
      why = "a page of the tree from root page " + std::to_string(ndx->root) +
            " is malformed";
    } else if (rc != kOk && rc != kErrMemory) {
      why = "reading a page of the tree failed";
    }
  }
  if (rc != kOk) {
    ndx->OpenMark = 0;
    (void)DosClose(&ndx->file);  // the failure that stopped the open counts
    return NdxDone(SetErrorDetail(rc, name, why));
  }
  *index = std::move(ndx);
  return NdxDone(kOk);
}

ErrorCode NdxClose(std::unique_ptr<NDXIndex>* index) {
  if (!*index || (*index)->OpenMark != kOpenMark) {
    return NdxDone(kErrNdxNotOpen);
  }
  const int dos = DosClose(&(*index)->file);
  (*index)->OpenMark = 0;
  index->reset();
  return NdxDone(static_cast<ErrorCode>(dos));
}

ErrorCode NdxInfo(const NDXIndex& index, NdxHeaderInfo* info) {
  *info = NdxHeaderInfo{};
  if (index.OpenMark != kOpenMark) return NdxDone(kErrNdxNotOpen);
  info->type = index.numeric ? 'N' : 'C';
  const std::uint8_t* expr = index.header.data() + 24;
  info->expression.assign(reinterpret_cast<const char*>(expr),
                          CStringLength(expr, kNdxExpressionSize));
  info->key_length = index.key_length;
  info->unique = index.unique;
  return NdxDone(kOk);
}

}  // namespace virno
