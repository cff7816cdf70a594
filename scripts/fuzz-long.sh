#!/usr/bin/env bash
# Long fuzzing runs: every libFuzzer target at once, each on one core for FUZZ_SECONDS
# (default 1800), at most FUZZ_CORES targets at a time (default 6). New inputs go to
# build/fuzz/corpus/<target>; each target's log and a summary line go to build/fuzz/long/.
# FUZZ_TARGETS (names, blank-separated) picks some targets instead of all.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-1800}
cores=${FUZZ_CORES:-6}
jobs=${MV_JOBS:-4}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMV_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$jobs"

out=build/fuzz/long
mkdir -p "$out"
run_one() {
  local name=$1 work=build/fuzz/corpus/$1 seeds=fuzz/seeds/$1
  mkdir -p "$work" "$out/$name.crashes"
  local before after status=0
  before=$(find "$work" -type f | wc -l)
  ASAN_OPTIONS=detect_leaks=1 "build/fuzz/fuzz/$name" -max_total_time="$seconds" \
    -rss_limit_mb=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$name.crashes/" "$work" "$seeds" >"$out/$name.log" 2>&1 || status=$?
  after=$(find "$work" -type f | wc -l)
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo '?')
  echo "FUZZ target=$name seconds=$seconds exit=$status runs=$runs corpus-before=$before" \
    "corpus-after=$after crashes=$(find "$out/$name.crashes" -type f | wc -l)" | tee "$out/$name.summary"
}
targets=${FUZZ_TARGETS:-$(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')}
printf '%s\n' $targets | xargs -P "$cores" -I{} bash -c "$(declare -f run_one); out=$out seconds=$seconds run_one {}"
cat "$out"/*.summary
! grep -q 'exit=[1-9]' "$out"/*.summary
