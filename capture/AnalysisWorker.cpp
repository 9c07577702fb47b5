#include "capture/AnalysisWorker.h"

#include <chrono>

#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SpectrumTransform.h"

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kTurnSleep{2};
// An idle worker waits this long at most for a block before it looks at the run flag again.
// Join wakes it at once; only a flag cleared without a Join is noticed this late.
constexpr std::chrono::milliseconds kIdleWait{50};

} // namespace

AnalysisWorker::AnalysisWorker(const std::atomic<bool>& bRecording, SampleBlockQueue& queue,
                               SpectrumTransform& transform, SpectrumAnalyser* pAnalyser)
    : _bRecording(bRecording), _queue(queue), _transform(transform), _pAnalyser(pAnalyser) {}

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
    if (_pAnalyser && _bMeasuring.load()) {
        if (pBlock->SampleCount() > 0 &&
            _pAnalyser->Process(pBlock->Samples(), static_cast<uint32_t>(pBlock->SampleCount())))
            Show(*_pAnalyser, pBlock);
    } else if (pBlock->SampleCount() >= static_cast<int32_t>(SpectrumTransform::kPoints)) {
        // A payload shorter than the transform would make it read past the copied samples (and
        // possibly past the buffer): such a block is dropped unanalysed.
        _transform.Transform(pBlock->Samples());
        if (ScopeTarget* pTarget = _pTarget.load()) {
            pTarget->UpdateScope(&_transform);
        }
    }
    SampleBlock::Free(pBlock);
    return true;
}

void AnalysisWorker::Show(const SpectrumAnalyser& analyser, const SampleBlock* pBlock) {
    // The displays read a transform record: the analyser's N points and N/2 magnitudes. The
    // waveform draws the first 512 samples of the record's block: a shorter block shows none.
    const std::span<const double> magnitudes = analyser.Magnitudes();
    _measured._pSamples = pBlock->SampleCount() >= static_cast<int32_t>(SpectrumTransform::kPoints)
                              ? pBlock->Samples()
                              : nullptr;
    _measured._nPoints = analyser.Points();
    _measured._iSampleRate = analyser.SampleRate();
    _measured._vMagnitude.assign(magnitudes.begin(), magnitudes.end());
    _measured._vMagnitude.resize(analyser.Points(), 0.0);
    if (ScopeTarget* pTarget = _pTarget.load())
        pTarget->UpdateScope(&_measured);
}
