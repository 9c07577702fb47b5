#!/usr/bin/env bash
# Measures what the analyser costs the whole desktop, on a real X server (Xvfb with the openbox
# window manager), with a 1 kHz sine playing into a private virtual microphone and the spectrum
# tab active, at each rate in each window size: the CPU share of one core of the program, of its
# sound server (PulseAudio, or with --server pipewire the private PipeWire of scripts/pipewire.sh:
# every process it starts, summed, and each listed) and of the X server, read from
# /proc/<pid>/stat over the same window of time; peak resident memory; frames shown a second; the
# latency of every block from the moment its samples reached the program to the end of the
# repaint that shows it, and end to end from the capture of the block's last sample as the sound
# server reports it (without capture times: estimated, see the notes after the table);
# launch -> window shown; the Start command itself (device open, stream connected and started);
# Start -> first block; Start -> first frame.
#
# When the Debian packages jaaa and jackd2 are installed, it also runs JAAA on a JACK dummy
# server at 48000 Hz (a sine from jack_simple_client into jaaa:in_1) in a window of each size,
# measured the same way (JAAA, jackd, X server), and prints the ratio of the totals.
#
# Each run gets an X server of its own, so that the X server's time belongs to one program.
# Exits non-zero when a target is missed: total CPU at 48000 Hz at most JAAA's in the same window,
# at 192000 Hz at most twice that at 48000 Hz, latency p99 at 48000 Hz under 30 ms (end to
# end; at the default frame rate), peak memory under 60 MB, Start -> first frame under 250 ms
# and launch -> window shown under 300 ms in every run.
#
# With --server jack, both programs record from JACK, side by side in the same window of time:
# Orvane through its JACK client and JAAA (when installed), each on a private jackd of its own
# (scripts/jack.sh: dummy driver, 48000 Hz, 1024 frames, or --period N) fed by its own
# jack_simple_client, each on its own Xvfb with openbox, in windows of the same size; per side it
# counts the program, its jackd and its X server, and prints the ratio at the screen's picture
# rate and at Frame Rate 10 (or at the --frame-rate given). Exits non-zero when Orvane's total is above 1.2 x JAAA's at the
# screen's rate or above 0.8 x at Frame Rate 10.
#
# Usage: scripts/measure.sh [--seconds S] [--rates "R ..."] [--sizes "WxH ..."] [--no-jaaa]
#                          [--server pulseaudio|pipewire|jack] [--frame-rate N]
#                          [--state shown|minimised|frozen] [--options classic|every]
#                          [--period FRAMES]
#   defaults: 30 seconds, rates 11025 48000 192000 (jack: 48000 only), sizes 811x450 1280x800,
#   pulseaudio, and the program's default frame rate (a frame at every screen refresh that has new
#   data); --frame-rate measures with the displays' Frame Rate choice of N frames a second at most
#   (JAAA draws about 12 a second); --state measures the program's window minimised or frozen
#   (the Freeze command) instead of shown, alone (no JAAA beside it: nothing is compared);
#   --options every measures the program with every analysis and display option on instead of
#   the classic picture: Hann 8192 points, exponential averaging, falling peaks, A weighting,
#   every channel overlaid (the virtual microphone's two), dBFS over 90 dB on a logarithmic
#   frequency axis with round ticks, marker labels, cursor and peak readouts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "measure: $*" >&2; exit 1; }

seconds=30 rates="" sizes="811x450 1280x800" jaaa=1 server=pulseaudio frames="" state=shown
options=classic
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) [ $# -ge 2 ] || die "--seconds needs a number"; seconds=$2; shift 2 ;;
        --rates) [ $# -ge 2 ] || die "--rates needs a list"; rates=$2; shift 2 ;;
        --sizes) [ $# -ge 2 ] || die "--sizes needs a list"; sizes=$2; shift 2 ;;
        --no-jaaa) jaaa=0; shift ;;
        --state) [ $# -ge 2 ] || die "--state needs shown, minimised or frozen"; state=$2; jaaa=0
                 shift 2 ;;
        --server) [ $# -ge 2 ] || die "--server needs pulseaudio, pipewire or jack"; server=$2; shift 2 ;;
        --frame-rate) [ $# -ge 2 ] || die "--frame-rate needs a number"; frames=$2; shift 2 ;;
        --options) [ $# -ge 2 ] || die "--options needs classic or every"; options=$2; shift 2 ;;
        --period) [ $# -ge 2 ] || die "--period needs a frame count"; export ORVANE_JACK_PERIOD=$2
                  shift 2 ;;
        -h|--help) sed -n '2,44p' "$0"; exit 0 ;;
        *) die "unknown argument: $1 (see --help)" ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || die "--seconds needs a positive whole number"
