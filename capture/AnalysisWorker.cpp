#include "capture/AnalysisWorker.h"

#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SpectrumTransform.h"

#include <algorithm>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

// An idle worker with nothing left to show waits this long at most for a block before it looks
// at the run flag again. Join wakes it at once; only a flag cleared without a Join is noticed
// this late. Longer than the time between two blocks at the lowest rate (93 ms), so that a
// running capture never wakes the worker for nothing.
constexpr std::chrono::milliseconds kIdleWait{1000};

} // namespace

AnalysisWorker::AnalysisWorker(const std::atomic<bool>& bRecording, SampleBlockQueue& queue,
                               SpectrumTransform& transform, SpectrumAnalyser* pAnalyser)
    : _bRecording(bRecording), _queue(queue), _transform(transform), _pAnalyser(pAnalyser) {}

AnalysisWorker::~AnalysisWorker() {
    Join();
}

void AnalysisWorker::SetTarget(ScopeTarget* pTarget) {
    // A worker waiting for the previous target's next frame hands over at once.
    if (_pTarget.exchange(pTarget) != pTarget && _bRunning.load())
        _queue.Wake();
}

void AnalysisWorker::Start() {
    // A stop followed at once by a start sets the run flag again before the old loop has looked
    // at it, so the old loop is told to end on its own request and joined before the new one
    // begins: never two loops on the same transform and displays.
    Join();
    _bEndRequested.store(false);
    _bRunning.store(true);
    try {
        _thread = std::thread(&AnalysisWorker::Run, this);
    } catch (...) {
        _bRunning.store(false); // no thread could be made: nothing runs
        throw;
    }
}

void AnalysisWorker::Join() {
    _bEndRequested.store(true);
    if (_thread.joinable()) {
        _queue.Wake();
        _thread.join();
    }
    _bRunning.store(false);
}

bool AnalysisWorker::IsRunning() const {
    return _bRunning.load();
}

void AnalysisWorker::Run() {
    // Named so that a profile or a debugger tells it from the program's other threads.
    pthread_setname_np(pthread_self(), "orvane-analysis");
    bool draining = false; // blocks were taken since the queue was last found empty
    Clock::time_point drainStart{};
    std::optional<Clock::time_point> due; // when the target asked to be called again
    for (;;) {
        if (!_bRecording.load() || _bEndRequested.load()) {
            break;
        }
        const bool took = Turn();
        if (took) {
            if (!draining) {
                draining = true;
                drainStart = Clock::now();
            }
            // Blocks queued together are shown together.
            if (Clock::now() - drainStart < kLongestDrain) {
                continue;
            }
        }
        draining = false;
        // Another tab came to the front while results waited for a frame: the one behind
        // shows them now.
        const bool handOver = _pFed != nullptr && _pTarget.load() != _pFed;
        due = Flush(handOver ? Clock::time_point::max() : Clock::now());
        if (took) {
            continue; // a backlog: shown so far, now on with it
        }
        if (due) {
            // The blocks that come before the frame is due are shown with it: taken then.
            _queue.WaitUntil(*due);
        } else {
            _queue.WaitForBlock(kIdleWait);
        }
    }
    // Every analysed block is shown, also the last ones before a stop.
    Flush(Clock::time_point::max());
    _pFed = nullptr;
    _bRunning.store(false);
}

std::optional<Clock::time_point> AnalysisWorker::Flush(Clock::time_point now) {
    if (_pFed == nullptr || !_bUnshown) {
        return std::nullopt;
    }
    const std::optional<Clock::time_point> due = _pFed->FlushScope(now);
    _bUnshown = due.has_value();
    return due;
}

bool AnalysisWorker::Turn() {
    SampleBlock* pBlock = _queue.Take();
    if (pBlock == nullptr) {
        return false;
    }
    // A payload shorter than the classic transform would make it read past the copied samples
    // (and possibly past the buffer): such a block is dropped unanalysed.
    SpectrumTransform* pResult = nullptr;
    if (_pAnalyser && _bMeasuring.load()) {
        if (Measure(pBlock))
            pResult = &_measured;
    } else if (pBlock->SampleCount() >= static_cast<int32_t>(SpectrumTransform::kPoints)) {
        _transform.Transform(pBlock->Samples());
        pResult = &_transform;
    }
    if (pResult != nullptr) {
        ScopeTarget* pTarget = _pTarget.load();
        if (pTarget != _pFed) {
            // Another tab became active: the previous one shows what it holds first.
            Flush(Clock::time_point::max());
            _pFed = pTarget;
        }
        if (pTarget != nullptr) {
            _stBlockQueued = pBlock->_stQueued;
            _stBlockCaptured = pBlock->_stCaptured;
            pTarget->UpdateScope(pResult);
            _bUnshown = true;
        }
    }
    SampleBlock::Free(pBlock);
    return true;
}

bool AnalysisWorker::Measure(const SampleBlock* pBlock) {
    if (pBlock->SampleCount() <= 0 ||
        !_pAnalyser->Process(pBlock->Samples(), static_cast<uint32_t>(pBlock->SampleCount())))
        return false;
    // The displays read a transform record: the analyser's N points and N/2 magnitudes. The
    // waveform draws the first 512 samples of the record's block: a shorter block shows none.
    const std::span<const double> magnitudes = _pAnalyser->Magnitudes();
    _measured._pSamples = pBlock->SampleCount() >= static_cast<int32_t>(SpectrumTransform::kPoints)
                              ? pBlock->Samples()
                              : nullptr;
    _measured._nPoints = _pAnalyser->Points();
    _measured._iSampleRate = _pAnalyser->SampleRate();
    _measured._vMagnitude.assign(magnitudes.begin(), magnitudes.end());
    _measured._vMagnitude.resize(_pAnalyser->Points(), 0.0);
    _measured._vAverageLevel = _pAnalyser->Averages();
    _measured._vPeakLevel = _pAnalyser->Peaks();
    _measured._peak = _pAnalyser->Peak();
    return true;
}
