#!/usr/bin/env bash
# The viewer under Wine: ListLoadW's return time against creating the same windows bare
# (BENCH viewer.bare-controls, viewer.listload), the viewer's whole load of a large CSV against
# the CSV loader alone in the same process (viewer.load-ratio, with the loader followed by the
# bare windows of the loaded grid as its peer), and wide files from ListLoadW
# to the painted grid against a file of 3 rows and 2 columns (viewer.wide-file.ROWSxCOLUMNS; the
# grid paints with the columns of its first two screens, the rest are appended after the paint).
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
bench_out=$(wine ./mvhost.exe --bench "${RUNS:-3}" "Z:${file//\//\\}")
echo "$bench_out"

# The requests the viewer's GUI thread makes to Wine's server in one load of the large file, from
# a traced run (the second of two rounds, so that the process's first-time work is left out), split
# at the viewer's own messages: ListLoadW up to the posted start of the load, the loader's run,
# and the loaded message up to the painted grid; beside them those of the bare windows of the
# loaded grid. Under Wine nearly every window call is such a request; with the cost of one
# (viewer.server-request) this is the part of the load's fixed cost that the machine sets
# (BENCH viewer.completion-requests).
trace="$data/viewer-requests.log"
# The server traces to the stderr of the run that starts it: the one left from the runs above
# is waited out first, and the traced one is waited out before the runs below.
wineserver -w
WINEDEBUG=+server wine ./mvhost.exe --bench 2 "Z:${file//\//\\}" >/dev/null 2>"$trace" || true
wineserver -w
request_us=$(sed -n 's/^BENCH job=viewer.server-request ours=\([0-9.]*\).*/\1/p' <<<"$bench_out")
awk -v us="${request_us:-0}" '
  # "0024: name( ..." is a request of thread 0024, "0024: name() = ..." its reply.
  /create_window\(.*class=L"MirovelViewer"/ { gui = $1; phase = 1; n[1] = n[2] = n[3] = 0; display = 0 }
  /create_window\(.*class=L"MirovelBareGridViewer"/ { bare = 0; inBare = 1 }
  inBare && $1 == gui && $2 ~ /^[a-z_]+\($/ {
    if ($2 == "destroy_window(") { bareLast = bare; inBare = 0 } else bare++
  }
  phase && $1 == gui && $2 ~ /^[a-z_]+\($/ {
    n[phase]++
    if (phase == 3 && $2 == "get_process_winstation(") display++
  }
  phase == 1 && $1 == gui && /send_message\(.*msg=00008067/ { phase = 2 }
  phase == 2 && $1 == gui && /get_message\(\) = 0 .*msg=00008066/ { phase = 3 }
  phase == 3 && $1 == gui && /send_message\(.*msg=00008065/ {
    last = sprintf("%d %d %d %d", n[1], n[2], n[3], display); phase = 0
  }
  END {
    if (last == "") { print "viewer: no traced load was found"; exit }
    split(last, v, " ")
    printf "viewer: the GUI thread asks the server %d times in ListLoadW, %d while the loader runs, %d from the loaded message to the painted grid (%d of these in Wine'"'"'s check of the display devices, 3 requests each); at %.1f us a request that is %.1f ms\n", v[1], v[2], v[3], 3 * v[4], us, v[3] * us / 1000
    printf "viewer: the bare windows of the loaded grid, made and painted once, ask it %d times (%.1f ms)\n", bareLast, bareLast * us / 1000
    printf "BENCH job=viewer.completion-requests ours=%d unit=requests peer.bare-grid=%d\n", v[3], bareLast
  }' "$trace"
open_ms() {
  local wide="$data/wide-$1.csv"
  wine ./mvhost.exe --bench-open "${RUNS:-3}" "Z:${wide//\//\\}" | sed -n 's/^open: \([0-9.]*\) ms.*/\1/p'
}
# The peer is timed right before each wide file, so that each pair shares the machine's load of
# that moment.
for shape in 3x200 3x10000 1000x200 60x30; do
  narrow=$(open_ms 3x2)
  ms=$(open_ms "$shape")
  echo "viewer: $shape opens in $ms ms, 3x2 in $narrow ms"
  echo "BENCH job=viewer.wide-file.$shape ours=$ms unit=ms peer.narrow-3x2=$narrow"
done

# The tree pane and the drawn outline: {"data": [1,000,000 objects]} and an array of records of
# 10 nodes each, about 45 million nodes at full size (BENCH viewer.tree-fill-1m,
# viewer.outline-paint, viewer.expand-all).
records=$(python3 -c "print(max(1000, int(1000000 * float('${BENCH_SIZE:-1}'))))")
tree_file="$data/tree-${records}.json"
big_megabytes=$(python3 -c "print(max(1, int(500 * float('${BENCH_SIZE:-1}'))))")
big_file="$data/outline-${big_megabytes}mb.json"
python3 - "$tree_file" "$records" "$big_file" "$big_megabytes" <<'PY'
import os, sys
tree_path, records, big_path, megabytes = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
if not os.path.exists(tree_path):
    with open(tree_path, "w") as out:
        out.write('{"data": [\n')
        out.write(",\n".join('{"id":%d,"name":"item %d"}' % (i, i) for i in range(records)))
        out.write("\n]}\n")
if not os.path.exists(big_path):
    target = megabytes * 1000 * 1000
    with open(big_path, "w") as out:
        out.write("[")
        written, n, chunk = 0, 0, []
        while written < target:
            record = ('%s{"id":%d,"name":"product number %d","price":%d.25,"active":%s,'
                      '"tags":["red","tag%d"],"dims":{"w":%d,"h":7}}') % (
                ",\n" if n else "\n", n, n, n % 997, "true" if n % 3 else "false", n % 50, n % 40)
            chunk.append(record)
            written += len(record)
            n += 1
            if len(chunk) >= 100000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))
        out.write("\n]")
PY
wine ./mvhost.exe --bench-tree "${RUNS:-3}" "Z:${tree_file//\//\\}"
wine ./mvhost.exe --bench-expand "${RUNS:-3}" "Z:${big_file//\//\\}"

# A committed cell edit on a 10 M-row file, without and with a one-column filter
# (BENCH viewer.edit-commit, viewer.edit-commit-filter against the filter's own rebuild).
rows=$(python3 -c "print(max(1000, int(10000000 * float('${BENCH_SIZE:-1}'))))")
edit_file="$data/viewer-edit-${rows}.csv"
if [ ! -f "$edit_file" ]; then
  python3 - "$edit_file" "$rows" <<'PY'
import random, sys
path, rows = sys.argv[1], int(sys.argv[2])
random.seed(5)
words = ["alpha", "bravo", "charlie", "delta", "echo", "Ab", "ab12", "kilo", "lima", "zulu"]
with open(path, "w", newline="") as out:
    out.write("id,word,value\r\n")
    lines = []
    for row in range(rows):
        lines.append("%d,%s,%d\r\n" % (row, random.choice(words), random.randint(0, 99999)))
        if len(lines) >= 100000:
            out.write("".join(lines))
            lines = []
    out.write("".join(lines))
PY
fi
wine ./mvhost.exe --bench-edit "${RUNS:-3}" "Z:${edit_file//\//\\}"
