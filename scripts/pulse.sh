#!/usr/bin/env bash
# A private PulseAudio server for the tests: scripts/pulse.sh start | stop | status
#
# It runs in $XDG_RUNTIME_DIR (which test.sh points at a private temporary folder, so the user's
# own server is never touched), needs no sound card and no display, and works as root. It has a
# null sink "orvane_sink" and a recording source "orvane_mic" ("Orvane Test Mic") that hears what
# is played into the sink; orvane_mic is the default source. Starting twice, or stopping a server
# that does not run, does nothing; start exits non-zero when the server does not come up. The
# sink runs at ORVANE_PULSE_RATE hertz (default 44100).
#
# The server stays off the user's session and system buses: on a bus it would claim the names a
# user's own PulseAudio holds for the whole session (and exit when it finds them taken), so it
# runs with no bus at all. Its clients here (pactl) talk to it alone: never to a server the
# user's display or client configuration names, and never one started on demand.
set -euo pipefail
source "$(dirname "$0")/private-session.sh"

: "${XDG_RUNTIME_DIR:?pulse.sh: XDG_RUNTIME_DIR must point at a private folder}"
runtime="$XDG_RUNTIME_DIR/pulse"
pidfile="$runtime/orvane-pulse.pid"
logfile="$runtime/orvane-pulse.log"
export PULSE_RUNTIME_PATH="$runtime"
export PULSE_SERVER="unix:$runtime/native"
export PULSE_CLIENTCONFIG="$runtime/orvane-client.conf"
# A bus address that leads nowhere: the server finds no bus, and goes on without one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/no-bus"
unset DISPLAY WAYLAND_DISPLAY

running() {
    [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

answers() {
    pactl info >/dev/null 2>&1
}

start() {
    if running && answers; then
        return 0
    fi
    # Every step says when it fails: start runs as the condition of the command line's ||, where
    # set -e stops nothing.
    mkdir -p "$runtime" && chmod 700 "$XDG_RUNTIME_DIR" "$runtime" &&
        echo "autospawn = no" >"$PULSE_CLIENTCONFIG" || return 1
    if answers; then
        echo "pulse.sh: another sound server answers in $XDG_RUNTIME_DIR (scripts/pipewire.sh stop?)" >&2
        return 1
    fi
    # Not --system (that is a different, shared mode); as root it warns and runs normally.
    # -n: no default.pa, so nothing looks for hardware or X11.
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
        --log-target=file:"$logfile" \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=orvane_sink rate=${ORVANE_PULSE_RATE:-44100} channels=2" \
        </dev/null >/dev/null 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
        answers && break
        running || { echo "pulse.sh: pulseaudio ended; see $logfile" >&2; tail -5 "$logfile" >&2 || true; return 1; }
        sleep 0.1
    done
    answers || { echo "pulse.sh: pulseaudio does not answer" >&2; return 1; }
    pactl load-module module-remap-source master=orvane_sink.monitor source_name=orvane_mic \
        "source_properties=\"device.description='Orvane Test Mic'\"" >/dev/null &&
        pactl set-default-source orvane_mic && pactl set-default-sink orvane_sink ||
        { echo "pulse.sh: cannot make the virtual devices" >&2; return 1; }
}

stop() {
    orvane_stop_pidfile "$pidfile"
}

case "${1:-}" in
    start) start || { echo "pulse.sh: no private sound server" >&2; stop; exit 1; } ;;
    stop) stop ;;
    status) running && answers && pactl info | sed -n 's/^Server String: //p' ;;
    *) echo "usage: $0 start | stop | status" >&2; exit 2 ;;
esac
