// ndx_bench.cpp - the table engine in index order on a generated table of
// 1,000,000 records with a 1,000,000-entry character index (key length 20),
// each figure beside a floor measured in the same run:
//   walk        tb_GoTop + tb_Skip(1) to the end, against a hand-written walk
//               that reads each leaf page once (pread) and each record
//               through a memory map, and a plain sequential read of the
//               index file;
//   seek        10,000 random tb_Seek, warm and with a cold cache (pages
//               read per seek printed), against a hand-written descent with
//               one pread per page on the path;
//   open        tb_Use to the first 22 records in index order, against
//               opening both files and reading the path to the first leaf
//               and those 22 records with one pread each.
// The data is written once into a temporary folder (a few seconds).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "error/error.h"
#include "name_table.h"
#include "table/table.h"
#include "testdata/ndx_writer.h"
#include "util/util.h"

namespace {

using namespace virno;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kKeyLength = bench::kNameKeyLength;
constexpr int kSeeks = 10'000;
constexpr int kFirstRecords = 22;

struct BenchData : bench::NameTable {
  std::vector<std::string> seek_keys;
};

const BenchData& Data() {
  static const BenchData data = [] {
    BenchData d;
    static_cast<bench::NameTable&>(d) =
        bench::WriteNameTable("virno-ndx-bench", kRecords);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<std::int64_t> pick(1, kRecords);
    for (int i = 0; i < kSeeks; ++i) {
      d.seek_keys.push_back(bench::NameKey(pick(rng)));
    }
    return d;
  }();
  return data;
}

void OpenEngine(const BenchData& d) {
  ErrorReset();
  TableInit();
  tb_Use(d.table, nullptr, d.index);
  if (g_error.ErrorStatus != kOk) std::abort();
}

void CloseEngine() {
  tb_UnUse();
  TableReset();
}

// --- The engine -----------------------------------------------------------

void BM_WalkSkip(benchmark::State& state) {
  const BenchData& d = Data();
  OpenEngine(d);
  std::int64_t records = 0;
  for (auto _ : state) {
    tb_GoTop();
    while (!IsEof()) {
      ++records;
      tb_Skip(1);
    }
  }
  state.SetItemsProcessed(records);
  CloseEngine();
}

// The index alone: NdxTop and NdxNext over every entry.
void BM_WalkIndexOnly(benchmark::State& state) {
  const BenchData& d = Data();
  std::unique_ptr<NDXIndex> ndx;
  if (NdxOpen(d.index, &ndx) != kOk) std::abort();
  std::int64_t entries = 0;
  std::string key;
  std::int32_t record = 0;
  for (auto _ : state) {
    for (ErrorCode rc = NdxTop(*ndx, &key, &record); rc == kOk;
         rc = NdxNext(*ndx, &key, &record)) {
      ++entries;
    }
  }
  state.SetItemsProcessed(entries);
  (void)NdxClose(&ndx);
}

void BM_SeekWarm(benchmark::State& state) {
  const BenchData& d = Data();
  OpenEngine(d);
  std::size_t i = 0;
  for (auto _ : state) {
    tb_Seek(d.seek_keys[i]);
    if (!g_table.FoundFlag) state.SkipWithError("key not found");
    i = (i + 1) % d.seek_keys.size();
  }
  state.SetItemsProcessed(state.iterations());
  CloseEngine();
}

void BM_SeekCold(benchmark::State& state) {
  const BenchData& d = Data();
  OpenEngine(d);
  NDXIndex& ndx = *CurrentWorkArea()->indexes[0];
  std::size_t i = 0;
  std::uint64_t reads = 0;
  for (auto _ : state) {
    NdxDropCache(ndx);
    const std::uint64_t before = ndx.page_reads;
    tb_Seek(d.seek_keys[i]);
    reads += ndx.page_reads - before;
    i = (i + 1) % d.seek_keys.size();
  }
  state.counters["pages_per_seek"] =
      static_cast<double>(reads) / static_cast<double>(state.iterations());
  state.counters["depth_plus_1"] = ndx.depth + 1;
  state.SetItemsProcessed(state.iterations());
  CloseEngine();
}

void BM_UseToFirst22(benchmark::State& state) {
  const BenchData& d = Data();
  ErrorReset();
  TableInit();
  for (auto _ : state) {
    tb_Use(d.table, nullptr, d.index);
    for (int i = 1; i < kFirstRecords; ++i) tb_Skip(1);
    benchmark::DoNotOptimize(CurrentWorkArea()->record_number);
    tb_UnUse();
  }
  TableReset();
}

// --- Floors ----------------------------------------------------------------

struct RawIndex {
  int fd = -1;
  std::int32_t root = 0;
  int entry_size = 0;
  int depth = 0;
};

RawIndex OpenRaw(const std::string& path, int depth) {
  RawIndex r;
  r.fd = ::open(path.c_str(), O_RDONLY);
  std::uint8_t head[512];
  if (r.fd < 0 || ::pread(r.fd, head, sizeof head, 0) != 512) std::abort();
  r.root = GetLong(head);
  r.entry_size = GetWord(head + 18);
  r.depth = depth;
  return r;
}

void ReadPage(const RawIndex& r, std::int32_t page, std::uint8_t* buf) {
  if (::pread(r.fd, buf, 512, static_cast<off_t>(page) * 512) != 512) {
    std::abort();
  }
}

// Every leaf in key order, each read once; fn gets each entry's record.
template <typename Fn>
void WalkRaw(const RawIndex& r, std::int32_t page, int level, Fn& fn) {
  std::uint8_t buf[512];
  ReadPage(r, page, buf);
  const int n = buf[0];
  if (level == 0) {
    for (int i = 0; i < n; ++i) fn(GetLong(buf + 4 + i * r.entry_size + 4));
    return;
  }
  for (int i = 0; i <= n; ++i) {
    WalkRaw(r, GetLong(buf + 4 + i * r.entry_size), level - 1, fn);
  }
}

struct MappedTable {
  const std::uint8_t* base = nullptr;
  std::size_t size = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
};

MappedTable MapTable(const std::string& path) {
  MappedTable m;
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
  m.size = static_cast<std::size_t>(st.st_size);
  void* p = ::mmap(nullptr, m.size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) std::abort();
  m.base = static_cast<const std::uint8_t*>(p);
  m.header_length = GetWord(m.base + 8);
  m.record_length = GetWord(m.base + 10);
  return m;
}

void BM_FloorWalkLeavesAndMappedRecords(benchmark::State& state) {
  const BenchData& d = Data();
  const RawIndex r = OpenRaw(d.index, d.layout.depth);
  const MappedTable m = MapTable(d.table);
  std::int64_t records = 0;
  std::uint64_t sum = 0;
  auto visit = [&](std::int32_t rec) {
    const std::uint8_t* p = m.base + m.header_length +
                            static_cast<std::size_t>(rec - 1) * m.record_length;
    sum += p[1] + p[kKeyLength];
    ++records;
  };
  for (auto _ : state) WalkRaw(r, r.root, r.depth, visit);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(records);
  ::munmap(const_cast<std::uint8_t*>(m.base), m.size);
  ::close(r.fd);
}

void BM_FloorSequentialIndexRead(benchmark::State& state) {
  const BenchData& d = Data();
  const int fd = ::open(d.index.c_str(), O_RDONLY);
  std::vector<char> buf(1 << 16);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    off_t at = 0;
    for (ssize_t got; (got = ::pread(fd, buf.data(), buf.size(), at)) > 0;) {
      at += got;
    }
    bytes += at;
  }
  state.SetBytesProcessed(bytes);
  ::close(fd);
}

