#!/usr/bin/env bash
# clang-tidy over the portable sources with the checks of .clang-tidy, through the native
# build's compile commands; prints the warnings and exits 0 (they are for reading, not a gate).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed"; exit 1; }
cmake --preset native >/dev/null
files=$(git ls-files 'src/*.cpp' | grep -v -e '^src/ui/' -e '^src/host/' -e '^src/platform/win32/')
run-clang-tidy -quiet -p build/native -j "${MV_JOBS:-$(nproc)}" $files 2>/dev/null |
  sed "s/\x1b\[[0-9;]*m//g" | grep -E "warning:" | sort -u || true
