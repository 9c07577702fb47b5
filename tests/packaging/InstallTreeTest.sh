#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a package or `cmake --install` would, and checks
# the installed tree. Usage: InstallTreeTest.sh validate|contents BUILD_DIR VERSION
#   validate  the desktop entry through desktop-file-validate, the AppStream metainfo through
#             appstreamcli (alone and against the tree), and its newest release against VERSION
#   contents  exactly the files a package holds, each one usable: program, manual page, desktop
#             entry, metainfo, icon, copyright
set -uo pipefail
mode=$1 build=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }

# The desktop id comes from the one metainfo file; everything else must agree with it.
shopt -s nullglob
metainfos=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfos[@]} -eq 1 ] || { echo "FAIL: ${#metainfos[@]} metainfo files installed, not 1" >&2; exit 1; }
metainfo=${metainfos[0]}
id=$(basename "$metainfo" .metainfo.xml)
desktop=$prefix/share/applications/$id.desktop
[ -f "$desktop" ] || fail "no desktop entry $id.desktop beside metainfo $id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's <id> is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

case "$mode" in
validate)
    for tool in desktop-file-validate appstreamcli; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    done
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $id.desktop"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $id.metainfo.xml"
    appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli refuses the installed tree"
    newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
    [ "$newest" = "$version" ] ||
        fail "the metainfo's newest release is '$newest', the project's version $version"
    ;;
contents)
    expected=$(printf '%s\n' bin/orvane "share/applications/$id.desktop" share/doc/orvane/copyright \
        share/icons/hicolor/scalable/apps/orvane.svg share/man/man1/orvane.1.gz \
        "share/metainfo/$id.metainfo.xml" | sort)
    actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
    [ "$actual" = "$expected" ] ||
        fail "installed files differ from the package's list:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/\n  /')"

    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/orvane" --version 2>&1 | head -1)" = "orvane $version" ] ||
        fail "the installed program does not answer --version with 'orvane $version'"

    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -s "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "the desktop entry's icon '$icon' is not installed"

    man=$prefix/share/man/man1/orvane.1.gz
    if gzip -t "$man" 2>/dev/null; then
        page=$(gzip -dc "$man" | sed 's/\\-/-/g')
        for text in '^\.TH ORVANE "1"' '^\.SS "Keyboard shortcuts:"' '--list-devices' '--device' \
            '--export-csv' '--save-picture' '--seconds' 'Ctrl+Q' 'GPL version 3 or later'; do
            grep -q -e "$text" <<<"$page" || fail "the manual page lacks '$text'"
        done
        grep -qF "$build" <<<"$page" && fail "the manual page names the build folder $build"
    else
        fail "no readable manual page orvane.1.gz"
    fi

    grep -q 'GPL-3' "$prefix/share/doc/orvane/copyright" || fail "the copyright file names no licence"
    ;;
*)
    echo "usage: $0 validate|contents BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac
[ "$failed" -eq 0 ] && echo "installed tree ($mode): ok"
exit "$failed"
