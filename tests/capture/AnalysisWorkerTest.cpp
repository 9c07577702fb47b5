#include "capture/AnalysisWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "capture/SyntheticSource.h"
#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SpectrumTransform.h"

namespace {

const double kRoot512 = std::sqrt(512.0);

// Polls with a generous deadline: these tests check what happens, never how fast.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records what each hand-off carried and notices calls that overlap (two workers at once).
class RecordingTarget : public ScopeTarget {
public:
    struct Seen {
        int16_t firstSample;
        double bin0;      // magnitude 0 as handed over
        double sampleSum; // the 512 samples summed here, independently of the transform
        int peakBin;      // largest of bins 1..255
    };

    void UpdateScope(SpectrumTransform* pTransform) override {
        if (_nInside.fetch_add(1) != 0) {
            _bOverlap.store(true);
        }
        if (_holdFor.count() > 0) {
            std::this_thread::sleep_for(_holdFor);
        }
        const int16_t* p = pTransform->_pSamples;
        double sum = 0;
        for (uint32_t i = 0; i < pTransform->_nPoints; ++i) {
            sum += p[i];
        }
        const auto& mag = pTransform->_vMagnitude;
        const int peak =
            static_cast<int>(std::max_element(mag.begin() + 1, mag.begin() + 256) - mag.begin());
        {
            std::lock_guard<std::mutex> lock(_csSeen);
            _vSeen.push_back({p[0], mag[0], sum, peak});
        }
        _nInside.fetch_sub(1);
    }

    std::vector<Seen> SeenSoFar() const {
        std::lock_guard<std::mutex> lock(_csSeen);
        return _vSeen;
    }
    size_t Count() const { return SeenSoFar().size(); }
    bool Overlapped() const { return _bOverlap.load(); }

    std::chrono::microseconds _holdFor{0}; // set before the worker starts

private:
    mutable std::mutex _csSeen; // guards _vSeen
    std::vector<Seen> _vSeen;
    std::atomic<int> _nInside{0};
    std::atomic<bool> _bOverlap{false};
};

// Records the order of the worker's calls: the id (sample 0) of each result, and -1 for each
// FlushScope, -2 for one that must show everything (now = max). The first FlushScope after
// results asks to be called again askAgain later.
class PacingTarget : public ScopeTarget {
public:
    void UpdateScope(SpectrumTransform* pTransform) override {
        std::lock_guard<std::mutex> lock(_csCalls);
        _vCalls.push_back(pTransform->_pSamples[0]);
        _vUpdateTimes.push_back(Clock::now());
        _bWaiting = true;
    }
    std::optional<Clock::time_point> FlushScope(Clock::time_point now) override {
        std::lock_guard<std::mutex> lock(_csCalls);
        _vCalls.push_back(now == Clock::time_point::max() ? -2 : -1);
        _vFlushTimes.push_back(Clock::now());
        if (!_bWaiting || now == Clock::time_point::max()) {
            _bWaiting = false;
            return std::nullopt;
        }
        if (_stDue == Clock::time_point{}) {
            _stDue = now + askAgain;
            if (_stFirstDue == Clock::time_point{})
                _stFirstDue = _stDue;
            return _stDue;
        }
        if (now < _stDue) {
            return _stDue;
        }
        _bWaiting = false;
        _stDue = Clock::time_point{};
        return std::nullopt;
    }
    std::vector<int> Calls() const {
        std::lock_guard<std::mutex> lock(_csCalls);
        return _vCalls;
    }
    std::vector<Clock::time_point> FlushTimes() const {
        std::lock_guard<std::mutex> lock(_csCalls);
        return _vFlushTimes;
    }
    std::vector<Clock::time_point> UpdateTimes() const {
        std::lock_guard<std::mutex> lock(_csCalls);
        return _vUpdateTimes;
    }
    Clock::time_point FirstDue() const {
        std::lock_guard<std::mutex> lock(_csCalls);
        return _stFirstDue;
    }

    std::chrono::milliseconds askAgain{40}; // set before the worker starts

private:
    mutable std::mutex _csCalls; // guards every member below
    std::vector<int> _vCalls;
    std::vector<Clock::time_point> _vFlushTimes;
    std::vector<Clock::time_point> _vUpdateTimes;
    bool _bWaiting = false;
    Clock::time_point _stDue{};
    Clock::time_point _stFirstDue{};
};

// A 1024-sample block: sample 0 is the id, the rest a ramp that the tail half changes freely.
SampleBlock* MakeBlock(int16_t id, int32_t samples = 1024) {
    SampleBlock* pBlock = SampleBlock::Allocate(samples * 2 + 10);
    auto* p = reinterpret_cast<int16_t*>(pBlock->_pData);
    p[0] = id;
    for (int32_t i = 1; i < samples; ++i) {
        p[i] = static_cast<int16_t>(i < 512 ? (i * 7) % 201 - 100 : 30000);
    }
    pBlock->_iLength = samples * 2;
    return pBlock;
}

class AnalysisWorkerTest : public ::testing::Test {
protected:
    AnalysisWorkerTest() { _transform.Init(11025); }

