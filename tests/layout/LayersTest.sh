#!/usr/bin/env bash
# The floors point one way. Checks, from SOURCE_ROOT:
#  - every #include "folder/..." of a source folder names the folder itself or one the table below
#    allows it to use (shell/driver and main.cpp included);
#  - every test folder tests/<folder>/ includes only what <folder> may use, <folder> itself,
#    tests/support/ and the program's own resources (res/: a toolkit's tests load the shipped ribbon
#    as their data); tests/support/ includes nothing of the shell;
#  - every library a folder's CMakeLists.txt links (orvane_*) is the library of a folder it may use.
# Prints each include or link that reaches up or sideways.
# Usage: LayersTest.sh SOURCE_ROOT
set -uo pipefail
cd "$1" || exit 2

# folder: the folders it may include from (besides itself)
declare -A uses=(
    [settings]=""
    [dsp]=""
    [display/geometry]=""
    [res]=""
    [platform/core]="settings"
    [platform/desktop]="platform/core settings"
    [platform/ribbon]=""
    [platform/audio]="platform/core settings"
    [platform/audiofile]=""
    [platform/jack]="platform/core settings"
    [platform/draw]=""
    [capture]="dsp settings platform/core platform/audio platform/audiofile platform/jack"
    [markers]="settings platform/core platform/desktop"
    [display]="display/geometry dsp settings res platform/core platform/desktop platform/ribbon platform/draw capture markers"
    [shell]="display display/geometry dsp settings res platform/core platform/desktop platform/ribbon platform/audio platform/draw capture markers"
)
# The driver and main sit on the shell and may use what it uses.
uses[shell/driver]="shell ${uses[shell]}"
uses[.]="shell"

bad=0
# check_includes FILE ALLOWED: each quoted include of FILE that names a folder outside ALLOWED.
check_includes() {
    local file=$1 allowed=" $2 " line target
    while IFS= read -r line; do
        target=${line#*\"}
        target=${target%/*}
        case "$allowed" in
            *" $target "*) ;;
            *) echo "$file: $line reaches $target"; bad=1 ;;
        esac
    done < <(grep -E '^#include "[a-z]+/' "$file")
}

for folder in "${!uses[@]}"; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        check_includes "$file" "$folder ${uses[$folder]}"
    done
done

# Tests: a test folder sees what its folder sees, plus the test world of tests/support/.
for dir in $(git ls-files -- 'tests/*.cpp' 'tests/*.h' | xargs -n1 dirname | sort -u); do
    folder=${dir#tests/}
    if [ "$folder" = support ]; then
        allowed="tests/support ${uses[shell]}"
    elif [ -n "${uses[$folder]+x}" ]; then
        allowed="$folder ${uses[$folder]} tests/support res"
        # A test folder below another (tests/display/geometry) may use its parent's fixtures.
        allowed="$allowed tests/$folder"
    else
        echo "$dir: tests of no folder in the table of floors"; bad=1; continue
    fi
    for file in "$dir"/*.h "$dir"/*.cpp; do
        [ -e "$file" ] || continue
        check_includes "$file" "$allowed"
    done
done

# Links: the library each folder builds, then every orvane_ library its CMakeLists.txt names.
declare -A library_of=()
for folder in "${!uses[@]}"; do
    [ -f "$folder/CMakeLists.txt" ] || continue
    name=$(grep -oE '^orvane_library\([a-z_]+' "$folder/CMakeLists.txt" | sed 's/.*(//')
    [ -n "$name" ] && library_of[$name]=$folder
done
# res/ builds its resources as interface libraries of its own names.
library_of[orvane_res]=res
library_of[orvane_command_ids]=res
for folder in "${!uses[@]}"; do
    [ -f "$folder/CMakeLists.txt" ] || continue
    allowed=" $folder ${uses[$folder]} "
    # The driver is built by the shell's CMakeLists.txt and may link the shell itself.
    [ "$folder" = shell ] && allowed="$allowed shell "
    for lib in $(grep -v '^ *#' "$folder/CMakeLists.txt" | grep -oE '\borvane_[a-z_]+\b' | sort -u); do
        target=${library_of[$lib]-}
        [ -n "$target" ] || continue
        case "$allowed" in
            *" $target "*) ;;
            *) echo "$folder/CMakeLists.txt: links $lib of $target"; bad=1 ;;
        esac
    done
done

# No folder of the product outside the table: a new one must take its place in it.
for dir in $(git ls-files -- '*.cpp' '*.h' | grep -vE '^(tests|bench)/' | xargs -n1 dirname | sort -u); do
    [ -n "${uses[$dir]+x}" ] || { echo "$dir: not in the table of floors"; bad=1; }
done
[ $bad -eq 0 ] && echo "every include and link points down"
exit $bad
