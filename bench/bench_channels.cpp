// The analysis worker with every channel analysed on its own: 8 channels of float at 192 kHz in
// JACK-sized blocks (1024 frames), Hann 8192 points, exponential averaging and peak hold, results
// handed to no display. Reports the share of one core the worker needs to keep up
// (core_fraction: its busy time over the audio's duration); the target is below 0.5.

#include "capture/AnalysisWorker.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/ChannelChoice.h"
#include "dsp/SpectrumAnalyser.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kRate = 192000;
constexpr int kChannels = 8;
constexpr int kFrames = 1024;

void BM_EveryChannel(benchmark::State& state) {
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 8192;
    options._averaging = AveragingMode::Exponential;
    options._peakHold = PeakHoldMode::Infinite;
    AnalysisOptionsMailbox mailbox;
    mailbox.Publish(options);
    SpectrumAnalyser analyser(&mailbox);
    analyser.Init(kRate);
    SampleBlockQueue queue;
    AnalysisWorker worker(queue, analyser, &mailbox);
    worker.SetChannel({ChannelChoice::Kind::All, 1});
    worker.Start();

    // A second of audio: each channel a tone of its own.
    const int blocks = int(kRate) / kFrames;
    std::vector<float> second(size_t(blocks) * kFrames * kChannels);
    for (size_t n = 0; n < second.size() / kChannels; ++n)
        for (int c = 0; c < kChannels; ++c)
            second[n * kChannels + size_t(c)] =
                float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * (c + 1) * double(n) / kRate));
    const int32_t bytes = kFrames * kChannels * int32_t(sizeof(float));
    uint64_t pushed = 0;
    double busy = 0; // seconds
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) {
            SampleBlock* pBlock = SampleBlock::Allocate(bytes);
            std::memcpy(pBlock->_pData, second.data() + size_t(b) * kFrames * kChannels,
                        size_t(bytes));
            pBlock->_iLength = bytes;
            pBlock->_nChannels = kChannels;
            pBlock->_format = SampleFormat::Float32;
            pBlock->_iSampleRate = kRate;
            queue.Push(pBlock);
        }
        pushed += uint64_t(blocks) * kFrames;
        while (worker.FramesTaken() < pushed)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        busy += seconds;
        state.SetIterationTime(seconds);
    }
    worker.Join();
    const double audioSeconds = double(pushed) / kRate;
    state.counters["core_fraction"] = audioSeconds > 0 ? busy / audioSeconds : 0.0;
}

} // namespace

BENCHMARK(BM_EveryChannel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
