// export_bench.cpp - the export of a generated table of 1,000,000 records of
// 123 bytes (NAME C30, CITY C24, STATE C2, AMOUNT N12.2, SINCE D, ACTIVE L,
// NOTE C40, QTY N5) to CSV, three ways, in the same run:
//   HandWrittenCsv  the floor: the file read in 60,000-byte blocks, each
//                   record's fields written as the export writes them (text
//                   and numbers trimmed, quoted when they hold a comma, a
//                   quote or a line end; dates YYYY-MM-DD; logicals
//                   true/false) into a buffer written out in 1 MB pieces;
//   VirnoExport     `virno --export TABLE -o FILE` run in this process
//                   (RunProgram), the table's open included;
//   ogr2ogr         GDAL's `ogr2ogr -f CSV` on the same table, when it is
//                   installed (said so when it is not).
// Then a find that finds nothing against a filter scan that passes nothing,
// both over every record in record order.
// Each runs three times (ogr2ogr twice); the figures printed at the end are
// the medians of wall time and of processor time (user + system, which a
// machine busy with other work disturbs less), with VIRNO's time over the
// floor's (goal: at most 2) and ogr2ogr's over VIRNO's (goal: at least 10). The
// table (123 MB) and the files written (about 83 MB each) are removed at the
// end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/platform.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kRecords = 1000000;
constexpr int kRuns = 3;

struct BenchFiles {
  std::string folder;
  std::string table;
  std::vector<double> floor_seconds;  // wall
  std::vector<double> virno_seconds;
  std::vector<double> floor_cpu;  // user + system
  std::vector<double> virno_cpu;
  std::vector<double> find_seconds;  // wall
  std::vector<double> filter_seconds;
  std::int64_t floor_bytes = 0;
  std::int64_t virno_bytes = 0;
};

BenchFiles& Files() {
  static BenchFiles f = [] {
    BenchFiles b;
    b.folder = testdata::MakeTempDir("virno_export_bench");
    b.table = b.folder + "/big.dbf";
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 30}, {"CITY", 'C', 24},
                   {"STATE", 'C', 2}, {"AMOUNT", 'N', 12, 2},
                   {"SINCE", 'D', 8}, {"ACTIVE", 'L', 1},
                   {"NOTE", 'C', 40}, {"QTY", 'N', 5}};
    spec.generated = kRecords;
    std::string error;
    if (!testdata::WriteDbf(b.table, spec, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return b;
  }();
  return f;
}

// Processor time (user + system) of this process, or of its finished
// children, in seconds.
double CpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::int64_t FileSize(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return size;
}

struct Field {
  char type;
  int width;
};

void AppendQuoted(const char* p, std::size_t n, std::string* out) {
  bool quote = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    quote |= c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) {
    out->append(p, n);
    return;
  }
  out->push_back('"');
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '"') out->push_back('"');
    out->push_back(p[i]);
  }
  out->push_back('"');
}

