#!/usr/bin/env bash
# Black-box tests of the outline and record-table commands for JSON and XML, with the --ini
# settings they read.
set -u
source "$(dirname "$0")/lib.bash" "$1"

printf '{"shop":{"items":[{"name":"a\\tb","price":5},{"name":"B","cost":7}],"unitPrice":3},"e":[]}' >"$work/s.json"
check "JSON outline: indentation, name, value, summary" "<<root>>${tab}${tab}2 items
  shop${tab}${tab}2 items
    items${tab}${tab}2 items
      [0]${tab}${tab}2 items
        name${tab}a b${tab}
        price${tab}5${tab}
      [1]${tab}${tab}2 items
        name${tab}B${tab}
        cost${tab}7${tab}
    unitPrice${tab}3${tab}
  e${tab}${tab}[ ]" "$("$mirovel" outline "$work/s.json")"

check "name filter keeps matches and their ancestors" "<<root>>${tab}${tab}2 items
  shop${tab}${tab}2 items
    items${tab}${tab}2 items
      [0]${tab}${tab}2 items
        price${tab}5${tab}
    unitPrice${tab}3${tab}" "$("$mirovel" outline "$work/s.json" --filter-name price)"

check "value filter: equals" "<<root>>${tab}${tab}2 items
  shop${tab}${tab}2 items
    items${tab}${tab}2 items
      [1]${tab}${tab}2 items
        cost${tab}7${tab}" "$("$mirovel" outline "$work/s.json" --filter-value '=7')"

check "filters ignore case by default" "        name${tab}B${tab}" \
    "$("$mirovel" outline "$work/s.json" --filter-value '=b' | tail -1)"
printf '[mirovel]\nfilter-case-sensitive=1\n' >"$work/cs.ini"
check "filter-case-sensitive" "" \
    "$("$mirovel" --ini "$work/cs.ini" outline "$work/s.json" --filter-value '=b')"

printf '{"a":{"b":{"c":{"d":1}}}}' >"$work/deep.json"
printf '[mirovel]\noutline-expand-max=1\n' >"$work/one.ini"
check "outline-expand-max limits the opening" "3" \
    "$("$mirovel" --ini "$work/one.ini" outline "$work/deep.json" | wc -l | tr -d ' ')"
check "--expand-all opens everything" "5" \
    "$("$mirovel" --ini "$work/one.ini" outline "$work/deep.json" --expand-all | wc -l | tr -d ' ')"

check "table defaults to the record array" "name${tab}price${tab}cost
a\\tb${tab}5${tab}N/A
B${tab}N/A${tab}7" "$("$mirovel" table "$work/s.json")"
printf '[mirovel]\nmissing-attribute-value=-\nskip-attributes-scan=1\n' >"$work/m.ini"
check "missing-attribute-value and skip-attributes-scan" "name${tab}price
a\\tb${tab}5
B${tab}-" "$("$mirovel" --ini "$work/m.ini" table "$work/s.json")"
check "table --node of an object" "Attribute${tab}Value
items${tab}[Array]
unitPrice${tab}3" "$("$mirovel" table "$work/s.json" --node '$.shop')"
check "table with filter and sort" "name${tab}price${tab}cost
B${tab}N/A${tab}7
a\\tb${tab}5${tab}N/A" "$("$mirovel" table "$work/s.json" --sort 1:desc)"
"$mirovel" table "$work/s.json" --node '$.none' >/dev/null 2>&1
check "unknown node is a usage error" 2 $?
"$mirovel" outline "$work/s.json" --bogus >/dev/null 2>&1
check "unknown outline option is a usage error" 2 $?

printf '{"a":1}\n{"a":2}\n' >"$work/l.jsonl"
check "JSON Lines outline" "<<root>>${tab}${tab}2 items
  [0]${tab}${tab}1 item
    a${tab}1${tab}
  [1]${tab}${tab}1 item
    a${tab}2${tab}" "$("$mirovel" outline "$work/l.jsonl")"
check "JSON Lines table" "a
1
2" "$("$mirovel" table "$work/l.jsonl")"

printf '<?xml version="1.0"?>\n<list name="L">\n <item id="1"><name>a</name></item>\n <item id="2"><price>3</price></item>\n <!--end-->\n</list>\n' >"$work/l.xml"
check "XML outline" "#document${tab}${tab}
  list${tab}${tab}L
    name${tab}L${tab}
    item${tab}${tab}1
      id${tab}1${tab}
      name${tab}a${tab}
    item${tab}${tab}2
      id${tab}2${tab}
      price${tab}3${tab}
    #COMMENT${tab}end${tab}" "$("$mirovel" outline "$work/l.xml")"
check "XML table of the repeated elements" "@id${tab}name${tab}price
1${tab}a${tab}
2${tab}${tab}3" "$("$mirovel" table "$work/l.xml")"
check "XML table --node in the Key/Value layout" "Key${tab}Value
@id${tab}1
name${tab}a" "$("$mirovel" table "$work/l.xml" --node '/list/item[1]')"
check "XML attribute filter" "#document${tab}${tab}
  list${tab}${tab}L
    item${tab}${tab}2
      id${tab}2${tab}" "$("$mirovel" outline "$work/l.xml" --filter-value '=2')"

printf '<r><i>' >"$work/bad.xml"
check "malformed XML" "<<malformed>>" "$("$mirovel" outline "$work/bad.xml" | head -1 | cut -f1)"

printf '{"k":{"a":1},"l":[1,{"x y":"a<b"}]}' >"$work/c.json"
check "copy as JSON wraps a member" "$(printf '{\r\n  "k": {\r\n    "a": 1\r\n  }\r\n}')" \
    "$("$mirovel" copy "$work/c.json" --node '$.k' --as json)"
check "copy as XML of an array element" "$(printf '<item>\r\n  <x_y>a&lt;b</x_y>\r\n</item>')" \
    "$("$mirovel" copy "$work/c.json" --node '$.l[1]' --as xml)"
check "copy as path" '$.l[1]' "$("$mirovel" copy "$work/c.json" --node '$.l[1]' --as path)"
check "copy the root as XML" "<root>" "$("$mirovel" copy "$work/c.json" --node '$' --as xml | head -1 | tr -d '\r')"
printf '<r><i/><i id="7">t</i><!--c--></r>' >"$work/c.xml"
check "copy an element as loaded" '<i id="7">t</i>' "$("$mirovel" copy "$work/c.xml" --node '/r/i[2]' --as xml)"
check "copy an attribute row" 'id="7"' "$("$mirovel" copy "$work/c.xml" --node '/r/i[2]/@id' --as xml)"
check "copy an attribute path" '/r/i[2]/@id' "$("$mirovel" copy "$work/c.xml" --node '/r/i[2]/@id' --as path)"
check "copy an element as JSON" "$(printf '{\r\n  "i": {\r\n    "@id": "7",\r\n    "#text": "t"\r\n  }\r\n}')" \
    "$("$mirovel" copy "$work/c.xml" --node '/r/i[2]' --as json)"
check "copy the document path" "/" "$("$mirovel" copy "$work/c.xml" --node / --as path)"
"$mirovel" copy "$work/c.xml" --node '/r/i[2]' --as yaml >/dev/null 2>&1
check "unknown copy format is a usage error" 2 $?
"$mirovel" copy "$work/c.xml" --as xml >/dev/null 2>&1
check "copy without a node is a usage error" 2 $?
"$mirovel" copy "$work/c.xml" --node '/r/q' --as xml >/dev/null 2>&1
check "copy of a missing node is a usage error" 2 $?

finish "all outline CLI tests passed"
