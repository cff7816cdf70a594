#!/usr/bin/env bash
# Runs one Windows program under Wine with the build's own prefix, quietly and in English.
set -eu
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
bin_dir=$(dirname "$exe")
build_dir=$(cd "$bin_dir/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The C locale is English to Wine: ANSI code page 1252, as the POSIX layer assumes.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$bin_dir"
exec wine "$exe" "$@"
