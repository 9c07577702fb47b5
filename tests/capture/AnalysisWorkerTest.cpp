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
#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/SpectrumAnalyser.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/SyntheticSource.h"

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

// Records the order of the worker's calls: the id (sample 0) of each result, and -1 for each
// FlushScope, -2 for one that must show everything (now = max). The first FlushScope after
// results asks to be called again askAgain later.
class PacingTarget : public ScopeTarget {
public:
    void UpdateScope(const SpectrumRecord& record) override {
        std::lock_guard<std::mutex> lock(_csCalls);
        _vCalls.push_back(record._pSamples[0]);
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
    AnalysisWorkerTest() { _analyser.Init(11025); }

    SampleBlockQueue _queue;
    SpectrumAnalyser _analyser;
    RecordingTarget _target;
    AnalysisWorker _worker{_queue, _analyser}; // last: joined first
};

// The sum of the first 512 samples of a kept block, computed here independently of the analysis.
double First512Sum(const RecordingTarget::Kept& kept) {
    double sum = 0;
    for (size_t i = 0; i < 512 && i < kept.samples.size(); ++i)
        sum += kept.samples[i];
    return sum;
}

int PeakBin(const RecordingTarget::Kept& kept) {
    return static_cast<int>(std::max_element(kept.magnitudes.begin() + 1, kept.magnitudes.end()) -
                            kept.magnitudes.begin());
}

TEST_F(AnalysisWorkerTest, AnalysesBlocksInPushOrderFromFirst512Samples) {
    _worker.SetTarget(&_target);
    for (int16_t id = 0; id < 5; ++id) {
        _queue.Push(MakeBlock(id));
    }
    _worker.Start();
    for (int16_t id = 5; id < 40; ++id) {
        _queue.Push(MakeBlock(id));
    }
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 40; }));
    const auto seen = _target.Records();
    for (int16_t id = 0; id < 40; ++id) {
        EXPECT_EQ(seen[id].samples[0], id);
        EXPECT_EQ(seen[id].points, 512u);
        EXPECT_EQ(seen[id].rate, 11025u);
        EXPECT_EQ(seen[id].channel, SpectrumRecord::kMix);
        // Bin 0 is the sum of the first 512 samples over sqrt(512): the transform ran on this
        // block, and the tail of 30000s was left out.
        EXPECT_NEAR(seen[id].magnitudes[0], std::abs(First512Sum(seen[id])) / kRoot512, 1e-6);
    }
}

TEST_F(AnalysisWorkerTest, TargetsSeeTheCaptureTimeOfTheBlockBeingHandedOver) {
    // Per block id: when its last sample was captured (0 = the layer could not tell).
    const std::vector<int64_t> captured = {5'000'000'000, 0, 5'042'666'666, 5'064'000'000};
    _worker.SetTarget(&_target);
    for (size_t id = 0; id < captured.size(); ++id) {
        SampleBlock* pBlock = MakeBlock(static_cast<int16_t>(id));
        pBlock->_stCaptured =
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(captured[id]));
        _queue.Push(pBlock);
    }
    _worker.Start();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == captured.size(); }));
    _worker.Join();
    const auto seen = _target.Records();
    for (size_t id = 0; id < captured.size(); ++id) {
        EXPECT_EQ(seen[id].samples[0], static_cast<int16_t>(id));
        EXPECT_EQ(seen[id].captured.time_since_epoch(), std::chrono::nanoseconds(captured[id]))
            << "block " << id;
    }
}

TEST_F(AnalysisWorkerTest, BlocksLeftAtStopAreAnalysedFirstAfterRestart) {
    _worker.SetTarget(&_target);
    _worker.Start();
    _queue.Push(MakeBlock(0));
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 1; }));
    _worker.Join();
    for (int16_t id = 1; id < 6; ++id) {
        _queue.Push(MakeBlock(id));
    }
    EXPECT_EQ(_queue.Count(), 5) << "a stopped worker takes nothing";

    _worker.Start();
    _queue.Push(MakeBlock(6));
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == 7; }));
    EXPECT_EQ(_target.FirstSamples(), (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(AnalysisWorkerTest, WithoutTargetBlocksAreStillConsumed) {
    for (int16_t id = 0; id < 30; ++id) {
        _queue.Push(MakeBlock(id));
    }
    _worker.Start();
    ASSERT_TRUE(WaitFor([&] { return _queue.Count() == 0; }));
    // A target set later sees what arrives afterwards, and at most the block the worker took
    // last, which it may still be analysing when the target comes.
    _worker.SetTarget(&_target);
    _queue.Push(MakeBlock(99));
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<int16_t> seen = _target.FirstSamples();
        return !seen.empty() && seen.back() == 99;
    }));
    const std::vector<int16_t> seen = _target.FirstSamples();
    EXPECT_TRUE(seen == std::vector<int16_t>{99} || seen == (std::vector<int16_t>{29, 99}));
}

// Blocks before the first 512 samples have come are freed unshown; from then on a short block is
// analysed with the samples before it.
TEST_F(AnalysisWorkerTest, BlocksTooShortToAnalyseAreFreedUnshown) {
    _worker.SetTarget(&_target);
    _queue.Push(MakeBlock(1, 300));
    _queue.Push(MakeBlock(2, 8));
    _queue.Push(MakeBlock(3, 512));
    _queue.Push(MakeBlock(4, 8));
    _worker.Start();
    ASSERT_TRUE(WaitFor([&] { return _queue.Count() == 0 && _target.Count() >= 2; }));
    _worker.Join();
    EXPECT_EQ(_target.FirstSamples(), (std::vector<int16_t>{3, 4}));
}

