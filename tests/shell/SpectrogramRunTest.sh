#!/usr/bin/env bash
# The program's whole-file spectrogram (--view waterfall --save-picture with an audio file): a
# tone that changes frequency halfway shows as a bright column at the first tone's frequency in
# the upper half of the rows and at the second's in the lower half, where the frequency axis puts
# them (linear: x = f / (rate / 2) of the rows' width, right of the time axis); --from/--to give
# only the span's tone; a file that is not audio ends with 1 and names it; no run changes the
# settings file.
# Usage: SpectrogramRunTest.sh PATH_TO_ORVANE PATH_TO_TONEFILE PATH_TO_BRIGHTCOLUMNS
set -uo pipefail
orvane=$1 tonefile=$2 columns=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME/QorSoft"
fail() { echo "FAIL: $*"; exit 1; }

settings=$XDG_CONFIG_HOME/QorSoft/Orvane.conf
printf '[ANALYSIS]\nWINDOW=1\nFFTSIZE=8192\n' > "$settings"
before=$(sha256sum < "$settings")

# Tones on bins of 8192 points at 48 kHz; the rows start 64 pixels from the left and end 22
# above the bottom (the time and frequency axes).
rate=48000 left=64 below=22
k1=171 k2=854 # 1001.95 Hz and 5003.91 Hz
f1=$(awk -v k=$k1 -v r=$rate 'BEGIN { printf "%.6f", k * r / 8192 }')
f2=$(awk -v k=$k2 -v r=$rate 'BEGIN { printf "%.6f", k * r / 8192 }')
"$tonefile" "$work/change.wav" $rate 8 "$f1@0.5/$f2@0.5" || fail "ToneFile could not write"

# expect PICTURE FIRST SECOND: the upper and lower halves' bright columns are the tones' x.
expect() {
    local size width height got x1 x2 want1 want2
    size=$("$columns" "$1" 0 1 0 1) || fail "cannot read $1"
    read -r width height _ _ <<< "$size"
    rows=$((height - below))
    got=$("$columns" "$1" $((rows / 10)) $((rows * 4 / 10)) $((rows * 6 / 10)) $((rows * 9 / 10)))
    read -r _ _ x1 x2 <<< "$got"
    want1=$(awk -v f="$2" -v w=$((width - left)) -v l=$left -v r=$rate 'BEGIN { printf "%d", l + int(f / (r / 2) * w) }')
    want2=$(awk -v f="$3" -v w=$((width - left)) -v l=$left -v r=$rate 'BEGIN { printf "%d", l + int(f / (r / 2) * w) }')
    (( x1 >= want1 - 1 && x1 <= want1 + 1 )) || fail "$(basename "$1"): upper half brightest at x $x1, not $want1 ($2 Hz)"
    (( x2 >= want2 - 1 && x2 <= want2 + 1 )) || fail "$(basename "$1"): lower half brightest at x $x2, not $want2 ($3 Hz)"
}

"$orvane" --view waterfall --save-picture "$work/whole.png" "$work/change.wav" 2> "$work/err" ||
    fail "the whole file: exit $?: $(cat "$work/err")"
expect "$work/whole.png" "$f1" "$f2"

# The last 2 s of the first tone and the first 2 s of the second.
"$orvane" --view waterfall --save-picture "$work/span.png" --from 2 --to 6 "$work/change.wav" \
    2> "$work/err" || fail "a span: exit $?: $(cat "$work/err")"
expect "$work/span.png" "$f1" "$f2"
# Only the second tone's time: bright at the second tone in both halves.
"$orvane" --view waterfall --save-picture "$work/late.png" --from 5 "$work/change.wav" \
    2> "$work/err" || fail "the late span: exit $?: $(cat "$work/err")"
expect "$work/late.png" "$f2" "$f2"

printf 'not audio at all\n' > "$work/text.wav"
"$orvane" --view waterfall --save-picture "$work/text.png" "$work/text.wav" 2> "$work/err"
code=$?
[[ $code == 1 ]] || fail "a file that is not audio: exit $code"
grep -q "text.wav" "$work/err" || fail "the reason does not name the file: $(cat "$work/err")"
[[ ! -e "$work/text.png" ]] || fail "a picture was written for a file that is not audio"

[[ $(sha256sum < "$settings") == "$before" ]] || fail "the settings file changed"
echo "PASS"
