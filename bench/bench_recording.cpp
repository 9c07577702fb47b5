// Recording as the window does it, on the analysis worker: every block of 48 kHz stereo goes
// through the input tap, which copies it into the replay buffer (Save Last, 30 s) and writes it
// to the recording (BlockRecorder: 16-bit blocks as 24-bit, float blocks as float; FLAC 24-bit),
// header updates included. Blocks of 480 frames (10 ms), as the sound server gives them.
// "core_percent" is the processor time per second of sound in percent of one core (the target is
// under 0.5 %); "tap_only" runs the same blocks through the tap without a recording, the replay
// buffer's copy alone. The disk's own work is not in it (the file is in the page cache).

#include "capture/BlockRecorder.h"
#include "capture/InputTap.h"
#include "capture/SampleBlock.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBlockFrames = 480;
constexpr int kSeconds = 60;

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-rec.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// One block of a 1 kHz sine in format, as the capture hands it to the worker.
SampleBlock* MakeBlock(SampleFormat format) {
    const int32_t bytes = kBlockFrames * kChannels * SampleBlock::BytesPerSample(format);
    SampleBlock* block = SampleBlock::Allocate(bytes);
    block->_nChannels = kChannels;
    block->_format = format;
    block->_iSampleRate = kRate;
    block->_iLength = bytes;
    for (int i = 0; i < kBlockFrames * kChannels; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * 1000.0 * (i / kChannels) / kRate);
        if (format == SampleFormat::Int16) {
            const auto sample = static_cast<int16_t>(std::lround(value * 32767));
            std::memcpy(block->_pData + 2 * i, &sample, 2);
        } else {
            const auto sample = static_cast<float>(value);
            std::memcpy(block->_pData + 4 * i, &sample, 4);
        }
    }
    return block;
}

// suffix: ".wav" or ".flac", or empty for the tap without a recording.
void Record(benchmark::State& state, const char* suffix, SampleFormat format) {
    const Folder folder;
    SampleBlock* block = MakeBlock(format);
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        InputTap tap;
        tap.PrepareReplay(30, kRate, kChannels);
        if (*suffix != '\0') {
            auto recorder = std::make_unique<BlockRecorder>();
            recorder->Prepare(QString::fromStdString((folder.path / "take").string() + suffix),
                              kRate);
            tap.StartRecording(std::move(recorder));
        }
        for (int64_t at = 0; at < int64_t(kSeconds) * kRate; at += kBlockFrames)
            tap.TakeBlock(*block);
        if (std::unique_ptr<BlockRecorder> recorder = tap.StopRecording(); recorder) {
            if (!recorder->Close()) {
                state.SkipWithError(recorder->Error().toStdString().c_str());
                break;
            }
        }
    }
    const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    SampleBlock::Free(block);
    state.counters["core_percent"] =
        100.0 * cpuSeconds / (double(state.iterations()) * double(kSeconds));
}

void BM_TapOnly16Bit(benchmark::State& state) {
    Record(state, "", SampleFormat::Int16);
}
BENCHMARK(BM_TapOnly16Bit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordWav16BitBlocks(benchmark::State& state) {
    Record(state, ".wav", SampleFormat::Int16);
}
BENCHMARK(BM_RecordWav16BitBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordFlac16BitBlocks(benchmark::State& state) {
    Record(state, ".flac", SampleFormat::Int16);
}
BENCHMARK(BM_RecordFlac16BitBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordWavFloatBlocks(benchmark::State& state) {
    Record(state, ".wav", SampleFormat::Float32);
}
BENCHMARK(BM_RecordWavFloatBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordFlacFloatBlocks(benchmark::State& state) {
    Record(state, ".flac", SampleFormat::Float32);
}
BENCHMARK(BM_RecordFlacFloatBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
