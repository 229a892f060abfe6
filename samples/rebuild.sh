#!/usr/bin/env bash
# Rebuilds the demo table CUSTOMER.DBF (with CUSTOMER.DBT) and its indexes
# CUSTNAME.NDX, CUSTCITY.NDX, CUSTDATE.NDX and CUSTAMT.NDX in this folder
# with the test-data builder. The data comes from a fixed seed: a rebuild
# writes the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$root/build" --target virno-mksample -j2 >/dev/null
"$root/build/tools/virno-mksample" "$here"
ls -l "$here"/CUSTOMER.DBF "$here"/CUSTOMER.DBT "$here"/CUST*.NDX
