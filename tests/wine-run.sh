#!/usr/bin/env bash
# Runs one Windows program under Wine with the build's own prefix, quietly and in English.
set -u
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
# The program's output goes through a file, not straight into the caller's pipe: Wine services
# that the first program starts (wineserver, services.exe, explorer.exe) inherit its output
# handles and outlive it, and a pipe they hold open would keep ctest waiting until the timeout.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
started=$SECONDS
wine "$exe" "$@" </dev/null >"$log" 2>&1
status=$?
# A test program prints its banner before its first test, so a failure with no output at all is
# Wine failing to start the process (seen once in a few hundred starts on a loaded machine):
# that start, failed within a second, is tried again, and said so.
case "$exe" in
  *_test.exe)
    for _ in 1 2; do
      [ "$status" -ne 0 ] && [ ! -s "$log" ] && [ $((SECONDS - started)) -le 1 ] || break
      echo "wine-run: $(basename "$exe") exited $status before printing anything; starting it again" >&2
      started=$SECONDS
      wine "$exe" "$@" </dev/null >"$log" 2>&1
      status=$?
    done
    ;;
esac
cat "$log"
exit $status
