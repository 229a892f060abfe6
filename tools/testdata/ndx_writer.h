// ndx_writer.h - builds dBASE III NDX index files for tests, benchmarks,
// fuzz seeds and samples.
//
// The entries are sorted (keys as unsigned bytes or as 8-byte numeric keys,
// equal keys by record number) and laid out bottom-up: full leaves in key
// order, then each interior level, whose entries carry the largest key of
// their child's subtree with record number 0 and whose last child is the
// trailing pointer; the root is the last page. Page 0 is the header.
// Fan-out is set per spec, so any depth can be made from a few keys.
// Raw overrides (header fields, patched bytes, a cut) make damaged files.
#ifndef VIRNO_TOOLS_TESTDATA_NDX_WRITER_H_
#define VIRNO_TOOLS_TESTDATA_NDX_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace virno::testdata {

struct NdxEntrySpec {
  std::string key;  // character: the key text (padded with key_pad to the
                    // key length, cut there); numeric: 8 raw bytes
  std::int32_t record = 0;
};

struct NdxSpec {
  std::string expression;  // at most 99 characters are written
  bool numeric = false;    // header key type 1, key length 8
  int key_length = 10;     // character keys; ignored when numeric
  int entry_size = 0;      // 0: key length + 8 rounded up to a multiple of 4
  int leaf_keys = 0;       // entries per leaf; 0: as many as fit
  int interior_keys = 0;   // keyed entries per interior page; 0: as fit
  bool unique = false;     // header byte 23 = 1
  char key_pad = ' ';      // pads character keys
  bool sort = true;        // false: entries stay in the order given
  std::vector<NdxEntrySpec> entries;
  // Raw overrides.
  std::optional<std::uint16_t> key_type;  // header offset 16
  std::vector<std::pair<std::int64_t, std::uint8_t>> patches;  // set last
  std::optional<std::int64_t> size;  // file cut (or zero-extended) to this
};

struct NdxLayout {
  std::int32_t root = 0;       // root page number
  std::int32_t pages = 0;      // pages written, header included
  int depth = 0;               // levels below the root
  int entry_size = 0;
  std::vector<std::int32_t> leaves;  // leaf page numbers in key order
};

// The 8 raw bytes of the numeric key of a decimal text ("12.5", "-3").
std::string NumericKey(std::string_view decimal);
// The 8 raw bytes of the numeric key of a value.
std::string NumericKey(double value);

// Key order of the index: unsigned bytes, or numeric comparison.
bool NdxKeyLess(const NdxSpec& spec, const NdxEntrySpec& a,
                const NdxEntrySpec& b);

// The whole file in memory; *layout (when given) tells where things went.
std::vector<std::uint8_t> BuildNdx(const NdxSpec& spec,
                                   NdxLayout* layout = nullptr);
// Writes the file. False with *error set on failure.
bool WriteNdx(const std::string& path, const NdxSpec& spec,
              std::string* error, NdxLayout* layout = nullptr);

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_NDX_WRITER_H_
