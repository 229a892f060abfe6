// Throughput of the conversions that run once per key or per painted date:
// decimal text -> numeric key, key -> text, key comparison (every step of an
// index search) and the date conversions.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "util/util.h"

namespace {

using virno::NumKey;

// Texts as an index seek or the evaluator hands them over: a field's digits,
// and a number written with 15 decimals.
std::vector<std::string> KeyTexts(bool long_decimals) {
  // A fixed seed makes the same 1024 texts on every run; about one text in four gets a leading
  // minus, then an integer below 1,000,000, a point and 2 or 15 random digits, e.g. "-48213.07".
  std::mt19937_64 rng(1);
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i) {
    std::string t = (rng() % 4 == 0) ? "-" : "";
    t += std::to_string(rng() % 1000000);
    t += '.';
    const int decimals = long_decimals ? 15 : 2;
    for (int k = 0; k < decimals; ++k) {
      t += static_cast<char>('0' + rng() % 10);
    }
    texts.push_back(t);
  }
  return texts;
}

void BM_NumKeyFromText(benchmark::State& state) {
  // Argument 0 gives texts with 2 decimals, argument 1 texts with 15 (the decimals15 variant).
  const auto texts = KeyTexts(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    // Masking with 1023 cycles through the 1024 texts, since 1024 is a power of two.
    benchmark::DoNotOptimize(virno::NumKeyFromText(texts[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumKeyFromText)->Arg(0)->Arg(1)->ArgName("decimals15");

void BM_NumKeyToText(benchmark::State& state) {
  const auto texts = KeyTexts(false);
  std::vector<NumKey> keys;
  // Keys are made before the timed loop, so only the conversion back to text is measured.
  for (const auto& t : texts) keys.push_back(virno::NumKeyFromText(t));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(virno::NumKeyToText(keys[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumKeyToText);

void BM_CompareNumKeys(benchmark::State& state) {
  const auto texts = KeyTexts(false);
  std::vector<NumKey> keys;
  for (const auto& t : texts) keys.push_back(virno::NumKeyFromText(t));
  std::size_t i = 0;
  for (auto _ : state) {
    const NumKey& a = keys[i & 1023];
    // The second index runs through the set in another order, so each key meets various partners:
    // i = 1 compares keys[1] with keys[10].
    const NumKey& b = keys[(i * 7 + 3) & 1023];
    benchmark::DoNotOptimize(virno::CompareNumKeys(a.data(), b.data()));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareNumKeys);

void BM_DayFromStorageAndBack(benchmark::State& state) {
  // The blank date stands in the mix, so an empty stored date is timed alongside real ones;
  // masking with 3 cycles the four.
  const std::array<std::string, 4> dates = {"19901225", "20240229", "19500101",
                                            "        "};
  std::size_t i = 0;
  for (auto _ : state) {
    const virno::Real day = virno::DayFromStorage(dates[i++ & 3]);
    benchmark::DoNotOptimize(virno::SplitDay(day));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DayFromStorageAndBack);

void BM_DayFromDateText(benchmark::State& state) {
  // Texts in several written forms, a blank one among them, each parsed in turn.
  const std::array<std::string, 4> texts = {"1/5/90", "02/29/2000",
                                            "1990-01-05", "  /  /  "};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(virno::DayFromDateText(texts[i++ & 3]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DayFromDateText);

}  // namespace

BENCHMARK_MAIN();
