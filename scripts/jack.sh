#!/usr/bin/env bash
# A private JACK server for the tests: scripts/jack.sh start | stop | status [NAME]
#
# NAME (default: $JACK_DEFAULT_SERVER, which test.sh sets to a name of its run) names the server,
# so it never meets the user's own ("default") or another run's. It is jackd with the dummy
# driver (no sound card), 48000 Hz and 1024 frames per period (ORVANE_JACK_PERIOD frames when
# set), without realtime scheduling, and
# kept away from the desktop: no audio device reservation, no D-Bus, never started by a client.
# Its pid and log are in $XDG_RUNTIME_DIR/jack/. jackd keeps its sockets and semaphores in
# /dev/shm (built in, not configurable), named after the server; stop removes what a killed
# server left there. Starting twice, or stopping a server that does not run, does nothing.
set -euo pipefail
source "$(dirname "$0")/private-session.sh"

: "${XDG_RUNTIME_DIR:?jack.sh: XDG_RUNTIME_DIR must point at a private folder}"
name=${2:-${JACK_DEFAULT_SERVER:-}}
[ -n "$name" ] && [ "$name" != default ] ||
    { echo "jack.sh: name a private server (NAME or JACK_DEFAULT_SERVER)" >&2; exit 2; }
runtime="$XDG_RUNTIME_DIR/jack"
pidfile="$runtime/$name.pid"
logfile="$runtime/$name.log"
# No client of ours starts a server on its own, and the server's files stay the user's alone.
# No bus at all: addresses that lead nowhere (an unset one would let libdbus look for the user's).
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
unset JACK_START_SERVER JACK_PROMISCUOUS_SERVER

running() {
    [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

answers() {
    jack_lsp -s "$name" >/dev/null 2>&1
}

start() {
    if running && answers; then
        return 0
    fi
    mkdir -p "$runtime"
    chmod 700 "$XDG_RUNTIME_DIR" "$runtime"
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p "${ORVANE_JACK_PERIOD:-1024}" </dev/null \
        >"$logfile" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
        answers && return 0
        running || { echo "jack.sh: jackd ended; see $logfile" >&2; tail -5 "$logfile" >&2 || true; return 1; }
        sleep 0.1
    done
    echo "jack.sh: jackd \"$name\" does not answer" >&2
    return 1
}

stop() {
    orvane_stop_pidfile "$pidfile"
    rm -f /dev/shm/jack_"${name}"_"$(id -u)"_* /dev/shm/jack_sem."$(id -u)"_"${name}"_*
}

case "${1:-}" in
    # A server that cannot start is cleaned up and reported with exit code 1.
    start) start || { stop; exit 1; } ;;
    stop) stop ;;
    status) running && answers && echo "$name" ;;
    *) echo "usage: $0 start | stop | status [NAME]" >&2; exit 2 ;;
esac
