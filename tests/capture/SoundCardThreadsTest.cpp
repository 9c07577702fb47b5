#include "capture/AnalysisWorker.h"
#include "capture/QorSoundCardMono.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumRecord.h"
#include "tests/support/WaveInFake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records the first sample of every analysed block (worker thread) for the test thread.
class FirstSamples : public ScopeTarget {
public:
    void UpdateScope(const SpectrumRecord& record) override {
        std::lock_guard lock(_cs);
        _first.push_back(record._pSamples[0]);
    }
    std::vector<int16_t> Get() {
        std::lock_guard lock(_cs);
        return _first;
    }

private:
    std::mutex _cs; // guards _first
    std::vector<int16_t> _first;
};

// A device thread delivers counted buffers while the worker analyses them and the UI thread
// stops and starts again: every block reaches the worker once, in order.
TEST(SoundCardThreads, DeviceThreadWorkerAndUiThreadHandOverBlocksInOrder) {
    constexpr int kBuffers = 40;
    WaveInFake fake;
    QorSoundCardMono card(fake);
    FirstSamples target;
    AnalysisWorker worker(card._queue[0], card._analyser);
    worker.SetTarget(&target);

    int16_t next = 0;
    for (int round = 0; round < 2; ++round) {
        card.StartReading();
        worker.Start();
        std::thread device([&] {
            std::vector<int16_t> samples(1024);
            for (int k = 0; k < kBuffers; ++k) {
                for (int16_t& s : samples)
                    s = next++;
                while (!fake.DeliverFull(samples.data()))
                    std::this_thread::yield();
            }
        });
        device.join();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (target.Get().size() < static_cast<size_t>(kBuffers * (round + 1)) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        card.StopRecording();
        worker.Join();
    }
    const std::vector<int16_t> first = target.Get();
    ASSERT_EQ(first.size(), static_cast<size_t>(2 * kBuffers));
    for (size_t k = 0; k < first.size(); ++k)
        ASSERT_EQ(first[k], static_cast<int16_t>(k * 1024)) << k;
}

} // namespace
