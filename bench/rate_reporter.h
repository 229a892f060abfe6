// rate_reporter.h - a console reporter that keeps the rate (items per
// second) of two benchmarks, of a single run or the median of repetitions,
// and hands both to a printing function after the usual report: the ratio
// lines of the benchmarks that compare one rate with another.
#ifndef VIRNO_BENCH_RATE_REPORTER_H_
#define VIRNO_BENCH_RATE_REPORTER_H_

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace virno::bench {

class TwoRateReporter : public benchmark::ConsoleReporter {
 public:
  // Called once both rates are known.
  using Print = void (*)(double first_rate, double second_rate);

  TwoRateReporter(std::string first, std::string second, Print print)
      : first_(std::move(first)), second_(std::move(second)), print_(print) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it == run.counters.end() ||
          !(run.aggregate_name.empty() || run.aggregate_name == "median")) {
        continue;
      }
      if (run.run_name.function_name == first_) {
        first_rate_ = it->second;
      } else if (run.run_name.function_name == second_) {
        second_rate_ = it->second;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (first_rate_ > 0 && second_rate_ > 0) print_(first_rate_, second_rate_);
  }

 private:
  std::string first_;
  std::string second_;
  Print print_;
  double first_rate_ = 0;
  double second_rate_ = 0;
};

}  // namespace virno::bench

#endif  // VIRNO_BENCH_RATE_REPORTER_H_
