#!/usr/bin/env bash
# Saving through `edit --out` onto the file that is there: links, read-only files and folders,
# permissions, hard links and a folder in the file's place; and reads of paths that are no plain
# files, which the same file layer refuses. Run natively with the program, and
# under Wine as `save_cli.sh wine-run.sh mirovel.exe`; each case leaves the old or the new
# content whole and no temporary file.
program=("$@")
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash" "$1"
wine=0
case "${program[*]}" in *.exe*) wine=1 ;; esac
mirovel_run() { "${program[@]}" "$@"; }

# As $(cat) gives them back: without the last line feed.
old=$'name,n\nold,1'
new=$'name,n\nnew,1'
mkdir -p "$work/real" "$work/links" "$work/ro"
reset() { printf '%s\n' "$old" >"$work/real/data.csv"; }
save() { # path: the new content saved onto path, stderr kept
    # Wine's runner hands both streams on as one; edit prints nothing else.
    mirovel_run edit "$work/real/data.csv" --set 1,1=new --out "$1" >"$work/err" 2>&1
}
no_temporary() { # name
    if find "$work" -name 'mvt*' | grep -q .; then
        fail "$1: a temporary file was left"
        find "$work" -name 'mvt*' -delete
    fi
}

reset
ln -s ../real/data.csv "$work/links/data.csv"
ln -s data.csv "$work/links/chain.csv"
ln -s ../real/missing.csv "$work/links/gone.csv"

# A link to a file in another folder, then a chain of two links: the target is written, the
# links stay links.
save "$work/links/data.csv"
check "link: exit" 0 $?
check "link: target written" "$new" "$(cat "$work/real/data.csv")"
[ -L "$work/links/data.csv" ] || fail "link: no longer a link"
reset
save "$work/links/chain.csv"
check "chain: exit" 0 $?
check "chain: target written" "$new" "$(cat "$work/real/data.csv")"
[ -L "$work/links/chain.csv" ] && [ -L "$work/links/data.csv" ] || fail "chain: no longer links"
no_temporary "links"

# A link to nothing: refused, and no file appears in its place or at its target.
save "$work/links/gone.csv"
check "dangling: exit" 1 $?
check "dangling: message" "The file could not be saved." "$(cat "$work/err")"
[ -L "$work/links/gone.csv" ] || fail "dangling: the link was replaced"
[ -e "$work/real/missing.csv" ] && fail "dangling: the target was made"

# A read-only file is not written and stays read-only.
printf '%s\n' "$old" >"$work/ro.csv"
chmod 444 "$work/ro.csv"
save "$work/ro.csv"
check "read-only: exit" 1 $?
check "read-only: message" "The file could not be saved." "$(cat "$work/err")"
check "read-only: content" "$old" "$(cat "$work/ro.csv")"
check "read-only: mode" 444 "$(stat -c %a "$work/ro.csv")"
no_temporary "read-only"

# A read-only folder: a user who may not write there is refused, root may save; either way the
# file holds one content whole.
printf '%s\n' "$old" >"$work/ro/data.csv"
chmod 555 "$work/ro"
save "$work/ro/data.csv"
got=$(cat "$work/ro/data.csv")
[ "$got" = "$old" ] || [ "$got" = "$new" ] || fail "read-only folder: content mixed"
chmod 755 "$work/ro"
no_temporary "read-only folder"

# Permission bits and the owner stay (natively: Wine has no Unix permissions to keep).
if [ "$wine" = 0 ]; then
    for mode in 600 640 755; do
        printf '%s\n' "$old" >"$work/private.csv"
        chmod "$mode" "$work/private.csv"
        save "$work/private.csv"
        check "mode $mode: exit" 0 $?
        check "mode $mode: kept" "$mode" "$(stat -c %a "$work/private.csv")"
        check "mode $mode: owner" "$(id -u)" "$(stat -c %u "$work/private.csv")"
    done
fi

# A file with a second name is refused: a replace would part the names.
printf '%s\n' "$old" >"$work/first.csv"
ln "$work/first.csv" "$work/second.csv"
save "$work/first.csv"
check "hard link: exit" 1 $?
check "hard link: first" "$old" "$(cat "$work/first.csv")"
check "hard link: second" "$old" "$(cat "$work/second.csv")"
check "hard link: still linked" 2 "$(stat -c %h "$work/first.csv")"

# The file was replaced by a folder after it was loaded.
mkdir "$work/swapped.csv"
printf 'kept' >"$work/swapped.csv/inside"
save "$work/swapped.csv"
check "folder: exit" 1 $?
check "folder: inside kept" "kept" "$(cat "$work/swapped.csv/inside")"
no_temporary "folder"

# A FIFO would block a read for ever and a /proc file reads as empty: refused at once.
mkfifo "$work/pipe.csv"
for path in "$work/pipe.csv" /proc/self/status; do
    out=$(timeout 120 "${program[@]}" info "$path" 2>&1)
    check "not a plain file: $path" "1:The file could not be opened." "$?:$out"
done

finish "save: all cases passed"
