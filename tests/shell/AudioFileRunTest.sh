#!/usr/bin/env bash
# The program analyses audio files headless (--export-csv FILE): files of known tones, written here
# by ToneFile through libsndfile, read back as the spectrum averaged over the file (mean power of
# every frame, Hann 8192 points from the settings, the mix of the channels) at the tones'
# frequencies and levels as their formula gives them; --from/--to analyse a span only; a file
# that is not audio, cut short or missing, or a span past its end, ends with code 1 and names the
# file; no run changes the settings file by a byte.
# Usage: AudioFileRunTest.sh PATH_TO_ORVANE PATH_TO_TONEFILE
set -uo pipefail
orvane=$1 tonefile=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME/QorSoft"
fail() { echo "FAIL: $*"; exit 1; }

settings=$XDG_CONFIG_HOME/QorSoft/Orvane.conf
printf '[ANALYSIS]\nWINDOW=1\nFFTSIZE=8192\n' > "$settings"
before=$(sha256sum < "$settings")

# Tones on bins of 8192 points at 48 kHz (k * 48000 / 8192 Hz), where the Hann window reads a
# sine of amplitude A at 20 log10(A) dBFS.
rate=48000
f1=1001.953125 # bin 171
f2=3000        # bin 512
db() { awk -v a="$1" 'BEGIN { printf "%.4f", 20 * log(a) / log(10) }'; }

# column FILE FREQUENCY NAME: the value of column NAME in the row of FREQUENCY.
column() {
    awk -F, -v f="$2" -v name="$3" '
        NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next }
        $1 == f { print $c; found = 1 }
        END { if (!c || !found) exit 1 }' "$1"
}
# near FILE FREQUENCY NAME EXPECTED TOLERANCE
near() {
    local got
    got=$(column "$1" "$2" "$3") || fail "$1 has no $3 at $2 Hz: $(head -n 2 "$1")"
    awk -v g="$got" -v e="$4" -v t="$5" 'BEGIN { exit !(g >= e - t && g <= e + t) }' ||
        fail "$(basename "$1"): $3 at $2 Hz is $got, not $4 ± $5"
}
# below FILE FREQUENCY NAME LIMIT
below() {
    local got
    got=$(column "$1" "$2" "$3") || fail "$1 has no $3 at $2 Hz"
    awk -v g="$got" -v l="$4" 'BEGIN { exit !(g < l) }' || fail "$(basename "$1"): $3 at $2 Hz is $got, not below $4"
}
# strongest FILE NAME: the frequency of the highest value of column NAME.
strongest() {
    awk -F, -v name="$2" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next }
        !best || $c > max { max = $c; f = $1; best = 1 } END { print f }' "$1"
}

# A stereo file: the mix holds each tone at half its amplitude.
"$tonefile" "$work/stereo.wav" $rate 4 "$f1@0.5" "$f2@0.25" || fail "ToneFile could not write"
"$orvane" --export-csv "$work/stereo.csv" --save-picture "$work/stereo.png" "$work/stereo.wav" \
    2> "$work/err" || fail "a stereo file: exit $?: $(cat "$work/err")"
head -n 1 "$work/stereo.csv" | grep -q '^frequency_hz,level_dbfs,peak_dbfs,average_dbfs$' ||
    fail "header: $(head -n 1 "$work/stereo.csv")"
