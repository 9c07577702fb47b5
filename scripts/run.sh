#!/usr/bin/env bash
# Builds a Release build and starts the analyser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
orvane_setup

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
    echo "orvane: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 1
fi

cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target orvane -j"$(nproc)"
exec "$root/build-release/orvane"
