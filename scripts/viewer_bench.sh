#!/usr/bin/env bash
# The viewer under Wine: ListLoadW's return time against creating the same windows bare
# (BENCH viewer.bare-controls, viewer.listload), the viewer's whole load of a large CSV against
# the CSV loader alone in the same process (viewer.load-ratio), and wide files from ListLoadW
# to the painted grid against a file of 3 rows and 2 columns (viewer.wide-file.ROWSxCOLUMNS).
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
for shape in 3x2 3x200 3x10000 1000x200 60x30; do
  wide="$data/wide-$shape.csv"
  [ -f "$wide" ] || python3 - "$wide" "${shape%x*}" "${shape#*x}" <<'PY'
import random, sys
path, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(11)
with open(path, "w", newline="") as out:
    out.write(",".join("field_%d" % c for c in range(columns)) + "\r\n")
    for row in range(rows):
        cells = []
        for c in range(columns):
            kind = c % 3
            cells.append(str(random.randint(0, 99999)) if kind == 0 else
                         "%.3f" % random.uniform(-500, 500) if kind == 1 else
                         "name %d" % random.randint(0, 999))
        out.write(",".join(cells) + "\r\n")
PY
done

cd "$root/build/windows/bin"
wine ./mvhost.exe --bench "${RUNS:-3}" "Z:${file//\//\\}"
open_ms() {
  local wide="$data/wide-$1.csv"
  wine ./mvhost.exe --bench-open "${RUNS:-3}" "Z:${wide//\//\\}" | sed -n 's/^open: \([0-9.]*\) ms.*/\1/p'
}
narrow=$(open_ms 3x2)
for shape in 3x200 3x10000 1000x200 60x30; do
  ms=$(open_ms "$shape")
  echo "viewer: $shape opens in $ms ms, 3x2 in $narrow ms"
  echo "BENCH job=viewer.wide-file.$shape ours=$ms unit=ms peer.narrow-3x2=$narrow"
done
