#!/usr/bin/env bash
# Runs the analyser unattended on a private sound server and saves a picture of each tab.
# Usage: scripts/demo.sh [--signal FILE.wav] [--seconds S] [--out DIR] [--monitor] [--profile FILE]
#   --signal   sound played into the virtual capture device in a loop (default: tones and a sweep
#              made with sox at run time)
#   --monitor  record what the virtual output plays through its monitor ("Monitor of ..."), as a
#              user analysing the desktop's sound does, instead of the virtual microphone
#   --seconds  how long each tab runs before its picture is taken (default 3)
#   --out      folder for spectrum.png, waveform.png and waterfall.png (default demo-out/)
#   --profile  settings to run with (an Orvane.conf, e.g. with [DISPLAY] and [ANALYSIS] choices;
#              default: a fresh profile)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "demo: $*" >&2; exit 1; }

signal="" seconds=3 out="$root/demo-out" monitor=0 profile=""
while [ $# -gt 0 ]; do
    case "$1" in
        --signal) [ $# -ge 2 ] || die "--signal needs a file"; signal=$2; shift 2 ;;
        --seconds) [ $# -ge 2 ] || die "--seconds needs a number"; seconds=$2; shift 2 ;;
        --out) [ $# -ge 2 ] || die "--out needs a folder"; out=$2; shift 2 ;;
        --monitor) monitor=1; shift ;;
        --profile) [ $# -ge 2 ] || die "--profile needs a file"; profile=$2; shift 2 ;;
        -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
        *) die "unknown argument: $1 (see --help)" ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ ]] && [ "$seconds" != 0 ] || die "--seconds needs a positive number"
if [ -n "$signal" ]; then
    [ -r "$signal" ] || die "cannot read $signal"
    signal=$(cd "$(dirname "$signal")" && pwd)/$(basename "$signal")
fi
if [ -n "$profile" ]; then
    [ -r "$profile" ] || die "cannot read $profile"
    profile=$(cd "$(dirname "$profile")" && pwd)/$(basename "$profile")
fi
mkdir -p "$out" || die "cannot create $out"
out=$(cd "$out" && pwd)

source "$root/scripts/setup.sh"
orvane_setup || die "cannot install the packages the demo needs"
source "$root/scripts/demo-common.sh"

orvane_driver_build "$root" || die "build failed"
orvane_driver_session || die "cannot start the private sound server"
if [ -n "$profile" ]; then
    mkdir -p "$XDG_CONFIG_HOME/QorSoft" && cp "$profile" "$XDG_CONFIG_HOME/QorSoft/Orvane.conf" ||
        die "cannot use $profile"
fi
[ -n "$signal" ] || signal=$(orvane_driver_signal) || die "cannot make the demo signal with sox"
orvane_driver_play "$signal" || die "cannot play $signal into the virtual capture device"
if [ "$monitor" = 1 ]; then
    # The output's monitor, named as the device list names it: "Monitor of <description>".
    description=$(pactl list sinks | sed -n "/Name: $ORVANE_PULSE_SINK\$/,/Description:/s/.*Description: //p")
    [ -n "$description" ] || die "cannot find the virtual output $ORVANE_PULSE_SINK"
    ORVANE_PULSE_DEVICE="Monitor of $description"
    echo "demo: recording $ORVANE_PULSE_DEVICE" >&2
fi

echo "demo: running each tab for $seconds s" >&2
orvane_driver_run --seconds "$seconds" --out "$out" || die "the analyser run failed (see above)"
for f in spectrum waveform waterfall; do
    [ -s "$out/$f.png" ] || die "$out/$f.png was not written"
done
echo "demo: pictures in $out" >&2
