#!/usr/bin/env bash
# The private sound servers of scripts/pulse.sh and scripts/pipewire.sh beside a user's own, as on
# a desktop: a "user's" PulseAudio, then a "user's" PipeWire (with its session manager and
# PulseAudio service), then (with scripts/jack.sh) a "user's" jackd, each on a session bus of its
# own in a runtime folder of its own. The
# private server starts (twice, as the tests that restart it do) with the user's bus, runtime
# folder and server named in its environment as a desktop session names them; both servers must
# answer, and the user's must have seen nothing of ours: no new client, sink, source or stream,
# and no new connection to its bus. Prints what went wrong; exits non-zero then.
# Usage: PrivateServersTest.sh SCRIPTS_DIR
set -uo pipefail
scripts=$1
work=$(mktemp -d /tmp/orvane-servers.XXXXXX)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Processes of the user's session, ended by their pid.
user_pids=()
cleanup() {
    local pid
    XDG_RUNTIME_DIR="$work/private/run" "$scripts/pulse.sh" stop >/dev/null 2>&1
    XDG_RUNTIME_DIR="$work/private/run" "$scripts/pipewire.sh" stop >/dev/null 2>&1
    for pid in "${user_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${user_pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; false when it never did.
until_ok() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# user_session KIND: a fresh "user's" session: runtime folder $user, its session bus (address in
# DBUS_SESSION_BUS_ADDRESS), home, and the user's sound server of KIND: pulseaudio or pipewire
# answering on $user/pulse/native, or jack: a jackd under JACK's default name.
user_session() {
    user="$work/$1/run"
    local home="$work/$1/home"
    mkdir -p "$user" "$home/.config/wireplumber/"{main,bluetooth}.lua.d && chmod 700 "$user"
    local address
    address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 \
        --address="unix:path=$user/bus" 3>"$work/$1/bus.pid") || return 1
    user_pids+=("$(cat "$work/$1/bus.pid")")
    # The user's session as a desktop describes it to what runs in it: its bus, runtime folder
    # and servers.
    export DBUS_SESSION_BUS_ADDRESS=$address XDG_RUNTIME_DIR=$user PIPEWIRE_RUNTIME_DIR=$user
    export PULSE_SERVER="unix:$user/pulse/native"
    unset PULSE_RUNTIME_PATH PULSE_CLIENTCONFIG JACK_DEFAULT_SERVER
    # Asking the user's jackd here must not start one.
    export JACK_NO_START_SERVER=1
    # The bus stands in for the system bus too: the servers ask nothing of the machine's.
    local env=(env -u PULSE_SERVER -u DISPLAY -u WAYLAND_DISPLAY HOME="$home"
        XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state"
        DBUS_SYSTEM_BUS_ADDRESS="$address")
    if [ "$1" = jack ]; then
        # Under the default name, as a user's; the dummy driver: no sound card of the machine.
        "${env[@]}" JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -d dummy -r 48000 -p 1024 \
            </dev/null >"$work/$1/server.log" 2>&1 &
        user_pids+=("$!")
        until_ok 10 jack_lsp >/dev/null 2>&1
        return
    elif [ "$1" = pulseaudio ]; then
        # As a desktop's: on the session bus, where it takes the server's names.
        "${env[@]}" pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no \
            -L module-native-protocol-unix -L "module-null-sink sink_name=user_speakers" \
            </dev/null >"$work/$1/server.log" 2>&1 &
        user_pids+=("$!")
    else
        # Not the machine's devices: this test must not take them from the real user's server.
        printf '%s\n' "alsa_monitor.enabled = false" "v4l2_monitor.enabled = false" \
            "libcamera_monitor.enabled = false" >"$home/.config/wireplumber/main.lua.d/60-test.lua"
        echo "bluez_monitor.enabled = false" >"$home/.config/wireplumber/bluetooth.lua.d/60-test.lua"
        local daemon
        for daemon in pipewire wireplumber pipewire-pulse; do
            "${env[@]}" "$daemon" </dev/null >"$work/$1/$daemon.log" 2>&1 &
            user_pids+=("$!")
            [ "$daemon" != pipewire ] || until_ok 10 test -S "$user/pipewire-0" || return 1
        done
        until_ok 10 pactl info >/dev/null 2>&1 || return 1
        pactl load-module module-null-sink sink_name=user_speakers >/dev/null || return 1
    fi
    until_ok 10 pactl info >/dev/null 2>&1
}

# The numeric part of the unique name the user's bus gives a new connection (":1.N"): they count
# up, so the difference between two of them is how many connections came in between.
bus_serial() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId | sed -n 's/.*destination=:1\.\([0-9]*\) .*/\1/p'
}

# The names of the user's server's sinks and sources.
user_devices() {
    pactl list short sinks | cut -f2
    pactl list short sources | cut -f2
}