rows=$(($(wc -l < "$work/stereo.csv") - 1))
[ "$rows" -eq 4096 ] || fail "$rows rows, not one per bin of 8192 points"
[ "$(strongest "$work/stereo.csv" average_dbfs)" = "$f1" ] || fail "the strongest average is not at $f1 Hz"
near "$work/stereo.csv" $f1 average_dbfs "$(db 0.25)" 0.02
near "$work/stereo.csv" $f2 average_dbfs "$(db 0.125)" 0.02
near "$work/stereo.csv" $f1 peak_dbfs "$(db 0.25)" 0.02
[ "$(head -c 8 "$work/stereo.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "no PNG written"

# A mono FLAC file with one tone in its first half and another in its second.
"$tonefile" "$work/halves.flac" $rate 4 "$f1@0.5/$f2@0.5" || fail "ToneFile could not write"
"$orvane" --export-csv "$work/first.csv" --to 2 "$work/halves.flac" || fail "--to: exit $?"
near "$work/first.csv" $f1 average_dbfs "$(db 0.5)" 0.02
below "$work/first.csv" $f2 peak_dbfs -100
"$orvane" --export-csv "$work/second.csv" --from 2 "$work/halves.flac" || fail "--from: exit $?"
near "$work/second.csv" $f2 average_dbfs "$(db 0.5)" 0.02
below "$work/second.csv" $f1 peak_dbfs -100
# Across the middle each tone sounds in half of the frames: its mean power is half its power
# (-3.01 dB), give or take the two frames that straddle the change; its held peak is its level.
"$orvane" --export-csv "$work/middle.csv" --from 1 --to 3 "$work/halves.flac" || fail "--from --to: exit $?"
near "$work/middle.csv" $f1 average_dbfs "$(db 0.3535534)" 0.3
near "$work/middle.csv" $f2 average_dbfs "$(db 0.3535534)" 0.3
near "$work/middle.csv" $f2 peak_dbfs "$(db 0.5)" 0.02

# --report: a tone of amplitude 0.5 with its 2nd and 3rd harmonics at -40 and -60 dBc, in float,
# through the Blackman-Harris window at 65536 points: the peak, THD (closed form
# 10 log10((0.005^2 + 0.0005^2) / 0.5^2)), Leq of the whole file and its loudness; with
# --weighting a the CSV's columns say so and a 100 Hz tone reads A(100 Hz) = -19.1 dB (IEC
# 61672-1) lower; --bands 3 writes the third-octave bands, the tone's level in its band.
# field FILE KEY: the JSON value of KEY.
field() { sed -n "s/^ *\"$2\": \([^,]*\),\{0,1\}$/\1/p" "$1"; }
# within VALUE EXPECTED TOLERANCE WHAT
within() {
    awk -v g="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(g != "" && g != "null" && g >= e - t && g <= e + t) }' ||
        fail "$4 is '$1', not $2 ± $3"
}
"$tonefile" "$work/thd.wav" $rate 3 "1000@0.5+2000@0.005+3000@0.0005" || fail "ToneFile could not write"
"$orvane" --window blackman-harris --fft-size 65536 --report "$work/thd.json" "$work/thd.wav" ||
    fail "--report: exit $?"
within "$(field "$work/thd.json" peak_hz)" 1000 0.01 peak_hz
within "$(field "$work/thd.json" peak_db)" "$(db 0.5)" 0.02 peak_db
within "$(field "$work/thd.json" thd_db)" -39.957 0.2 thd_db
within "$(field "$work/thd.json" leq_db)" "$(db 0.5)" 0.05 leq_db
# A 1 kHz sine in one channel reads 3.01 dB under its level (ITU-R BS.1770): -9.03 LUFS at 0.5.
within "$(field "$work/thd.json" lufs_integrated)" -9.03 0.1 lufs_integrated
[ "$(field "$work/thd.json" weighting)" = '"Z"' ] || fail "weighting: $(cat "$work/thd.json")"
"$tonefile" "$work/low.wav" $rate 3 "100@0.5" || fail "ToneFile could not write"
"$orvane" --window hann --fft-size 16384 --weighting a --report "$work/low.json" \
    --export-csv "$work/low.csv" "$work/low.wav" || fail "--weighting a: exit $?"
head -n 1 "$work/low.csv" | grep -q '^frequency_hz,level_dbfs(A),peak_dbfs(A),average_dbfs(A)$' ||
    fail "weighted header: $(head -n 1 "$work/low.csv")"
within "$(field "$work/low.json" peak_db)" "$(awk 'BEGIN { print 20 * log(0.5) / log(10) - 19.1 }')" 0.1 "A-weighted peak_db"
"$orvane" --window hann --fft-size 8192 --export-csv "$work/bands.csv" --bands 3 "$work/thd.wav" ||
    fail "--bands 3: exit $?"
head -n 1 "$work/bands.csv" | grep -q '^band_centre_hz,nominal,level_dbfs,peak_dbfs$' ||
    fail "bands header: $(head -n 1 "$work/bands.csv")"
within "$(awk -F, '$2 == "1000" { print $3 }' "$work/bands.csv")" "$(db 0.5)" 0.1 "the 1000 Hz band"

# --reference: the file's spectrum against its own stored CSV differs by nothing at the tone; a
# reference that is no trace ends the run with 1, naming the file, and writes no CSV.
"$orvane" --window hann --fft-size 8192 --export-csv "$work/ref.csv" "$work/thd.wav" ||
    fail "the reference's run: exit $?"
"$orvane" --window hann --fft-size 8192 --export-csv "$work/diff.csv" --reference "$work/ref.csv" \
    "$work/thd.wav" || fail "--reference: exit $?"
head -n 1 "$work/diff.csv" | grep -q ',reference_db,difference_db$' ||
    fail "reference header: $(head -n 1 "$work/diff.csv")"
within "$(awk -F, '$1 == "1001.953125" { print $NF }' "$work/diff.csv")" 0 0.1 "the difference at the tone"
echo "no trace here" > "$work/bad-ref.txt"
"$orvane" --export-csv "$work/bad.csv" --reference "$work/bad-ref.txt" "$work/thd.wav" 2> "$work/err"
[ $? -eq 1 ] || fail "a bad reference did not end with 1"
grep -q "bad-ref.txt" "$work/err" || fail "the bad reference is not named: $(cat "$work/err")"
[ ! -e "$work/bad.csv" ] || fail "a CSV was written with a bad reference"

# refused CODE TEXT ARGS...: the run ends with CODE and stderr holds TEXT.
refused() {
    local code=$1 text=$2
    shift 2
    "$orvane" "$@" 2> "$work/err"
    local got=$?
    [ $got -eq "$code" ] || fail "'$*' exited with $got, not $code: $(cat "$work/err")"
    grep -qF -- "$text" "$work/err" || fail "'$*': stderr does not name $text: $(cat "$work/err")"
}
echo "this is not audio" > "$work/notes.wav"
refused 1 "$work/notes.wav" --export-csv "$work/notes.csv" "$work/notes.wav"
[ ! -e "$work/notes.csv" ] || fail "a CSV was written for a file that is not audio"
# A FLAC file cut in half (a copy that stopped): what is there is analysed, and the run says the
# file is cut short and ends with 1.
head -c $(($(stat -c %s "$work/halves.flac") / 2)) "$work/halves.flac" > "$work/cut.flac"
refused 1 "$work/cut.flac" --export-csv "$work/cut.csv" "$work/cut.flac"
grep -q "cut short" "$work/err" || fail "the cut file is not said to be cut short: $(cat "$work/err")"
# Cut short within its first transform: one message, naming the file, says so.
head -c 300 "$work/stereo.wav" > "$work/stub.wav"
refused 1 "$work/stub.wav" --export-csv "$work/stub.csv" "$work/stub.wav"
[ "$(grep -c "stub.wav" "$work/err")" -eq 1 ] || fail "the stub is not said once: $(cat "$work/err")"
grep -q "too few" "$work/err" || fail "the stub's message does not say why: $(cat "$work/err")"
refused 1 "$work/missing.wav" --export-csv "$work/m.csv" "$work/missing.wav"
refused 1 "$work/stereo.wav" --export-csv "$work/late.csv" --from 5 "$work/stereo.wav"
refused 2 "--from" --export-csv "$work/x.csv" --from x "$work/stereo.wav"

# --calibration and --sensitivity: this run's levels in dB SPL. The microphone reads 1 dB high at
# 1 kHz and 3 dB high at 10 kHz (1 + 2 log10(3) dB at 3 kHz, straight on log frequency); with an
# offset of 120 dB a tone of amplitude 0.5 at 3 kHz reads 20 log10(0.5) + 120 - 1.9542 dB SPL.
printf '* test microphone\n1000 1.0\n10000 3.0\n' > "$work/mic.txt"
"$tonefile" "$work/spl.wav" $rate 2 "$f2@0.5" || fail "ToneFile could not write"
spl=$(awk 'BEGIN { print 20 * log(0.5) / log(10) + 120 - (1 + 2 * log(3) / log(10)) }')
"$orvane" --calibration "$work/mic.txt" --sensitivity 120 --export-csv "$work/spl.csv" \
    --report "$work/spl.json" "$work/spl.wav" 2> "$work/err" || fail "--calibration: exit $?: $(cat "$work/err")"
head -n 1 "$work/spl.csv" | grep -q '^frequency_hz,level_dbspl,peak_dbspl,average_dbspl$' ||
    fail "calibrated header: $(head -n 1 "$work/spl.csv")"
near "$work/spl.csv" $f2 average_dbspl "$spl" 0.02
within "$(field "$work/spl.json" peak_db)" "$spl" 0.02 "calibrated peak_db"
[ "$(field "$work/spl.json" calibrated)" = true ] || fail "not calibrated: $(cat "$work/spl.json")"
printf '1000 1.0\nten 3.0\n' > "$work/bad-mic.txt"
refused 1 "bad-mic.txt: line 2" --calibration "$work/bad-mic.txt" --sensitivity 120 \
    --export-csv "$work/badmic.csv" "$work/spl.wav"
[ ! -e "$work/badmic.csv" ] || fail "a CSV was written with a bad calibration file"
refused 1 "--sensitivity" --calibration "$work/mic.txt" --export-csv "$work/x.csv" "$work/spl.wav"
refused 2 "--sensitivity" --sensitivity 120 "$work/spl.wav"

[ "$(sha256sum < "$settings")" = "$before" ] || fail "a file run changed the settings: $(cat "$settings")"
echo "PASS"
