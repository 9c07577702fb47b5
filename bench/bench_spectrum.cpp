// One frame of the spectrum display with 20 markers at 800 x 600 and 1920 x 1080 (also zoomed in
// on both axes): the work the
// analysis worker does for every frame. Each frame shows another spectrum (a frame writes only
// what changed, so one spectrum drawn again and again would cost nothing). Target: median under
// 1 ms at 1920 x 1080.
#include "display/ViewOScopeCtrlFreq.h"
#include "dsp/SpectrumAnalyser.h"
#include "platform/core/Profile.h"
#include "settings/Settings.h"
#include "tests/support/TestRecord.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// A jagged spectrum: a tone over noise, as the transform delivers it; seed picks the noise.
void FillTransform(TestRecord& transform, unsigned seed = 7) {
    transform.Init(11025);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 2000.0);
    std::vector<int16_t> samples(512);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double tone = 12000.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 11025.0);
        samples[i] = int16_t(std::clamp(tone + noise(random), -32768.0, 32767.0));
    }
    transform.Transform(samples.data());
}

struct Display {
    // The clock stands still: with interval 0 every frame clears, otherwise frames pile up.
    Display(int refreshInterval, int width = 1920, int height = 1080)
        : ctrl(nullptr, nullptr, [] { return int64_t(0); }) {
        Profile::Set(Settings::RefreshInterval, refreshInterval); // private home, see main
        const int frame = ctrl.frameWidth();
        host.resize(width + 2 * frame, height + 2 * frame);
        ctrl.Create(&host);
        host.show();
        QCoreApplication::processEvents();
        std::vector<int32_t> markers;
        for (int i = 0; i < 20; ++i)
            markers.push_back(250 * (i + 1));
        ctrl.Markers().Assign(markers);
        for (unsigned i = 0; i < std::size(transforms); ++i)
            FillTransform(transforms[i], 7 + i);
    }
    TestRecord& Next() { return transforms[next++ % std::size(transforms)]; }

    QWidget host;
    ViewOScopeCtrlFreq ctrl;
    TestRecord transforms[8];
    size_t next = 0;
};

