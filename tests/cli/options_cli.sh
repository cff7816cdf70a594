#!/usr/bin/env bash
# Black-box tests of the command line as a command line: options in any position, --help, clear
# usage errors for unknown options and values out of range, one wording for a missing node and
# source for delimited files.
set -u
source "$(dirname "$0")/lib.bash" "$1"

printf 'id;name\n1;Ann\n2;Bob\n' >"$work/t.csv"
printf '{"a": [1, 2]}' >"$work/t.json"
printf '<r><i>x</i></r>' >"$work/t.xml"

# --help and -h, alone or with a command, print every command and option and exit 0.
help=$("$mirovel" --help)
check "--help exit" 0 $?
for word in info table outline source copy edit --ini --filter --sort --header --node \
    --expand-all --filter-name --filter-value --as --set --insert-below --delete-row \
    --delete-col --out; do
    case "$help" in *"$word"*) ;; *) fail "--help lacks $word" ;; esac
done
check "-h with a command" "$help" "$("$mirovel" table "$work/t.csv" -h)"

# Options before, between and after COMMAND and FILE give the same output.
want=$("$mirovel" table "$work/t.csv" --sort 2:desc)
check "options first" "$want" "$("$mirovel" --sort 2:desc table "$work/t.csv")"
check "options between" "$want" "$("$mirovel" table --sort 2:desc "$work/t.csv")"
check "--name=value" "$want" "$("$mirovel" table "$work/t.csv" --sort=2:desc)"
check "--ini after the file" "codepage: 0" \
    "$("$mirovel" info "$work/t.csv" --ini "$work/none.ini" | grep codepage)"

# Usage errors: exit 2 and a sentence that names the fault.
usage_case() { # name expected-words args...
    local name=$1 words=$2
    shift 2
    local err
    err=$("$mirovel" "$@" 2>&1 >/dev/null)
    local code=$?
    check "$name: exit" 2 "$code"
    case "$err" in *"$words"*) ;; *) fail "$name: message '$err' lacks '$words'" ;; esac
}
usage_case "unknown option" "Unknown option: --frob" table "$work/t.csv" --frob
usage_case "sort beyond the columns" "no column 99" table "$work/t.csv" --sort 99
usage_case "filter beyond the columns" "no column 99" table "$work/t.csv" --filter 99=x
usage_case "set on a missing row" "No row 99" edit "$work/t.csv" --set 99,1=x --out "$work/o.csv"
usage_case "set on a missing column" "No column 9" edit "$work/t.csv" --set 1,9=x --out "$work/o.csv"
usage_case "delete the header row" "header row" edit "$work/t.csv" --delete-row 0 --out "$work/o.csv"
usage_case "option without its value" "--sort needs a value" table "$work/t.csv" --sort
usage_case "a third argument" "Unexpected argument" info "$work/t.csv" extra
[ -e "$work/o.csv" ] && fail "a refused edit wrote its output"

# One wording for a path that names no node, in every command that takes one.
for args in "copy $work/t.json --node \$.b --as json" "table $work/t.json --node \$.b" \
    "edit $work/t.json --set \$.b=1 --out $work/o.json" "copy $work/t.xml --node /r/j --as path" \
    "edit $work/t.xml --set /r/j=1 --out $work/o.xml"; do
    # shellcheck disable=SC2086
    err=$("$mirovel" $args 2>&1 >/dev/null)
    code=$?
    path=$(printf '%s' "$args" | sed -E 's/.*(--node|--set) ([^ =]*).*/\2/')
    check "no node ($args)" "2:No node at the path $path." "$code:$err"
done

# The Source text of a delimited file is its text.
check "source of csv" "$(cat "$work/t.csv")" "$("$mirovel" source "$work/t.csv")"

finish "all option checks passed"
