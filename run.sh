#!/usr/bin/env bash
# Builds the browser (Release) when needed and starts it.
#   ./run.sh                     the bundled sample table with its indexes
#   ./run.sh TABLE [INDEXES]     any table, with an optional index list
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/tools/ensure_deps.sh"
ensure_deps run
if [ ! -f "$here/build/virno" ]; then
  echo "Building VIRNO (the first build takes about half a minute)..." >&2
fi
if [ ! -f "$here/build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release \
        -DVIRNO_TESTS=OFF -DVIRNO_BENCH=OFF >/dev/null
fi
cmake --build "$here/build" --target virno -j "$(nproc)" >/dev/null
if [ $# -eq 0 ]; then
  if [ -f "$here/samples/CUSTOMER.DBF" ]; then
    cd "$here/samples"
    exec "$here/build/virno" CUSTOMER.DBF CUSTNAME,CUSTCITY,CUSTDATE,CUSTAMT
  fi
  exec "$here/build/virno"
fi
exec "$here/build/virno" "$@"
