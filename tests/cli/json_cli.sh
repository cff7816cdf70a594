#!/usr/bin/env bash
# Black-box tests of the JSON commands: info, source, edit and the --ini settings they read.
set -u
source "$(dirname "$0")/lib.bash" "$1"

printf '// note\n{"a":[1,{"b":null}],"first name":"x",}' >"$work/t.json"
check "info" "format: json
encoding: UTF-8
bom: 0
codepage: 0
nodes: 6
root-kind: OBJECT
json-lines: 0
malformed: 0" "$("$mirovel" info "$work/t.json")"

check "source is the text as loaded" "$(cat "$work/t.json")" "$("$mirovel" source "$work/t.json")"

"$mirovel" edit "$work/t.json" --set '$.a[0]=2.5' --set "\$['first name']=y=z" --out "$work/e.json"
check "edit exit status" 0 $?
check "edited document written pretty with CR LF" \
    "$(printf '{\r\n  "a": [\r\n    2.5,\r\n    {\r\n      "b": null\r\n    }\r\n  ],\r\n  "first name": "y=z"\r\n}')" \
    "$(cat "$work/e.json")"

check "refused value" "USE null" "$("$mirovel" edit "$work/t.json" --set '$.a[1].b=0' --out "$work/r.json" 2>&1)"
"$mirovel" edit "$work/t.json" --set '$.a[1].b=0' --out "$work/r.json" 2>/dev/null
check "refused value exit status" 1 $?
"$mirovel" edit "$work/t.json" --set '$.nothing=1' --out "$work/r.json" 2>/dev/null
check "unknown path is a usage error" 2 $?

printf '{"n":1}\r\n\r\n{"n":2}\n{"n":3}\n' >"$work/l.jsonl"
check "JSON Lines info" "nodes: 7
root-kind: ARRAY
json-lines: 1
malformed: 0" "$("$mirovel" info "$work/l.jsonl" | sed -n '5,8p')"
"$mirovel" edit "$work/l.jsonl" --set '$[1].n=20' --out "$work/l2.jsonl"
check "JSON Lines saved compact, CR LF between lines" \
    "$(printf '{"n":1}\r\n{"n":20}\r\n{"n":3}')" "$(cat "$work/l2.jsonl")"

printf 'x {"a":1} y {"b":2}' >"$work/m.json"
check "invalid without parse-mode" "Not a valid JSON document" "$("$mirovel" info "$work/m.json" 2>&1)"
"$mirovel" info "$work/m.json" >/dev/null 2>&1
check "load failure exit status" 1 $?
printf '[mirovel]\nparse-mode=1\n' >"$work/p.ini"
check "--ini parse-mode recovers chunks" "root-kind: ARRAY
json-lines: 0
malformed: 1" "$("$mirovel" --ini "$work/p.ini" info "$work/m.json" | sed -n '6,8p')"

printf '["caf\xe9"]' >"$work/ansi.json"
printf '[mirovel]\nansi-codepage=1252\n' >"$work/a.ini"
check "--ini ansi-codepage" "encoding: ANSI" "$("$mirovel" --ini "$work/a.ini" info "$work/ansi.json" | sed -n '2p')"
"$mirovel" --ini "$work/a.ini" edit "$work/ansi.json" --set '$[0]=é!' --out "$work/ansi-out.json"
check "saved in the code page it was read in" "$(printf '[\r\n  "\xe9!"\r\n]')" "$(cat "$work/ansi-out.json")"

head -c 2000 /dev/zero | tr '\0' ' ' >"$work/big.json"
printf '[1]' >>"$work/big.json"
printf '[mirovel]\nmax-file-size=1000\n' >"$work/s.ini"
"$mirovel" --ini "$work/s.ini" info "$work/big.json" >/dev/null 2>&1
check "--ini max-file-size" 1 $?

finish "all JSON CLI checks passed"
