// codepage_bench.cpp - what decoding table text for display costs: a screen
// of 40 rows by 10 fields of 12 bytes in code pages 437 and 1252, UTF-8 and
// GBK, beside copying the same bytes with memcpy (the floor: a screen that
// shows bytes as they are); and the guess of a table's code page on a
// 128 KB sample. Figures only; nothing is asserted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/codepage.h"

namespace {

using namespace virno;

constexpr std::size_t kRows = 40;
constexpr std::size_t kFields = 10;
constexpr std::size_t kWidth = 12;
constexpr auto kScreenBytes =
    static_cast<std::int64_t>(kRows * kFields * kWidth);

// Field values in the page, each padded to kWidth bytes as a record holds
// them (a value longer than the field is left out).
std::vector<std::string> ScreenFields(CodePage page) {
  static const char* const kValues[] = {
      "Müller",   "Café Noël", "Straße 5", "São Paulo", "Smith",
      "12.50",    "Łódź",      "Москва",   "北京市",    "Peña",
      "Öberg",    "Zürich",    "Иванов",   "上海",      "Dvořák",
      "19990101", "Ærø",       "Genève",   "Київ",      "台北"};
  std::vector<std::string> fields;
  std::size_t next = 0;
  while (fields.size() < kRows * kFields) {
    std::string bytes;
    const char* value = kValues[next++ % std::size(kValues)];
    if (!EncodeTyped(page, value, &bytes).ok || bytes.size() > kWidth) {
      continue;
    }
    bytes.resize(kWidth, ' ');
    fields.push_back(bytes);
  }
  return fields;
}

void DecodeScreen(benchmark::State& state, KnownCodePage known) {
  const CodePage page{known};
  const std::vector<std::string> fields = ScreenFields(page);
  char cell[kWidth * 4];
  DecodeShown(page, fields[0], kDecodeTrimPadding, cell, sizeof cell);
  for (auto _ : state) {
    std::size_t written = 0;
    for (const std::string& f : fields) {
      written +=
          DecodeShown(page, f, kDecodeTrimPadding, cell, sizeof cell).written;
      benchmark::DoNotOptimize(cell);
    }
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          kScreenBytes);
}

void BM_DecodeScreen437(benchmark::State& state) {
  DecodeScreen(state, kCp437);
}
void BM_DecodeScreen1252(benchmark::State& state) {
  DecodeScreen(state, kCp1252);
}
void BM_DecodeScreenUtf8(benchmark::State& state) {
  DecodeScreen(state, kUtf8);
}
void BM_DecodeScreenGbk(benchmark::State& state) {
  DecodeScreen(state, kCp936);
}

// The floor: the same 400 fields of code page 1252 copied as bytes.
void BM_CopyScreenMemcpy(benchmark::State& state) {
  const std::vector<std::string> fields = ScreenFields(CodePage{kCp1252});
  char cell[kWidth * 4];
  for (auto _ : state) {
    for (const std::string& f : fields) {
      std::memcpy(cell, f.data(), f.size());
      benchmark::DoNotOptimize(cell);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          kScreenBytes);
}

// A 128 KB sample of table text in the page, as AddToSample builds it.
std::string Sample(CodePage page) {
  std::string sample;
  std::size_t i = 0;
  const std::vector<std::string> fields = ScreenFields(page);
  while (sample.size() < kSampleLimit) {
    AddToSample(&sample, fields[i++ % fields.size()], false);
  }
  return sample;
}

void Guess(benchmark::State& state, KnownCodePage known) {
  const std::string sample = Sample(CodePage{known});
  GuessCodePage(sample);  // the models are built once
  for (auto _ : state) {
    benchmark::DoNotOptimize(GuessCodePage(sample));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(sample.size()));
}

void BM_Guess128K1251(benchmark::State& state) {
  Guess(state, kCp1251);
}
void BM_Guess128KGbk(benchmark::State& state) {
  Guess(state, kCp936);
}
void BM_Guess128KUtf8(benchmark::State& state) {
  Guess(state, kUtf8);
}

// The first guess of a run also builds the tables and models it reads.
void BM_GuessFirstCall(benchmark::State& state) {
  const std::string sample = Sample(CodePage{kCp1251});
  for (auto _ : state) {
    CodePageReset();
    benchmark::DoNotOptimize(GuessCodePage(sample));
  }
}

BENCHMARK(BM_CopyScreenMemcpy);
BENCHMARK(BM_DecodeScreen437);
BENCHMARK(BM_DecodeScreen1252);
BENCHMARK(BM_DecodeScreenUtf8);
BENCHMARK(BM_DecodeScreenGbk);
BENCHMARK(BM_Guess128K1251);
BENCHMARK(BM_Guess128KGbk);
BENCHMARK(BM_Guess128KUtf8);
BENCHMARK(BM_GuessFirstCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
