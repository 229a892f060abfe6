// ndx_fuzz.cpp - libFuzzer target for the NDX reader: the input is an index
// file; it is opened, its entries counted, walked to the end in both
// directions, step by step and by scans (which must visit the entries the
// steps met, in the same order), searched for a key it holds and one it may
// not, and closed. Any outcome but a crash, an out-of-bounds access or a
// hang is fine.
//
// The seed corpus in fuzz/corpus/ndx_fuzz/ is written by this binary:
//   VIRNO_NDX_SEEDS=fuzz/corpus/ndx_fuzz build-asan/fuzz/ndx_fuzz -runs=0
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "ndx/ndx.h"
#include "testdata/ndx_writer.h"

namespace {

using virno::testdata::NdxEntrySpec;
using virno::testdata::NdxSpec;

NdxSpec Seed(bool numeric, int keys, int leaf_keys, int interior_keys) {
  NdxSpec spec;
  spec.expression = numeric ? "AMOUNT" : "NAME";
  spec.numeric = numeric;
  spec.key_length = 8;
  spec.leaf_keys = leaf_keys;
  spec.interior_keys = interior_keys;
  for (int i = 0; i < keys; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "K%03d", (i * 7) % keys);
    spec.entries.push_back(NdxEntrySpec{
        numeric ? virno::testdata::NumericKey(static_cast<double>(i) - 5.5)
                : std::string(text),
        i + 1});
  }
  return spec;
}

void WriteSeeds(const std::string& dir) {
  const struct {
    const char* name;
    NdxSpec spec;
  } seeds[] = {
      {"empty.ndx", Seed(false, 0, 0, 0)},
      {"leaf.ndx", Seed(false, 6, 0, 0)},
      {"two_levels.ndx", Seed(false, 12, 3, 0)},
      {"three_levels.ndx", Seed(false, 16, 2, 2)},
      {"numeric.ndx", Seed(true, 9, 2, 2)},
  };
  for (const auto& s : seeds) {
    std::string error;
    if (!virno::testdata::WriteNdx(dir + "/" + s.name, s.spec, &error)) {
      std::fprintf(stderr, "ndx_fuzz: %s\n", error.c_str());
    }
  }
}

// The records met from the first (or last) entry on, step by step; the
// walk stops at 100,000 entries.
std::vector<std::int32_t> Walk(virno::NDXIndex& ndx, bool forward) {
  std::vector<std::int32_t> met;
  std::string key;
  std::int32_t record = 0;
  virno::ErrorCode rc = forward ? virno::NdxTop(ndx, &key, &record)
                                : virno::NdxBottom(ndx, &key, &record);
  while (rc == virno::kOk && met.size() < 100000) {
    met.push_back(record);
    rc = forward ? virno::NdxNext(ndx, &key, &record)
                 : virno::NdxPrev(ndx, &key, &record);
  }
  return met;
}

bool Collect(void* context, std::int32_t record) {
  auto& met = *static_cast<std::vector<std::int32_t>*>(context);
  met.push_back(record);
  return met.size() >= 100000;
}

// The same by a scan.
std::vector<std::int32_t> Scan(virno::NDXIndex& ndx, bool forward) {
  std::vector<std::int32_t> met;
  std::string key;
  std::int32_t record = 0;
  const virno::ErrorCode rc = forward ? virno::NdxTop(ndx, &key, &record)
                                      : virno::NdxBottom(ndx, &key, &record);
  if (rc == virno::kOk) {
    met.push_back(record);
    (void)virno::NdxScan(ndx, forward, Collect, &met);
  }
  return met;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_NDX_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string path =
      "/tmp/virno-ndx-fuzz-" + std::to_string(::getpid()) + ".ndx";
  std::unique_ptr<virno::NDXIndex> ndx;
  if (virno::fuzz::WriteFile(path, data, size) &&
      virno::NdxOpen(path, &ndx) == virno::kOk) {
    // The entry count, sampled and over the whole tree, before and after
    // the walks have met the pages.
    virno::NdxEntryCount count;
    (void)virno::NdxCountEntries(*ndx, 2, &count);
    (void)virno::NdxCountEntries(*ndx, 64, &count);
    for (bool forward : {true, false}) {
      const std::vector<std::int32_t> steps = Walk(*ndx, forward);
      const std::vector<std::int32_t> scan = Scan(*ndx, forward);
      if (scan != steps) std::abort();
    }
    std::string key;
    std::int32_t record = 0;
    (void)virno::NdxTop(*ndx, &key, &record);
    const std::string first = key;
    (void)virno::NdxSeek(*ndx, first, &key, &record);
    // A record other than the one found (wrapping: entries may name any
    // 32-bit number).
    const auto other =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(record) + 1u);
    (void)virno::NdxFindRecord(*ndx, first, other);
    (void)virno::NdxFind(*ndx, "K00", &key, &record);
    (void)virno::NdxSeek(*ndx, std::string(8, '\x7F'), &key, &record);
    (void)virno::NdxCountEntries(*ndx, 64, &count);
    (void)virno::NdxNext(*ndx, &key, &record);
    (void)virno::NdxClose(&ndx);
  }
  std::remove(path.c_str());
  return 0;
}
