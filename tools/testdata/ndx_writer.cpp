// ndx_writer.cpp - the NDX index writer of the test-data builder: BuildNdx,
// WriteNdx and the key helpers of ndx_writer.h.
#include "testdata/ndx_writer.h"

#include <algorithm>
#include <cstring>

#include "testdata/testdata.h"
#include "util/util.h"

namespace virno::testdata {

namespace {

// Pages are 512 bytes, and page n starts at byte n * 512; page 0 is the header.
constexpr std::size_t kPage = 512;
// The header is zero-filled, so the byte after a 99-byte expression stays NUL.
constexpr std::size_t kExpressionBytes = 99;  // a NUL always follows

void PutLE(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t v,
           int bytes) {
  for (int i = 0; i < bytes; ++i) {
    file[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// The stored bytes of an entry's key.
std::string StoredKey(const NdxSpec& spec, std::string_view key) {
  // Numeric keys are always 8 bytes padded with NUL; character keys are cut or padded with key_pad
  // to key_length.
  const std::size_t length =
      spec.numeric ? 8 : static_cast<std::size_t>(spec.key_length);
  std::string out(key.substr(0, length));
  out.resize(length, spec.numeric ? '\0' : spec.key_pad);
  return out;
}

// The default holds 4 bytes of child page, 4 of record number and the key, rounded up to a
// multiple of 4: a 25-byte key gives 36, a numeric key 16.
int EntrySize(const NdxSpec& spec) {
  if (spec.entry_size > 0) return spec.entry_size;
  const int length = spec.numeric ? 8 : spec.key_length;
  return (length + 8 + 3) / 4 * 4;
}

// A page of a level under construction: its number and the largest key of
// its subtree.
struct Node {
  std::int32_t page = 0;
  std::string max_key;
};

// Splits count items into groups of at most size, the last one never
// holding a single item when groups of one are not allowed.
std::vector<std::size_t> GroupSizes(std::size_t count, std::size_t size,
                                    bool allow_single) {
  // Each group takes min(size, what is left): 7 items in groups of 3 give 3, 3, 1, and with
  // allow_single false the last two become 3, 2, 2. Zero items give no groups.
  std::vector<std::size_t> groups;
  for (std::size_t done = 0; done < count; done += groups.back()) {
    groups.push_back(std::min(size, count - done));
  }
  if (!allow_single && groups.size() > 1 && groups.back() == 1) {
    --groups[groups.size() - 2];
    ++groups.back();
  }
  return groups;
}

// Key order over stored keys (equal lengths), then record numbers.
bool StoredLess(bool numeric, const NdxEntrySpec& a, const NdxEntrySpec& b) {
  // c is CompareNumKeys's result less one; only its sign is used below.
  int c = 0;
  if (numeric) {
    c = CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.key.data()),
                       reinterpret_cast<const std::uint8_t*>(b.key.data())) -
        1;
  } else {
    // The comparison covers a's length, so both keys must already be stored keys of equal size.
    c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
  }
  // Equal keys fall back to record number, so duplicates come out in ascending record order.
  if (c != 0) return c < 0;
  return a.record < b.record;
}

}  // namespace

std::string NumericKey(std::string_view decimal) {
  const NumKey k = NumKeyFromText(decimal);
  return std::string(reinterpret_cast<const char*>(k.data()), k.size());
}

std::string NumericKey(double value) {
  std::string out(8, '\0');
  // The double's bytes are copied in host order.
  std::memcpy(out.data(), &value, 8);  // little-endian hosts only
  return out;
}

bool NdxKeyLess(const NdxSpec& spec, const NdxEntrySpec& a,
                const NdxEntrySpec& b) {
  // Both keys are turned into their stored form first, so padding and cutting order them as the
  // built file does.
  return StoredLess(spec.numeric, NdxEntrySpec{StoredKey(spec, a.key), a.record},
                    NdxEntrySpec{StoredKey(spec, b.key), b.record});
}

std::vector<std::uint8_t> BuildNdx(const NdxSpec& spec, NdxLayout* layout) {
  const int es = EntrySize(spec);
  const int key_length = spec.numeric ? 8 : spec.key_length;
  // A leaf page has a 4-byte count before its entries, an interior page 8 bytes of room less; with
  // 36-byte entries both hold 14. The floors of 1 and 2 keep huge entry sizes usable.
  const int leaf_max = std::max(1, static_cast<int>(kPage - 4) / es);
  const int interior_max = std::max(2, static_cast<int>(kPage - 8) / es);
  // leaf_keys is capped at what fits, and interior_keys is held between 2 and what fits, so a
  // small fan-out gives deep trees from a few keys.
  const auto leaf_keys = static_cast<std::size_t>(
      spec.leaf_keys > 0 ? std::min(spec.leaf_keys, leaf_max) : leaf_max);
  const auto interior_keys = static_cast<std::size_t>(
      spec.interior_keys > 0 ? std::clamp(spec.interior_keys, 2, interior_max)
                             : interior_max);

  std::vector<NdxEntrySpec> entries = spec.entries;
  // Keys are changed to their stored form before sorting, so the order matches the bytes written;
  // stable_sort keeps equal entries in the order given.
  for (NdxEntrySpec& e : entries) e.key = StoredKey(spec, e.key);
  if (spec.sort) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const NdxEntrySpec& a, const NdxEntrySpec& b) {
                       return StoredLess(spec.numeric, a, b);
                     });
  }

  // Page 0 is reserved for the header; new_page appends a zeroed page and returns its number.
  std::vector<std::uint8_t> file(kPage, 0);
  auto new_page = [&file]() {
    file.resize(file.size() + kPage, 0);
    return static_cast<std::int32_t>(file.size() / kPage - 1);
  };
  // Entry i of a page starts after the 4-byte count; within it, bytes 0-3 are the child page, 4-7
  // the record number, 8 on the key.
  auto entry_at = [&](std::int32_t page, std::size_t i) {
    return static_cast<std::size_t>(page) * kPage + 4 +
           i * static_cast<std::size_t>(es);
  };

  NdxLayout out;
  out.entry_size = es;
  std::vector<Node> level;
  // An empty index still gets one leaf with count 0, so there is always a root.
  const std::vector<std::size_t> leaf_groups =
      entries.empty() ? std::vector<std::size_t>{0}
                      : GroupSizes(entries.size(), leaf_keys, true);
  std::size_t next = 0;
  for (std::size_t count : leaf_groups) {
    const std::int32_t page = new_page();
    file[static_cast<std::size_t>(page) * kPage] =
        static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i, ++next) {
      const std::size_t at = entry_at(page, i);
      PutLE(file, at + 4, static_cast<std::uint32_t>(entries[next].record), 4);
      std::memcpy(&file[at + 8], entries[next].key.data(),
                  entries[next].key.size());
    }
    out.leaves.push_back(page);
    // With sorted entries, a leaf's last key is the largest in it, and the level above stores that
    // as the key of its pointer.
    level.push_back(
        Node{page, count > 0 ? entries[next - 1].key : std::string()});
  }
  // Each pass makes one level: groups of up to interior_keys + 1 children, with no page left
  // holding a single child. The count byte is one less than the children because the last child is
  // the unkeyed trailing pointer. 30 leaves with 14 keys per page give two pages of 15, then a
  // root of 2.
  while (level.size() > 1) {
    std::vector<Node> upper;
    std::size_t child = 0;
    for (std::size_t count :
         GroupSizes(level.size(), interior_keys + 1, false)) {
      const std::int32_t page = new_page();
      file[static_cast<std::size_t>(page) * kPage] =
          static_cast<std::uint8_t>(count - 1);
      for (std::size_t i = 0; i < count; ++i, ++child) {
        const std::size_t at = entry_at(page, i);
        PutLE(file, at, static_cast<std::uint32_t>(level[child].page), 4);
        if (i + 1 < count) {
          std::memcpy(&file[at + 8], level[child].max_key.data(),
                      level[child].max_key.size());
        }
      }
      // A page's largest key is that of its last child, since children are taken in key order.
      upper.push_back(Node{page, level[child - 1].max_key});
    }
    level = std::move(upper);
    ++out.depth;
  }
  // The loop ends with one node, the last page made, which becomes the root.
  out.root = level.front().page;
  out.pages = static_cast<std::int32_t>(file.size() / kPage);

  PutLE(file, 0, static_cast<std::uint32_t>(out.root), 4);
  PutLE(file, 4, static_cast<std::uint32_t>(out.pages), 4);
  PutLE(file, 12, static_cast<std::uint32_t>(key_length), 2);
  PutLE(file, 14, static_cast<std::uint32_t>(leaf_max), 2);
  // The key type is 1 for numeric and 0 for character unless key_type gives another value.
  PutLE(file, 16, spec.key_type.value_or(spec.numeric ? 1 : 0), 2);
  PutLE(file, 18, static_cast<std::uint32_t>(es), 2);
  file[23] = spec.unique ? 1 : 0;
  const std::size_t expr_length =
      std::min(spec.expression.size(), kExpressionBytes);
  std::memcpy(&file[24], spec.expression.data(), expr_length);

  // Cutting and patching come after the header is filled, so they can damage any part of it;
  // out-of-range patch offsets are passed over.
  if (spec.size) file.resize(static_cast<std::size_t>(*spec.size), 0);
  for (const auto& [offset, byte] : spec.patches) {
    if (offset >= 0 && static_cast<std::size_t>(offset) < file.size()) {
      file[static_cast<std::size_t>(offset)] = byte;
    }
  }
  // The layout is handed over only when the caller asks for it.
  if (layout) *layout = std::move(out);
  return file;
}

bool WriteNdx(const std::string& path, const NdxSpec& spec, std::string* error,
              NdxLayout* layout) {
  return WriteBytes(path, BuildNdx(spec, layout), error);
}

}  // namespace virno::testdata
