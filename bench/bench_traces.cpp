// Reference traces: the difference of a live spectrum against stored traces (per frame, so it
// must leave the frame most of its millisecond), reading a stored trace back, and a frame of the
// spectrum at 1920 x 1080 with 8 references shown, with and without the difference view (target:
// under 1 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "display/ReferenceOverlay.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/geometry/Contrast.h"
#include "dsp/SpectrumRecord.h"

#include "dsp/TargetCurve.h"
#include "dsp/Trace.h"
#include "dsp/TraceDifference.h"
#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"

namespace {

TracePtr Reference(double rate, uint32_t points) {
    std::vector<double> levels(points / 2);
    for (size_t k = 0; k < levels.size(); ++k)
        levels[k] = -40.0 - 10.0 * std::log10(1.0 + double(k)) + double(k % 7);
    return Trace::FromBins("ref", levels, rate / points, {}, nullptr);
}

// The live spectrum of range(0) points at 48 kHz minus 8 references made at 44.1 kHz and 4096
// points.
void BM_DifferenceAgainstEightReferences(benchmark::State& state) {
    const auto points = uint32_t(state.range(0));
    std::vector<double> hz(points / 2), live(points / 2), out(points / 2);
    for (size_t k = 0; k < hz.size(); ++k) {
        hz[k] = double(k) * 48000.0 / points;
        live[k] = -50.0 + double(k % 11);
    }
    std::vector<TargetCurve> references;
    for (int i = 0; i < 8; ++i)
        references.push_back(TargetCurve::FromTrace(Reference(44100, 4096), 0.0));
    for (auto _ : state) {
        for (const TargetCurve& reference : references) {
            TraceDifference::Fill(hz, live, reference, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_DifferenceAgainstEightReferences)
    ->Arg(4096)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);

void BM_ReadCsv(benchmark::State& state) {
    std::ostringstream out;
    TraceWriter::Write(out, *Reference(48000, uint32_t(state.range(0))), TraceWriter::Format::Csv);
    const std::string text = out.str();
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceReader::Parse(text, {})._pTrace);
}
BENCHMARK(BM_ReadCsv)->Arg(65536)->Unit(benchmark::kMillisecond);

// A live spectrum of 8192 points at 48 kHz, a tone over noise; seed picks the noise.
SpectrumRecord Live(std::vector<double>& magnitudes, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    magnitudes.resize(4096);
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::abs(noise(random)) + (k == 170 ? 20000.0 : 0.0);
    SpectrumRecord record;
    record._vMagnitude = magnitudes;
    record._nPoints = 8192;
    record._iSampleRate = 48000;
    return record;
}

// One frame of the spectrum (dBFS over 90 dB, logarithmic frequencies) at 1920 x 1080 with 8
// references made at 44.1 kHz and 4096 points shown: range(0) 0 draws them as traces, else the
// difference view of +-range(0) dB against the first. Each frame shows another spectrum.
void BM_SpectrumFrameWithEightReferences(benchmark::State& state) {
    QWidget host;
    ViewOScopeCtrlFreq ctrl(nullptr, nullptr, [] { return int64_t(0); });
    host.resize(1920 + 2 * ctrl.frameWidth(), 1080 + 2 * ctrl.frameWidth());
    DisplayOptions options;
    options._amplitude = AmplitudeScale::Dbfs;
    options._frequency = FrequencyScale::Logarithmic;
    options._bRoundTicks = true;
    ctrl.SetDisplayOptions(options);
    ctrl.Create(&host);
    host.show();
    QCoreApplication::processEvents();
    auto overlay = std::make_shared<ReferenceOverlay>();
    for (int i = 0; i < 8; ++i) {
        std::vector<double> levels(2048);
        for (size_t k = 0; k < levels.size(); ++k)
            levels[k] = -40.0 - 3.0 * i - 10.0 * std::log10(1.0 + double(k)) + double(k % 7);
        const Rgb rgb = Contrast::kReferenceColours[i];
        overlay->references.push_back(
            {Trace::FromBins("ref " + std::to_string(i), levels, 44100.0 / 4096, {}, nullptr),
             QColor(rgb.r, rgb.g, rgb.b)});
    }
    overlay->differenceDb = double(state.range(0));
    ctrl.SetReferences(overlay);
    std::vector<double> magnitudes[8];
    SpectrumRecord records[8];
    for (unsigned i = 0; i < 8; ++i)
        records[i] = Live(magnitudes[i], 7 + i);
    size_t next = 0;
    ctrl.DrawScope(records[next++ % 8]);
    for (auto _ : state) {
        ctrl.DrawScope(records[next++ % 8]);
        if ((state.iterations() & 63) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(state.range(0) == 0 ? "traces" : "difference");
}
BENCHMARK(BM_SpectrumFrameWithEightReferences)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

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
