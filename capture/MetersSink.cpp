/*
 * Measures blocks on the worker and hands finished readings to the UI thread. A block passes
 * through the enabled flag, a format check and, when something changed, Prepare; Measure then
 * feeds the meters piece by piece and Publish copies their values out under the lock. Requests
 * from the UI thread travel the other way through atomics which the worker picks up at its next
 * block, so the meters themselves are touched by the worker alone.
 */
#include "capture/MetersSink.h"

#include "capture/SampleBlock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

std::optional<double> Level(double db) {
    // A level at or below the meter's floor counts as no data, so the reading holds nothing rather
    // than the floor value.
    return db > LevelMeter::kFloor ? std::optional<double>(db) : std::nullopt;
}

std::optional<double> Loudness(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

MetersSink::MetersSink() : _vInterleaved(kPiece * SourceFormat::kMaxChannels), _vChannel(kPiece) {}

MetersSink::~MetersSink() = default;

void MetersSink::SetEnabled(bool on) {
    // Only the change from off to on clears; enabling again while on keeps the running totals. The
    // clear is counted before the flag is stored, so the first block that sees the flag also sees
    // the new count and gets new meters.
    if (on && !IsEnabled())
        Clear();
    _bEnabled.store(on, std::memory_order_release);
}

void MetersSink::SetWeighting(WeightingKind weighting) {
    _iWeighting.store(int(weighting), std::memory_order_relaxed);
}

void MetersSink::Clear() {
    // A reading the worker makes from before the clear is not published once this is counted
    // (Publish compares under the lock), and the one published before is emptied here.
    _nClears.fetch_add(1, std::memory_order_acq_rel);
    const std::lock_guard<std::mutex> lock(_csReading);
    _reading = MetersReading{};
}

MetersReading MetersSink::Reading() const {
    const std::lock_guard<std::mutex> lock(_csReading);
    return _reading;
}

void MetersSink::Prepare(int channels, uint32_t rate, WeightingKind weighting) {
    _nChannels = channels;
    _iRate = rate;
    _weighting = weighting;
    _vMeters.assign(size_t(channels), LevelMeter(double(rate), weighting));
    try {
        _pLoudness = std::make_unique<LoudnessMeter>(unsigned(channels), rate);
    } catch (const std::runtime_error&) {
        _pLoudness.reset(); // the levels go on without the loudness
    }
    _nFrames = 0;
    _loudness = MetersReading{};
    _bFresh = false;
}

void MetersSink::TakeBlock(const SampleBlock& block) {
    if (!_bEnabled.load(std::memory_order_acquire))
        return;
    const int channels = block._nChannels;
    if (channels < 1 || channels > SourceFormat::kMaxChannels || block._iSampleRate == 0)
        return;
    // The count is read once, before measuring. A Clear arriving during Measure leaves
    // _nClearsSeen behind, so Publish drops this reading and the next block makes the meters anew.
    const uint32_t clears = _nClears.load(std::memory_order_acquire);
    const auto weighting = WeightingKind(_iWeighting.load(std::memory_order_relaxed));
    if (clears != _nClearsSeen) {
        _nClearsSeen = clears;
        _bFresh = true;
    }
    // A change of channels, rate or weighting restarts everything, including the loudness and the
    // frame count, so that one reading never mixes two settings.
    if (_bFresh || channels != _nChannels || block._iSampleRate != _iRate ||
        weighting != _weighting)
        Prepare(channels, block._iSampleRate, weighting);
    Measure(block);
    Publish(_bReadingWanted.exchange(false, std::memory_order_acq_rel));
}

void MetersSink::Measure(const SampleBlock& block) {
    const auto n = size_t(_nChannels);
    const auto frames = size_t(block.FrameCount());
    const bool floats = block._format == SampleFormat::Float32;
    // Pieces keep the scratch arrays at the size given in the constructor, however long the block:
    // 2500 frames go through as 1024, 1024 and 452.
    for (size_t at = 0; at < frames; at += kPiece) {
        const size_t count = std::min(kPiece, frames - at);
        float* interleaved = _vInterleaved.data();
        if (floats) {
            std::copy_n(block.Floats() + at * n, count * n, interleaved);
        } else {
            const int16_t* samples = block.Samples() + at * n;
            for (size_t i = 0; i < count * n; ++i)
                interleaved[i] = float(samples[i]) / 32767.0f;
        }
        for (size_t c = 0; c < n; ++c) {
            for (size_t f = 0; f < count; ++f)
                _vChannel[f] = interleaved[f * n + c];
            _vMeters[c].Process(_vChannel.data(), count);
        }
        if (_pLoudness)
            _pLoudness->Add(interleaved, count);
    }
    _nFrames += frames;
}

void MetersSink::Publish(bool readLoudness) {
    // Without a request, the values kept in _loudness are repeated in the new reading. After
    // Prepare they are empty until a request has been served.
    if (readLoudness && _pLoudness) {
        _loudness.momentary = Loudness(_pLoudness->Momentary());
        _loudness.shortTerm = Loudness(_pLoudness->ShortTerm());
        _loudness.integrated = Loudness(_pLoudness->Integrated());
        _loudness.range = Loudness(_pLoudness->Range());
    }
    MetersReading reading;
    reading.channels = _nChannels;
    reading.sampleRate = _iRate;
    reading.frames = _nFrames;
    reading.weighting = _weighting;
    for (size_t c = 0; c < _vMeters.size(); ++c) {
        const LevelMeter& meter = _vMeters[c];
        MetersReading::Channel& out = reading.channel[c];
        out.fast = Level(meter.Fast());
        out.slow = Level(meter.Slow());
        out.leq = Level(meter.Leq());
        out.max = Level(meter.FastMax());
        out.peak = Level(meter.Peak());
        out.clipped = meter.Clipped();
    }
    reading.momentary = _loudness.momentary;
    reading.shortTerm = _loudness.shortTerm;
    reading.integrated = _loudness.integrated;
    reading.range = _loudness.range;
    const std::lock_guard<std::mutex> lock(_csReading);
    if (_nClears.load(std::memory_order_acquire) == _nClearsSeen)
        _reading = reading;
}
