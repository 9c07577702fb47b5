// The JACK client's costs.
//   BM_ProcessCopy/channels: what the process callback does with one 1024-frame period (copy
//     every input into the ring; the consumer frees the slot outside the timing's interest, a
//     store), for 2 and 8 channels. budget_pct: that time as a share of the period at 48 kHz.
//   BM_FirstBlock: Open (from "system") to the first block, on the JACK server this process
//     would use (JACK_DEFAULT_SERVER; scripts/jack.sh starts a private one); in periods from the
//     call and from its return, and the receiving thread's wake-ups per block over a second.
//     Skipped when no server answers.

#include "platform/jack/JackClient.h"
#include "platform/jack/JackPeriodRing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_ProcessCopy(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    constexpr uint32_t kFrames = 1024;
    JackPeriodRing ring(channels, kFrames, 64);
    std::vector<std::vector<float>> input(channels, std::vector<float>(kFrames));
    for (int c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < kFrames; ++i)
            input[c][i] = std::sin(0.01f * float(i + c));
    std::vector<const float*> ptr;
    for (const auto& in : input)
        ptr.push_back(in.data());
    int64_t stamp = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.Push(ptr.data(), kFrames, ++stamp));
        JackPeriodRing::Block block;
        if (ring.Front(&block))
            ring.Pop();
        benchmark::ClobberMemory();
    }
    const double perPeriodS =
        std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["budget_pct"] = 100 * perPeriodS / (double(kFrames) / 48000);
    state.SetBytesProcessed(int64_t(state.iterations()) * channels * kFrames * 4);
}
BENCHMARK(BM_ProcessCopy)->Arg(2)->Arg(8);

void BM_FirstBlock(benchmark::State& state) {
    JackClient jack;
    if (!jack.ListSources().error.empty()) {
        state.SkipWithError("no JACK server answers (scripts/jack.sh start)");
        return;
    }
    double periods = 0, afterOpen = 0;
    uint64_t blocks = 0, wakeups = 0;
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable cv;
        Clock::time_point first{};
        const auto opened = Clock::now();
        JackClient::OpenResult r = jack.Open("system", [&](const float* const*, int, int, int64_t) {
            std::lock_guard lock(m);
            if (first == Clock::time_point{}) {
                first = Clock::now();
                cv.notify_all();
            }
        });
        const auto returned = Clock::now();
        if (!r.ok()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return first != Clock::time_point{}; });
        }
        const double periodS = double(r.period) / r.rate;
        periods += std::chrono::duration<double>(first - opened).count() / periodS;
        afterOpen += std::chrono::duration<double>(first - returned).count() / periodS;
        state.SetIterationTime(std::chrono::duration<double>(first - opened).count());
        // Run a second on to count the receiver's wake-ups per block, once blocks flow.
        const JackClient::Stats before = jack.GetStats();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        blocks += jack.GetStats().blocks - before.blocks;
        wakeups += jack.GetStats().wakeups - before.wakeups;
        jack.Close();
    }
    state.counters["periods"] = periods / double(state.iterations());
    state.counters["after_open_periods"] = afterOpen / double(state.iterations());
    state.counters["wakeups_per_block"] = double(wakeups) / double(std::max<uint64_t>(blocks, 1));
}
BENCHMARK(BM_FirstBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
