// The notification's own work per buffer: from a full buffer coming back from the device to its
// block being queued and the spare buffer handed back (ProcessData of the mono capture, driven by
// the scripted device). Reports the 50th and 99th percentile per buffer; the target for p99 is
// below 100 us. A consumer thread takes and frees the blocks meanwhile, as the worker would.

#include "capture/QorSoundCardMono.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "tests/support/WaveInFake.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// One buffer of the mono capture.
constexpr uint32_t kBufferBytes = QorSoundCard::kFramesPerBuffer * 2;

void BM_ProcessDataMono(benchmark::State& state) {
    WaveInFake fake;
    QorSoundCardMono card(fake);
    SampleBlockQueue queue;
    card.SetSleep([](int) {});
    card.Start(queue);

    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        while (!stop.load()) {
            if (SampleBlock* pBlock = queue.Take())
                SampleBlock::Free(pBlock);
            else
                std::this_thread::yield();
        }
    });

    std::vector<int16_t> samples(1024);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 37);
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        // The fake copies the data into the front buffer first, as the device would have.
        fake.Fill(kBufferBytes, samples.data());
        const auto start = std::chrono::steady_clock::now();
        fake.Deliver(kBufferBytes);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    stop.store(true);
    consumer.join();
    card.Stop();

    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros.empty() ? 0.0 : micros[static_cast<size_t>(q * (micros.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.empty() ? 0.0 : micros.back();
}

} // namespace

BENCHMARK(BM_ProcessDataMono)->UseManualTime()->Iterations(200000);

BENCHMARK_MAIN();
