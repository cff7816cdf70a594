#!/usr/bin/env bash
# Builds the optimised benchmarks with the peer libraries and runs every one of them, then the
# viewer's own benchmark under Wine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
peers=()
[ -f /usr/include/simdjson.h ] || peers+=(libsimdjson-dev)
[ -f /usr/include/rapidjson/document.h ] || peers+=(rapidjson-dev)
[ -f /usr/include/pugixml.hpp ] || peers+=(libpugixml-dev)
[ -f /usr/include/rapidxml/rapidxml.hpp ] || peers+=(librapidxml-dev)
# The Rust csv crate's sources, built offline by the CSV benchmark into its rust-csv peer.
compgen -G "/usr/share/cargo/registry/csv-1.*" >/dev/null || peers+=(librust-csv-dev)
if [ ${#peers[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y -q --no-install-recommends "${peers[@]}"; then
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${peers[@]}"
  fi
fi
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${MV_JOBS:-$(nproc)}"
export BENCH_DATA="$root/build/bench/data"
status=0
for program in build/bench/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || status=1
done
# The same sorting, filtering and code-page jobs as Windows programs under Wine (<job>-win).
bash "$root/scripts/windows_bench.sh" || status=1
# The viewer itself runs under Wine (viewer.listload, viewer.load-ratio).
echo "== viewer (Wine)"
bash "$root/scripts/viewer_bench.sh" || status=1
echo "== viewer source tab (Wine)"
bash "$root/scripts/viewer_source_bench.sh" || status=1
exit $status
