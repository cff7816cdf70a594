# The set-up every CLI black-box script shares: the program, a scratch folder, checks, summary.
# Sourced by each script with the program under test as its first argument.
mirovel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
tab=$'\t'

fail() { # name
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# Both texts are shown through od so that tabs, CRs and trailing blanks are visible.
check() { # name expected actual
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"
        echo "  expected: $(printf '%s' "$2" | od -c | head -8)"
        echo "  actual:   $(printf '%s' "$3" | od -c | head -8)"
        failures=$((failures + 1))
    fi
}

# The exit status of a command, its output dropped.
status() { "$@" >/dev/null 2>&1; echo $?; }

# The last line of a script: non-zero exit when any check failed, else the given sentence.
finish() { # sentence
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1"
}
