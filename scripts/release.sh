#!/usr/bin/env bash
# Writes dist/mirovel-<version>.zip, the file Total Commander installs the plug-in from: the
# Windows build's DLL stripped, pluginst.inf, and a readme whose key list the native build prints.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${MV_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"

cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target mvhelptext
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target release

zip=$(cat build/windows/packaging/zip-path.txt)
mkdir -p dist
cp "$zip" dist/
echo "dist/$(basename "$zip")"
