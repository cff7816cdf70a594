#!/usr/bin/env bash
# Shows a file in mirovel inside mvhost under Wine: `make demo` or `make demo FILE=path`.
# With $DISPLAY the window stays until it is closed (Escape closes it); without one a private
# Xvfb is started and a screenshot of the loaded viewer is saved and its path printed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

file=${1:-}
if [ -z "$file" ]; then
  file="$root/samples/stations.csv"
fi
if [ ! -f "$file" ]; then
  echo "demo: no such file: $file" >&2
  exit 2
fi
file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")

"$root/scripts/install-deps.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "${MV_JOBS:-$(nproc)}" --target mirovel mvhost

bin="$root/build/windows/bin"
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
# Only the private display is stopped; the Wine server of the prefix ends by itself once its
# last program has gone (other programs may share the prefix).
trap stop_private_display EXIT
[ -n "${DISPLAY:-}" ] || start_private_display

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "demo: creating the Wine prefix (once)"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi

# Wine sees the Unix file system as drive Z:.
win_file="Z:${file//\//\\}"
cd "$bin"
if [ -n "$xvfb_pid" ]; then
  mkdir -p "$root/build/demo"
  shot="$root/build/demo/$(basename "$file").png"
  rm -f "$shot"
  status=0
  wine ./mvhost.exe --screenshot "Z:${shot//\//\\}" "$win_file" || status=$?
  if [ "$status" -ne 0 ]; then
    # mvhost printed the error box's text; the picture, when there is one, is of the box.
    echo "demo: the file could not be shown${shot:+ (picture: $shot)}" >&2
    exit 1
  elif [ -f "$shot" ]; then
    echo "demo: screenshot saved to $shot"
  else
    echo "demo: no screenshot was saved" >&2
    exit 1
  fi
else
  wine ./mvhost.exe "$win_file"
fi