// The floor: a CSV writer that knows nothing but the file.
bool HandWrittenCsv(const std::string& table, const std::string& csv) {
  const int in = ::open(table.c_str(), O_RDONLY);
  const int out = ::open(csv.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return false;
  unsigned char header[32];
  if (::pread(in, header, 32, 0) != 32) return false;
  const std::int64_t count = header[4] | header[5] << 8 | header[6] << 16 |
                             static_cast<std::int64_t>(header[7]) << 24;
  const std::size_t header_length = header[8] | header[9] << 8;
  const std::size_t record_length = header[10] | header[11] << 8;
  std::vector<Field> fields;
  std::string line;
  for (std::size_t at = 32; at + 32 <= header_length; at += 32) {
    unsigned char d[32];
    if (::pread(in, d, 32, static_cast<off_t>(at)) != 32 || d[0] == 0x0D) {
      break;
    }
    if (!fields.empty()) line.push_back(',');
    line.append(reinterpret_cast<const char*>(d),
                strnlen(reinterpret_cast<const char*>(d), 11));
    fields.push_back({static_cast<char>(d[11]), d[16]});
  }
  line += ",_deleted\r\n";
  std::string buf = line;
  buf.reserve(1 << 21);
  std::vector<char> block(60000 / record_length * record_length);
  std::int64_t done = 0;
  off_t offset = static_cast<off_t>(header_length);
  while (done < count) {
    const ssize_t got = ::pread(in, block.data(), block.size(), offset);
    if (got <= 0) break;
    offset += got;
    const std::size_t n = static_cast<std::size_t>(got) / record_length;
    for (std::size_t r = 0; r < n && done < count; ++r, ++done) {
      const char* rec = block.data() + r * record_length;
      const char* p = rec + 1;
      for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) buf.push_back(',');
        const Field& fd = fields[f];
        const char* b = p;
        const char* e = p + fd.width;
        p = e;
        while (e > b && (e[-1] == ' ' || e[-1] == '\0')) --e;
        switch (fd.type) {
          case 'N':
            while (b < e && *b == ' ') ++b;
            buf.append(b, static_cast<std::size_t>(e - b));
            break;
          case 'D':
            if (e - b == 8) {
              buf.append(b, 4).append("-").append(b + 4, 2).append("-").append(
                  b + 6, 2);
            }
            break;
          case 'L':
            if (b < e) {
              buf.append(*b == 'T' || *b == 't' || *b == 'Y' || *b == 'y'
                             ? "true"
                             : "false");
            }
            break;
          default:
            AppendQuoted(b, static_cast<std::size_t>(e - b), &buf);
        }
      }
      buf.append(rec[0] == '*' ? ",true\r\n" : ",false\r\n");
      if (buf.size() >= (1 << 20)) {
        if (::write(out, buf.data(), buf.size()) !=
            static_cast<ssize_t>(buf.size())) {
          return false;
        }
        buf.clear();
      }
    }
  }
  const bool ok =
      ::write(out, buf.data(), buf.size()) == static_cast<ssize_t>(buf.size());
  ::close(in);
  return ::close(out) == 0 && ok;
}

void BM_HandWrittenCsv(benchmark::State& state) {
  BenchFiles& f = Files();
  const std::string csv = f.folder + "/floor.csv";
  for (auto _ : state) {
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    if (!HandWrittenCsv(f.table, csv)) {
      state.SkipWithError("the hand-written writer failed");
      return;
    }
    const double s =
        std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(s);
    f.floor_seconds.push_back(s);
    f.floor_cpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
  }
  f.floor_bytes = FileSize(csv);
  std::remove(csv.c_str());
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords),
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VirnoExport(benchmark::State& state) {
  BenchFiles& f = Files();
  const std::string csv = f.folder + "/virno.csv";
  const char* const argv[] = {"--export", f.table.c_str(), "-o", csv.c_str()};
  for (auto _ : state) {
    PlatformResetForTests();
    CrtInit();
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    if (RunProgram(4, argv) != 0) {
      state.SkipWithError("virno --export failed");
      return;
    }
    const double s =
        std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(s);
    f.virno_seconds.push_back(s);
    f.virno_cpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
  }
  f.virno_bytes = FileSize(csv);
  std::remove(csv.c_str());
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords),
                         benchmark::Counter::kIsIterationInvariantRate);
}

// The find and the filter scan it is to be as fast as: over every record,
// in record order, finding nothing.
void OpenBig() {
  ErrorReset();
  TableInit();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  tb_Use(Files().table, nullptr, "");
}

