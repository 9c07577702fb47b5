#!/usr/bin/env bash
# Measures how soon the first 2048-byte buffer arrives after Start through the libpulse
# recording layer (bench/bench_pulse.cpp), on a private PulseAudio and then on a private
# PipeWire, at 11025 and 48000 Hz, recording the default output's monitor while a player plays
# into that output with 20 ms of latency, as a desktop's music or video player does. Target: the
# mean under 200 ms. Also shows the same with nothing playing (the idle row); on PulseAudio's
# null sink that waits for the sink's two-second render-ahead, which a real sound card has not.
# Exits non-zero when the target is missed.
# Usage: scripts/measure-start.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "measure-start: $*" >&2; exit 1; }

source "$root/scripts/setup.sh"
orvane_setup || die "cannot install the packages the measurement needs"
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null &&
    cmake --build "$build" --target bench_pulse -j"$(nproc)" >/dev/null || die "build failed"

source "$root/scripts/private-session.sh"
work=$(mktemp -d /tmp/orvane-measure.XXXXXX)
orvane_private_session "$work" || die "cannot make a private session in $work"
player=""
server=""
cleanup() {
    [ -n "$player" ] && kill "$player" 2>/dev/null || true
    [ -n "$server" ] && "$root/scripts/$server.sh" stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# measure LABEL TARGET: one run of the benchmark, a row per rate; with TARGET 1, returns non-zero
# when a mean is not under 200 ms.
measure() {
    local label=$1 target=$2 out
    out=$("$build/bench/bench_pulse" --benchmark_format=csv 2>/dev/null) || die "bench_pulse failed"
    # Columns: name, iterations, real_time, ..., "open_ms", "worst_ms" (the counters last).
    awk -F, -v server="$server" -v label="$label" -v target="$target" '
        /^"BM_StartToFirstBuffer/ {
            split($1, parts, "/")
            printf "%-10s %-8s %7s %10.1f %10.1f %8.1f\n", server, label, parts[2], $3, $NF, $(NF - 1)
            if (target && $3 >= 200) bad = 1
        }
        END { exit bad }' <<<"$out"
}

failed=0
printf '%-10s %-8s %7s %10s %10s %8s\n' server output rate mean_ms worst_ms open_ms
for server in pulse pipewire; do
    "$root/scripts/$server.sh" start >/dev/null || die "cannot start the private $server server"
    measure idle 0 || true
    pacat --playback --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 \
        --device=orvane_sink </dev/zero >/dev/null 2>&1 &
    player=$!
    # A desktop's output has been playing for a while: let a freshly made null sink use up the
    # two seconds it renders ahead when it starts.
    sleep 3
    measure playing 1 || failed=1
    kill "$player" 2>/dev/null || true
    player=""
    "$root/scripts/$server.sh" stop
done
[ "$failed" = 0 ] || echo "measure-start: a mean Start -> first buffer time is not under 200 ms" >&2
exit "$failed"
