#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [--plain | --asan | --tsan] [ctest arguments...]
#   (none)   everything CI runs: the format check, every test under AddressSanitizer +
#            UndefinedBehaviorSanitizer (build-asan/), then the threaded tests under
#            ThreadSanitizer (build-tsan/)
#   --plain  every test in an ordinary RelWithDebInfo build (build/), the quickest round
#   --asan   every test under AddressSanitizer + UndefinedBehaviorSanitizer only
#   --tsan   the threaded tests under ThreadSanitizer only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
orvane_setup

mode=all
case "${1:-}" in
    --plain | --asan | --tsan) mode=${1#--}; shift ;;
esac
ctest_args=("$@")

# One build and run. $1: build folder, $2: sanitizer (empty, address or thread).
run_tests() {
    local build=$1 sanitize=$2
    local extra=()
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
        -DORVANE_SANITIZE="$sanitize" >/dev/null
    if [ "$sanitize" = thread ]; then
        # Only the threaded tests run under ThreadSanitizer.
        cmake --build "$build" -j"$(nproc)" --target orvane_threaded_tests || return 1
        extra=(-L threaded)
    else
        cmake --build "$build" -j"$(nproc)" || return 1
    fi
    local status=0
    (cd "$build" && ORVANE_SOUND_SERVER=pulseaudio ctest --output-on-failure -j"$(nproc)" \
        "${extra[@]}" "${ctest_args[@]}") || status=$?
    # The tests labelled "pipewire" run once more, on a private PipeWire in place of PulseAudio.
    if [ "$sanitize" != thread ] &&
        [ -n "$(cd "$build" && ctest -N -L pipewire "${ctest_args[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')" ]; then
        "$root/scripts/pulse.sh" stop
        echo "test.sh: the sound-server tests once more, on PipeWire" >&2
        "$root/scripts/pipewire.sh" start || { echo "test.sh: no private PipeWire" >&2; status=1; }
        (cd "$build" && ORVANE_SOUND_SERVER=pipewire ctest --output-on-failure -j"$(nproc)" \
            -L pipewire "${ctest_args[@]}") || status=$?
        "$root/scripts/pipewire.sh" stop
        "$root/scripts/pulse.sh" start || { echo "test.sh: no private PulseAudio" >&2; status=1; }
    fi
    return $status
}

# The tests never touch the developer's own settings, documents, desktop or sound server: they
# run in a private session (scripts/private-session.sh), each test program makes a private home
# of its own (tests/support/TestHome), the audio tests use a private PulseAudio server in the
# runtime folder of this run, and the tests labelled "jack" a private jackd named after this run.
source "$root/scripts/private-session.sh"
work=$(mktemp -d /tmp/orvane-test.XXXXXX)
orvane_private_session "$work"
export JACK_DEFAULT_SERVER="orvane-test-$$"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/tests/tsan.supp"
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

cleanup() {
    [ -x "$root/scripts/pulse.sh" ] && "$root/scripts/pulse.sh" stop || true
    [ -x "$root/scripts/pipewire.sh" ] && "$root/scripts/pipewire.sh" stop || true
    "$root/scripts/jack.sh" stop || true
    rm -rf "$work"
}
trap cleanup EXIT
# Without them the audio tests fail, each saying so; the others still run.
"$root/scripts/pulse.sh" start || echo "test.sh: no private PulseAudio; the audio tests will fail" >&2
"$root/scripts/jack.sh" start || echo "test.sh: no private jackd; the JACK tests will fail" >&2

case "$mode" in
    plain) run_tests "$root/build" "" ;;
    asan) run_tests "$root/build-asan" address ;;
    tsan) run_tests "$root/build-tsan" thread ;;
    all)
        status=0
        "$root/scripts/format.sh" --check || status=1
        run_tests "$root/build-asan" address || status=1
        run_tests "$root/build-tsan" thread || status=1
        exit $status
        ;;
esac