case "$server" in
    pulseaudio | pipewire) rates=${rates:-11025 48000 192000} ;;
    # The private jackd runs at 48000 Hz (scripts/jack.sh), as JAAA is measured.
    jack) [ -z "$rates" ] || [ "$rates" = 48000 ] || die "--server jack measures at 48000 Hz only"
        rates=48000 ;;
    *) die "not a sound server: $server (pulseaudio, pipewire or jack)" ;;
esac
for rate in $rates; do [[ "$rate" =~ ^[0-9]+$ ]] || die "not a rate: $rate"; done
for size in $sizes; do [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || die "not a size: $size"; done
frame_rates=${frames:-$([ "$server" = jack ] && echo "0 10" || echo 0)}
frames=${frames:-0}
[[ "$frames" =~ ^[0-9]+$ ]] && [ "$frames" -le 60 ] || die "--frame-rate needs 0 to 60 (0: the screen's)"
case "$options" in classic | every) ;; *) die "--options needs classic or every" ;; esac
[ -z "${ORVANE_JACK_PERIOD:-}" ] || { [ "$server" = jack ] &&
    [[ "$ORVANE_JACK_PERIOD" =~ ^(16|32|64|128|256|512|1024|2048|4096)$ ]]; } ||
    die "--period needs --server jack and a power of two from 16 to 4096"

# write_conf RATE FRAME_RATE: the program's settings file for one run, in the private home.
write_conf() {
    local conf="$XDG_CONFIG_HOME/QorSoft/Orvane.conf"
    mkdir -p "$(dirname "$conf")"
    printf '[SOUNDCARD]\nSAMPLERATE=%s\n[DISPLAY]\nFRAMERATE=%s\n' "$1" "$2" >"$conf"
    [ "$options" = every ] || return 0
    cat >>"$conf" <<'EOF'
AMPLITUDE=1
DBRANGE=90
FREQUENCY=1
ROUNDTICKS=1
MARKERLABELS=1
CURSORREADOUT=1
PEAKREADOUT=1
[ANALYSIS]
WINDOW=1
FFTSIZE=8192
AVERAGING=1
PEAKHOLD=1
WEIGHTING=1
CHANNEL=all
EOF
}

source "$root/scripts/setup.sh"
orvane_setup || die "cannot install the packages the measurement needs"
orvane_setup ORVANE_MEASURE_PACKAGES || die "cannot install ${ORVANE_MEASURE_PACKAGES[*]}"
source "$root/scripts/demo-common.sh"

orvane_driver_build "$root" || die "build failed"
orvane_driver_session || die "cannot start the private sound server"

# sound_at RATE: the private sound server again, its virtual device running at RATE hertz, with a
# 1 kHz sine playing into it at that rate; sets sound_pids ("sound_<process>:pid,..." for the
# driver, one entry per process of the server). The device runs at the rate recorded,
# as JACK's does, so that the sound server's cost is that of recording, not of resampling. The
# player asks for 100 ms of latency, as a desktop's music or video player asks for some: with
# paplay's default (none, two seconds) PulseAudio's null sink renders two seconds at a time and
# goes on doing so after a recording asks for less, so the first block after Start would wait for
# the next of those renderings (0 to 2 s), the sink's doing, not the program's. (A player asking
# for 20 ms costs the sound server three times as much as the recording.)
sound_at() {
    local rate=$1 sine="$ORVANE_DEMO_WORK/sine-$1.wav"
    orvane_driver_stop_player
    "$root/scripts/pulse.sh" stop >/dev/null
    "$root/scripts/pipewire.sh" stop >/dev/null
    if [ "$server" = pipewire ]; then
        ORVANE_PULSE_RATE=$rate "$root/scripts/pipewire.sh" start >&2 ||
            die "the private PipeWire did not start"
        sound_pids=$("$root/scripts/pipewire.sh" pids | awk '{ printf "%ssound_%s:%s", (NR > 1 ? "," : ""), $1, $2 }')
    else
        ORVANE_PULSE_RATE=$rate "$root/scripts/pulse.sh" start >&2 ||
            die "the private PulseAudio did not start"
        sound_pids="sound_pulseaudio:$(cat "$XDG_RUNTIME_DIR/pulse/orvane-pulse.pid")" ||
            die "no sound server pid"
    fi
    [ -f "$sine" ] || sox -n -r "$rate" -c 1 -b 16 "$sine" synth 10 sine 1000 vol 0.5 ||
        die "cannot make the sine with sox"
    orvane_driver_play "$sine" --latency-msec=100 ||
        die "cannot play the sine into the virtual capture device at $rate Hz"
}

