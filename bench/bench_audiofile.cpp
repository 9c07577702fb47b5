// Reading an audio file as the offline analysis does: 4096 frames at a time, decoded and converted
// to interleaved float by libsndfile, for a 48 kHz stereo file made by the recorder's writer. The
// file is in the page cache after the first pass, so this is the decoding's cost, not the disk's.
// The target of the whole offline analysis is 200x real time (a 10-minute file in under 3 s); the
// counter "realtime" says how many times faster than real time the reading alone goes, which
// leaves the rest of that budget to the transform. Rates are by the clock (UseRealTime), as the
// user waits.

#include "platform/audiofile/AudioFileReader.h"
#include "platform/audiofile/AudioFileWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int64_t kChunk = 4096;

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-af.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const Folder& TheFolder() {
    static const Folder folder;
    return folder;
}

// seconds of two tones and a little noise, written once per name.
std::string MakeFile(const char* name, int64_t seconds, AudioSampleFormat format) {
    const std::string path = (TheFolder().path / name).string();
    if (std::filesystem::exists(path))
        return path;
    AudioFileWriter writer;
    if (!writer.Open(path, kRate, kChannels, format))
        return {};
    std::vector<float> block(size_t(kChunk * kChannels));
    uint32_t noise = 1;
    for (int64_t at = 0; at < seconds * kRate; at += kChunk) {
        for (int64_t i = 0; i < kChunk; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double t = double(at + i) / kRate;
            const double n = (double(noise >> 8) / double(1 << 24) - 0.5) * 1e-3;
            block[size_t(2 * i)] = float(0.5 * std::sin(2 * M_PI * 1000 * t) + n);
            block[size_t(2 * i + 1)] = float(0.25 * std::sin(2 * M_PI * 3150 * t) + n);
        }
        if (!writer.Write(block.data(), kChunk))
            return {};
    }
    return writer.Close() ? path : std::string();
}

void ReadWhole(benchmark::State& state, const char* name, int64_t seconds,
               AudioSampleFormat format) {
    const std::string path = MakeFile(name, seconds, format);
    if (path.empty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    std::vector<float> block(size_t(kChunk * kChannels));
    int64_t frames = 0;
    for (auto _ : state) {
        AudioFileReader reader;
        if (!reader.Open(path)) {
            state.SkipWithError(reader.Error().c_str());
            return;
        }
        for (int64_t got; (got = reader.Read(block.data(), kChunk)) > 0;) {
            benchmark::DoNotOptimize(block.data());
            frames += got;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["realtime"] =
        benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
}

void BM_ReadWav24Stereo10min(benchmark::State& state) {
    ReadWhole(state, "ten-minutes-24.wav", 600, AudioSampleFormat::Int24);
}
BENCHMARK(BM_ReadWav24Stereo10min)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadWavFloatStereo10min(benchmark::State& state) {
    ReadWhole(state, "ten-minutes-float.wav", 600, AudioSampleFormat::Float32);
}
BENCHMARK(BM_ReadWavFloatStereo10min)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadFlac24Stereo2min(benchmark::State& state) {
    ReadWhole(state, "two-minutes-24.flac", 120, AudioSampleFormat::Int24);
}
BENCHMARK(BM_ReadFlac24Stereo2min)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Recording: 60 s of 48 kHz stereo written in blocks of 480 frames (10 ms, as the capture gives
// them), header updates included. "core_percent" is the processor time per second of sound in
// percent of one core (the target is under 0.5 %); the disk's own work is not in it.
void Record(benchmark::State& state, const char* name, AudioSampleFormat format) {
    constexpr int64_t kBlock = 480;
    constexpr int64_t kSeconds = 60;
    std::vector<float> block(size_t(kBlock * kChannels));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(0.5 * std::sin(double(i) * 0.07));
    const std::string path = (TheFolder().path / name).string();
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        AudioFileWriter writer;
        if (!writer.Open(path, kRate, kChannels, format)) {
            state.SkipWithError(writer.Error().c_str());
            return;
        }
        for (int64_t at = 0; at < kSeconds * kRate; at += kBlock)
            if (!writer.Write(block.data(), kBlock)) {
                state.SkipWithError(writer.Error().c_str());
                return;
            }
        writer.Close();
    }
    const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["core_percent"] =
        100.0 * cpuSeconds / (double(state.iterations()) * double(kSeconds));
}

void BM_RecordWav24Stereo60s(benchmark::State& state) {
    Record(state, "record-24.wav", AudioSampleFormat::Int24);
}
BENCHMARK(BM_RecordWav24Stereo60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordFlac24Stereo60s(benchmark::State& state) {
    Record(state, "record-24.flac", AudioSampleFormat::Int24);
}
BENCHMARK(BM_RecordFlac24Stereo60s)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