void BM_FindNothing(benchmark::State& state) {
  OpenBig();
  FindRequest request;
  request.text = "NOWHERE";
  for (int n = 1; n <= 8; ++n) request.fields.push_back(n);
  for (auto _ : state) {
    tb_GoTop();
    const auto start = Clock::now();
    FindResult result;
    if (FindInView(request, &result) != kOk || result.found) {
      state.SkipWithError("the find failed");
      break;
    }
    const double s =
        std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(s);
    Files().find_seconds.push_back(s);
  }
  tb_UnUse();
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords),
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FilterScan(benchmark::State& state) {
  OpenBig();
  for (auto _ : state) {
    SetFilter("");
    tb_GoTop();
    const auto start = Clock::now();
    SetFilter("NAME = 'NOWHERE'");
    tb_GoTop();  // no record passes: every one is read and tested
    const double s =
        std::chrono::duration<double>(Clock::now() - start).count();
    if (CurrentWorkArea()->record_number != 0) {
      state.SkipWithError("the filter passed a record");
      break;
    }
    state.SetIterationTime(s);
    Files().filter_seconds.push_back(s);
  }
  tb_UnUse();
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords),
                         benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_FindNothing)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);
BENCHMARK(BM_FilterScan)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);
BENCHMARK(BM_HandWrittenCsv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);
BENCHMARK(BM_VirnoExport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ogr2ogr's runs: wall and processor seconds; empty when it is not
// installed.
std::vector<std::pair<double, double>> TimeOgr2ogr(const BenchFiles& f) {
  std::vector<std::pair<double, double>> times;
  if (std::system("command -v ogr2ogr >/dev/null 2>&1") != 0) return times;
  const std::string csv = f.folder + "/ogr.csv";
  for (int i = 0; i < 2; ++i) {
    std::remove(csv.c_str());
    const std::string command =
        "ogr2ogr -f CSV '" + csv + "' '" + f.table + "' >/dev/null 2>&1";
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double s =
        std::chrono::duration<double>(Clock::now() - start).count();
    if (status != 0) break;
    times.emplace_back(s, CpuSeconds(RUSAGE_CHILDREN) - cpu);
  }
  std::remove(csv.c_str());
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  PlatformInit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  BenchFiles& f = Files();
  const double floor = Median(f.floor_seconds);
  const double virno = Median(f.virno_seconds);
  const double floor_cpu = Median(f.floor_cpu);
  const double virno_cpu = Median(f.virno_cpu);
  std::printf(
      "\n1,000,000 records of 123 bytes to CSV (medians of %d runs; wall, "
      "then processor time):\n"
      "  hand-written writer  %6.3f s  %6.3f s  %lld bytes\n"
      "  virno --export       %6.3f s  %6.3f s  %lld bytes  %.2fx, %.2fx the "
      "floor (goal: at most 2x)\n",
      kRuns, floor, floor_cpu, static_cast<long long>(f.floor_bytes), virno,
      virno_cpu, static_cast<long long>(f.virno_bytes),
      floor > 0 ? virno / floor : 0.0,
      floor_cpu > 0 ? virno_cpu / floor_cpu : 0.0);
  const double find = Median(f.find_seconds);
  const double filter = Median(f.filter_seconds);
  std::printf(
      "a find that finds nothing in the 8 fields of every record: %.3f s; a "
      "filter scan over every record: %.3f s; the find takes %.2fx the "
      "scan's time (goal: at most 1x)\n",
      find, filter, filter > 0 ? find / filter : 0.0);
  const auto ogr = TimeOgr2ogr(f);
  if (ogr.empty()) {
    std::printf(
        "  ogr2ogr -f CSV       not installed (or it failed): GDAL "
        "not measured\n");
  }
  for (const auto& [wall, cpu] : ogr) {
    std::printf(
        "  ogr2ogr -f CSV       %6.3f s  %6.3f s  %.1fx, %.1fx virno's "
        "time (goal: at least 10x)\n",
        wall, cpu, virno > 0 ? wall / virno : 0.0,
        virno_cpu > 0 ? cpu / virno_cpu : 0.0);
  }
  testdata::RemoveTree(f.folder);
  benchmark::Shutdown();
  return 0;
}
