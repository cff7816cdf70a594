#!/usr/bin/env bash
# Builds both builds and the fuzz targets, then runs every test once under one ctest summary.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# MV_JOBS caps the parallel jobs on a shared machine.
jobs=${MV_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"

# MV_STRESS=1 keeps every core busy for the whole run (a busy loop per core, stopped on exit),
# so tests that would depend on the machine's speed show it.
stress_pids=()
stop_stress() {
  for pid in "${stress_pids[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
  done
  stress_pids=()
}
if [ "${MV_STRESS:-0}" = "1" ]; then
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    stress_pids+=($!)
  done
  trap stop_stress EXIT
  echo "test: MV_STRESS=1, ${#stress_pids[@]} busy loops running"
fi

cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# The release zip, checked by the tests labelled `release`.
cmake --build --preset windows -j "$jobs" --target release
# The tests of work split over threads once more under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target tsan_tests
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMV_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$jobs"

# Windows programs share one Wine server and one prefix inside the build folder; the UI tests
# get a virtual display of their own.
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
start_private_display
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_private_display
  stop_stress
}
trap cleanup EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
wineserver -p
# Start the prefix's services now, detached from every pipe, rather than from the first test.
wine wineboot </dev/null >/dev/null 2>&1 || true

# One summary over all three build folders.
cat > build/CTestTestfile.cmake <<'CTEST'
subdirs("native" "windows" "tsan" "fuzz")
CTEST
ctest --test-dir build --output-on-failure -j "$jobs"
