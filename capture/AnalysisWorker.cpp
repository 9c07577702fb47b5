#include "capture/AnalysisWorker.h"

#include <chrono>

#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumTransform.h"

namespace {

constexpr std::chrono::milliseconds kTurnSleep{2};
// An idle worker waits this long at most for a block before it looks at the run flag again.
// Join wakes it at once; only a flag cleared without a Join is noticed this late.
constexpr std::chrono::milliseconds kIdleWait{50};

} // namespace

AnalysisWorker::AnalysisWorker(const std::atomic<bool>& bRecording, SampleBlockQueue& queue,
                               SpectrumTransform& transform)
    : _bRecording(bRecording), _queue(queue), _transform(transform) {}

AnalysisWorker::~AnalysisWorker() {
    Join();
}

void AnalysisWorker::SetTarget(ScopeTarget* pTarget) {
    _pTarget.store(pTarget);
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
    _queue.Wake();
    if (_thread.joinable()) {
        _thread.join();
    }
    _bRunning.store(false);
}

bool AnalysisWorker::IsRunning() const {
    return _bRunning.load();
}

void AnalysisWorker::Run() {
    for (;;) {
        std::this_thread::sleep_for(kTurnSleep);
        if (!_bRecording.load() || _bEndRequested.load()) {
            break;
        }
        if (!Turn()) {
            _queue.WaitForBlock(kIdleWait);
        }
    }
    _bRunning.store(false);
}

bool AnalysisWorker::Turn() {
    SampleBlock* pBlock = _queue.Take();
    if (pBlock == nullptr) {
        return false;
    }
    // A payload shorter than the transform would make it read past the copied samples (and
    // possibly past the buffer): such a block is dropped unanalysed.
    if (pBlock->SampleCount() >= static_cast<int32_t>(SpectrumTransform::kPoints)) {
        _transform.Transform(pBlock->Samples());
        if (ScopeTarget* pTarget = _pTarget.load()) {
            pTarget->UpdateScope(&_transform);
        }
    }
    SampleBlock::Free(pBlock);
    return true;
}
