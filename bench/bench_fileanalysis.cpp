// A whole audio file analysed headless, as `orvane --export-csv out.csv FILE` does it: the file
// source flat out → the capture session's queue → the worker with Hann 8192 points, the mean of
// every frame and held peaks, no display. The file (48 kHz stereo, 32-bit float WAV, two tones and
// a little noise) is written once and is in the page cache after the first pass, so this measures
// decoding and analysis, not the disk. The counter "realtime" says how many times faster than
// real time the whole analysis goes; the target is at least 200 (a 10-minute file in under 3 s).
// Rates are by the clock (UseRealTime), as the user waits.

#include "capture/AudioFileSource.h"
#include "capture/CaptureSession.h"
#include "platform/audiofile/AudioFileWriter.h"
#include "tests/support/WaveInFake.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kSeconds = 60;

struct File {
    std::filesystem::path folder;
    std::string path;
    File() {
        std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-fa.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        path = (folder / "tones.wav").string();
        AudioFileWriter writer;
        if (!writer.Open(path, kRate, kChannels, AudioSampleFormat::Float32))
            std::abort();
        std::vector<float> block(size_t(4096 * kChannels));
        uint32_t noise = 1;
        for (int64_t at = 0; at < int64_t(kSeconds) * kRate; at += 4096) {
            for (int64_t i = 0; i < 4096; ++i) {
                noise = noise * 1664525u + 1013904223u;
                const double t = double(at + i) / kRate;
                const double n = (double(noise >> 8) / double(1 << 24) - 0.5) * 1e-3;
                block[size_t(i * 2)] = float(0.5 * std::sin(2 * M_PI * 1000.0 * t) + n);
                block[size_t(i * 2 + 1)] = float(0.25 * std::sin(2 * M_PI * 3000.0 * t) + n);
            }
            if (!writer.Write(block.data(), 4096))
                std::abort();
        }
        if (!writer.Close())
            std::abort();
    }
    ~File() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_HeadlessFileAnalysis(benchmark::State& state) {
    static const File file;
    WaveInFake device;
    CaptureSession session(device);
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 8192;
    options._averaging = AveragingMode::Whole;
    options._peakHold = PeakHoldMode::Infinite;
    session.SetOptions(options);
    std::atomic<bool> ended{false};
    session.SetDeviceEventHandler([&ended](SampleSource::Event) { ended.store(true); });
    for (auto _ : state) {
        auto source = std::make_unique<AudioFileSource>();
        if (!source->Open(QString::fromStdString(file.path))) {
            state.SkipWithError("the file cannot be opened");
            return;
        }
        source->SetPace(AudioFileSource::Pace::FlatOut,
                        AudioFileSource::FlatOutBlockFrames(options));
        session.Open(std::move(source));
        ended.store(false);
        if (!session.Start()) {
            state.SkipWithError("the file source did not start");
            return;
        }
        while (!ended.load() || session.QueuedBlocks() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        session.Stop();
    }
    state.counters["realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.SetLabel("48 kHz stereo, Hann 8192, mean of every frame and held peaks");
}
BENCHMARK(BM_HeadlessFileAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