// Frames as the worker draws them, with the queued repaint requests run now and then as the UI
// thread would.
void RunFrames(benchmark::State& state, Display& display) {
    display.ctrl.DrawScope(display.Next());
    for (auto _ : state) {
        display.ctrl.DrawScope(display.Next());
        if ((state.iterations() & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

void BM_SpectrumFrameClearing(benchmark::State& state) {
    Display display(0, int(state.range(0)), int(state.range(1)));
    RunFrames(state, display);
}

void BM_SpectrumFramePilingUp(benchmark::State& state) {
    Display display(5, int(state.range(0)), int(state.range(1)));
    RunFrames(state, display);
}

// A burst of three results shown as one frame, as the worker hands them over at 48 kHz.
void BM_SpectrumFrameOfThree(benchmark::State& state) {
    Display display(0, int(state.range(0)), int(state.range(1)));
    display.ctrl.DrawScope(display.Next());
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            display.ctrl.TakeScope(display.Next());
        display.ctrl.FlushScope(ViewOScopeCtrl::Clock::time_point::max());
        if ((state.iterations() & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// Every display option on: dBFS and logarithmic axes, round ticks, labelled markers, the peak
// readout, and the average and peak-hold traces over the area, with records as the measurement
// analysis hands them over (Hann window, range(2) points, exponential averaging, held peaks) of a
// tone over noise at 48000 Hz, taken after the averages have settled.
DisplayOptions EveryOption() {
    DisplayOptions options;
    options._amplitude = AmplitudeScale::Dbfs;
    options._frequency = FrequencyScale::Logarithmic;
    options._bRoundTicks = options._bMarkerLabels = options._bPeakReadout = true;
    return options;
}

void FramesWithOptions(benchmark::State& state, const DisplayOptions& options) {
    Display display(5, int(state.range(0)), int(state.range(1)));
    display.ctrl.SetDisplayOptions(options);

    AnalysisOptions analysis;
    analysis._window = WindowKind::Hann;
    analysis._nPoints = uint32_t(state.range(2));
    analysis._averaging = AveragingMode::Exponential;
    analysis._peakHold = PeakHoldMode::Decay;
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    analyser.Apply(analysis);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<int16_t> block(1024);
    size_t n = 0;
    // Each record keeps copies of the analyser's arrays, which the next block overwrites.
    struct Kept {
        std::vector<double> averages, peaks;
    };
    std::vector<Kept> kept;
    kept.assign(std::size(display.transforms), {});
    for (int b = 0; b < 200 + int(std::size(display.transforms)); ++b) {
        for (int16_t& sample : block)
            sample = int16_t(8000.0 * std::sin(2.0 * M_PI * 1000.0 * double(n++) / 48000.0) +
                             noise(random));
        analyser.Process(block.data(), uint32_t(block.size()));
        const int i = b - 200;
        if (i < 0)
            continue;
        TestRecord& t = display.transforms[size_t(i)];
        t._nPoints = analyser.Points();
        t._iSampleRate = analyser.SampleRate();
        t._vMagnitude.assign(analyser.Magnitudes().begin(), analyser.Magnitudes().end());
        t._vMagnitude.resize(t._nPoints, 0.0);
        kept[size_t(i)].averages.assign(analyser.Averages().begin(), analyser.Averages().end());
        kept[size_t(i)].peaks.assign(analyser.Peaks().begin(), analyser.Peaks().end());
        t._vAverageLevel = kept[size_t(i)].averages;
        t._vPeakLevel = kept[size_t(i)].peaks;
        t._peak = analyser.Peak();
    }
    RunFrames(state, display);
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + ", " +
                   std::to_string(analysis._nPoints) + " points");
}

void BM_SpectrumFrameEveryOption(benchmark::State& state) {
    FramesWithOptions(state, EveryOption());
}

// The same, zoomed in on both axes: 500 Hz to 2 kHz, -10 dBFS down 40 dB (at 65536 points the
// view holds about 2000 of the 32768 bins).
void BM_SpectrumFrameZoomed(benchmark::State& state) {
    DisplayOptions options = EveryOption();
    options._view = {500.0, 2000.0};
    options._level = {-10.0, 40.0};
    FramesWithOptions(state, options);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({800, 600})->Args({1920, 1080});
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// The parts of a frame on the bare surface, to see where a frame's time goes.
void BM_SurfaceClearOnly(benchmark::State& state) {
    Display display(0);
    DrawSurface& surface = display.ctrl.Surface();
    for (auto _ : state) {
        surface.BeginDraw();
        surface.Clear(ViewOScopeCtrl::kClearColour);
        surface.EndDraw();
    }
}

void BM_SurfaceLabelsOnly(benchmark::State& state) {
    Display display(0);
    DrawSurface& surface = display.ctrl.Surface();
    for (auto _ : state) {
        surface.BeginDraw();
        for (int x = 0; x < 1920; x += 100) {
            const QString text = QString::number(x * 3);
            const float w = surface.TextWidth(text, ViewOScopeCtrl::kLabelFormatBottom);
            const QRectF box(x - w / 2, 0, w, 1080);
            surface.DrawText(text, box, Qt::white, ViewOScopeCtrl::kLabelFormatBottom);
            surface.DrawText(text, box, Qt::white, ViewOScopeCtrl::kLabelFormatTop);
        }
        surface.EndDraw();
    }
}

void BM_SurfaceMarkersOnly(benchmark::State& state) {
    Display display(0);
    DrawSurface& surface = display.ctrl.Surface();
    for (auto _ : state) {
        surface.BeginDraw();
        for (int i = 0; i < 20; ++i) {
            const float x = 45.0f + 90.0f * i;
            const QPointF top[2] = {QPointF(x - 1.5f, 0), QPointF(x + 1.5f, 0)};
            surface.FillAreaUnderPolyline(top, 2, 1080.0f, ViewOScopeCtrlFreq::kBrushMarker);
        }
        surface.EndDraw();
    }
}

} // namespace

BENCHMARK(BM_SurfaceClearOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceLabelsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceMarkersOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumFrameClearing)->Apply(Sizes);
BENCHMARK(BM_SpectrumFramePilingUp)->Apply(Sizes);
BENCHMARK(BM_SpectrumFrameOfThree)->Apply(Sizes);
BENCHMARK(BM_SpectrumFrameEveryOption)
    ->ArgsProduct({{800}, {600}, {512, 65536}})
    ->ArgsProduct({{1920}, {1080}, {512, 65536}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SpectrumFrameZoomed)
    ->ArgsProduct({{1920}, {1080}, {512, 65536}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Offscreen, and a private home so the display reads no developer settings or markers.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
