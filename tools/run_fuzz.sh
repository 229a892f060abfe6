#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a number of seconds each,
# starting from its seed corpus in fuzz/corpus/<target>/ when there is one,
# then the key-sequence fuzzer (virno-keyfuzz) on the whole program for
# KEYFUZZ_SECONDS (default: twice SECONDS).
#   tools/run_fuzz.sh BUILD_DIR SECONDS [KEYFUZZ_SECONDS]
# VIRNO_FUZZ_SEED=N makes every fuzzer start from the seed N, so that a run
# can be repeated (and a longer run by hand with the same seed covers what a
# shorter one did); unset, each fuzzer picks its own seed.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
keyfuzz_seconds=${3:-$((2 * seconds))}
seed_args=()
keyfuzz_seed_args=()
if [ -n "${VIRNO_FUZZ_SEED:-}" ]; then
  seed_args=(-seed="$VIRNO_FUZZ_SEED")
  keyfuzz_seed_args=(--seed "$VIRNO_FUZZ_SEED")
fi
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
      "${seed_args[@]}" -print_final_stats=0 "$work" "${seeds[@]}") >"$log" 2>&1 || rc=$?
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

keyfuzz="$build/fuzz/virno-keyfuzz"
if [ -x "$keyfuzz" ]; then
  echo "-- virno-keyfuzz for ${keyfuzz_seconds}s"
  findings=$(mktemp -d)
  if ! (cd "$here" && "$keyfuzz" --seconds "$keyfuzz_seconds" "${keyfuzz_seed_args[@]}" \
          --program "$(cd "$build" && pwd)/virno" --out "$findings"); then
    for f in "$findings"/*.txt; do
      echo "== $f" >&2
      cat "$f" >&2
    done
    echo "the key-sequence fuzzer found faults (reproducers above; replay" \
         "with virno-keyfuzz --replay FILE)" >&2
    rm -rf "$findings"
    exit 1
  fi
  rm -rf "$findings"
fi
