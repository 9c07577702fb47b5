#!/usr/bin/env bash
# A private PipeWire for the tests: scripts/pipewire.sh start | stop | status | pids
#
# The PipeWire counterpart of scripts/pulse.sh, with the same virtual devices: a null sink
# "orvane_sink" and a recording source "orvane_mic" ("Orvane Test Mic") that hears what is played
# into the sink, both the defaults. It runs in $XDG_RUNTIME_DIR (which test.sh points at a
# private temporary folder) without systemd: a session D-Bus on a socket there, then pipewire,
# wireplumber and pipewire-pulse, whose PulseAudio-protocol socket is where pulse.sh's would be
# ($XDG_RUNTIME_DIR/pulse/native), so the two servers are used alike but never run at once in
# one folder. Needs no sound card and no display, and works as root. Its state (logs, wireplumber's
# remembered volumes) stays in that folder. Starting twice, or stopping a server that does not
# run, does nothing. The sink runs at ORVANE_PULSE_RATE hertz (default 44100); when that is set,
# the graph is held at that rate too, so that nothing is resampled on the way to a recording at
# it (PipeWire's graph runs at 48000 Hz otherwise). start exits non-zero when the server does not
# come up.
#
# The daemons stay off the user's session and system buses (the bus of this folder serves as
# both), the user's display and configuration, and the machine's devices: the session manager
# watches no sound card, camera or Bluetooth adapter, which the user's own PipeWire keeps.
set -euo pipefail

: "${XDG_RUNTIME_DIR:?pipewire.sh: XDG_RUNTIME_DIR must point at a private folder}"
state="$XDG_RUNTIME_DIR/orvane-pipewire"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
export XDG_STATE_HOME="$state/state" XDG_CONFIG_HOME="$state/config"
# pactl talks to ours alone, and never starts a server of its own while it looks for it.
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
export PULSE_CLIENTCONFIG="$state/client.conf"
unset PIPEWIRE_REMOTE PIPEWIRE_CONFIG_DIR WIREPLUMBER_CONFIG_DIR DISPLAY WAYLAND_DISPLAY

# Started in this order, stopped in the reverse one.
daemons=(dbus pipewire wireplumber pipewire-pulse)

# A daemon that has ended but is not yet reaped (its parent, this script, is gone) counts as ended.
alive() {
    kill -0 "$1" 2>/dev/null && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null
}

running() {
    local d
    for d in "${daemons[@]}"; do
        [ -f "$state/$d.pid" ] && alive "$(cat "$state/$d.pid")" || return 1
    done
}

on_pipewire() {
    pactl info 2>/dev/null | grep -q '^Server Name: PulseAudio (on PipeWire'
}

launch() {
    local name=$1
    shift
    "$@" </dev/null >"$state/$name.log" 2>&1 &
    echo $! >"$state/$name.pid"
}

wait_for() {
    local what=$1 name=$2
    shift 2
    for _ in $(seq 100); do
        "$@" && return 0
        alive "$(cat "$state/$name.pid")" ||
            { echo "pipewire.sh: $name ended; see $state/$name.log" >&2; tail -5 "$state/$name.log" >&2; return 1; }
        sleep 0.1
    done
    echo "pipewire.sh: no $what" >&2
    return 1
}

start() {
    if running && on_pipewire; then
        return 0
    fi
    stop
    # Every step says when it fails: start runs as the condition of the command line's ||, where
    # set -e stops nothing.
    mkdir -p "$state" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME/wireplumber/main.lua.d" \
        "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d" &&
        echo "autospawn = no" >"$PULSE_CLIENTCONFIG" &&
        printf '%s\n' "alsa_monitor.enabled = false" "v4l2_monitor.enabled = false" \
            "libcamera_monitor.enabled = false" >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/60-orvane.lua" &&
        echo "bluez_monitor.enabled = false" >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/60-orvane.lua" &&
        chmod 700 "$XDG_RUNTIME_DIR" || return 1
    if pactl info >/dev/null 2>&1; then
        echo "pipewire.sh: another sound server answers in $XDG_RUNTIME_DIR (scripts/pulse.sh stop?)" >&2
        return 1
    fi
    rm -f "$XDG_RUNTIME_DIR/bus"
    launch dbus dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
    wait_for "session bus" dbus test -S "$XDG_RUNTIME_DIR/bus" || return 1
    launch pipewire pipewire
    wait_for "pipewire socket" pipewire test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
    launch wireplumber wireplumber
    launch pipewire-pulse pipewire-pulse
    wait_for "answer from pipewire-pulse" pipewire-pulse on_pipewire || return 1
    if [ -n "${ORVANE_PULSE_RATE:-}" ]; then
        pw-metadata -n settings 0 clock.force-rate "$ORVANE_PULSE_RATE" >/dev/null ||
            { echo "pipewire.sh: cannot hold the graph at $ORVANE_PULSE_RATE Hz" >&2; return 1; }
    fi
    pactl load-module module-null-sink sink_name=orvane_sink rate="${ORVANE_PULSE_RATE:-44100}" channels=2 \
        "sink_properties=\"device.description='Orvane Test Output'\"" >/dev/null &&
        pactl load-module module-remap-source master=orvane_sink.monitor source_name=orvane_mic \
            "source_properties=\"device.description='Orvane Test Mic'\"" >/dev/null ||
        { echo "pipewire.sh: cannot make the virtual devices" >&2; return 1; }
    # The policy (wireplumber) takes a moment to see new nodes before they can be defaults.
    for _ in $(seq 50); do
        pactl set-default-source orvane_mic 2>/dev/null && pactl set-default-sink orvane_sink 2>/dev/null &&
            pactl info | grep -q '^Default Source: orvane_mic$' && return 0
        sleep 0.1
    done
    echo "pipewire.sh: the virtual devices did not become the defaults" >&2
    return 1
}

stop() {
    local i pid
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        [ -f "$state/${daemons[i]}.pid" ] || continue
        pid=$(cat "$state/${daemons[i]}.pid")
        if alive "$pid"; then
            kill "$pid"
            for _ in $(seq 50); do
                alive "$pid" || break
                sleep 0.1
            done
            alive "$pid" && kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$state/${daemons[i]}.pid"
    done
}

case "${1:-}" in
    start) start || { echo "pipewire.sh: no private PipeWire" >&2; stop; exit 1; } ;;
    stop) stop ;;
    status) running && on_pipewire && pactl info | sed -n 's/^Server String: //p' ;;
    # The process ids of the running daemons, one a line.
    pids) for d in "${daemons[@]}"; do if [ -f "$state/$d.pid" ]; then echo "$d $(cat "$state/$d.pid")"; fi; done ;;
    *) echo "usage: $0 start | stop | status | pids" >&2; exit 2 ;;
esac
