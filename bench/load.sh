#!/usr/bin/env bash
# The load benchmark (not part of ./test.sh): builds the Release program and
# bench/load_bench.cpp, then runs the whole program on a generated table of
# 5,000,000 records (about 600 MB in a temporary folder, removed afterwards)
# with a filter that accepts only the last record, and prints the time and
# the peak resident size of each session.
#   bench/load.sh                 # 5,000,000 records
#   VIRNO_LOAD_RECORDS=100000 bench/load.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVIRNO_BENCH=ON >/dev/null
cmake --build build -j2 --target virno load_bench >/dev/null
build/bench/load_bench "$@"
