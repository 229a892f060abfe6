#!/usr/bin/env bash
# Runs the whole-program benchmark (program_bench) and the index engine's
# benchmark (ndx_bench) on the same generated 1,000,000-record table and
# prints the program's figures beside the engine's and the floors':
#   first screen   beside tb_Use to the first 22 records in index order and
#                  the floor that opens both files and reads the path and
#                  the 22 records with one pread each;
#   Down, PgDn     beside the engine's step in index order (tb_Skip) and the
#                  floor's (each leaf read once, records through a map); a
#                  Down at the bottom row takes about 45 steps, a PgDn 66;
#   Ctrl-PgDn      beside a warm tb_Seek and the floor's descent.
#   bench/program_bench.sh [build folder, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target program_bench ndx_bench -j2 >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/program_bench" --benchmark_format=json >"$tmp/program.json"
"$build/bench/ndx_bench" --benchmark_format=json \
  --benchmark_filter='WalkSkip|FloorWalk|SeekWarm|FloorSeek|UseToFirst22|FloorOpen' \
  >"$tmp/ndx.json"
python3 - "$tmp/program.json" "$tmp/ndx.json" <<'PY'
import json, sys

def times(path):
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        name = b["name"].split("/iterations")[0].split("/manual_time")[0]
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        out[name] = b["real_time"] * scale  # microseconds per iteration
        if "items_per_second" in b:
            out[name + "/item"] = 1e6 / b["items_per_second"]
    return out

p = times(sys.argv[1])
n = times(sys.argv[2])
rows = [
    ("first screen", p["first_screen"], "tb_Use to first 22", n["BM_UseToFirst22"],
     "open + 22 preads", n["BM_FloorOpenFirst22"]),
    ("Down key", p["key/Down"], "tb_Skip per record", n["BM_WalkSkip/item"],
     "walk per record", n["BM_FloorWalkLeavesAndMappedRecords/item"]),
    ("PgDn key", p["key/PgDn"], "tb_Skip per record", n["BM_WalkSkip/item"],
     "walk per record", n["BM_FloorWalkLeavesAndMappedRecords/item"]),
    ("Ctrl-PgDn key", p["key/CtrlPgDn"], "tb_Seek (warm)", n["BM_SeekWarm"],
     "descent, 1 pread a level", n["BM_FloorSeekPreads"]),
]
print(f"{'program (1,000,000 records)':<28}{'us':>9}   {'engine':<22}{'us':>8}   {'floor':<26}{'us':>8}")
for name, pv, en, ev, fn, fv in rows:
    print(f"{name:<28}{pv:>9.2f}   {en:<22}{ev:>8.3f}   {fn:<26}{fv:>8.3f}")
PY
