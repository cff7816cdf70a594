#!/usr/bin/env bash
# Black-box tests of the XML commands: info, source and edit with their errors.
set -u
source "$(dirname "$0")/lib.bash" "$1"

# A windows-1250 file chosen by its declaration: c with caron is E8, s with caron 9A.
printf "<?xml version='1.0' encoding='windows-1250'?>\r\n<!-- keep -->\r\n<r a='\xe8' b=\"x\"><i>\x9a</i><i>2</i><j/></r>" >"$work/cp.xml"
check "info" "format: xml
encoding: ANSI
bom: 0
codepage: 1250
nodes: 8
attributes: 2
malformed: 0" "$("$mirovel" info "$work/cp.xml")"

printf '<a><b></a></c>' >"$work/bad.xml"
check "info of a malformed file" "malformed: 1" "$("$mirovel" info "$work/bad.xml" | grep malformed)"

check "source is the decoded text" "$(printf "<?xml version='1.0' encoding='windows-1250'?>\r\n<!-- keep -->\r\n<r a='\xc4\x8d' b=\"x\"><i>\xc5\xa1</i><i>2</i><j/></r>")" \
    "$("$mirovel" source "$work/cp.xml")"

"$mirovel" edit "$work/cp.xml" --out "$work/same.xml"
check "edit without operations writes the file back unchanged" "$(od -c "$work/cp.xml")" "$(od -c "$work/same.xml")"

"$mirovel" edit "$work/cp.xml" --set "/r/i[1]=1 < 2 & $(printf '\xc5\x99')" --set "/r/@a=it's" \
    --set '/r/@b=say "hi"' --set '/r/i[2]/text()=two' --out "$work/edited.xml"
check "edits are spliced in, escaped, in the file's code page" \
    "$(printf "<?xml version='1.0' encoding='windows-1250'?>\r\n<!-- keep -->\r\n<r a='it&apos;s' b=\"say &quot;hi&quot;\"><i>1 &lt; 2 &amp; \xf8</i><i>two</i><j/></r>" | od -c)" \
    "$(od -c "$work/edited.xml")"

err=$("$mirovel" edit "$work/cp.xml" --set '/r/j=x' --out "$work/x.xml" 2>&1 >/dev/null)
status=$?
check "an element without a single text child is read only" "READ ONLY 1" "$err $status"
[ -e "$work/x.xml" ] && fail "a refused edit wrote the file"

printf '<r><!--c--></r>' >"$work/c.xml"
err=$("$mirovel" edit "$work/c.xml" --set '/r=x' --out "$work/x.xml" 2>&1 >/dev/null)
check "an element holding only a comment is read only" "READ ONLY" "$err"

"$mirovel" edit "$work/cp.xml" --set '/r/q=x' --out "$work/x.xml" 2>/dev/null
check "a path that names nothing is a usage error" "2" "$?"
"$mirovel" edit "$work/cp.xml" --set 'no-equals' --out "$work/x.xml" 2>/dev/null
check "--set without = is a usage error" "2" "$?"
"$mirovel" edit "$work/cp.xml" --set '/r/i[1]=x' 2>/dev/null
check "edit without --out is a usage error" "2" "$?"

printf 'just text' >"$work/text.xml"
err=$("$mirovel" info "$work/text.xml" 2>&1 >/dev/null)
status=$?
check "a text without an element" "Not a valid XML document 1" "$err $status"
err=$("$mirovel" info "$work/missing.xml" 2>&1 >/dev/null)
status=$?
check "a missing file" "The file could not be opened. 1" "$err $status"

# The limit of the Source tab applies to the source command.
printf '[mirovel]\nsource-view-limit=4\n' >"$work/limit.ini"
check "source is cut at source-view-limit" "$(printf '<?xm\r\n[--- source view truncated; see source-view-limit ---]')" \
    "$("$mirovel" --ini "$work/limit.ini" source "$work/cp.xml")"

finish "all XML CLI checks passed"
