#!/usr/bin/env bash
# The jobs whose work goes through Win32 calls in the product (sorting and filtering the row
# view, decoding through code pages), as Windows programs under Wine: their BENCH lines are named
# <job>-win and stand beside the native lines of the same inputs (BENCH_DATA, BENCH_SIZE).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset bench-windows >/dev/null
cmake --build --preset bench-windows -j "${MV_JOBS:-$(nproc)}"
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
data="${BENCH_DATA:-$root/build/bench/data}"
mkdir -p "$data"
export BENCH_DATA="Z:$data"
status=0
for program in csv_bench decode_bench; do
  echo "== $program (Wine)"
  wine "build/bench-windows/bin/$program.exe" || status=1
done
exit $status
