#!/usr/bin/env bash
# Helpers shared by demo.sh and measure.sh: build the unattended driver, start a private sound
# server with a virtual capture device in a temporary home, make and play the demo signal, and
# run the driver on Qt's offscreen platform. Sourced, never run.

# orvane_driver_build ROOT: a Release build of the driver in ROOT/build-demo.
orvane_driver_build() {
    local root=$1
    ORVANE_DEMO_BIN="$root/build-demo/shell/orvane_driver"
    ORVANE_ROOT=$root
    cmake -S "$root" -B "$root/build-demo" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DORVANE_BUILD_BENCH=OFF >/dev/null &&
        cmake --build "$root/build-demo" --target orvane_driver -j"$(nproc)" >/dev/null
}

# The virtual devices of scripts/pulse.sh: a null sink and a recording source that hears it.
ORVANE_PULSE_SINK=orvane_sink
ORVANE_PULSE_DEVICE="Orvane Test Mic"

# orvane_driver_session: a private session in a temporary folder (scripts/private-session.sh:
# profile, documents folder, runtime folder) and a private sound server in it; both go away when
# the calling script exits.
orvane_driver_session() {
    ORVANE_DEMO_WORK=$(mktemp -d /tmp/orvane-demo.XXXXXX) || return 1
    trap orvane_driver_cleanup EXIT
    source "$ORVANE_ROOT/scripts/private-session.sh" && orvane_private_session "$ORVANE_DEMO_WORK" &&
        "$ORVANE_ROOT/scripts/pulse.sh" start >&2
}

orvane_driver_cleanup() {
    orvane_driver_stop_player
    "$ORVANE_ROOT/scripts/pulse.sh" stop >/dev/null 2>&1 || true
    rm -rf "$ORVANE_DEMO_WORK"
}

# orvane_driver_stop_player: ends the player of orvane_driver_play, if one runs.
orvane_driver_stop_player() {
    if [ -n "${ORVANE_DEMO_PLAYER:-}" ]; then
        kill -STOP "$ORVANE_DEMO_PLAYER" 2>/dev/null || true
        pkill -P "$ORVANE_DEMO_PLAYER" 2>/dev/null || true
        kill "$ORVANE_DEMO_PLAYER" 2>/dev/null || true
        kill -CONT "$ORVANE_DEMO_PLAYER" 2>/dev/null || true
        wait "$ORVANE_DEMO_PLAYER" 2>/dev/null || true
        ORVANE_DEMO_PLAYER=
    fi
}

# orvane_driver_signal: makes 6 s of three steady tones (440 Hz, 1500 Hz, 3000 Hz) mixed with a
# 100 Hz to 5 kHz sweep and prints its path.
orvane_driver_signal() {
    local dir="$ORVANE_DEMO_WORK/signal"
    mkdir -p "$dir" || return 1
    sox -n -r 44100 -c 1 -b 16 "$dir/tones.wav" synth 6 sine 440 sine 1500 sine 3000 remix - vol 0.6 &&
        sox -n -r 44100 -c 1 -b 16 "$dir/sweep.wav" synth 6 sine 100-5000 vol 0.3 &&
        sox -m "$dir/tones.wav" "$dir/sweep.wav" "$dir/signal.wav" || return 1
    echo "$dir/signal.wav"
}

# orvane_driver_play FILE [PAPLAY OPTION...]: plays FILE into the virtual capture device, over and
# over, in the background until the script ends (or orvane_driver_stop_player).
orvane_driver_play() {
    local file=$1
    shift
    ( while paplay "$@" --device="$ORVANE_PULSE_SINK" "$file" >/dev/null 2>&1; do :; done ) &
    ORVANE_DEMO_PLAYER=$!
    sleep 1
    kill -0 "$ORVANE_DEMO_PLAYER" 2>/dev/null
}

# orvane_driver_run ARGS...: the driver on the offscreen platform, with the virtual device chosen.
orvane_driver_run() {
    QT_QPA_PLATFORM=offscreen "$ORVANE_DEMO_BIN" --device "$ORVANE_PULSE_DEVICE" "$@"
}
