#!/usr/bin/env bash
# Runs the screen-size benchmark (screen_bench) and prints its figures with
# their goals and floors:
#   first screen   at 80 x 25 and 240 x 67 on the 1,000,000-record indexed
#                  table; goal: 240 x 67 in at most twice the time; and at
#                  240 x 25 and 80 x 67, the columns and the rows alone (a
#                  row costs its record's read in index order);
#   resize         from the resize to the next screen drawn (132 x 43 and
#                  240 x 67, alternating with 80 x 25); goal: at most 10 ms;
#   floor          every cell of the screen written once.
# The figures are the program's side: a terminal then draws the cells that
# changed.
#   bench/screen_bench.sh [build folder, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target screen_bench -j2 >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/screen_bench" --benchmark_format=json >"$tmp/screen.json"
python3 - "$tmp/screen.json" <<'PY'
import json, sys

t = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name = b["name"].split("/iterations")[0].split("/manual_time")[0]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
    t[name] = b["real_time"] * scale  # microseconds

small = t["first_screen/80/25"]
large = t["first_screen/240/67"]
ratio = large / small
print(f"{'first screen (1,000,000 records)':<36}{'us':>10}")
print(f"{'  80 x 25':<36}{small:>10.1f}")
print(f"{'  240 x 67':<36}{large:>10.1f}   {ratio:.2f} times 80 x 25 "
      f"(goal: at most 2) {'met' if ratio <= 2 else 'NOT MET'}")
print(f"{'  240 x 25 (columns alone)':<36}{t['first_screen/240/25']:>10.1f}")
print(f"{'  80 x 67 (rows alone)':<36}{t['first_screen/80/67']:>10.1f}")
print(f"{'resize to the next screen':<36}{'us':>10}")
for size in ("132/43", "240/67"):
    v = t["resize/" + size]
    print(f"{'  80 x 25 <-> ' + size.replace('/', ' x '):<36}{v:>10.1f}   "
          f"(goal: at most 10,000) {'met' if v <= 10000 else 'NOT MET'}")
print(f"{'floor: every cell written once':<36}{'us':>10}")
for size in ("80/25", "240/67"):
    print(f"{'  ' + size.replace('/', ' x '):<36}{t['floor/cells/' + size]:>10.1f}")
PY
