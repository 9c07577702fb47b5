#!/usr/bin/env bash
# The session the tests, the demo and the measurements run in, apart from the user's own: a
# temporary home and runtime folder, the sound server of that folder alone, no bus and no display
# of the user's. Sourced by test.sh, demo-common.sh, measure-start.sh, pulse.sh and jack.sh, never
# run.

# orvane_private_session DIR: makes DIR/home (with a Documents folder) the home and DIR/run the
# runtime folder of this shell and what it starts. Sound clients (libpulse, pactl, pw-* tools)
# reach only the server of that folder (scripts/pulse.sh's or scripts/pipewire.sh's), whatever
# the user's environment, X display or client configuration names, and never start one on
# demand. The session bus is that of the runtime folder (scripts/pipewire.sh starts one there),
# not the user's; the program runs on its offscreen platform unless a script gives it a display.
orvane_private_session() {
    local dir=$1
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/run"
    mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" ||
        return 1
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse" PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    export PULSE_CLIENTCONFIG="$dir/client.conf"
    echo "autospawn = no" >"$PULSE_CLIENTCONFIG" || return 1
    export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
    # A JACK server name nobody runs: what lists JACK clients here finds none rather than the
    # user's own jackd ("default"); a script that starts a private jackd names it instead.
    export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=orvane-none
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    unset PIPEWIRE_REMOTE DISPLAY WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=offscreen
}

# orvane_stop_pidfile FILE: ends the process whose id FILE holds (TERM, then KILL after 5 s) and
# removes FILE; nothing when FILE is not there. For the private servers' scripts.
orvane_stop_pidfile() {
    local pidfile=$1 pid
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}
