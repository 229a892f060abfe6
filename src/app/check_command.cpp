// check_command.cpp - `virno --check TABLE [INDEXES]`: RunCheck prints what
// CheckTable finds, one finding per line on standard output, then a summary
// line, and gives the exit status. No screen is opened. A check that runs
// longer than a second shows its progress on standard error when that is a
// terminal (the share done and records per second), erased at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "table/table.h"
#include "util/util.h"

namespace virno {

namespace {

using Clock = std::chrono::steady_clock;

// What the progress line needs, handed to CheckTable as its context.
struct ProgressLine {
  bool terminal = false;  // standard error is a terminal
  Clock::time_point start;
  bool shown = false;  // a progress line stands on standard error
};

void ShowProgress(void* context, std::int64_t done, std::int64_t total) {
  auto& p = *static_cast<ProgressLine*>(context);
  if (!p.terminal || total <= 0) return;
  const double seconds =
      std::chrono::duration<double>(Clock::now() - p.start).count();
  if (seconds < 1.0) return;
  std::fprintf(stderr, "\rchecking: %3d%%, %.0f records/s  ",
               static_cast<int>(done * 100 / total),
               static_cast<double>(done) / seconds);
  std::fflush(stderr);
  p.shown = true;
}

// The index names of the arguments: each may be a comma-separated list;
// "/U" names none.
std::vector<std::string> IndexNamesOf(int argc, const char* const* argv) {
  std::vector<std::string> names;
  for (int i = 0; i < argc; ++i) {
    std::string_view list = argv[i];
    if (list == "/U" || list == "/u") continue;
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      std::string_view name = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view()
                                             : list.substr(comma + 1);
      const std::size_t start = name.find_first_not_of(' ');
      if (start == std::string_view::npos) continue;
      names.emplace_back(TrimRightBlanks(name.substr(start)));
    }
  }
  return names;
}

std::string Count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunCheck(int argc, const char* const* argv) {
  if (argc < 1) {
    std::fputs("usage: virno --check TABLE [INDEX1,INDEX2,...]\n", stderr);
    return 2;
  }
  const std::vector<std::string> indexes = IndexNamesOf(argc - 1, argv + 1);
  ProgressLine progress;
  progress.terminal = ::isatty(2) != 0;
  progress.start = Clock::now();
  CheckReport report;
  const ErrorCode rc =
      CheckTable(argv[0], indexes, ShowProgress, &progress, &report);
  if (progress.shown) std::fputs("\r\x1b[K", stderr);
  if (rc != kOk) {
    std::printf("%s\n", report.error_words.c_str());
    std::printf("virno --check: the table cannot be read\n");
    return 2;
  }
  for (const CheckFinding& f : report.findings) {
    std::printf("%s\n", CheckFindingText(f).c_str());
  }
  std::string summary =
      "virno --check: " + Count(report.records, "record", "records");
  if (!indexes.empty()) {
    summary += ", " + Count(static_cast<std::int64_t>(indexes.size()), "index",
                            "indexes");
  }
  summary +=
      report.findings.empty()
          ? ": nothing wrong"
          : ": " + Count(static_cast<std::int64_t>(report.findings.size()),
                         "finding", "findings");
  std::printf("%s\n", summary.c_str());
  return report.findings.empty() ? 0 : 1;
}

}  // namespace virno
