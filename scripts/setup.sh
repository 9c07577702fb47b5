#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Safe to run again:
# it installs only what is missing. Sourced by run.sh, test.sh and demo.sh.
set -euo pipefail

ORVANE_PACKAGES=(
    build-essential cmake pkg-config clang-format
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libebur128-dev
    libpulse-dev libsndfile1-dev pulseaudio pulseaudio-utils sox
    pipewire pipewire-pulse wireplumber dbus-daemon
    jackd2 libjack-jackd2-dev
    fonts-dejavu-core
    help2man desktop-file-utils appstream
)

# What only scripts/measure.sh needs: an X server without a screen, a window manager, and the
# tools that find and size a window.
ORVANE_MEASURE_PACKAGES=(xvfb openbox x11-utils xdotool)

# orvane_missing_packages [LIST]: the packages of the named array (default ORVANE_PACKAGES) that
# are not installed.
orvane_missing_packages() {
    local -n list=${1:-ORVANE_PACKAGES}
    local missing=()
    for p in "${list[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

# orvane_setup [LIST]: installs what is missing of the named array (default ORVANE_PACKAGES).
orvane_setup() {
    local missing
    missing=$(orvane_missing_packages "${1:-ORVANE_PACKAGES}")
    [ -z "$missing" ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "orvane: need root or sudo to install: $missing" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "orvane: installing $missing" >&2
    local keep_pulseaudio=false
    if [[ " $missing " == *" pipewire-pulse "* ]] &&
        dpkg-query -W -f='${Status}' pulseaudio 2>/dev/null | grep -q 'install ok installed'; then
        keep_pulseaudio=true
    fi
    "${sudo[@]}" apt-get update -qq
    # jackd2 asks whether to give JACK realtime priority; the tests' server runs without it, so
    # answer no up front instead of stopping at the question.
    if [[ " $missing " == *" jackd2 "* ]]; then
        echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections
    fi
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing >/dev/null
    # PipeWire is here for the tests' private servers only. Its package enables its PulseAudio
    # service for every user's session, where it would take the desktop's sound over from the
    # PulseAudio the user has: leave the desktop as it was.
    if $keep_pulseaudio && command -v systemctl >/dev/null; then
        "${sudo[@]}" systemctl --global disable pipewire-pulse.socket pipewire-pulse.service \
            >/dev/null 2>&1 || true
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    orvane_setup
fi
