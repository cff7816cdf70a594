#!/usr/bin/env bash
# The Source tab under Wine on a generated 16 M-unit JSON file: from the tab click to the first
# painted frame (BENCH viewer.source-fill) and one paint at the top, the middle and the end of
# the text (viewer.source-frame.*). BENCH_SIZE scales the file; RUNS sets the repetitions.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "${MV_JOBS:-$(nproc)}" --target mirovel mvhost

data="$root/build/windows/bench-data"
mkdir -p "$data"
units=$(python3 -c "print(max(1000, int(16000000 * float('${BENCH_SIZE:-1}'))))")
file="$data/source-${units}.json"
if [ ! -f "$file" ]; then
  python3 - "$file" "$units" <<'PY'
import random, sys
path, units = sys.argv[1], int(sys.argv[2])
random.seed(11)
parts, size, i = ["[\n"], 2, 0
while size < units - 64:
    record = ('  {"id": %d, "name": "Station %d", "open": %s, "lat": 55.%04d,\n'
              '   "note": "a \\"quoted\\" word\\tand a tab"},\n'
              % (i, random.randint(0, 9000), "true" if i % 2 else "false", random.randint(0, 9999)))
    parts.append(record)
    size += len(record)
    i += 1
parts.append('  {"id": -1}\n]\n')
with open(path, "w", newline="") as out:
    out.write("".join(parts))
PY
fi

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap stop_private_display EXIT
[ -n "${DISPLAY:-}" ] || start_private_display
cd "$root/build/windows/bin"
wine ./mvhost.exe --bench-source "${RUNS:-3}" "Z:${file//\//\\}"
