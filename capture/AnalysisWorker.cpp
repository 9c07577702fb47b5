#include "capture/AnalysisWorker.h"

#include "capture/BlockSink.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumAnalyser.h"
#include "platform/audio/MonoMix.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

// An idle worker with nothing left to show waits this long at most for a block before it looks
// at its end request again; Join wakes it at once, so this only bounds a lost wake-up. Longer
// than the time between two blocks at the lowest rate (93 ms), so that a running capture never
// wakes the worker for nothing.
constexpr std::chrono::milliseconds kIdleWait{1000};

} // namespace

AnalysisWorker::AnalysisWorker(SampleBlockQueue& queue, SpectrumAnalyser& analyser)
    : _queue(queue), _analyser(analyser) {}

AnalysisWorker::~AnalysisWorker() {
    Join();
}

void AnalysisWorker::SetTarget(ScopeTarget* pTarget) {
    // A worker waiting for the previous target's next frame hands over at once.
    if (_pTarget.exchange(pTarget) != pTarget && _bRunning.load())
        _queue.Wake();
}

void AnalysisWorker::Start() {
    // Never two loops on the same analyser and displays.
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
        if (_bEndRequested.load()) {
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
    if (_pSink != nullptr)
        _pSink->TakeBlock(*pBlock);
    SpectrumRecord record;
    if (Analyse(pBlock, record)) {
        ScopeTarget* pTarget = _pTarget.load();
        if (pTarget != _pFed) {
            // Another tab became active: the previous one shows what it holds first.
            Flush(Clock::time_point::max());
            _pFed = pTarget;
        }
        if (pTarget != nullptr) {
            pTarget->UpdateScope(record);
            _bUnshown = true;
        }
    }
    SampleBlock::Free(pBlock);
    return true;
}

bool AnalysisWorker::Analyse(const SampleBlock* pBlock, SpectrumRecord& record) {
    const int32_t count = pBlock->FrameCount();
    if (count <= 0)
        return false;
    const int16_t* pSamples = pBlock->Samples();
    if (pBlock->_format == SampleFormat::Float32) {
        // The analysis reads the 16-bit scale: the mean of the channels, full scale 1.0 read as
        // 32767, rounded and held to the 16-bit range (a float file louder than full scale
        // clips here).
        const float* pFloats = pBlock->Floats();
        const int channels = pBlock->_nChannels;
        const float scale = 32767.0f / static_cast<float>(channels);
        _vMix.resize(static_cast<size_t>(count));
        for (int32_t f = 0; f < count; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += pFloats[f * channels + c];
            _vMix[static_cast<size_t>(f)] =
                static_cast<int16_t>(std::lrint(std::clamp(sum * scale, -32768.0f, 32767.0f)));
        }
        pSamples = _vMix.data();
    } else if (pBlock->_nChannels > 1) {
        // The mix, rounded as the sound layer always mixed it: today's picture.
        _vMix.resize(static_cast<size_t>(count));
        MixToMono(pBlock->_pData, _vMix.size(), static_cast<unsigned>(pBlock->_nChannels),
                  _vMix.data());
        pSamples = _vMix.data();
    }
    if (!_analyser.Process(pSamples, static_cast<uint32_t>(count)))
        return false;
    record._vMagnitude = _analyser.Magnitudes();
    record._vLevel = _analyser.Levels();
    record._vAverageLevel = _analyser.Averages();
    record._vPeakLevel = _analyser.Peaks();
    record._peak = _analyser.Peak();
    record._nPoints = _analyser.Points();
    record._window = _analyser.Options()._window;
    record._iSampleRate = _analyser.SampleRate();
    record._iChannel = SpectrumRecord::kMix;
    record._pSamples = pSamples;
    record._nSamples = static_cast<uint32_t>(count);
    record._stCaptured = pBlock->_stCaptured;
    record._stQueued = pBlock->_stQueued;
    return true;
}
