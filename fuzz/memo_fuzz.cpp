// memo_fuzz.cpp - libFuzzer target for the memo reader: the input is a
// 19-byte preamble and a memo file of any of the three layouts.
//   byte 0        layout: 0 a .dbt beside a 0x83 table, 1 a .dbt beside a
//                 0x8B table, 2 an .fpt beside a 0xF5 table (value mod 3)
//   byte 1        field type: M G P W B (value mod 5)
//   byte 2        field flags
//   bytes 3-18    four block numbers (little-endian)
//   then          the memo file
// The file is opened; the four blocks and blocks 0..24 are read whole, read
// with a small limit and asked for their size and kind; the memo references
// in the preamble are parsed. Any outcome but a crash, an out-of-bounds
// access, a hang or a large allocation is fine, yet each answer must keep
// its promises: no more bytes than the limit, the memo's size or the file,
// MemoStat and MemoRead agreeing, no kind without bytes.
//
// The seed corpus in fuzz/corpus/memo_fuzz/ is written by this binary:
//   VIRNO_MEMO_SEEDS=fuzz/corpus/memo_fuzz build-asan/fuzz/memo_fuzz -runs=0
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "fuzz_files.h"
#include "testdata/memo_writer.h"

namespace {

using namespace virno;
using testdata::Memo;
using testdata::MemoFileSpec;
using testdata::MemoFormat;

constexpr std::size_t kPreamble = 19;
constexpr std::uint8_t kVersions[] = {0x83, 0x8B, 0xF5};
constexpr char kTypes[] = {'M', 'G', 'P', 'W', 'B'};

void PutLittle(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *out += static_cast<char>(v >> (8 * i));
}

void WriteSeeds(const std::string& dir) {
  struct Seed {
    const char* name;
    std::uint8_t layout;
    MemoFileSpec spec;
  };
  auto spec = [](MemoFormat f, std::uint32_t bs) {
    MemoFileSpec s;
    s.format = f;
    s.block_size = bs;
    s.memos = {Memo("A short text.\r\nSecond line."),
               Memo(std::string(700, 'x')), Memo(""),
               Memo(std::string("bin\0ary", 7), 2)};
    return s;
  };
  std::vector<Seed> seeds = {
      {"dbt3", 0, spec(MemoFormat::kDbt3, 512)},
      {"dbt4", 1, spec(MemoFormat::kDbt4, 512)},
      {"dbt4_64", 1, spec(MemoFormat::kDbt4, 64)},
      {"fpt64", 2, spec(MemoFormat::kFpt, 64)},
      {"fpt512", 2, spec(MemoFormat::kFpt, 512)},
  };
  Seed lying{"fpt_lying", 2, spec(MemoFormat::kFpt, 64)};
  lying.spec.memos[1].stored_length = 0xFFFFFF00u;
  seeds.push_back(lying);
  for (const Seed& s : seeds) {
    std::vector<std::uint32_t> blocks;
    const std::vector<std::uint8_t> file =
        testdata::BuildMemoFile(s.spec, &blocks);
    std::string bytes;
    bytes += static_cast<char>(s.layout);
    bytes += '\0';  // M
    bytes += '\0';
    for (std::size_t i = 0; i < 4; ++i) PutLittle(&bytes, blocks[i]);
    bytes.append(file.begin(), file.end());
    virno::fuzz::WriteSeedFiles(dir, {{s.name, bytes}});
  }
}

void Check(bool promise) {
  if (!promise) std::abort();
}

void Exercise(const MemoFile& memo, std::uint64_t block, char type,
              std::uint8_t flags, std::string* data) {
  MemoInfo info;
  if (MemoRead(memo, block, type, flags, kMemoCap, data, &info) != kOk) {
    return;
  }
  Check(info.size <= static_cast<std::uint64_t>(memo.size));
  Check(data->size() == std::min(info.size, kMemoCap));
  Check(info.cut ? info.size >= kMemoCap : info.size <= kMemoCap);
  Check((info.kind == MemoKind::kEmpty) == (info.size == 0));
  Check(block != 0 || (info.size == 0 && info.damage == nullptr));
  MemoInfo stat;
  Check(MemoStat(memo, block, type, flags, &stat) == kOk);
  Check(stat.kind == info.kind && stat.size == info.size &&
        stat.cut == info.cut && stat.damage == info.damage);
  std::string part;
  MemoInfo small;
  if (MemoRead(memo, block, type, flags, 5, &part, &small) == kOk) {
    Check(part.size() == std::min<std::uint64_t>(info.size, 5));
    Check(part == data->substr(0, part.size()));
    Check(small.size == info.size && small.kind == info.kind);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_MEMO_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < kPreamble) return 0;
  const std::size_t layout = data[0] % 3;
  const char type = kTypes[data[1] % 5];
  const std::uint8_t flags = data[2];
  const std::uint8_t version = kVersions[layout];
  std::uint64_t refs[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t* b = data + 3 + 4 * i;
    refs[i] = std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8 |
              std::uint64_t{b[2]} << 16 | std::uint64_t{b[3]} << 24;
  }
  // The preamble as memo field bytes: 10 digits and 4 binary bytes.
  std::uint64_t block = 0;
  (void)MemoBlockOf(
      std::string_view(reinterpret_cast<const char*>(data) + 3, 10), &block);
  (void)MemoBlockOf(
      std::string_view(reinterpret_cast<const char*>(data) + 3, 4), &block);
  Check(block == refs[0]);

  const std::string path = "/tmp/virno-memo-fuzz-" +
                           std::to_string(::getpid()) +
                           (layout == 2 ? ".fpt" : ".dbt");
  std::unique_ptr<MemoFile> memo;
  if (fuzz::WriteFile(path, data + kPreamble, size - kPreamble) &&
      MemoOpen(path, version, &memo) == kOk) {
    Check((memo->layout == MemoLayout::kFpt) == (layout == 2));
    std::string bytes;
    for (std::uint64_t r : refs) Exercise(*memo, r, type, flags, &bytes);
    for (std::uint64_t b = 0; b <= 24; ++b) {
      Exercise(*memo, b, type, flags, &bytes);
    }
    Check(MemoClose(&memo) == kOk);
  }
  std::remove(path.c_str());
  return 0;
}
