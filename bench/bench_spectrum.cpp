// One frame of the spectrum display at 1920 x 1080 with 20 markers: the work the analysis worker
// does for every block. Target: median under 1 ms.
#include "display/ViewOScopeCtrlFreq.h"
#include "dsp/SpectrumTransform.h"
#include "platform/Profile.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// A jagged spectrum: a tone over noise, as the transform delivers it.
void FillTransform(SpectrumTransform& transform) {
    transform.Init(11025);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 2000.0);
    std::vector<int16_t> samples(SpectrumTransform::kPoints);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double tone = 12000.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 11025.0);
        samples[i] = int16_t(std::clamp(tone + noise(random), -32768.0, 32767.0));
    }
    transform.Transform(samples.data());
}

struct Display {
    // The clock stands still: with interval 0 every frame clears, otherwise frames pile up.
    explicit Display(int refreshInterval) : ctrl(nullptr, nullptr, [] { return int64_t(0); }) {
        Profile::Set(Settings::RefreshInterval, refreshInterval); // private home, see main
        const int frame = ctrl.frameWidth();
        host.resize(1920 + 2 * frame, 1080 + 2 * frame);
        ctrl.Create(&host);
        host.show();
        QCoreApplication::processEvents();
        std::vector<int32_t> markers;
        for (int i = 0; i < 20; ++i)
            markers.push_back(250 * (i + 1));
        ctrl.Markers().Assign(markers);
        FillTransform(transform);
    }

    QWidget host;
    ViewOScopeCtrlFreq ctrl;
    SpectrumTransform transform;
};

void BM_SpectrumFrameClearing(benchmark::State& state) {
    Display display(0);
    for (auto _ : state)
        display.ctrl.DrawScope(&display.transform);
}

void BM_SpectrumFramePilingUp(benchmark::State& state) {
    Display display(5);
    display.ctrl.DrawScope(&display.transform);
    for (auto _ : state)
        display.ctrl.DrawScope(&display.transform);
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
BENCHMARK(BM_SpectrumFrameClearing)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_SpectrumFramePilingUp)->Unit(benchmark::kMicrosecond)->Repetitions(5);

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