    std::atomic<bool> _bRecording{false};
    SampleBlockQueue _queue;
    SpectrumTransform _transform;
    RecordingTarget _target;
    AnalysisWorker _worker{_bRecording, _queue, _transform}; // last: joined first
};

TEST_F(AnalysisWorkerTest, AnalysesBlocksInPushOrderFromFirst512Samples) {
    _worker.SetTarget(&_target);
    for (int16_t id = 0; id < 5; ++id) {
        _queue.Push(MakeBlock(id));
    }
    _bRecording = true;
    _worker.Start();
    for (int16_t id = 5; id < 40; ++id) {
        _queue.Push(MakeBlock(id));
    }
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 40; }));
    const auto seen = _target.SeenSoFar();
    for (int16_t id = 0; id < 40; ++id) {
        EXPECT_EQ(seen[id].firstSample, id);
        // Bin 0 is the sum of the first 512 samples over sqrt(512): the transform ran on this
        // block, and the tail of 30000s was left out.
        EXPECT_NEAR(seen[id].bin0, std::abs(seen[id].sampleSum) / kRoot512, 1e-6);
    }
}

TEST_F(AnalysisWorkerTest, TargetsSeeTheCaptureTimeOfTheBlockBeingHandedOver) {
    // Per block id: when its last sample was captured (0 = the layer could not tell).
    const std::vector<int64_t> captured = {5'000'000'000, 0, 5'042'666'666, 5'064'000'000};
    struct TimesTarget : ScopeTarget {
        explicit TimesTarget(const AnalysisWorker& worker) : _worker(worker) {}
        void UpdateScope(SpectrumTransform* pTransform) override {
            std::lock_guard<std::mutex> lock(_cs);
            _seen.emplace_back(pTransform->_pSamples[0], _worker.BlockCapturedAt());
        }
        const AnalysisWorker& _worker;
        std::mutex _cs; // guards _seen
        std::vector<std::pair<int16_t, Clock::time_point>> _seen;
    } target(_worker);
    _worker.SetTarget(&target);
    for (size_t id = 0; id < captured.size(); ++id) {
        SampleBlock* pBlock = MakeBlock(static_cast<int16_t>(id));
        pBlock->_stCaptured =
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(captured[id]));
        _queue.Push(pBlock);
    }
    _bRecording = true;
    _worker.Start();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(target._cs);
        return target._seen.size() == captured.size();
    }));
    _worker.Join();
    for (size_t id = 0; id < captured.size(); ++id) {
        EXPECT_EQ(target._seen[id].first, static_cast<int16_t>(id));
        EXPECT_EQ(target._seen[id].second.time_since_epoch(),
                  std::chrono::nanoseconds(captured[id]))
            << "block " << id;
    }
}

TEST_F(AnalysisWorkerTest, BlocksLeftAtStopAreAnalysedFirstAfterRestart) {
    _worker.SetTarget(&_target);
    _bRecording = true;
    _worker.Start();
    _queue.Push(MakeBlock(0));
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 1; }));
    _bRecording = false;
    ASSERT_TRUE(WaitFor([&] { return !_worker.IsRunning(); }));
    for (int16_t id = 1; id < 6; ++id) {
        _queue.Push(MakeBlock(id));
    }
    EXPECT_EQ(_queue.Count(), 5) << "a stopped worker takes nothing";

    _bRecording = true;
    _worker.Start();
    _queue.Push(MakeBlock(6));
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 7; }));
    const auto seen = _target.SeenSoFar();
    for (int16_t id = 0; id < 7; ++id) {
        EXPECT_EQ(seen[id].firstSample, id);
    }
}

TEST_F(AnalysisWorkerTest, WithoutTargetBlocksAreStillConsumed) {
    for (int16_t id = 0; id < 30; ++id) {
        _queue.Push(MakeBlock(id));
    }
    _bRecording = true;
    _worker.Start();
    ASSERT_TRUE(WaitFor([&] { return _queue.Count() == 0; }));
    // A target set later sees only what arrives afterwards.
    _worker.SetTarget(&_target);
    _queue.Push(MakeBlock(99));
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 1; }));
    EXPECT_EQ(_target.SeenSoFar()[0].firstSample, 99);
}

