#!/usr/bin/env bash
# The built program answers --help, --version and a wrong command line on its own, with no display
# and no Qt platform at all: it must not reach the GUI for them.
# Usage: CommandLineProgramTest.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# run EXPECTED_CODE ARGS...: runs the program without any display; its streams land in $work.
run() {
    local expected=$1 code
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" \
        timeout 20 "$program" "$@" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq "$expected" ] || fail "'$*' exited with $code, not $expected; stderr: $(head -3 "$work/err")"
}

run 0 --help
head -1 "$work/out" | grep -qx 'Usage: orvane \[options\] \[file\]' || fail "--help does not start with the usage line"
grep -q -- '--export-csv <file>' "$work/out" || fail "--help does not list --export-csv"
[ -s "$work/err" ] && fail "--help wrote to stderr: $(head -3 "$work/err")"

run 0 --version
[ "$(head -1 "$work/out")" = "orvane $version" ] || fail "--version says '$(head -1 "$work/out")', not 'orvane $version'"

run 2 --no-such-option
grep -q "no-such-option" "$work/err" || fail "an unknown option is not named on stderr"
[ -s "$work/out" ] && fail "an unknown option wrote to stdout"

run 2 --seconds abc
grep -q "'abc'" "$work/err" || fail "a bad --seconds value is not named on stderr"

run 2 one.wav two.wav
grep -q "two.wav" "$work/err" || fail "a second file argument is not named on stderr"

[ "$failed" -eq 0 ] && echo "command line of $program: ok"
exit "$failed"
