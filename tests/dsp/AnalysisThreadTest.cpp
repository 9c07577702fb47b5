// Options changed on one thread while analysers run blocks on others, as the UI and the analysis
// workers do: run under ThreadSanitizer (label "threaded").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "DspReference.h"
#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/SpectrumAnalyser.h"

namespace {

using Clock = std::chrono::steady_clock;

// A whole number of cycles in the 64 blocks the workers repeat, so that the tone runs on without
// a seam and every frame, of any size, holds a clean tone.
constexpr double kTone = 3203.0 * 48000.0 / 65536.0; // 2345.95 Hz

// One analysis worker: analyses blocks of a tone until told to stop and reports what options it
// runs with. Any result whose arrays do not fit the options it claims counts as a fault.
class Worker {
public:
    explicit Worker(const AnalysisOptionsMailbox& mailbox) : _analyser(&mailbox) {
        _analyser.Init(48000);
        _thread = std::thread([this] { Run(); });
    }
    ~Worker() {
        _bStop.store(true);
        _thread.join();
    }

    uint64_t Blocks() const { return _nBlocks.load(); }
    uint64_t Faults() const { return _nFaults.load(); }
    uint32_t Points() const { return _nPoints.load(); }
    int Window() const { return _iWindow.load(); }
    int PeakHold() const { return _iPeakHold.load(); }

private:
    void Run() {
        const auto tone = DspReference::Tone(-10.0, kTone, 48000.0, 64 * 1024, 0.5);
        size_t block = 0;
        while (!_bStop.load()) {
            if (_analyser.Process(tone.data() + block * 1024, 1024)) {
                const AnalysisOptions& o = _analyser.Options();
                const size_t bins = o._nPoints / 2;
                const bool averaging = o._averaging != AveragingMode::Off;
                const bool holding = o._peakHold != PeakHoldMode::Off;
                if (_analyser.Levels().size() != bins || _analyser.Magnitudes().size() != bins ||
                    _analyser.Averages().size() != (averaging ? bins : 0) ||
                    _analyser.Peaks().size() != (holding ? bins : 0) || !_analyser.Peak()._bValid ||
                    std::fabs(_analyser.Peak()._dFrequency - kTone) > 0.1) {
                    _nFaults.fetch_add(1);
                }
                _nPoints.store(o._nPoints);
                _iWindow.store(static_cast<int>(o._window));
                _iPeakHold.store(static_cast<int>(o._peakHold));
                _nBlocks.fetch_add(1);
            }
            block = (block + 1) % 64;
            std::this_thread::yield();
        }
    }

    SpectrumAnalyser _analyser; // the worker thread's alone once it runs
    std::atomic<bool> _bStop{false};
    std::atomic<uint64_t> _nBlocks{0};
    std::atomic<uint64_t> _nFaults{0};
    std::atomic<uint32_t> _nPoints{0};
    std::atomic<int> _iWindow{-1};
    std::atomic<int> _iPeakHold{-1};
    std::thread _thread;
};

// Waits until done() holds, checking every millisecond, for at most 20 s.
template <typename Done> bool WaitFor(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

AnalysisOptions Choice(int i) {
    static const uint32_t sizes[] = {512, 65536, 2048, 1024, 16384, 4096};
    AnalysisOptions o;
    o._nPoints = sizes[i % 6];
    o._window = static_cast<WindowKind>(i % 4);
    o._averaging = static_cast<AveragingMode>(i % 3);
    o._peakHold = static_cast<PeakHoldMode>((i / 3) % 3);
    return o;
}

TEST(AnalysisThreads, OptionChangesWhileTwoWorkersRun) {
    AnalysisOptionsMailbox left, right;
    Worker a(left), b(right);
    // A full ring first, so that even the largest size has a whole tone in its frame.
    ASSERT_TRUE(WaitFor([&] { return a.Blocks() >= 64 && b.Blocks() >= 64; }));
    // Each change is applied by the worker at a block boundary, and every result fits its
    // options; the two workers rebuild their FFTW plans at the same time.
    for (int i = 0; i < 12; ++i) {
        const AnalysisOptions o = Choice(i);
        left.Publish(o);
        right.Publish(Choice(i + 5));
        if (i % 4 == 1) {
            left.RequestClear();
        }
        const AnalysisOptions p = Choice(i + 5);
        ASSERT_TRUE(WaitFor([&] {
            return a.Points() == o._nPoints && a.Window() == static_cast<int>(o._window) &&
                   a.PeakHold() == static_cast<int>(o._peakHold) && b.Points() == p._nPoints &&
                   b.Window() == static_cast<int>(p._window);
        })) << "change "
            << i << " never applied";
    }
    // Changes published without pause while the worker takes them (every block then finds a
    // new value), then a last one, which wins.
    const uint64_t start = a.Blocks();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int published = 0;
    while (a.Blocks() < start + 30 && Clock::now() < deadline) {
        left.Publish(Choice(published++));
    }
    EXPECT_GE(a.Blocks(), start + 30) << "the worker stalled";
    const AnalysisOptions last = Choice(published + 1);
    left.Publish(last);
    ASSERT_TRUE(WaitFor([&] {
        return a.Points() == last._nPoints && a.Window() == static_cast<int>(last._window) &&
               a.PeakHold() == static_cast<int>(last._peakHold);
    }));
    EXPECT_EQ(a.Faults(), 0u);
    EXPECT_EQ(b.Faults(), 0u);
}

} // namespace
