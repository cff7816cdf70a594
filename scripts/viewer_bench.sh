#!/usr/bin/env bash
# The viewer under Wine: ListLoadW's return time and the viewer's whole load of a large CSV
# against the CSV loader alone in the same process (BENCH viewer.listload, viewer.load-ratio).
# BENCH_SIZE scales the 200 MB file; RUNS sets the repetitions (best of).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "${MV_JOBS:-$(nproc)}" --target mirovel mvhost

data="$root/build/windows/bench-data"
mkdir -p "$data"
megabytes=$(python3 -c "print(max(1, int(200 * float('${BENCH_SIZE:-1}'))))")
file="$data/viewer-${megabytes}mb.csv"
if [ ! -f "$file" ]; then
  python3 - "$file" "$megabytes" <<'PY'
import random, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
random.seed(7)
names = ["Harbour Gate", "Old Mill Road", "Kestrel Park", "North Quay", "Linden Square, East"]
target = megabytes * 1000 * 1000
with open(path, "w", newline="") as out:
    out.write("id,name,country,latitude,longitude,opened,riders,comment\r\n")
    written, row, lines = 0, 0, []
    while written < target:
        name = names[row % len(names)]
        quoted = '"' + name + '"' if "," in name else name
        line = "%d,%s,%s,%.4f,%.4f,2004-06-%02d,%d,%s\r\n" % (
            row, quoted, "Denmark" if row % 3 else "Sweden", 55 + random.random(), 12 + random.random(),
            1 + row % 28, random.randint(0, 40000), '"said ""hello"", left"' if row % 11 == 0 else "none")
        lines.append(line)
        written += len(line)
        row += 1
        if len(lines) >= 10000:
            out.write("".join(lines))
            lines = []
    out.write("".join(lines))
PY
fi

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap stop_private_display EXIT
[ -n "${DISPLAY:-}" ] || start_private_display
cd "$root/build/windows/bin"
wine ./mvhost.exe --bench "${RUNS:-3}" "Z:${file//\//\\}"