TEST_F(AnalysisWorkerTest, BlocksTooShortToAnalyseAreFreedUnshown) {
    _worker.SetTarget(&_target);
    _queue.Push(MakeBlock(1, 511));
    _queue.Push(MakeBlock(2, 8));
    _queue.Push(MakeBlock(3, 512));
    _bRecording = true;
    _worker.Start();
    ASSERT_TRUE(WaitFor([&] { return _queue.Count() == 0 && _target.Count() >= 1; }));
    _bRecording = false;
    _worker.Join();
    const auto seen = _target.SeenSoFar();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].firstSample, 3);
}

TEST_F(AnalysisWorkerTest, JoinAfterStopEndsTheLoop) {
    _bRecording = true;
    _worker.Start();
    EXPECT_TRUE(_worker.IsRunning());
    _bRecording = false;
    _worker.Join();
    EXPECT_FALSE(_worker.IsRunning());
    // Join returned after the worker's thread ended, so nothing can take this block any more.
    _queue.Push(MakeBlock(1));
    EXPECT_EQ(_queue.Count(), 1) << "nothing may run after Join";
}

TEST_F(AnalysisWorkerTest, JoinEndsTheLoopEvenWhileTheFlagIsSet) {
    _bRecording = true;
    _worker.Start();
    _worker.Join();
    EXPECT_FALSE(_worker.IsRunning());
}

TEST_F(AnalysisWorkerTest, QuickStopAndStartNeverRunsTwoLoops) {
    // Each hand-off lingers so that two loops, if they ever coexisted, would overlap inside it.
    _target._holdFor = std::chrono::microseconds(300);
    _worker.SetTarget(&_target);
    SyntheticSource source(_queue, 1024000, 4000.0, 8000.0);
    source.Start();
    for (int round = 0; round < 100; ++round) {
        _bRecording = true;
        _worker.Start();
        std::this_thread::sleep_for(std::chrono::microseconds(round % 5 * 700));
        _bRecording = false; // a stop: the loop may not have looked at the flag yet
    }
    _bRecording = true;
    _worker.Start();
    const size_t before = _target.Count();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() > before + 5; }));
    source.Stop();
    _bRecording = false;
    _worker.Join();
    EXPECT_FALSE(_target.Overlapped());
    EXPECT_FALSE(_worker.IsRunning());
}

// Blocks queued together reach the target before it is asked to show them, the target is asked
// again when it said its frame is due, and what it still holds at a stop is shown.
TEST_F(AnalysisWorkerTest, QueuedBlocksAreShownTogetherAndWhenDue) {
    PacingTarget target;
    _worker.SetTarget(&target);
    for (int16_t id = 0; id < 5; ++id) {
        _queue.Push(MakeBlock(id));
    }
    _bRecording = true;
    _worker.Start();
    // The first FlushScope asks to be called again 40 ms later; no block comes in between.
    ASSERT_TRUE(WaitFor([&] { return target.FlushTimes().size() >= 2; }));
    auto calls = target.Calls();
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, -1, -1}));
    EXPECT_GE(target.FlushTimes()[1], target.FirstDue());

    _queue.Push(MakeBlock(5));
    ASSERT_TRUE(WaitFor([&] { return target.Calls().size() >= 8; }));
    _bRecording = false;
    _worker.Join();
    calls = target.Calls();
    ASSERT_GE(calls.size(), 9u);
    EXPECT_EQ(calls[7], 5);
    EXPECT_EQ(calls.back(), -2) << "the result of block 5 is shown before the worker ends";
}

// A block that comes while a result waits for its frame is taken when the frame is due, with it,
// not on its arrival (no wake-up for it).
TEST_F(AnalysisWorkerTest, BlocksThatComeBeforeTheFrameIsDueAreTakenWithIt) {
    PacingTarget target;
    target.askAgain = std::chrono::milliseconds(200);
    _worker.SetTarget(&target);
    _bRecording = true;
    _worker.Start();
    _queue.Push(MakeBlock(1));
    ASSERT_TRUE(WaitFor([&] { return target.Calls().size() >= 2; })); // 1, then "not yet"
    _queue.Push(MakeBlock(2));
    ASSERT_TRUE(WaitFor([&] { return target.Calls().size() >= 4; }));
    EXPECT_EQ(target.Calls(), (std::vector<int>{1, -1, 2, -1}));
    EXPECT_GE(target.UpdateTimes()[1], target.FirstDue());
    _bRecording = false;
    _worker.Join();
}

