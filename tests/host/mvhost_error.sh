#!/usr/bin/env bash
# `mvhost --screenshot` on files that fail to load: the error box's text is printed, its
# picture saved, and the run ends non-zero instead of waiting on the box.
set -u
wine_run=$1
mvhost=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
printf 'a,"b\n' >"$work/bad.csv"
printf '{"a": [1,' >"$work/bad.json"
mkfifo "$work/pipe.csv"
for case in "bad.csv:The file could not be parsed" "bad.json:Not a valid JSON document" \
    "missing.csv:The file could not be opened." "pipe.csv:The file could not be opened."; do
    file=${case%%:*}
    want=${case#*:}
    out=$(timeout 300 "$wine_run" "$mvhost" --screenshot "$work/$file.png" "$work/$file" 2>&1)
    status=$?
    if [ "$status" -ne 1 ]; then
        echo "FAIL: $file: exit $status"
        failures=$((failures + 1))
    fi
    case "$out" in *"error: $want"*) ;; *)
        echo "FAIL: $file: no error text in: $out"
        failures=$((failures + 1))
        ;;
    esac
    [ -s "$work/$file.png" ] || { echo "FAIL: $file: no picture of the box"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || exit 1
echo "mvhost: every failed load ended with its error box"
