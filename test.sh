#!/usr/bin/env bash
# Builds and runs every test and exits non-zero on any failure:
#   1. Release build (g++, warnings as errors): unit and end-to-end tests;
#   2. sanitizer build (clang++, AddressSanitizer + UndefinedBehaviorSanitizer,
#      with the libFuzzer targets): the same tests, then every fuzz target for
#      VIRNO_FUZZ_SECONDS seconds (45 by default), then the key-sequence
#      fuzzer on the whole program for VIRNO_KEYFUZZ_SECONDS (by default
#      twice VIRNO_FUZZ_SECONDS: 90). The fuzzers start
#      from the seed VIRNO_FUZZ_SEED (1 by default, so that a run can be
#      repeated; VIRNO_FUZZ_SEED= with no value lets each pick its own).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
. tools/ensure_deps.sh
ensure_deps test
jobs=$(nproc)

echo "== Release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVIRNO_TESTS=ON -DVIRNO_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"

echo "== Sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DVIRNO_SANITIZE=ON -DVIRNO_FUZZ=ON \
      -DVIRNO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 600 -j "$jobs"

echo "== Fuzz targets"
fuzz_seconds=${VIRNO_FUZZ_SECONDS:-45}
export VIRNO_FUZZ_SEED=${VIRNO_FUZZ_SEED-1}
tools/run_fuzz.sh build-asan "$fuzz_seconds" \
  "${VIRNO_KEYFUZZ_SECONDS:-$((2 * fuzz_seconds))}"
echo "All tests passed."
