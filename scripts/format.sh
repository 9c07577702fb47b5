#!/usr/bin/env bash
# Formats every C++ file of the tree with .clang-format. --check changes nothing and fails, listing
# the files, when one is not formatted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" != --check ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
unformatted=$(clang-format --dry-run "${files[@]}" 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
    echo "Not formatted (scripts/format.sh formats them):"
    echo "$unformatted"
    exit 1
fi
echo "All ${#files[@]} C++ files formatted."