// A result for another tab first makes the previous tab show what it holds.
TEST_F(AnalysisWorkerTest, AnotherTargetMakesThePreviousOneShowWhatItHolds) {
    PacingTarget first, second;
    first.askAgain = std::chrono::seconds(30); // would hold its result for the whole test
    _worker.SetTarget(&first);
    _bRecording = true;
    _worker.Start();
    _queue.Push(MakeBlock(1));
    ASSERT_TRUE(WaitFor([&] { return first.Calls().size() >= 2; }));
    _worker.SetTarget(&second);
    _queue.Push(MakeBlock(2));
    ASSERT_TRUE(WaitFor([&] { return !second.Calls().empty(); }));
    EXPECT_EQ(first.Calls(), (std::vector<int>{1, -1, -2}));
    EXPECT_EQ(second.Calls()[0], 2);
    _bRecording = false;
    _worker.Join(); // before the targets go
}

TEST_F(AnalysisWorkerTest, SyntheticSourceEndToEnd) {
    // 16 cycles per 512 samples: bin 16. Sample 0 of each block carries the block number.
    constexpr uint32_t kRate = 102400;
    const auto sine = SyntheticSource::Sine(kRate, 16.0 * kRate / 512, 12000.0);
    SyntheticSource source(_queue, kRate, [sine](uint64_t i) {
        return i % SyntheticSource::kBlockSamples == 0
                   ? static_cast<int16_t>(i / SyntheticSource::kBlockSamples)
                   : sine(i);
    });
    _worker.SetTarget(&_target);
    _bRecording = true;
    _worker.Start();
    source.Start();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() >= 12; }));
    source.Stop();
    const uint64_t pushed = source.BlocksPushed();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == pushed; }));
    EXPECT_FALSE(source.Failed());

    const auto seen = _target.SeenSoFar();
    for (size_t b = 0; b < seen.size(); ++b) {
        EXPECT_EQ(seen[b].firstSample, static_cast<int16_t>(b));
        EXPECT_EQ(seen[b].peakBin, 16);
    }
    // A restarted source continues the stream where it stopped.
    source.Start();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() > pushed; }));
    source.Stop();
    EXPECT_EQ(_target.SeenSoFar()[pushed].firstSample, static_cast<int16_t>(pushed));
}

} // namespace

// Measuring: each block goes through the analyser (here Hann, 2048 points, fed 1024-sample
// blocks; the first fills only half the points and gives no frame), and each frame gets its N
// points and magnitudes; the same blocks through a second
// analyser of the test give the same numbers. Off again, the classic 512-point transform returns.
TEST(AnalysisWorkerMeasuring, HandsTheAnalysersResultAndReturnsToTheClassicTransform) {
    class LastResult : public ScopeTarget {
    public:
        void UpdateScope(SpectrumTransform* pTransform) override {
            std::lock_guard<std::mutex> lock(_cs);
            _points.push_back(pTransform->_nPoints);
            _last = pTransform->_vMagnitude;
        }
        std::vector<uint32_t> Points() const {
            std::lock_guard<std::mutex> lock(_cs);
            return _points;
        }
        std::vector<double> Last() const {
            std::lock_guard<std::mutex> lock(_cs);
            return _last;
        }

    private:
        mutable std::mutex _cs; // guards _points and _last
        std::vector<uint32_t> _points;
        std::vector<double> _last;
    } target;

    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 2048;
    AnalysisOptionsMailbox mailbox;
    mailbox.Publish(options);
    SpectrumAnalyser analyser(&mailbox);
    analyser.Init(11025);
    SpectrumAnalyser reference;
    reference.Init(11025);
    reference.Apply(options);

    std::atomic<bool> recording{true};
    SampleBlockQueue queue;
    SpectrumTransform transform;
    transform.Init(11025);
    AnalysisWorker worker(recording, queue, transform, &analyser);
    worker.SetTarget(&target);
    worker.SetMeasuring(true);
    worker.Start();
    for (int16_t id = 0; id < 4; ++id) {
        SampleBlock* pBlock = MakeBlock(id);
        reference.Process(pBlock->Samples(), 1024);
        queue.Push(pBlock);
    }
    // The first block does not fill 2048 points: it gives no frame.
    ASSERT_TRUE(WaitFor([&] { return target.Points().size() == 3; }));
    EXPECT_EQ(target.Points(), (std::vector<uint32_t>{2048, 2048, 2048}));
    const std::vector<double> last = target.Last();
    ASSERT_EQ(last.size(), 2048u);
    for (size_t k = 0; k < 1024; ++k)
        ASSERT_EQ(last[k], reference.Magnitudes()[k]) << k;

    worker.SetMeasuring(false);
    queue.Push(MakeBlock(4));
    ASSERT_TRUE(WaitFor([&] { return target.Points().size() == 4; }));
    EXPECT_EQ(target.Points().back(), 512u);
    recording = false;
    worker.Join();
}
