#!/usr/bin/env bash
# The program run from the command line alone, on the private sound server (scripts/pulse.sh):
# --list-devices names the test microphone; --export-csv records a tone played into it and writes
# its spectrum with the peak at the tone (flat-top window: the tone's true level); --save-picture
# writes a PNG; this run's own rate, window, size, averaging, peak hold and channel give a spectrum
# of their size with the tone at its level in each column; --record keeps what was received, and
# stops with the file named when the disk is full; a device that does not exist, and a sound
# server that does not exist, end with code 1, a reason and no file. None of these runs
# changes the settings file by a byte.
# Usage: UnattendedRunTest.sh PATH_TO_ORVANE
set -uo pipefail
orvane=$1
work=$(mktemp -d)
player=
trap '[ -n "$player" ] && kill "$player" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME/QorSoft"
fail() { echo "FAIL: $*"; exit 1; }

"$orvane" --list-devices > "$work/devices" || fail "--list-devices exited with $?"
grep -qx "Orvane Test Mic" "$work/devices" || fail "--list-devices: $(cat "$work/devices")"

# A tone of 1000.7 Hz at -10 dBFS (amplitude 0.316), between two bins of the 4096-point transform.
settings=$XDG_CONFIG_HOME/QorSoft/Orvane.conf
printf '[SOUNDCARD]\nSAMPLERATE=11025\nSOUNDCARD=Saved Mic\n[ANALYSIS]\nWINDOW=3\nFFTSIZE=4096\n' \
    > "$settings"
before=$(sha256sum < "$settings")
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 20 sine 1000.7 vol 0.316227766 ||
    fail "sox could not make the tone"
paplay --device=orvane_sink "$work/tone.wav" & player=$!
# Recording starts once the tone plays.
for _ in $(seq 100); do pactl list short sink-inputs | grep -q . && break; sleep 0.1; done

"$orvane" --device "orvane test mic" --export-csv "$work/spectrum.csv" \
    --save-picture "$work/spectrum.png" --seconds 3 || fail "--export-csv exited with $?"
head -n 1 "$work/spectrum.csv" | grep -qx 'frequency_hz,level_dbfs' ||
    fail "header: $(head -n 1 "$work/spectrum.csv")"
rows=$(($(wc -l < "$work/spectrum.csv") - 1))
[ "$rows" -eq 2048 ] || fail "$rows rows, not one per bin of 4096 points"
peak=$(tail -n +2 "$work/spectrum.csv" | sort -t, -k2 -g -r | head -n 1)
awk -F, -v row="$peak" 'BEGIN {
    split(row, f, ",")
    if (f[1] < 1000.7 - 2.7 || f[1] > 1000.7 + 2.7) { print "FAIL: peak at " f[1] " Hz"; exit 1 }
    if (f[2] < -10.3 || f[2] > -9.7) { print "FAIL: peak level " f[2] " dBFS"; exit 1 }
}' || exit 1
[ "$(head -c 8 "$work/spectrum.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "no PNG written"

# This run's own analysis, with the settings file saying otherwise (11025 Hz, 4096 points):
# 48000 Hz, 8192 points, flat-top, exponential averaging and peak hold, the mix of the channels.
"$orvane" --device "Orvane Test Mic" --rate 48000 --window flattop --fft-size 8192 \
    --average-ms 500 --peak-hold --channel mix --export-csv "$work/run.csv" --seconds 3 ||
    fail "a run with its own analysis exited with $?"
head -n 1 "$work/run.csv" | grep -qx 'frequency_hz,level_dbfs,peak_dbfs,average_dbfs' ||
    fail "header with peak hold and averaging: $(head -n 1 "$work/run.csv")"
rows=$(($(wc -l < "$work/run.csv") - 1))
[ "$rows" -eq 4096 ] || fail "$rows rows, not one per bin of 8192 points"
# The bins are 48000/8192 Hz apart: the last one is just below 24 kHz, as at 48000 Hz only.
awk -F, 'END { if ($1 < 23990 || $1 > 24000) { print "FAIL: last bin at " $1 " Hz"; exit 1 } }' \
    "$work/run.csv" || exit 1
for column in 2 3 4; do
    peak=$(tail -n +2 "$work/run.csv" | sort -t, -k$column -g -r | head -n 1)
    awk -F, -v row="$peak" -v c=$column 'BEGIN {
        split(row, f, ",")
        if (f[1] < 1000.7 - 5.9 || f[1] > 1000.7 + 5.9) { print "FAIL: column " c " peak at " f[1] " Hz"; exit 1 }
        if (f[c] < -10.3 || f[c] > -9.7) { print "FAIL: column " c " peak level " f[c] " dBFS"; exit 1 }
    }' || exit 1
done

# No sound server: the run says so with the server's own reason.
PULSE_SERVER="unix:$work/no-such-server" "$orvane" --export-csv "$work/none.csv" --seconds 1 \
    2> "$work/err"
code=$?
[ $code -eq 1 ] || fail "no sound server exited with $code"
grep -q '^orvane: No sound server answers (PulseAudio or PipeWire): .' "$work/err" ||
    fail "no sound server: $(cat "$work/err")"
grep -q 'device 0' "$work/err" && fail "no sound server named a device: $(cat "$work/err")"
[ ! -e "$work/none.csv" ] || fail "a file was written with no sound server"

# --record keeps what the run received, at the device's rate; a file system that fills up (a file
# size limit here) stops the recording with the file named, keeps what was written, and the run
# ends with 1.
"$orvane" --device "orvane test mic" --record "$work/take.wav" --seconds 2 ||
    fail "--record exited with $?"
[ "$(soxi -r "$work/take.wav")" = 11025 ] || fail "take.wav: $(soxi "$work/take.wav")"
# 2 s of audio, however long the stream took to start (and the blocks taken with the last).
awk -v d="$(soxi -D "$work/take.wav")" 'BEGIN { exit !(d >= 2 && d < 2.5) }' ||
    fail "take.wav lasts $(soxi -D "$work/take.wav") s, not 2"
(trap '' XFSZ; ulimit -f 40; exec "$orvane" --device "orvane test mic" --record "$work/full.wav" \
    --seconds 4) 2> "$work/err"
code=$?
[ $code -eq 1 ] || fail "a full recording exited with $code: $(cat "$work/err")"
grep -q "$work/full.wav" "$work/err" || fail "the failed recording is not named: $(cat "$work/err")"
[ "$(grep -c "full.wav" "$work/err")" -eq 1 ] || fail "said more than once: $(cat "$work/err")"
soxi "$work/full.wav" > /dev/null || fail "what was recorded is not readable"

"$orvane" --device "No Such Device" --export-csv "$work/none.csv" --seconds 1 2> "$work/err"
code=$?
[ $code -eq 1 ] || fail "unknown device exited with $code"
grep -q 'no recording device named "No Such Device"' "$work/err" || fail "message: $(cat "$work/err")"
[ ! -e "$work/none.csv" ] || fail "a file was written for an unknown device"
[ "$(sha256sum < "$settings")" = "$before" ] || fail "a headless run changed the settings: $(cat "$settings")"
echo "PASS"
