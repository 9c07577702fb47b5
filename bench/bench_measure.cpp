// The measurement additions for one captured block, on top of the spectrum analysis: at 48 kHz,
// two channels, blocks of 1024 frames (46.9 a second), each block goes through
//  - a level meter per channel with A weighting (the weighting filter, Fast, Slow, Leq, maxima,
//    peak, clip),
//  - the loudness meter (libebur128: momentary, short-term, integrated, range) on both channels,
//    its readings taken every 5th block (9.4 a second; EBU meters show them 10 times a second):
//    libebur128 sums its whole 3 s window for every short-term reading, which costs more than
//    the rest together when read every block (BM_LoudnessReadEveryBlock),
//  - third-octave bands per channel from an 8192-point power spectrum (the analysis's own; its
//    transform is not counted here) with A-weighting gains bin by bin.
// "core_percent" is the share of one core these take in real time: the time per block over the
// block's 21.3 ms, times 100. Each part is also run alone.
// BM_MetersPanel is what the window adds with the meters panel on: its block sink (MetersSink)
// taking 16-bit blocks as the sound server's device delivers them (conversion, deinterleaving,
// both meters and the loudness, read at the panel's 10 Hz), plus the third-octave bands as
// above; BM_MetersPanelOff the same sink while the panel is off.
// On a shared machine run it with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "capture/MetersSink.h"
#include "capture/SampleBlock.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/LevelMeter.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/OctaveBands.h"
#include "dsp/WindowFunction.h"

