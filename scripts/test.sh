#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [--tsan | --asan] [ctest arguments...]
#   --tsan  ThreadSanitizer build in build-tsan/, runs the tests of threaded code
#   --asan  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
orvane_setup

build="$root/build"
sanitize=""
ctest_args=()
case "${1:-}" in
    --tsan) sanitize=thread; build="$root/build-tsan"; shift; ctest_args+=(-L threaded) ;;
    --asan) sanitize=address; build="$root/build-asan"; shift ;;
esac
ctest_args+=("$@")

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DORVANE_SANITIZE="$sanitize" >/dev/null
if [ "$sanitize" = thread ]; then
    # Only the threaded tests run under ThreadSanitizer; each test is named after its program.
    mapfile -t targets < <(cd "$build" && ctest -N -L threaded | sed -n 's/^ *Test *#[0-9]*: //p')
    cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
else
    cmake --build "$build" -j"$(nproc)"
fi

# The tests never touch the developer's own settings, documents or sound server.
work=$(mktemp -d /tmp/orvane-test.XXXXXX)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/tests/tsan.supp"
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1"

cleanup() {
    [ -x "$root/scripts/pulse.sh" ] && "$root/scripts/pulse.sh" stop || true
    [ -x "$root/scripts/pipewire.sh" ] && "$root/scripts/pipewire.sh" stop || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ -x "$root/scripts/pulse.sh" ]; then
    "$root/scripts/pulse.sh" start
fi

cd "$build"
status=0
ORVANE_SOUND_SERVER=pulseaudio ctest --output-on-failure -j"$(nproc)" "${ctest_args[@]}" || status=$?

# The tests labelled "pipewire" run once more, on a private PipeWire in place of PulseAudio.
if [ -x "$root/scripts/pipewire.sh" ] &&
    [ -n "$(ctest -N -L pipewire "${ctest_args[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')" ]; then
    "$root/scripts/pulse.sh" stop
    "$root/scripts/pipewire.sh" start
    echo "test.sh: the sound-server tests once more, on PipeWire" >&2
    ORVANE_SOUND_SERVER=pipewire ctest --output-on-failure -j"$(nproc)" -L pipewire \
        "${ctest_args[@]}" || status=$?
fi
exit "$status"
