#!/usr/bin/env bash
# Fuzzes the file readers (the marker loader and the file wrapper's readers, the audio file
# reader, then the trace reader) with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a clang build in build-fuzz/.
# Usage: scripts/fuzz.sh [SECONDS]   (default 600, for each of the three targets)
# The corpora grow in build-fuzz/corpus/, build-fuzz/corpus-audio/ and build-fuzz/corpus-trace/;
# an input that breaks a reader is saved in build-fuzz/ as crash-*, and replays with the target
# that found it: build-fuzz/tests/markers/MarkerReadersFuzzTest FILE,
# build-fuzz/tests/platform/audiofile/AudioFileReaderFuzzTest FILE or
# build-fuzz/tests/dsp/TraceReaderFuzzTest FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
ORVANE_PACKAGES+=(clang)
orvane_setup

seconds=${1:-600}
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVANE_SANITIZE=address \
    -DORVANE_BUILD_BENCH=OFF >/dev/null
grep -q '^ORVANE_HAVE_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt" ||
    { echo "fuzz: clang in this build has no libFuzzer" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target MarkerReadersFuzzTest AudioFileReaderFuzzTest \
    TraceReaderFuzzTest

mkdir -p "$build/corpus" "$build/corpus-audio" "$build/corpus-trace"
cd "$build"
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
./tests/markers/MarkerReadersFuzzTest -max_total_time="$seconds" -max_len=4096 corpus
./tests/platform/audiofile/AudioFileReaderFuzzTest -max_total_time="$seconds" -max_len=4096 \
    corpus-audio
./tests/dsp/TraceReaderFuzzTest -max_total_time="$seconds" -max_len=4096 corpus-trace
