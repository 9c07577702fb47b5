#!/usr/bin/env bash
# Measures the analyser while the demo signal plays and capture runs with the spectrum tab active
# in a 1280x800 main window, once at 11025 Hz and once at 48000 Hz (the profile's SAMPLERATE):
# CPU share of one core, peak resident memory, and the time from a result reaching the spectrum
# display to the end of the display's first paint that shows it (p50, p99, max). Compares them
# with the targets and exits non-zero when one is missed.
# Usage: scripts/measure.sh [--seconds S]   (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "measure: $*" >&2; exit 1; }

seconds=30
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) [ $# -ge 2 ] || die "--seconds needs a number"; seconds=$2; shift 2 ;;
        -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
        *) die "unknown argument: $1 (see --help)" ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || die "--seconds needs a positive whole number"

source "$root/scripts/setup.sh"
orvane_setup || die "cannot install the packages the measurement needs"
source "$root/scripts/demo-common.sh"

orvane_driver_build "$root" || die "build failed"
orvane_driver_session || die "cannot start the private sound server"
signal=$(orvane_driver_signal) || die "cannot make the demo signal with sox"
orvane_driver_play "$signal" || die "cannot play the demo signal into the virtual capture device"

# rate, cpu target (% of one core)
failed=0
printf '%-8s %10s %12s %10s %10s %10s %8s\n' rate cpu_%core peak_rss_MB p50_ms p99_ms max_ms frames
for run in "11025 2" "48000 5"; do
    read -r rate cpu_target <<<"$run"
    conf="$XDG_CONFIG_HOME/QorSoft/Orvane.conf"
    mkdir -p "$(dirname "$conf")"
    printf '[SOUNDCARD]\nSAMPLERATE=%s\n' "$rate" >"$conf"
    result=$(ORVANE_MEASURE=1 orvane_driver_run --tabs spectrum --seconds "$seconds" --size 1280x800 \
        --out "$ORVANE_DEMO_WORK/shots-$rate") || die "the analyser run at $rate Hz failed (see above)"
    value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$result"; }
    cpu=$(value cpu_percent_of_one_core) rss=$(value peak_rss_mb)
    p50=$(value latency_p50_ms) p99=$(value latency_p99_ms) max=$(value latency_max_ms)
    n=$(value latency_samples)
    printf '%-8s %10s %12s %10s %10s %10s %8s\n' "$rate" "$cpu" "$rss" "$p50" "$p99" "$max" "$n"
    [ "${n:-0}" -gt 0 ] || { echo "measure: no frame reached the screen at $rate Hz" >&2; failed=1; }
    awk -v v="$cpu" -v t="$cpu_target" 'BEGIN { exit !(v < t) }' ||
        { echo "measure: CPU $cpu % of one core at $rate Hz is not under $cpu_target %" >&2; failed=1; }
    awk -v v="$rss" 'BEGIN { exit !(v < 80) }' ||
        { echo "measure: peak RSS $rss MB at $rate Hz is not under 80 MB" >&2; failed=1; }
    awk -v v="$p99" 'BEGIN { exit !(v < 5) }' ||
        { echo "measure: p99 latency $p99 ms at $rate Hz is not under 5 ms" >&2; failed=1; }
done
exit "$failed"
