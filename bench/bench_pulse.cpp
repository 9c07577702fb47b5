// Start -> first full 2048-byte buffer through the libpulse recording layer, on the sound server
// this process would use by default (scripts/measure-start.sh runs it on a private PulseAudio
// and a private PipeWire). The device is the one named by ORVANE_BENCH_DEVICE, or else the
// default output's monitor: what a user analysing the desktop's sound records. Each iteration
// opens the device, starts it, waits for the first full buffer and closes it again; the time
// reported is Start to that buffer (open_ms: the open before it).

#include "platform/audio/WaveInPulse.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

struct FirstBuffer {
    std::mutex cs; // guards bFull and when
    std::condition_variable cv;
    bool bFull = false;
    Clock::time_point when;
};

void OnData(HWaveIn, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t) {
    if (msg != WaveIn::WIM_DATA)
        return;
    auto* pFirst = reinterpret_cast<FirstBuffer*>(instance);
    const auto* pHdr = reinterpret_cast<const WaveHdr*>(param1);
    std::lock_guard lock(pFirst->cs);
    if (!pFirst->bFull && pHdr->dwBytesRecorded == pHdr->dwBufferLength) {
        pFirst->bFull = true;
        pFirst->when = Clock::now();
        pFirst->cv.notify_all();
    }
}

std::optional<uint32_t> DeviceUnderTest(WaveInPulse& waveIn) {
    if (const char* pName = std::getenv("ORVANE_BENCH_DEVICE")) {
        const std::optional<QStringList> names = waveIn.FriendlyNames();
        const qsizetype index = names ? names->indexOf(QString::fromUtf8(pName)) : -1;
        return index >= 0 ? std::optional<uint32_t>(static_cast<uint32_t>(index)) : std::nullopt;
    }
    return waveIn.DefaultMonitorDevice();
}

void BM_StartToFirstBuffer(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    WaveInPulse waveIn;
    const std::optional<uint32_t> device = DeviceUnderTest(waveIn);
    if (!device) {
        state.SkipWithError("no device to record (is a sound server running?)");
        return;
    }
    const WaveFormat format{WaveIn::WAVE_FORMAT_PCM, 1, rate, 2 * rate, 2, 16, 0};
    uint8_t memory[3][2048];
    double openMs = 0.0;
    double worstMs = 0.0;
    for (auto _ : state) {
        FirstBuffer first;
        HWaveIn h = 0;
        const auto opening = Clock::now();
        if (waveIn.Open(&h, *device, &format, &OnData, reinterpret_cast<uintptr_t>(&first),
                        WaveIn::CALLBACK_FUNCTION) != WaveInResult::MMSYSERR_NOERROR) {
            state.SkipWithError("the device did not open");
            return;
        }
        openMs += std::chrono::duration<double, std::milli>(Clock::now() - opening).count();
        WaveHdr hdr[3];
        for (int b = 0; b < 3; ++b) {
            hdr[b].lpData = memory[b];
            hdr[b].dwBufferLength = sizeof memory[b];
            waveIn.PrepareHeader(h, &hdr[b]);
            waveIn.AddBuffer(h, &hdr[b]);
        }
        const auto started = Clock::now();
        waveIn.Start(h);
        bool bArrived = false;
        {
            std::unique_lock lock(first.cs);
            bArrived =
                first.cv.wait_for(lock, std::chrono::seconds(5), [&] { return first.bFull; });
        }
        waveIn.Reset(h);
        for (WaveHdr& header : hdr)
            waveIn.UnprepareHeader(h, &header);
        waveIn.Close(h);
        if (!bArrived) {
            state.SkipWithError("no full buffer within 5 s of Start");
            return;
        }
        const std::chrono::duration<double> elapsed = first.when - started;
        state.SetIterationTime(elapsed.count());
        worstMs = std::max(worstMs, elapsed.count() * 1000.0);
    }
    state.counters["open_ms"] = openMs / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worstMs;
}

BENCHMARK(BM_StartToFirstBuffer)
    ->Arg(11025)
    ->Arg(48000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
