#!/usr/bin/env bash
# Builds the Debian package of the analyser with CPack: a Release build in build-package/ for the
# prefix /usr, its dependencies computed by dpkg-shlibdeps from the libraries the program links.
# Prints the package's path, its dependencies and its files.
# Usage: scripts/package.sh [--out DIR]   (default package-out/)
#   Install:  sudo apt-get install ./package-out/orvane_*.deb
#   Remove:   sudo apt-get purge orvane
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "package: $*" >&2; exit 1; }

out="$root/package-out"
while [ $# -gt 0 ]; do
    case "$1" in
        --out) [ $# -ge 2 ] || die "--out needs a folder"; out=$2; shift 2 ;;
        -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
        *) die "unknown argument: $1 (see --help)" ;;
    esac
done
mkdir -p "$out" || die "cannot create $out"
out=$(cd "$out" && pwd)

source "$root/scripts/setup.sh"
# CPack's Debian generator needs dpkg-shlibdeps (dpkg-dev) and file.
ORVANE_PACKAGES+=(dpkg-dev file)
orvane_setup || die "cannot install the packages the build needs"

build="$root/build-package"
# CPack installs what the build made; it must not start a build of every target of its own.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORVANE_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null || die "configure failed"
cmake --build "$build" --target orvane orvane_man -j"$(nproc)" || die "build failed"

staging="$build/cpack"
rm -rf "$staging"
(cd "$build" && cpack -G DEB -B "$staging" >"$build/cpack.log" 2>&1) ||
    { tail -20 "$build/cpack.log" >&2; die "cpack failed (log: $build/cpack.log)"; }
shopt -s nullglob
debs=("$staging"/orvane_*.deb)
[ ${#debs[@]} -eq 1 ] || die "cpack made ${#debs[@]} packages, not 1 (log: $build/cpack.log)"
rm -f "$out"/orvane_*.deb
cp "${debs[0]}" "$out/"
deb="$out/$(basename "${debs[0]}")"

dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
dpkg-deb --contents "$deb" | awk '$NF !~ /\/$/ { print "  " $NF }'
echo "$deb"
