// memo_writer.h - builds memo files of the three layouts (dBASE III .DBT,
// dBASE IV/7 .DBT, FoxPro .FPT; their byte layout is in src/dbf/dbf.h) for
// tests, benchmarks, fuzz seeds and the bad-file corpus, with raw overrides
// that make damaged files: a block size or a block length that lies, a
// memo without its end marker, a cut, single patched bytes.
#ifndef VIRNO_TOOLS_TESTDATA_MEMO_WRITER_H_
#define VIRNO_TOOLS_TESTDATA_MEMO_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace virno::testdata {

enum class MemoFormat { kDbt3, kDbt4, kFpt };

struct MemoEntry {
  std::string data;            // the memo's bytes
  std::uint32_t fpt_type = 1;  // FPT block type: 0 picture, 1 text, 2 OLE
  // The length written in the block header instead of the true one (dBASE
  // IV: counting the 8 header bytes; FPT: not counting them).
  std::optional<std::uint32_t> stored_length;
  bool end_marker = true;  // dBASE III: the text ends with 1A 1A
};

// A memo entry in one call.
inline MemoEntry Memo(std::string data, std::uint32_t fpt_type = 1,
                      std::optional<std::uint32_t> stored_length = std::nullopt,
                      bool end_marker = true) {
  return {std::move(data), fpt_type, stored_length, end_marker};
}

struct MemoFileSpec {
  MemoFormat format = MemoFormat::kDbt3;
  // Block size in bytes; 0: the layout's usual one (512; FPT 64). dBASE III
  // blocks are always 512 bytes.
  std::uint32_t block_size = 0;
  // The block size written in the header instead of the one used (dBASE IV,
  // FPT): 0 or an absurd value.
  std::optional<std::uint16_t> stored_block_size;
  std::string table_name;            // dBASE IV: header bytes 8-15
  std::vector<MemoEntry> memos;      // each from a new block, in file order
  std::optional<std::int64_t> size;  // file cut or zero-extended to this
  std::vector<std::pair<std::int64_t, std::uint8_t>> patches;  // set last
};

// The block size a spec's memos are laid out in.
std::uint32_t MemoBlockSize(const MemoFileSpec& spec);
// The whole memo file; *blocks (when not null) receives each memo's block
// number.
std::vector<std::uint8_t> BuildMemoFile(const MemoFileSpec& spec,
                                        std::vector<std::uint32_t>* blocks);
// Writes it. False with *error set on failure.
bool WriteMemoFile(const std::string& path, const MemoFileSpec& spec,
                   std::vector<std::uint32_t>* blocks, std::string* error);
// A memo field's stored bytes for block n: width 4 the little-endian number
// (Visual FoxPro), else the digits right-aligned in blanks; block 0 is
// blanks (4 zero bytes in width 4).
std::string MemoReference(std::uint32_t block, int width);

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_MEMO_WRITER_H_
