/*
 * Generates sample blocks on a thread of its own and pushes them into a queue at a steady rate.
 * Run fills a block, hands it over and then sleeps on _cvStop until the next deadline or until
 * Stop sets _bStop. A failed allocation ends the thread and is reported through Failed.
 */
#include "tests/support/SyntheticSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/WinException.h"

namespace {

constexpr int32_t kPayloadBytes = SyntheticSource::kBlockSamples * 2;
constexpr int32_t kRequested = kPayloadBytes + 10; // the capture side's payload + 10

} // namespace

SyntheticSource::SyntheticSource(SampleBlockQueue& queue, uint32_t sampleRate, Generator generator)
    : _queue(queue), _iSampleRate(sampleRate == 0 ? 1 : sampleRate),
      _generator(std::move(generator)) {}

SyntheticSource::SyntheticSource(SampleBlockQueue& queue, uint32_t sampleRate, double frequency,
                                 double amplitude)
    : SyntheticSource(queue, sampleRate, Sine(sampleRate, frequency, amplitude)) {}

SyntheticSource::Generator SyntheticSource::Sine(uint32_t sampleRate, double frequency,
                                                 double amplitude) {
    const double a = std::clamp(amplitude, -32767.0, 32767.0);
    // The phase advance per sample in radians: a frequency of a quarter of the rate gives pi/2, so
    // amplitude 1000 yields 0, 1000, 0, -1000.
    const double step = 6.283185307179586 * frequency / (sampleRate == 0 ? 1 : sampleRate);
    return [a, step](uint64_t index) {
        return static_cast<int16_t>(std::lround(a * std::sin(step * static_cast<double>(index))));
    };
}

SyntheticSource::~SyntheticSource() {
    Stop();
}

void SyntheticSource::Start() {
    // A thread that ended after a failed allocation is still joinable, so Stop must come before a
    // new Start.
    if (_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_csStop);
        _bStop = false;
    }
    _thread = std::thread(&SyntheticSource::Run, this);
}

void SyntheticSource::Stop() {
    {
        // Changing the flag under the lock keeps the wake-up from falling between the thread's
        // test of it and its wait.
        std::lock_guard<std::mutex> lock(_csStop);
        _bStop = true;
    }
    _cvStop.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
}

void SyntheticSource::Run() {
    using Clock = std::chrono::steady_clock;
    // At 11025 Hz a block lasts 1024 / 11025 s, about 92.9 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kBlockSamples) / _iSampleRate));
    auto due = Clock::now();
    int16_t samples[kBlockSamples];
    for (;;) {
        for (int32_t i = 0; i < kBlockSamples; ++i) {
            samples[i] = _generator(_iNextIndex++);
        }
        SampleBlock* pBlock = nullptr;
        try {
            pBlock = SampleBlock::Allocate(kRequested);
        } catch (const WinException&) {
            _bFailed.store(true);
            return;
        }
        std::memcpy(pBlock->_pData, samples, kPayloadBytes);
        pBlock->_iLength = kPayloadBytes;
        // The queue owns the block from here on, so it must not be touched after the push.
        _queue.Push(pBlock);
        _nPushed.fetch_add(1);

        // Deadlines advance by whole periods, so the average rate is exact whatever each wake-up
        // costs.
        due += period;
        std::unique_lock<std::mutex> lock(_csStop);
        // A deadline already past returns at once, so a delayed thread catches up by pushing the
        // missed blocks without a pause.
        if (_cvStop.wait_until(lock, due, [this] { return _bStop; })) {
            return;
        }
    }
}
