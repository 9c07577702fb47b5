// Frame cost of the waveform and waterfall displays: one DrawScope (draw, publish, queue a repaint)
// at 800 x 600 and 1920 x 1080 client pixels. Target: under 1 ms per frame at 1920 x 1080. Also
// the window's paint of a frame, which the UI thread does for every frame it shows, and the UI
// thread's idle frame after a resize (each display's picture drawn anew at the new size), which a
// window being dragged to another size costs per step.
// Run with --benchmark_repetitions to get the median; the registrations below ask for 5.

#include "display/ViewOScopeCtrlFreq.h"
#include "display/ViewOScopeCtrlWater.h"
#include "display/ViewOscopeCtrlSineWave.h"
#include "tests/support/TestRecord.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A created control with the given client size and a transform of a noisy tone.
template <class Ctrl> struct Bench {
    Bench(int w, int h) : ctrl(nullptr) {
        const int frame = ctrl.frameWidth();
        host.resize(w + 2 * frame, h + 2 * frame);
        ctrl.Create(&host);
        host.show();
        QCoreApplication::processEvents();
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0, 2000);
        samples.resize(512);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(std::lround(12000 * std::sin(0.3 * double(i)) + noise(rng)));
        transform.Init(11025);
        transform.Transform(samples.data());
    }
    QWidget host;
    Ctrl ctrl;
    TestRecord transform;
    std::vector<int16_t> samples;
};

template <class Ctrl> void BM_DrawScope(benchmark::State& state) {
    Bench<Ctrl> bench(int(state.range(0)), int(state.range(1)));
    bench.ctrl.DrawScope(bench.transform);
    if (bench.ctrl.Surface().Snapshot().isNull()) {
        state.SkipWithError("the control has no drawable area");
        return;
    }
    for (auto _ : state) {
        bench.ctrl.DrawScope(bench.transform);
        // Let the queued repaint request run now and then, as the UI thread would.
        if ((state.iterations() & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// The waterfall's frame with every display option on: dBFS colours and legend, logarithmic axis
// with round ticks, and the cursor readout's record of each row.
void BM_DrawScopeWaterAllOptions(benchmark::State& state) {
    Bench<ViewOScopeCtrlWater> bench(int(state.range(0)), int(state.range(1)));
    DisplayOptions options;
    options._amplitude = AmplitudeScale::Dbfs;
    options._frequency = FrequencyScale::Logarithmic;
    options._bRoundTicks = true;
    options._bMarkerLabels = true;
    options._bCursorReadout = true;
    options._bPeakReadout = true;
    bench.ctrl.SetDisplayOptions(options);
    // A record of range(2) points: the transform's own, or a larger analysis size (a tone over
    // a noise floor).
    const auto points = uint32_t(state.range(2));
    if (points != bench.transform._nPoints) {
        bench.transform._nPoints = points;
        bench.transform._vMagnitude.assign(points, 0.0);
        for (uint32_t k = 0; k < points / 2; ++k)
            bench.transform._vMagnitude[k] = 30.0 + 20.0 * double(k % 7);
        bench.transform._vMagnitude[points / 12] = 1e6;
    }
    bench.ctrl.DrawScope(bench.transform);
    for (auto _ : state) {
        bench.ctrl.DrawScope(bench.transform);
        if ((state.iterations() & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + ", " +
                   std::to_string(points) + " points");
}

// The UI thread's part of a frame: the window's paint of the whole published picture (a paint
// after a resize; a frame's own repaint covers only what changed), here into an image of the
// format an X11 backing store of an opaque window uses.
template <class Ctrl> void BM_Paint(benchmark::State& state) {
    Bench<Ctrl> bench(int(state.range(0)), int(state.range(1)));
    bench.ctrl.DrawScope(bench.transform);
    QImage target(bench.ctrl.size(), QImage::Format_RGB32);
    const QRegion exposed(QRect(QPoint(1, 1), bench.ctrl.contentsRect().size()));
    for (auto _ : state) {
        QPainter painter(&target);
        benchmark::DoNotOptimize(bench.ctrl.Surface().Paint(painter, QPointF(1, 1), exposed));
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// A frame as the program spends it: drawn by the worker's code, then painted into the window by
// the UI thread's event loop (backing store and its flush included).
template <class Ctrl> void BM_DrawAndShow(benchmark::State& state) {
    Bench<Ctrl> bench(int(state.range(0)), int(state.range(1)));
    bench.ctrl.DrawScope(bench.transform);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        bench.ctrl.DrawScope(bench.transform);
        QCoreApplication::processEvents();
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// A resize of a display that shows data: the surface takes the new size and the UI thread draws
// the idle frame (backdrop built anew, every pixel written). The size changes by one pixel each
// time, as it does while a window edge is dragged.
template <class Ctrl> void BM_Resize(benchmark::State& state) {
    Bench<Ctrl> bench(int(state.range(0)), int(state.range(1)));
    bench.ctrl.DrawScope(bench.transform);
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
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({800, 600})->Args({1920, 1080});
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK_TEMPLATE(BM_DrawScope, ViewOscopeCtrlSineWave)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_DrawScope, ViewOScopeCtrlWater)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Paint, ViewOScopeCtrlWater)->Apply(Sizes);
BENCHMARK(BM_DrawScopeWaterAllOptions)
    ->ArgsProduct({{800}, {600}, {512, 65536}})
    ->ArgsProduct({{1920}, {1080}, {512, 65536}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_DrawAndShow, ViewOscopeCtrlSineWave)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_DrawAndShow, ViewOScopeCtrlWater)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Resize, ViewOScopeCtrlFreq)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Resize, ViewOscopeCtrlSineWave)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Resize, ViewOScopeCtrlWater)->Apply(Sizes);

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
