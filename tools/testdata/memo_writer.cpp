// memo_writer.cpp - writes memo files of the three layouts from a
// MemoFileSpec (memo_writer.h).
#include "testdata/memo_writer.h"

#include <algorithm>

#include "testdata/testdata.h"

namespace virno::testdata {

namespace {

// The header always takes 512 bytes, whatever the block size, so the first memo's block number is
// 512 / block size: 1 with 512-byte blocks, 8 with FPT's 64.
constexpr std::size_t kHeader = 512;

// Writes the low `bytes` bytes of v, least significant first; out must already reach at + bytes.
void Little(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t v,
            int bytes) {
  for (int i = 0; i < bytes; ++i) {
    (*out)[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// Same as Little, but most significant byte first, as the FPT layout stores numbers.
void Big(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t v,
         int bytes) {
  for (int i = 0; i < bytes; ++i) {
    (*out)[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
  }
}

void Append(std::vector<std::uint8_t>* out, const std::string& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

// Rounds the size up to a multiple of block with zero bytes; an aligned size stays as it is. With
// 512-byte blocks, 520 becomes 1024.
void PadTo(std::vector<std::uint8_t>* out, std::size_t block) {
  out->resize((out->size() + block - 1) / block * block, 0);
}

}  // namespace

// dBASE III ignores block_size and always gets 512; the other layouts take the spec's value, or 64
// for FPT and 512 for dBASE IV when it is 0.
std::uint32_t MemoBlockSize(const MemoFileSpec& spec) {
  if (spec.format == MemoFormat::kDbt3) return 512;
  if (spec.block_size != 0) return spec.block_size;
  return spec.format == MemoFormat::kFpt ? 64 : 512;
}

std::vector<std::uint8_t> BuildMemoFile(const MemoFileSpec& spec,
                                        std::vector<std::uint32_t>* blocks) {
  const std::uint32_t bs = MemoBlockSize(spec);
  // The header starts zeroed and is filled only after all memos are placed, because the next free
  // block is known only then.
  std::vector<std::uint8_t> out(kHeader, 0);
  if (blocks != nullptr) blocks->clear();
  for (const MemoEntry& m : spec.memos) {
    // Each memo starts on a block boundary, and its block number is its offset over bs: with
    // 512-byte blocks a 600-byte dBASE III memo at block 1 ends, with its two marker bytes, at
    // 1114, which pads to 1536, so the next memo is block 3.
    PadTo(&out, bs);
    const auto block = static_cast<std::uint32_t>(out.size() / bs);
    if (blocks != nullptr) blocks->push_back(block);
    const auto size = static_cast<std::uint32_t>(m.data.size());
    const std::size_t at = out.size();
    switch (spec.format) {
      case MemoFormat::kDbt3:
        Append(&out, m.data);
        if (m.end_marker) Append(&out, "\x1A\x1A");
        break;
      case MemoFormat::kDbt4:
        out.resize(at + 8);
        Little(&out, at, 0x0008FFFF, 4);
        // dBASE IV's length counts the 8 header bytes by default, little-endian; stored_length
        // replaces it as given.
        Little(&out, at + 4, m.stored_length.value_or(size + 8), 4);
        Append(&out, m.data);
        break;
      case MemoFormat::kFpt:
        out.resize(at + 8);
        Big(&out, at, m.fpt_type, 4);
        // FPT's length is big-endian and leaves out the 8 header bytes.
        Big(&out, at + 4, m.stored_length.value_or(size), 4);
        Append(&out, m.data);
        break;
    }
  }
  PadTo(&out, bs);
  // After the last pad, size over bs is the number of the first block past the data, which the
  // header stores as the next free block.
  const auto next_free = static_cast<std::uint32_t>(out.size() / bs);
  // Only this header value takes stored_block_size; the memos were laid out with bs, so an
  // override gives a file whose header disagrees with its blocks.
  const std::uint16_t stored_bs =
      spec.stored_block_size.value_or(static_cast<std::uint16_t>(bs));
  switch (spec.format) {
    case MemoFormat::kDbt3:
      Little(&out, 0, next_free, 4);
      break;
    case MemoFormat::kDbt4:
      Little(&out, 0, next_free, 4);
      // At most 8 bytes of the name are copied, from offset 8; shorter names leave the rest zero.
      std::copy_n(spec.table_name.begin(),
                  std::min<std::size_t>(spec.table_name.size(), 8),
                  out.begin() + 8);
      Little(&out, 20, stored_bs, 2);
      break;
    case MemoFormat::kFpt:
      Big(&out, 0, next_free, 4);
      Big(&out, 6, stored_bs, 2);
      break;
  }
  // The cut or extension comes after the header is filled, so a short size can drop header fields
  // already written.
  if (spec.size) out.resize(static_cast<std::size_t>(*spec.size), 0);
  // Patches go in last, over everything else; offsets that are negative or past the end are passed
  // over.
  for (const auto& [offset, byte] : spec.patches) {
    if (offset >= 0 && static_cast<std::size_t>(offset) < out.size()) {
      out[static_cast<std::size_t>(offset)] = byte;
    }
  }
  return out;
}

bool WriteMemoFile(const std::string& path, const MemoFileSpec& spec,
                   std::vector<std::uint32_t>* blocks, std::string* error) {
  return WriteBytes(path, BuildMemoFile(spec, blocks), error);
}

// Width 4 gives the block number's four little-endian bytes, so block 0 there is four zero bytes
// rather than blanks.
std::string MemoReference(std::uint32_t block, int width) {
  if (width == 4) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(block >> (8 * i));
    }
    return bytes;
  }
  const auto w = static_cast<std::size_t>(width);
  if (block == 0) return std::string(w, ' ');
  std::string digits = std::to_string(block);
  // Digits wider than the field keep only their last ones: block 12345 in width 4 gives "2345".
  if (digits.size() >= w) return digits.substr(digits.size() - w);
  return std::string(w - digits.size(), ' ') + digits;
}

}  // namespace virno::testdata
