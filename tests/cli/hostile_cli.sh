#!/usr/bin/env bash
# Black-box tests of hostile files: paths that are no plain files, an outline nested deeper than
# the indentation cap, a node too deep to write as JSON, and markup or values too dense for the
# limit.
set -u
source "$(dirname "$0")/lib.bash" "$1"

# An outline nested deeper than the indentation cap writes the depth as a number.
{
    for _ in $(seq 70); do printf '<a>'; done
    printf 'v'
    for _ in $(seq 70); do printf '</a>'; done
} >"$work/deep.xml"
last=$("$mirovel" outline "$work/deep.xml" --expand-all | tail -1)
spaces=$(printf '%s' "$last" | sed -E 's/^( *).*/\1/' | wc -c)
check "indentation capped at 64 levels" 128 "$spaces"
case "$last" in *"[70] "*) ;; *) fail "deep row lacks its depth: $last" ;; esac

# Paths that are no plain files: refused at once, never read for ever or as empty.
mkfifo "$work/pipe.csv"
for path in "$work/pipe.csv" /proc/self/status /dev/null; do
    err=$(timeout 20 "$mirovel" info "$path" 2>&1 >/dev/null)
    check "not a plain file: $path" "1:The file could not be opened." "$?:$err"
done
err=$(timeout 20 "$mirovel" table /dev/stdin 2>&1 >/dev/null </dev/null)
check "not a plain file: /dev/stdin" "1:The file could not be opened." "$?:$err"

# A node nested so deep that its JSON text would not fit is refused with that reason.
python3 -c "print('<a>' * 200000 + 'v' + '</a>' * 200000)" >"$work/deeper.xml"
err=$("$mirovel" copy "$work/deeper.xml" --node /a --as json 2>&1 >/dev/null)
check "too deep for JSON" "1:The node is nested too deeply to be written as JSON." "$?:$err"
check "its path still copies" "/a" "$("$mirovel" copy "$work/deeper.xml" --node /a --as path)"

# Tiny elements or values need more for their nodes than the limit allows: refused before the
# scan, while a file of the same size with ordinary records loads.
printf '[mirovel]\nmax-file-size=3000000\n' >"$work/limit.ini"
python3 -c "print('<r>' + '<a/>' * 600000 + '</r>')" >"$work/tiny.xml"
python3 -c "print('<r>' + ''.join('<i n=\"%d\">value %d</i>' % (k, k) for k in range(90000)) + '</r>')" \
    >"$work/plain.xml"
python3 -c "print('[' + '0,' * 1200000 + '0]')" >"$work/tiny.json"
python3 -c "print('[' + ','.join('{\"id\": %d, \"name\": \"value %d\"}' % (k, k) for k in range(70000)) + ']')" \
    >"$work/plain.json"
for kind in xml json; do
    err=$("$mirovel" --ini "$work/limit.ini" info "$work/tiny.$kind" 2>&1 >/dev/null)
    check "dense $kind: exit" 1 $?
    case "$err" in "The file could not be loaded because its structure would need more memory"*) ;;
    *) fail "dense $kind: $err" ;; esac
    check "plain $kind loads" 0 "$(status "$mirovel" --ini "$work/limit.ini" info "$work/plain.$kind")"
done

finish "all hostile-file checks passed"
