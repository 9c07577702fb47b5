// Frame cost of the Bands display: one DrawScope (the bands summed from the record's levels, the
// bars drawn, the frame published, a repaint queued) at 800 x 600 and 1920 x 1080 client pixels,
// for records of 8192 and 65536 points at 48 kHz whose levels change from frame to frame (noise,
// averaged or not, with held peaks), with 1/3- and 1/24-octave bands. Target: under 1 ms per
// frame at 1920 x 1080. Also the idle frame after a resize (the whole picture drawn anew).
// Run with --benchmark_repetitions to get the median; the registrations below ask for 5.

#include "display/ViewOScopeCtrlBands.h"
#include "tests/support/TestRecord.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 8; // records drawn in turn, so that every frame moves the bars

struct Bench {
    Bench(int w, int h, uint32_t points, int fraction) : ctrl(nullptr) {
        const int frame = ctrl.frameWidth();
        host.resize(w + 2 * frame, h + 2 * frame);
        ctrl.Create(&host);
        host.show();
        QCoreApplication::processEvents();
        DisplayOptions options;
        options._iBandFraction = fraction;
        ctrl.SetDisplayOptions(options);
        QCoreApplication::processEvents();
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0, 3);
        records.resize(kRecords);
        for (TestRecord& r : records) {
            r._nPoints = points;
            r._iSampleRate = 48000;
            r._window = WindowKind::Hann;
            r._vMagnitude.assign(points / 2, 0.0);
            r._vLevel.resize(points / 2);
            r._vPeakLevel.resize(points / 2);
            for (uint32_t k = 0; k < points / 2; ++k) {
                // Pink-ish noise around -60 dBFS with a tone at 1 kHz.
                const double hz = std::max(1.0, k * 48000.0 / points);
                r._vLevel[k] = -40.0 - 10.0 * std::log10(hz / 20.0) + noise(rng);
                r._vPeakLevel[k] = r._vLevel[k] + 6.0;
            }
        }
    }
    QWidget host;
    ViewOScopeCtrlBands ctrl;
    std::vector<TestRecord> records;
};

void BM_DrawScopeBands(benchmark::State& state) {
    Bench bench(int(state.range(0)), int(state.range(1)), uint32_t(state.range(2)),
                int(state.range(3)));
    bench.ctrl.DrawScope(bench.records[0]);
    if (bench.ctrl.Surface().Snapshot().isNull()) {
        state.SkipWithError("the control has no drawable area");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        bench.ctrl.DrawScope(bench.records[++i % kRecords]);
        if ((state.iterations() & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " " +
                   std::to_string(state.range(2)) + " points 1/" + std::to_string(state.range(3)));
}

// The idle frame after a resize: the whole picture drawn anew (axis, labels, every bar).
void BM_ResizeBands(benchmark::State& state) {
    Bench bench(int(state.range(0)), int(state.range(1)), 8192, int(state.range(3)));
    bench.ctrl.DrawScope(bench.records[0]);
    const QSize size = bench.ctrl.size();
    int step = 0;
    for (auto _ : state) {
        bench.ctrl.resize(size - QSize(step & 1, step & 1));
        ++step;
        if ((step & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    if (bench.ctrl.Surface().Snapshot().size() != bench.ctrl.contentsRect().size())
        state.SkipWithError("the idle frame did not take the new size");
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " 1/" +
                   std::to_string(state.range(3)));
}

BENCHMARK(BM_DrawScopeBands)
    ->ArgsProduct({{800}, {600}, {8192}, {3}})
    ->ArgsProduct({{1920}, {1080}, {8192, 65536}, {3, 24}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ResizeBands)
    ->ArgsProduct({{1920}, {1080}, {8192}, {3, 24}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