TEST_F(AnalysisWorkerTest, JoinEndsTheLoop) {
    _worker.Start();
    EXPECT_TRUE(_worker.IsRunning());
    _worker.Join();
    EXPECT_FALSE(_worker.IsRunning());
    // Join returned after the worker's thread ended, so nothing can take this block any more.
    _queue.Push(MakeBlock(1));
    EXPECT_EQ(_queue.Count(), 1) << "nothing may run after Join";
}

TEST_F(AnalysisWorkerTest, QuickStopAndStartNeverRunsTwoLoops) {
    // Each hand-off lingers so that two loops, if they ever coexisted, would overlap inside it.
    _target.HoldFor(std::chrono::microseconds(300));
    _worker.SetTarget(&_target);
    SyntheticSource source(_queue, 1024000, 4000.0, 8000.0);
    source.Start();
    // Start joins the loop before it: restarts at any moment, also inside a hand-over.
    for (int round = 0; round < 100; ++round) {
        _worker.Start();
        std::this_thread::sleep_for(std::chrono::microseconds(round % 5 * 700));
    }
    const size_t before = _target.Count();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() > before + 5; }));
    source.Stop();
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
    _worker.Start();
    // The first FlushScope asks to be called again 40 ms later; no block comes in between.
    ASSERT_TRUE(WaitFor([&] { return target.FlushTimes().size() >= 2; }));
    auto calls = target.Calls();
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, -1, -1}));
    EXPECT_GE(target.FlushTimes()[1], target.FirstDue());

    _queue.Push(MakeBlock(5));
    ASSERT_TRUE(WaitFor([&] { return target.Calls().size() >= 8; }));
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
    _worker.Start();
    _queue.Push(MakeBlock(1));
    ASSERT_TRUE(WaitFor([&] { return target.Calls().size() >= 2; })); // 1, then "not yet"
    _queue.Push(MakeBlock(2));
    ASSERT_TRUE(WaitFor([&] { return target.Calls().size() >= 4; }));
    EXPECT_EQ(target.Calls(), (std::vector<int>{1, -1, 2, -1}));
    EXPECT_GE(target.UpdateTimes()[1], target.FirstDue());
    _worker.Join();
}

// A result for another tab first makes the previous tab show what it holds.
TEST_F(AnalysisWorkerTest, AnotherTargetMakesThePreviousOneShowWhatItHolds) {
    PacingTarget first, second;
    first.askAgain = std::chrono::seconds(30); // would hold its result for the whole test
    _worker.SetTarget(&first);
    _worker.Start();
    _queue.Push(MakeBlock(1));
    ASSERT_TRUE(WaitFor([&] { return first.Calls().size() >= 2; }));
    _worker.SetTarget(&second);
    _queue.Push(MakeBlock(2));
    ASSERT_TRUE(WaitFor([&] { return !second.Calls().empty(); }));
    EXPECT_EQ(first.Calls(), (std::vector<int>{1, -1, -2}));
    EXPECT_EQ(second.Calls()[0], 2);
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
    _worker.Start();
    source.Start();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() >= 12; }));
    source.Stop();
    const uint64_t pushed = source.BlocksPushed();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() == pushed; }));
    EXPECT_FALSE(source.Failed());

    const auto seen = _target.Records();
    for (size_t b = 0; b < seen.size(); ++b) {
        EXPECT_EQ(seen[b].samples[0], static_cast<int16_t>(b));
        EXPECT_EQ(PeakBin(seen[b]), 16);
    }
    // A restarted source continues the stream where it stopped.
    source.Start();
    ASSERT_TRUE(WaitFor([&] { return _target.Count() > pushed; }));
    source.Stop();
    EXPECT_EQ(_target.FirstSamples()[pushed], static_cast<int16_t>(pushed));
}

} // namespace

// The analyser's options reach the worker's results from the next block on: Hann 2048 points
// (fed 1024-sample blocks; the first fills only half the points and gives no frame) give the N
// points and magnitudes a second analyser of the test gives for the same blocks; the classic
// options again give the 512-point transform.
TEST(AnalysisWorkerOptions, HandsTheAnalysersResultAndReturnsToTheClassicTransform) {
    RecordingTarget target;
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

    SampleBlockQueue queue;
    AnalysisWorker worker(queue, analyser);
    worker.SetTarget(&target);
    worker.Start();
    for (int16_t id = 0; id < 4; ++id) {
        SampleBlock* pBlock = MakeBlock(id);
        reference.Process(pBlock->Samples(), 1024);
        queue.Push(pBlock);
    }
    ASSERT_TRUE(WaitFor([&] { return target.Count() == 3; }));
    std::vector<RecordingTarget::Kept> seen = target.Records();
    for (const RecordingTarget::Kept& kept : seen)
        EXPECT_EQ(kept.points, 2048u);
    const std::vector<double>& last = seen.back().magnitudes;
    ASSERT_EQ(last.size(), 1024u);
    for (size_t k = 0; k < 1024; ++k)
        ASSERT_EQ(last[k], reference.Magnitudes()[k]) << k;

    mailbox.Publish(AnalysisOptions{});
    queue.Push(MakeBlock(4));
    ASSERT_TRUE(WaitFor([&] { return target.Count() == 4; }));
    seen = target.Records();
    EXPECT_EQ(seen.back().points, 512u);
    EXPECT_EQ(seen.back().magnitudes.size(), 256u);
    worker.Join();
}
