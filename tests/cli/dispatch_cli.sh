#!/usr/bin/env bash
# Black-box tests of the command dispatcher: usage errors, exit codes, --ini and the format choice.
set -u
source "$(dirname "$0")/lib.bash" "$1"

printf 'a;b\n1;2\n' >"$work/t.csv"
check "no arguments" 2 "$(status "$mirovel")"
check "no file" 2 "$(status "$mirovel" info)"
check "unknown command" 2 "$(status "$mirovel" frobnicate "$work/t.csv")"
check "--ini without a file" 2 "$(status "$mirovel" --ini)"
check "--ini without a command" 2 "$(status "$mirovel" --ini "$work/m.ini" "$work/t.csv")"
check "missing file" 1 "$(status "$mirovel" info "$work/missing.csv")"
check "missing file sentence" "The file could not be opened." \
    "$("$mirovel" info "$work/missing.csv" 2>&1 >/dev/null)"

# The format comes from the extension, else from the first character.
printf ' {"a": 1}' >"$work/j.txt"
printf '<r/>' >"$work/x.data"
printf '<r/>' >"$work/y.csv"
check "json by content" "format: json" "$("$mirovel" info "$work/j.txt" | head -1)"
check "xml by content" "format: xml" "$("$mirovel" info "$work/x.data" | head -1)"
check "csv by extension" "format: csv" "$("$mirovel" info "$work/y.csv" | head -1)"

# --ini points the settings store at a file, which then decides the ANSI code page.
printf 'n;v\n\x8a;\xb9\n' >"$work/ansi.csv"
printf '[mirovel]\nansi-codepage=1250\n' >"$work/m.ini"
check "ansi without --ini" "codepage: 0" "$("$mirovel" info "$work/ansi.csv" | grep codepage)"
check "ansi with --ini" "codepage: 1250" \
    "$("$mirovel" --ini "$work/m.ini" info "$work/ansi.csv" | grep codepage)"
check "--ini writes no template" "" "$(ls "$work" | grep -v -e csv -e txt -e data -e m.ini)"

# A file name outside ASCII reaches the loader intact.
cp "$work/t.csv" "$work/caf$(printf '\xc3\xa9').csv"
check "non-ASCII file name" 0 "$(status "$mirovel" info "$work/caf$(printf '\xc3\xa9').csv")"

finish "all dispatcher checks passed"