# Processes started here, ended by their pid when a run ends or the script exits.
started=()
stop_started() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
    started=()
}
trap 'stop_started; "$root/scripts/pipewire.sh" stop >/dev/null 2>&1 || true; orvane_driver_cleanup' EXIT

# start_x: an X server with a window manager; sets display and x_pid.
start_x() {
    local fifo="$ORVANE_DEMO_WORK/displayfd"
    rm -f "$fifo" && mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
    x_pid=$!
    started+=("$x_pid")
    read -r -t 10 number <"$fifo" || die "Xvfb did not start"
    display=":$number"
    DISPLAY=$display openbox >/dev/null 2>&1 &
    started+=("$!")
    for _ in $(seq 50); do
        if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; then
            # It announces itself before it is ready to manage windows: a window mapped in
            # between may never be shown.
            sleep 1
            return 0
        fi
        sleep 0.1
    done
    die "openbox did not start on $display"
}

# cpu_seconds PID: user + system CPU seconds of a process so far.
cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}
share() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.2f", 100 * (b - a) / s }'; }

# CPU in % of one core; latencies in ms; rss in MB; shown: launch -> window shown, open: the Start
# command's own time, block: Start -> first block from the sound layer, drawn: Start -> first
# frame drawn, start: Start -> first frame on screen (ms).
printf '%-7s %6s %-9s %6s %6s %6s %6s %5s %7s %7s %7s %7s %5s %6s %5s %6s %6s %6s\n' program \
    rate window self sound X total fps lat_p50 lat_p99 e2e_p50 e2e_p99 rss shown open block drawn start
row() { printf '%-7s %6s %-9s %6s %6s %6s %6s %5s %7s %7s %7s %7s %5s %6s %5s %6s %6s %6s\n' "$@"; }

declare -A total
wakes=() servers=() e2es=() ratios=()
failed=0

