#!/usr/bin/env bash
# The floors point one way: every #include "folder/..." of a source folder names the folder itself
# or one the table below allows it to use. Prints each include that reaches up or sideways.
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
    [platform/jack]=""
    [platform/draw]=""
    [capture]="dsp settings platform/core platform/audio"
    [markers]="settings platform/core platform/desktop"
    [display]="display/geometry dsp settings res platform/core platform/desktop platform/ribbon platform/draw capture markers"
    [shell]="display display/geometry dsp settings res platform/core platform/desktop platform/ribbon platform/audio platform/draw capture markers shell/driver"
)

bad=0
for folder in "${!uses[@]}"; do
    allowed=" $folder ${uses[$folder]} "
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r line; do
            target=${line#*\"}
            target=${target%/*}
            case "$allowed" in
                *" $target "*) ;;
                *) echo "$file: $line reaches $target"; bad=1 ;;
            esac
        done < <(grep -E '^#include "[a-z]+/' "$file")
    done
done
# No folder of the product outside the table: a new one must take its place in it.
for dir in $(git ls-files -- '*.cpp' '*.h' | grep -vE '^(tests|bench)/' | xargs -n1 dirname | sort -u); do
    [ "$dir" = . ] || [ -n "${uses[$dir]+x}" ] || [ "$dir" = shell/driver ] ||
        { echo "$dir: not in the table of floors"; bad=1; }
done
[ $bad -eq 0 ] && echo "every include points down"
exit $bad
