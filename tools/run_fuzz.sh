#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a number of seconds each,
# starting from its seed corpus in fuzz/corpus/<target>/ when there is one.
#   tools/run_fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
found=0
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  found=1
  name=$(basename "$bin")
  work=$(mktemp -d)
  seeds=()
  [ -d "$here/fuzz/corpus/$name" ] && seeds+=("$here/fuzz/corpus/$name")
  echo "-- $name for ${seconds}s"
  log="$work.log"
  rc=0
  (cd "$here" && ASAN_OPTIONS=detect_leaks=1 "$bin" -max_total_time="$seconds" \
      -print_final_stats=0 "$work" "${seeds[@]}") >"$log" 2>&1 || rc=$?
  tail -n 3 "$log"
  rm -rf "$work"
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz target $name failed (crash input and log above)" >&2
    exit 1
  fi
  rm -f "$log"
done
[ $found -eq 1 ] || echo "(no fuzz targets built)"
