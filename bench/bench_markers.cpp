// The marker file at a size no user makes by hand but a script or a broken tool might: 100 MB,
// 25 million markers. Load: the target is well under a second (one read per value took 38 s and
// more). Save: the whole file written beside the old one, flushed and renamed over it.

#include "markers/MarkerFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMarkers = 25'000'000;

std::vector<int32_t> Values() {
    std::vector<int32_t> values(kMarkers);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int32_t(i % 24000 + 1);
    return values;
}

void BM_LoadMarkers100MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ctrlfreMarkers.bin"));
    if (!SaveMarkers(path, Values())) {
        state.SkipWithError("the file could not be written");
        return;
    }
    for (auto _ : state) {
        const std::vector<int32_t> loaded = LoadMarkers(path);
        benchmark::DoNotOptimize(loaded.data());
        if (loaded.size() != kMarkers)
            state.SkipWithError("the file loaded short");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(4 + 4 * kMarkers));
}
BENCHMARK(BM_LoadMarkers100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveMarkers100MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ctrlfreMarkers.bin"));
    const std::vector<int32_t> values = Values();
    for (auto _ : state) {
        if (!SaveMarkers(path, values))
            state.SkipWithError("the save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(4 + 4 * kMarkers));
}
BENCHMARK(BM_SaveMarkers100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
