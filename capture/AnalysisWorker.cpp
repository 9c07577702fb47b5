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

namespace {

uint32_t Pack(ChannelChoice choice) {
    return static_cast<uint32_t>(choice._kind) * 16 + static_cast<uint32_t>(choice._nChannel);
}

ChannelChoice Unpack(uint32_t packed) {
    return {static_cast<ChannelChoice::Kind>(packed / 16), static_cast<int>(packed % 16)};
}

} // namespace

AnalysisWorker::AnalysisWorker(SampleBlockQueue& queue, SpectrumAnalyser& analyser,
                               const AnalysisOptionsMailbox* pMailbox)
    : _queue(queue), _analyser(analyser), _choice(Pack(ChannelChoice{})), _pMailbox(pMailbox),
      _appliedChoice(Pack(ChannelChoice{})) {}

void AnalysisWorker::SetChannel(ChannelChoice choice) {
    _choice.store(Pack(choice));
}

AnalysisWorker::~AnalysisWorker() {
    Join();
}

void AnalysisWorker::SetTarget(ScopeTarget* pTarget) {
    // A worker waiting for the previous target's next frame hands over at once.
    if (_pTarget.exchange(pTarget) != pTarget && _bRunning.load())
        _queue.Wake();
}

void AnalysisWorker::Start(std::vector<std::string> channelNames) {
    // Never two loops on the same analyser and displays.
    Join();
    _vNames = std::move(channelNames);
    _nFramesTaken.store(0);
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

std::vector<const SpectrumAnalyser*> AnalysisWorker::ChannelAnalysers() const {
    std::vector<const SpectrumAnalyser*> channels;
    for (const auto& pChannel : _vChannels)
        channels.push_back(pChannel.get());
    return channels;
}

bool AnalysisWorker::IsRunning() const {
    return _bRunning.load();
}

void AnalysisWorker::Run() {
    // Named so that a profile or a debugger tells it from the program's other threads.
    pthread_setname_np(pthread_self(), "orvane-analysis");
    // The one analyser was Init-ed for this run; the channels' follow it.
    for (auto& pChannel : _vChannels)
        pChannel->Init(_analyser.SampleRate());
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
    _nFramesTaken.fetch_add(static_cast<uint64_t>(std::max(pBlock->FrameCount(), 0)),
                            std::memory_order_relaxed);
    if (_pSink != nullptr)
        _pSink->TakeBlock(*pBlock);
    Analyse(pBlock);
    SampleBlock::Free(pBlock);
    return true;
}

void AnalysisWorker::Deliver(const SpectrumRecord& record) {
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

int AnalysisWorker::Extract(const SampleBlock* pBlock, ChannelChoice choice, int channel) {
    const auto frames = static_cast<size_t>(pBlock->FrameCount());
    const auto n = static_cast<size_t>(pBlock->_nChannels);
    // Float sources reach the analysis in the 16-bit scale: full scale reads 0 dBFS alike.
    const bool isFloat = pBlock->_format == SampleFormat::Float32;
    const int16_t* p16 = pBlock->Samples();
    const float* pf = pBlock->Floats();
    const auto at = [&](size_t f, size_t c) {
        return isFloat ? pf[f * n + c] * 32767.0f : static_cast<float>(p16[f * n + c]);
    };
    _vChannel.resize(frames);
    int recordChannel = SpectrumRecord::kMix;
    switch (choice._kind) {
    case ChannelChoice::Kind::Single:
    case ChannelChoice::Kind::All:
        for (size_t f = 0; f < frames; ++f)
            _vChannel[f] = at(f, static_cast<size_t>(channel - 1));
        recordChannel = channel;
        break;
    case ChannelChoice::Kind::Mid:
    case ChannelChoice::Kind::Side: {
        const float sign = choice._kind == ChannelChoice::Kind::Mid ? 1.0f : -1.0f;
        for (size_t f = 0; f < frames; ++f)
            _vChannel[f] = 0.5f * (at(f, 0) + sign * at(f, 1));
        recordChannel =
            choice._kind == ChannelChoice::Kind::Mid ? SpectrumRecord::kMid : SpectrumRecord::kSide;
        break;
    }
    case ChannelChoice::Kind::Mix:
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (size_t c = 0; c < n; ++c)
                sum += at(f, c);
            _vChannel[f] = sum / static_cast<float>(n);
        }
        break;
    }
    _vChannel16.resize(frames);
    for (size_t f = 0; f < frames; ++f)
        _vChannel16[f] =
            static_cast<int16_t>(std::lrint(std::clamp(_vChannel[f], -32768.0f, 32767.0f)));
    return recordChannel;
}

bool AnalysisWorker::Analyse(const SampleBlock* pBlock) {
    const int32_t count = pBlock->FrameCount();
    if (count <= 0)
        return false;
    const uint32_t packed = _choice.load();
    ChannelChoice choice = Unpack(packed).For(pBlock->_nChannels);
    if (packed != _appliedChoice) {
        // Another channel: what was averaged and held was of the one before.
        _appliedChoice = packed;
        _analyser.Init(_analyser.SampleRate());
        for (auto& pChannel : _vChannels)
            pChannel->Init(_analyser.SampleRate());
    }
    _vChannelRecords.clear();
    if (choice._kind == ChannelChoice::Kind::All) {
        // Each channel with an analyser of its own; their records go with the mix's.
        const auto n = static_cast<size_t>(pBlock->_nChannels);
        while (_vChannels.size() < n) {
            _vChannels.push_back(std::make_unique<SpectrumAnalyser>(_pMailbox));
            _vChannels.back()->Init(_analyser.SampleRate());
        }
        while (_vNames.size() < n)
            _vNames.push_back(std::to_string(_vNames.size() + 1));
        for (size_t c = 1; c <= n; ++c) {
            Extract(pBlock, choice, static_cast<int>(c));
            SpectrumAnalyser& analyser = *_vChannels[c - 1];
            if (!analyser.Process(_vChannel.data(), static_cast<uint32_t>(count)))
                continue;
            SpectrumRecord record = Record(analyser, pBlock, static_cast<int>(c), nullptr);
            record._channelName = _vNames[c - 1];
            _vChannelRecords.push_back(record);
        }
        choice = ChannelChoice{};
    }
    const bool mono16 = pBlock->_nChannels == 1 && pBlock->_format == SampleFormat::Int16;
    const int16_t* pSamples = pBlock->Samples();
    int channel = SpectrumRecord::kMix;
    bool analysed = false;
    if (mono16 ||
        (choice._kind == ChannelChoice::Kind::Mix && pBlock->_format == SampleFormat::Int16)) {
        // 16-bit samples as they came, and the mix rounded to 16 bits as the sound layer always
        // mixed it: today's picture, exactly.
        if (!mono16) {
            _vChannel16.resize(static_cast<size_t>(count));
            MixToMono(pBlock->_pData, _vChannel16.size(), static_cast<unsigned>(pBlock->_nChannels),
                      _vChannel16.data());
            pSamples = _vChannel16.data();
        }
        analysed = _analyser.Process(pSamples, static_cast<uint32_t>(count));
    } else {
        channel = Extract(pBlock, choice, choice._nChannel);
        pSamples = _vChannel16.data();
        analysed = _analyser.Process(_vChannel.data(), static_cast<uint32_t>(count));
    }
    if (!analysed)
        return false;
    SpectrumRecord record = Record(_analyser, pBlock, channel, pSamples);
    record._vChannels = _vChannelRecords;
    Deliver(record);
    return true;
}

SpectrumRecord AnalysisWorker::Record(const SpectrumAnalyser& analyser, const SampleBlock* pBlock,
                                      int channel, const int16_t* pSamples) {
    SpectrumRecord record;
    record._vMagnitude = analyser.Magnitudes();
    record._vLevel = analyser.Levels();
    record._vAverageLevel = analyser.Averages();
    record._vPeakLevel = analyser.Peaks();
    record._pPeakSource = &analyser;
    record._nPoints = analyser.Points();
    record._window = analyser.Options()._window;
    record._weighting = analyser.Options()._weighting;
    record._oSplOffset = analyser.SplOffset();
    if (analyser.Options()._bDistortion)
        record._pDistortion = &analyser.Distortion();
    record._iSampleRate = analyser.SampleRate();
    record._iChannel = channel;
    record._pSamples = pSamples;
    record._nSamples = pSamples != nullptr ? static_cast<uint32_t>(pBlock->FrameCount()) : 0;
    record._stCaptured = pBlock->_stCaptured;
    record._stQueued = pBlock->_stQueued;
    return record;
}