# The JACK side by side: JAAA's side set up first, then Orvane's run, with JAAA's CPU read over
# the same span. Two private servers of fixed names (JACK keeps a small table of the servers it
# has seen; new names each time would fill it): two measurements at once on one machine clash,
# the user's own jackd ("default") does not.
if [ "$server" = jack ]; then
    command -v jack_simple_client >/dev/null || die "no jack_simple_client (Debian package jackd2)"
    # No PulseAudio beside the JACK servers: it would only add its own load to the machine.
    "$root/scripts/pulse.sh" stop >/dev/null
    ours=orvane-measure-ours theirs=orvane-measure-theirs
    with_jaaa=0
    [ "$jaaa" = 1 ] && command -v jaaa >/dev/null && with_jaaa=1
    [ "$with_jaaa" = 1 ] || echo "measure: JAAA is not installed (Debian package jaaa): Orvane alone" >&2
    jack_stop_all() {
        "$root/scripts/jack.sh" stop "$ours" >/dev/null 2>&1 || true
        "$root/scripts/jack.sh" stop "$theirs" >/dev/null 2>&1 || true
    }
    trap 'stop_started; jack_stop_all; orvane_driver_cleanup' EXIT
    # jack_side NAME: a private jackd NAME with jack_simple_client playing into it; sets jack_pid.
    jack_side() {
        "$root/scripts/jack.sh" start "$1" >&2 || die "the private jackd $1 did not start"
        jack_pid=$(cat "$XDG_RUNTIME_DIR/jack/$1.pid")
        JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1 jack_simple_client >/dev/null 2>&1 &
        started+=("$!")
        for _ in $(seq 50); do
            jack_lsp -s "$1" 2>/dev/null | grep -q '^jack_simple_client:out' && return 0
            sleep 0.1
        done
        die "jack_simple_client has no output port on $1"
    }
    for size in $sizes; do
        for fr in $frame_rates; do
            if [ "$with_jaaa" = 1 ]; then
                start_x
                jdisplay=$display jx_pid=$x_pid
                jack_side "$theirs"
                jjack_pid=$jack_pid
                launch=$(date +%s%N)
                DISPLAY=$jdisplay JACK_DEFAULT_SERVER=$theirs JACK_NO_START_SERVER=1 jaaa -J >/dev/null 2>&1 &
                jaaa_pid=$!
                started+=("$jaaa_pid")
                window=$(DISPLAY=$jdisplay timeout 10 xdotool search --sync --onlyvisible --name jaaa | head -1) ||
                    die "the JAAA window did not appear"
                jshown=$(awk -v a="$launch" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
                source_port=$(jack_lsp -s "$theirs" | grep -m1 '^jack_simple_client:out')
                jack_connect -s "$theirs" "$source_port" jaaa:in_1 || die "cannot connect $source_port to jaaa:in_1"
                DISPLAY=$jdisplay xdotool windowsize "$window" "${size%x*}" "${size#*x}"
                sleep 2
                jgot=$(DISPLAY=$jdisplay xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
            fi
            start_x
            jack_side "$ours"
            write_conf 48000 "$fr"
            out="$ORVANE_DEMO_WORK/orvane-jack-$size-$fr"
            DISPLAY=$display QT_QPA_PLATFORM=xcb ORVANE_MEASURE=1 JACK_DEFAULT_SERVER=$ours \
                JACK_NO_START_SERVER=1 ORVANE_MEASURE_PIDS="sound_jackd:$jack_pid,x:$x_pid" \
                ORVANE_LAUNCH_NS=$(date +%s%N) "$ORVANE_DEMO_BIN" --device "JACK: jack_simple_client" \
                --tabs spectrum --seconds "$seconds" --size "$size" --out "$out-shots" >"$out" &
            driver=$!
            if [ "$with_jaaa" = 1 ]; then
                # Orvane's own figures cover the run after its window showed and Start was
                # pressed; JAAA's are read over the same span.
                sleep 1
                a1=$(cpu_seconds "$jaaa_pid") b1=$(cpu_seconds "$jjack_pid") c1=$(cpu_seconds "$jx_pid")
                t1=$(date +%s.%N)
            fi
            wait "$driver" || die "the analyser's JACK run in $size failed (see above)"
            result=$(cat "$out")
            value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$result"; }
            self=$(value cpu_percent_self) x=$(value cpu_percent_x) sound=$(value cpu_percent_sound_jackd)
            sum=$(awk -v a="$self" -v b="$sound" -v c="$x" 'BEGIN { printf "%.2f", a + b + c }')
            row orvane 48000 "$size" "$self" "$sound" "$x" "$sum" "$(value frames_per_second)" \
                "$(value latency_p50_ms)" "$(value latency_p99_ms)" "$(value e2e_p50_ms)" \
                "$(value e2e_p99_ms)" "$(value peak_rss_mb)" "$(value window_shown_ms)" \
                "$(value start_command_ms)" "$(value start_to_first_block_ms)" \
                "$(value start_to_first_drawn_ms)" "$(value start_to_first_frame_ms)"
            wakes+=("JACK $size frame rate $fr: $(awk '/^wakeups_per_second_/ { sub(/^wakeups_per_second_/, "", $1); w[$1] = $2 }
                /^cpu_percent_thread_/ { sub(/^cpu_percent_thread_/, "", $1); c[$1] = $2 }
                END { for (t in w) printf "%s %s/s %s%%, ", t, w[t], (t in c ? c[t] : 0) }' <<<"$result" | sed 's/, $//')")
            [ "$(value latency_samples)" -gt 0 ] ||
                { echo "measure: no frame reached the screen from JACK in $size" >&2; failed=1; }
            if [ "$with_jaaa" = 1 ]; then
                a2=$(cpu_seconds "$jaaa_pid") b2=$(cpu_seconds "$jjack_pid") c2=$(cpu_seconds "$jx_pid")
                t2=$(date +%s.%N)
                span=$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')
                jself=$(share "$a1" "$a2" "$span") jsound=$(share "$b1" "$b2" "$span") jx=$(share "$c1" "$c2" "$span")
                jsum=$(awk -v a="$jself" -v b="$jsound" -v c="$jx" 'BEGIN { printf "%.2f", a + b + c }')
                row jaaa 48000 "$jgot" "$jself" "$jsound" "$jx" "$jsum" - - - - - - "$jshown" - - - -
                limit=$([ "$fr" = 0 ] && echo 1.2 || echo 0.8)
                ratio=$(awk -v a="$sum" -v b="$jsum" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 99) }')
                label="Frame Rate $fr"
                [ "$fr" = 0 ] && label="the screen's picture rate"
                ratios+=("JACK at 48000 Hz in $size, $label: Orvane $sum % / JAAA $jsum % = $ratio (target <= $limit)")
                awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }' ||
                    { echo "measure: on JACK in $size at frame rate $fr Orvane costs $ratio x JAAA (target <= $limit)" >&2; failed=1; }
            fi
            stop_started
            jack_stop_all
        done
    done
    echo
    echo "Orvane's threads: wake-ups a second and CPU (% of one core)"
    for line in "${wakes[@]}"; do echo "  $line"; done
    echo
    for line in "${ratios[@]}"; do echo "$line"; done
    exit "$failed"
fi
for size in $sizes; do
    for rate in $rates; do
        write_conf "$rate" "$frames"
        sound_at "$rate"
        start_x
        result=$(DISPLAY=$display QT_QPA_PLATFORM=xcb ORVANE_MEASURE=1 \
            ORVANE_MEASURE_PIDS="$sound_pids,x:$x_pid" ORVANE_LAUNCH_NS=$(date +%s%N) \
            "$ORVANE_DEMO_BIN" --device "$ORVANE_PULSE_DEVICE" --tabs spectrum --seconds "$seconds" \
            --size "$size" --state "$state" --out "$ORVANE_DEMO_WORK/shots-$rate-$size") ||
            die "the analyser run at $rate Hz in $size failed (see above)"
        stop_started
        value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$result"; }
        self=$(value cpu_percent_self) x=$(value cpu_percent_x)
        sound=$(awk '/^cpu_percent_sound_/ { s += $2 } END { printf "%.2f", s }' <<<"$result")
        servers+=("$rate Hz $size: $(awk '/^cpu_percent_sound_/ { sub(/^cpu_percent_sound_/, "", $1); printf "%s %s%%, ", $1, $2 }' <<<"$result" | sed 's/, $//')")
        sum=$(awk -v a="$self" -v b="$sound" -v c="$x" 'BEGIN { printf "%.2f", a + b + c }')
        total[orvane-$rate-$size]=$sum
        rss=$(value peak_rss_mb) p99=$(value e2e_p99_ms)
        if [ "$(value e2e_source)" = server ]; then
            e2es+=("$rate Hz $size: from the sound server's capture times (capture -> arrival p50 $(value capture_to_arrival_p50_ms), p99 $(value capture_to_arrival_p99_ms) ms; the estimate would say p50 $(value e2e_estimate_p50_ms), p99 $(value e2e_estimate_p99_ms) ms)")
        else
            e2es+=("$rate Hz $size: estimated (no capture times from the sound server): arrival minus the block's duration")
        fi
        row orvane "$rate" "$size" "$self" "$sound" "$x" "$sum" "$(value frames_per_second)" \
            "$(value latency_p50_ms)" "$(value latency_p99_ms)" "$(value e2e_p50_ms)" "$p99" \
            "$rss" "$(value window_shown_ms)" "$(value start_command_ms)" \
            "$(value start_to_first_block_ms)" "$(value start_to_first_drawn_ms)" \
            "$(value start_to_first_frame_ms)"
        wakes+=("$rate Hz $size: $(awk '/^wakeups_per_second_/ { sub(/^wakeups_per_second_/, "", $1); w[$1] = $2 }
            /^cpu_percent_thread_/ { sub(/^cpu_percent_thread_/, "", $1); c[$1] = $2 }
            END { for (t in w) printf "%s %s/s %s%%, ", t, w[t], (t in c ? c[t] : 0) }' <<<"$result" | sed 's/, $//')")
        [ "$(value latency_samples)" -gt 0 ] || [ "$state" != shown ] ||
            { echo "measure: no frame reached the screen at $rate Hz in $size" >&2; failed=1; }
        first=$(value start_to_first_frame_ms) shown=$(value window_shown_ms)
        awk -v v="${first:-9999}" 'BEGIN { exit !(v < 250) }' ||
            { echo "measure: Start -> first frame ${first:-(none)} ms at $rate Hz in $size is not under 250 ms" >&2; failed=1; }
        awk -v v="${shown:-9999}" 'BEGIN { exit !(v < 300) }' ||
            { echo "measure: launch -> window shown ${shown:-(none)} ms at $rate Hz in $size is not under 300 ms" >&2; failed=1; }
        awk -v v="$rss" 'BEGIN { exit !(v < 60) }' ||
            { echo "measure: peak RSS $rss MB at $rate Hz in $size is not under 60 MB" >&2; failed=1; }
        if [ "$rate" = 48000 ] && [ "$frames" = 0 ]; then
            awk -v v="$p99" 'BEGIN { exit !(v < 30) }' ||
                { echo "measure: end-to-end p99 $p99 ms at 48000 Hz in $size is not under 30 ms" >&2; failed=1; }
        fi
    done

    if [ "$jaaa" = 1 ] && command -v jaaa >/dev/null && command -v jackd >/dev/null &&
        command -v jack_simple_client >/dev/null; then
        start_x
        # One name for every run: JACK keeps a small table of the servers it has seen, and a new
        # name each time would fill it. Two measurements at once on one machine would clash; a
        # user's own jackd (named "default" unless told otherwise) does not. Its clients never
        # start a server of their own, and it asks no one (the user's bus) for the sound card.
        export JACK_DEFAULT_SERVER=orvane-measure JACK_NO_START_SERVER=1
        export JACK_NO_AUDIO_RESERVATION=1
        jackd --no-realtime -d dummy -r 48000 -p 1024 >/dev/null 2>&1 &
        jack_pid=$!
        started+=("$jack_pid")
        for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
        jack_lsp >/dev/null 2>&1 || die "jackd did not start"
        launch=$(date +%s%N)
        DISPLAY=$display jaaa -J >/dev/null 2>&1 &
        jaaa_pid=$!
        started+=("$jaaa_pid")
        # Its window names the program in its title ("... [jaaa]"); it carries no process id.
        window=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name jaaa | head -1) ||
            die "the JAAA window did not appear"
        shown=$(awk -v a="$launch" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
        jack_simple_client >/dev/null 2>&1 &
        started+=("$!")
        for _ in $(seq 50); do jack_lsp | grep -q '^jack_simple_client:out' && break; sleep 0.1; done
        source_port=$(jack_lsp | grep -m1 '^jack_simple_client:out' || true)
        [ -n "$source_port" ] || die "jack_simple_client has no output port"
        jack_connect "$source_port" jaaa:in_1 || die "cannot connect $source_port to jaaa:in_1"
        DISPLAY=$display xdotool windowsize "$window" "${size%x*}" "${size#*x}"
        sleep 2
        got=$(DISPLAY=$display xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
        a1=$(cpu_seconds "$jaaa_pid") b1=$(cpu_seconds "$jack_pid") c1=$(cpu_seconds "$x_pid")
        t1=$(date +%s.%N)
        sleep "$seconds"
        a2=$(cpu_seconds "$jaaa_pid") b2=$(cpu_seconds "$jack_pid") c2=$(cpu_seconds "$x_pid")
        t2=$(date +%s.%N)
        span=$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')
        self=$(share "$a1" "$a2" "$span") sound=$(share "$b1" "$b2" "$span") x=$(share "$c1" "$c2" "$span")
        sum=$(awk -v a="$self" -v b="$sound" -v c="$x" 'BEGIN { printf "%.2f", a + b + c }')
        total[jaaa-$size]=$sum
        row jaaa 48000 "$got" "$self" "$sound" "$x" "$sum" - - - - - - "$shown" - - - -
        stop_started
        export JACK_DEFAULT_SERVER=orvane-none # as the private session had it: no server
        unset JACK_NO_AUDIO_RESERVATION
    fi
done

echo
echo "The sound server ($server), each process: CPU (% of one core)"
for line in "${servers[@]}"; do echo "  $line"; done
echo
echo "End to end (e2e_p50, e2e_p99): from the capture of each block's last sample to the screen"
for line in "${e2es[@]}"; do echo "  $line"; done
echo
echo "Orvane's threads: wake-ups a second and CPU (% of one core)"
for line in "${wakes[@]}"; do echo "  $line"; done
echo
for size in $sizes; do
    ours=${total[orvane-48000-$size]:-}
    theirs=${total[jaaa-$size]:-}
    if [ -n "$ours" ] && [ -n "$theirs" ]; then
        ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 99) }')
        echo "ratio at 48000 Hz in $size: Orvane $ours % / JAAA $theirs % = $ratio"
        awk -v r="$ratio" 'BEGIN { exit !(r <= 1.0) }' ||
            { echo "measure: the desktop's CPU at 48000 Hz in $size is above JAAA's" >&2; failed=1; }
    fi
    high=${total[orvane-192000-$size]:-}
    if [ -n "$ours" ] && [ -n "$high" ]; then
        awk -v a="$high" -v b="$ours" 'BEGIN { exit !(a <= 2 * b) }' ||
            { echo "measure: at 192000 Hz in $size the CPU is more than twice that at 48000 Hz" >&2; failed=1; }
    fi
done
exit "$failed"
