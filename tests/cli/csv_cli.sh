#!/usr/bin/env bash
# Black-box tests of the CSV commands: info, table with filters, sort and header, edit and --ini.
set -u
source "$(dirname "$0")/lib.bash" "$1"

printf 'id;name;qty\r\n1;"a;b";5\r\n2;Zed;10\r\n3;x\ty;9\r\n' >"$work/t.csv"

check "info" "format: csv
encoding: UTF-8
bom: 0
codepage: 0
delimiter: ;
rows: 3
columns: 3
hidden-comments: 0" "$("$mirovel" info "$work/t.csv")"

check "table escapes a tab in a cell" "id	name	qty
1	a;b	5
2	Zed	10
3	x\\ty	9" "$("$mirovel" table "$work/t.csv")"

check "numeric sort, descending" "id	name	qty
2	Zed	10
3	x\\ty	9
1	a;b	5" "$("$mirovel" table "$work/t.csv" --sort 3:desc)"

check "filters on two columns, no header row" "Column 1	Column 2	Column 3
2	Zed	10" "$("$mirovel" table "$work/t.csv" --header 0 --filter 2=z --filter 3=">5")"

# Settings from --ini: a forced delimiter, case-sensitive filters, no header row, hidden comments.
printf '[mirovel]\ndefault-column-delimiter=TAB\nfilter-case-sensitive=1\nheader-row=0\nskip-comments=2\n' >"$work/m.ini"
printf '# note\nA\tb,c\na\tB\n' >"$work/tab.txt"
check "--ini settings apply" "Column 1	Column 2
A	b,c" "$("$mirovel" --ini "$work/m.ini" table "$work/tab.txt" --filter 1=A)"
check "--ini info" "delimiter: TAB
rows: 2
hidden-comments: 1" "$("$mirovel" --ini "$work/m.ini" info "$work/tab.txt" | sed -n '5p;6p;8p')"

# Edits in order; untouched rows stay byte for byte, line endings included.
"$mirovel" edit "$work/t.csv" --set 1,2=#new --insert-below 3 --set 4,1=ins --delete-col 3 \
    --out "$work/out.csv"
check "edit exit status" 0 $?
check "edit output" "$(printf 'id;name\r\n1;"#new"\r\n2;Zed\r\n3;x\ty\r\nins;')" "$(cat "$work/out.csv")"
"$mirovel" edit "$work/t.csv" --out "$work/same.csv"
cmp -s "$work/t.csv" "$work/same.csv" || fail "unedited save differs"

printf '# c\na,b\n' >"$work/c.csv"
err=$("$mirovel" edit "$work/c.csv" --set 0,1=x --out "$work/x.csv" 2>&1 >/dev/null)
check "edit of a comment row is refused" "1:READ ONLY" "$?:$err"
"$mirovel" edit "$work/t.csv" --delete-row 9 --out "$work/x.csv" 2>/dev/null
check "row out of range is a usage error" 2 $?
"$mirovel" table "$work/t.csv" --sort x 2>/dev/null
check "bad --sort is a usage error" 2 $?

printf 'a,"b\n' >"$work/bad.csv"
err=$("$mirovel" info "$work/bad.csv" 2>&1 >/dev/null)
check "unbalanced quotes" "1:The file could not be parsed (unbalanced quotes)." "$?:$err"

printf 'x' >"$work/big.csv"
printf '[mirovel]\nmax-file-size=0\n' >"$work/limit.ini"
"$mirovel" --ini "$work/limit.ini" info "$work/big.csv" >/dev/null
check "max-file-size 0 means no limit" 0 $?

# An ANSI file in the configured code page, saved back in it.
printf 'caf\xe9,\xc0\n' >"$work/ansi.csv"
printf '[mirovel]\nansi-codepage=1252\n' >"$work/ansi.ini"
check "ansi code page" "Column 1	Column 2
café	À" "$("$mirovel" --ini "$work/ansi.ini" table "$work/ansi.csv" --header 0)"
# With the header row on, row 0 is the header row itself.
"$mirovel" --ini "$work/ansi.ini" edit "$work/ansi.csv" --set 0,2=é --out "$work/ansi-out.csv"
check "ansi save" "$(printf 'caf\xe9,\xe9\n')" "$(cat "$work/ansi-out.csv")"

finish "all CSV CLI checks passed"