# private KIND: scripts/pulse.sh or scripts/pipewire.sh (KIND) started twice and stopped, in a
# private runtime folder, from the user's session; checks it answers with its virtual devices.
private() {
    local script="$scripts/pipewire.sh"
    [ "$1" = pipewire ] || script="$scripts/pulse.sh"
    local -x XDG_RUNTIME_DIR="$work/private/run" HOME="$work/private/home"
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    local round address
    for round in 1 2; do
        "$script" start || { fail "$1: the private server did not start (round $round)"; continue; }
        address=$("$script" status) || fail "$1: the private server does not answer (round $round)"
        [ "${address#unix:}" = "$XDG_RUNTIME_DIR/pulse/native" ] ||
            fail "$1: the private server is at '$address', not in its runtime folder"
        PULSE_SERVER=$address pactl list short sources | grep -q "orvane_mic" ||
            fail "$1: the private server has no orvane_mic"
        "$script" stop
    done
}

for kind in pulseaudio pipewire; do
    user_session "$kind" || { fail "$kind: the user's server did not start"; continue; }
    devices_before=$(user_devices)
    subscribed="$work/$kind/events"
    pactl subscribe >"$subscribed" 2>&1 &
    subscriber=$!
    # A client of our own that the subscriber sees come and go: the subscription is in place.
    until_ok 10 sh -c 'pactl info >/dev/null && grep -q "'"'remove' on client"'" "$1"' - "$subscribed" ||
        fail "$kind: the user's server reports no events"
    seen=$(wc -l <"$subscribed")
    before=$(bus_serial)

    private "$kind"

    after=$(bus_serial)
    [ $((after - before)) = 1 ] ||
        fail "$kind: $((after - before - 1)) connection(s) to the user's session bus"
    # Every event up to now has been delivered once the next client's end is.
    pactl info >/dev/null
    until_ok 10 sh -c '[ "$(tail -n +"$2" "$1" | grep -c "'"'remove' on client"'")" -ge 1 ]' - \
        "$subscribed" "$((seen + 1))" || fail "$kind: the user's server reports no more events"
    kill "$subscriber"
    wait "$subscriber" 2>/dev/null
    news=$(tail -n +"$((seen + 1))" "$subscribed" | grep "'new'" | grep -v -c "on client")
    clients=$(tail -n +"$((seen + 1))" "$subscribed" | grep -c "'new' on client")
    [ "$news" = 0 ] || fail "$kind: the user's server saw new objects: $(tail -n +"$((seen + 1))" "$subscribed")"
    [ "$clients" = 1 ] || fail "$kind: the user's server saw $((clients - 1)) client(s) of ours"
    pactl info >/dev/null 2>&1 || fail "$kind: the user's server no longer answers"
    [ "$(user_devices)" = "$devices_before" ] || fail "$kind: the user's sinks or sources changed"
    for pid in "${user_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${user_pids[@]}"; do wait "$pid" 2>/dev/null; done
    user_pids=()
done
# The same for JACK, once scripts/jack.sh is there: the user's jackd under the default name, the
# private one under a name of its own, as test.sh names it after its run. jack_evmon, a client of
# the user's server, tells every client that comes and goes.
if [ -x "$scripts/jack.sh" ]; then
    if user_session jack; then
        events="$work/jack/events"
        stdbuf -oL jack_evmon >"$events" 2>&1 &
        user_pids+=("$!")
        until_ok 10 sh -c 'jack_lsp >/dev/null && grep -q "^Client lsp unregistered" "$1"' - "$events" ||
            fail "jack: the user's server reports no clients"
        seen=$(wc -l <"$events")
        before=$(bus_serial)
        for round in 1 2; do
            (
                export XDG_RUNTIME_DIR="$work/private/run" HOME="$work/private/home"
                export JACK_DEFAULT_SERVER="orvane-test-$$"
                mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
                "$scripts/jack.sh" start || fail "jack: the private server did not start (round $round)"
                [ "$("$scripts/jack.sh" status)" = "$JACK_DEFAULT_SERVER" ] ||
                    fail "jack: the private server does not answer (round $round)"
                "$scripts/jack.sh" stop
                exit "$failed"
            ) || failed=1
        done
        after=$(bus_serial)
        [ $((after - before)) = 1 ] ||
            fail "jack: $((after - before - 1)) connection(s) to the user's session bus"
        jack_lsp >/dev/null || fail "jack: the user's server no longer answers"
        until_ok 10 sh -c '[ "$(tail -n +"$2" "$1" | grep -c "^Client lsp unregistered")" -ge 1 ]' - \
            "$events" "$((seen + 1))" || fail "jack: the user's server reports no more clients"
        # The one that came is the jack_lsp above.
        clients=$(tail -n +"$((seen + 1))" "$events" | grep -E "^Client .* registered$")
        [ "$clients" = "Client lsp registered" ] || fail "jack: the user's server saw clients of ours: ${clients//$'\n'/, }"
    else
        fail "jack: the user's server did not start"
    fi
fi
exit "$failed"