// Descends with one pread per level, scanning each page for the first key
// not below the search key.
std::int32_t SeekRaw(const RawIndex& r, const std::string& key) {
  std::uint8_t buf[512];
  std::int32_t page = r.root;
  for (int level = r.depth;; --level) {
    ReadPage(r, page, buf);
    const int n = buf[0];
    int i = 0;
    while (i < n && std::memcmp(buf + 4 + i * r.entry_size + 8, key.data(),
                                key.size()) < 0) {
      ++i;
    }
    const std::uint8_t* e = buf + 4 + i * r.entry_size;
    if (level == 0) return GetLong(e + 4);
    page = GetLong(e);
  }
}

void BM_FloorSeekPreads(benchmark::State& state) {
  const BenchData& d = Data();
  const RawIndex r = OpenRaw(d.index, d.layout.depth);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SeekRaw(r, d.seek_keys[i]));
    i = (i + 1) % d.seek_keys.size();
  }
  state.counters["pages_per_seek"] = r.depth + 1;
  state.SetItemsProcessed(state.iterations());
  ::close(r.fd);
}

void BM_FloorOpenFirst22(benchmark::State& state) {
  const BenchData& d = Data();
  for (auto _ : state) {
    const RawIndex r = OpenRaw(d.index, d.layout.depth);
    const int table = ::open(d.table.c_str(), O_RDONLY);
    std::uint8_t head[32];
    if (::pread(table, head, sizeof head, 0) != 32) std::abort();
    const std::uint16_t header_length = GetWord(head + 8);
    const std::uint16_t record_length = GetWord(head + 10);
    std::uint8_t buf[512];
    std::int32_t page = r.root;
    for (int level = r.depth; level > 0; --level) {
      ReadPage(r, page, buf);
      page = GetLong(buf + 4);
    }
    std::vector<std::uint8_t> record(record_length);
    int done = 0;
    while (done < kFirstRecords) {
      ReadPage(r, page, buf);
      for (int i = 0; i < buf[0] && done < kFirstRecords; ++i, ++done) {
        const std::int32_t rec = GetLong(buf + 4 + i * r.entry_size + 4);
        if (::pread(table, record.data(), record_length,
                    header_length +
                        static_cast<off_t>(rec - 1) * record_length) < 0) {
          std::abort();
        }
      }
      ++page;  // the builder writes leaves in key order
    }
    ::close(table);
    ::close(r.fd);
  }
}

BENCHMARK(BM_WalkSkip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkIndexOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorWalkLeavesAndMappedRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FloorSequentialIndexRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekWarm)->Unit(benchmark::kMicrosecond)->Iterations(kSeeks);
BENCHMARK(BM_SeekCold)->Unit(benchmark::kMicrosecond)->Iterations(kSeeks);
BENCHMARK(BM_FloorSeekPreads)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kSeeks);
BENCHMARK(BM_UseToFirst22)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorOpenFirst22)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return virno::bench::RunThenRemoveNameTables(argc, argv);
}