namespace {

constexpr double kRate = 48000;
constexpr size_t kBlock = 1024;
constexpr int kChannels = 2;
constexpr uint32_t kPoints = 8192;
constexpr int kBlocksInSignal = 64;

struct World {
    World() {
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0.0, 0.01);
        interleaved.resize(kBlock * kBlocksInSignal * kChannels);
        for (size_t i = 0; i < interleaved.size() / kChannels; ++i) {
            const double tone = 0.3 * std::sin(6.283185307179586 * 1234.5 * i / kRate);
            for (int c = 0; c < kChannels; ++c) {
                interleaved[i * kChannels + c] = static_cast<float>(tone + noise(rng));
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            channels[c].resize(interleaved.size() / kChannels);
            for (size_t i = 0; i < channels[c].size(); ++i) {
                channels[c][i] = interleaved[i * kChannels + c];
            }
        }
        std::exponential_distribution<double> power(1.0);
        for (auto& p : spectrum) {
            p.resize(kPoints / 2);
            for (auto& v : p) {
                v = power(rng);
            }
        }
        gains.resize(kPoints / 2);
        FrequencyWeighting::FillPowerGains(WeightingKind::A, kRate / kPoints, kPoints / 2,
                                           gains.data());
    }
    std::vector<float> interleaved;
    std::vector<float> channels[kChannels];
    std::vector<double> spectrum[kChannels];
    std::vector<double> gains;
};

const World& TheWorld() {
    static const World world;
    return world;
}

void SetCorePercent(benchmark::State& state) {
    // elapsed / (iterations * block seconds) * 100
    state.counters["core_percent"] =
        benchmark::Counter(kBlock / kRate / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_Meters(benchmark::State& state) {
    const World& w = TheWorld();
    std::vector<LevelMeter> meters(kChannels, LevelMeter(kRate, WeightingKind::A));
    size_t block = 0;
    for (auto _ : state) {
        const size_t at = (block++ % kBlocksInSignal) * kBlock;
        for (int c = 0; c < kChannels; ++c) {
            meters[c].Process(w.channels[c].data() + at, kBlock);
        }
        benchmark::DoNotOptimize(meters[0].Fast());
    }
    SetCorePercent(state);
}

void Loudness(benchmark::State& state, size_t readEvery) {
    const World& w = TheWorld();
    LoudnessMeter loudness(kChannels, static_cast<unsigned long>(kRate));
    size_t block = 0;
    for (auto _ : state) {
        const size_t at = (block % kBlocksInSignal) * kBlock * kChannels;
        loudness.Add(w.interleaved.data() + at, kBlock);
        if (block++ % readEvery == 0) {
            benchmark::DoNotOptimize(loudness.Momentary());
            benchmark::DoNotOptimize(loudness.ShortTerm());
            benchmark::DoNotOptimize(loudness.Integrated());
            benchmark::DoNotOptimize(loudness.Range());
        }
    }
    SetCorePercent(state);
}

void BM_Loudness(benchmark::State& state) {
    Loudness(state, 5);
}
void BM_LoudnessReadEveryBlock(benchmark::State& state) {
    Loudness(state, 1);
}

void BM_ThirdOctaveBands(benchmark::State& state) {
    const World& w = TheWorld();
    const OctaveBands bands(3, kRate, kPoints);
    const double scale =
        OctaveBands::PowerScale(WindowFunction(WindowKind::Hann), kPoints, 32767.0);
    std::vector<double> levels(bands.Bands().size());
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c) {
            bands.Levels(w.spectrum[c].data(), w.gains.data(), scale, levels.data());
        }
        benchmark::DoNotOptimize(levels.data());
    }
    SetCorePercent(state);
}

// Everything together, as the analysis would run it per block, the loudness read every 5th.
void BM_AllTogether(benchmark::State& state) {
    const World& w = TheWorld();
    std::vector<LevelMeter> meters(kChannels, LevelMeter(kRate, WeightingKind::A));
    LoudnessMeter loudness(kChannels, static_cast<unsigned long>(kRate));
    const OctaveBands bands(3, kRate, kPoints);
    const double scale =
        OctaveBands::PowerScale(WindowFunction(WindowKind::Hann), kPoints, 32767.0);
    std::vector<double> levels(bands.Bands().size());
    size_t block = 0;
    for (auto _ : state) {
        const size_t index = block % kBlocksInSignal;
        for (int c = 0; c < kChannels; ++c) {
            meters[c].Process(w.channels[c].data() + index * kBlock, kBlock);
            bands.Levels(w.spectrum[c].data(), w.gains.data(), scale, levels.data());
        }
        loudness.Add(w.interleaved.data() + index * kBlock * kChannels, kBlock);
        if (block++ % 5 == 0) {
            benchmark::DoNotOptimize(loudness.Momentary());
            benchmark::DoNotOptimize(loudness.ShortTerm());
            benchmark::DoNotOptimize(loudness.Integrated());
            benchmark::DoNotOptimize(loudness.Range());
        }
        benchmark::DoNotOptimize(levels.data());
    }
    SetCorePercent(state);
}

// 16-bit blocks of the world's signal, as the device delivers them.
struct Int16Blocks {
    Int16Blocks() {
        const World& w = TheWorld();
        for (int b = 0; b < kBlocksInSignal; ++b) {
            SampleBlock* block = SampleBlock::Allocate(int32_t(kBlock * kChannels * 2));
            auto* samples = reinterpret_cast<int16_t*>(block->_pData);
            for (size_t i = 0; i < kBlock * kChannels; ++i)
                samples[i] =
                    int16_t(std::lround(32767.0 * w.interleaved[b * kBlock * kChannels + i]));
            block->_iLength = int32_t(kBlock * kChannels * 2);
            block->_nChannels = kChannels;
            block->_format = SampleFormat::Int16;
            block->_iSampleRate = uint32_t(kRate);
            blocks.push_back(block);
        }
    }
    ~Int16Blocks() {
        for (SampleBlock* block : blocks)
            SampleBlock::Free(block);
    }
    std::vector<SampleBlock*> blocks;
};

void MetersPanel(benchmark::State& state, bool on) {
    const World& w = TheWorld();
    static const Int16Blocks input;
    MetersSink sink;
    sink.SetWeighting(WeightingKind::A);
    sink.SetEnabled(on);
    const OctaveBands bands(3, kRate, kPoints);
    const double scale =
        OctaveBands::PowerScale(WindowFunction(WindowKind::Hann), kPoints, 32767.0);
    std::vector<double> levels(bands.Bands().size());
    size_t block = 0;
    // The panel asks every 100 ms: every 4.7th block.
    const double blocksPerTick = 0.1 * kRate / kBlock;
    double nextTick = 0;
    for (auto _ : state) {
        if (on && double(block) >= nextTick) {
            sink.RequestReading();
            nextTick += blocksPerTick;
        }
        sink.TakeBlock(*input.blocks[block++ % kBlocksInSignal]);
        if (on) {
            for (int c = 0; c < kChannels; ++c)
                bands.Levels(w.spectrum[c].data(), w.gains.data(), scale, levels.data());
        }
        benchmark::DoNotOptimize(levels.data());
    }
    SetCorePercent(state);
}

void BM_MetersPanel(benchmark::State& state) {
    MetersPanel(state, true);
}
void BM_MetersPanelOff(benchmark::State& state) {
    MetersPanel(state, false);
}

} // namespace

BENCHMARK(BM_MetersPanel);
BENCHMARK(BM_MetersPanelOff);
BENCHMARK(BM_Meters);
BENCHMARK(BM_Loudness);
BENCHMARK(BM_LoudnessReadEveryBlock);
BENCHMARK(BM_ThirdOctaveBands);
BENCHMARK(BM_AllTogether);
BENCHMARK_MAIN();
