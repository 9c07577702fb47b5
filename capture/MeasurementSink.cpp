/*
 * Each block is turned into interleaved floats once, and both meters are fed from that copy: the
 * level meter with the average of the channels, the loudness meter with the channels kept apart.
 * Both accumulate from construction on, so Leq and Lufs cover every accepted block so far.
 */
#include "capture/MeasurementSink.h"

#include "capture/SampleBlock.h"

#include <cmath>
#include <stdexcept>

MeasurementSink::MeasurementSink(int channels, uint32_t sampleRate, WeightingKind weighting)
    : _nChannels(channels), _level(double(sampleRate), weighting) {
    try {
        _pLoudness = std::make_unique<LoudnessMeter>(unsigned(channels), sampleRate);
    } catch (const std::runtime_error&) {
        _pLoudness.reset();
    }
}

void MeasurementSink::TakeBlock(const SampleBlock& block) {
    if (block._nChannels != _nChannels)
        return; // not the format the meters were made for
    const auto frames = static_cast<size_t>(block.FrameCount());
    const auto n = static_cast<size_t>(_nChannels);
    if (block._format == SampleFormat::Float32) {
        _vFrames.assign(block.Floats(), block.Floats() + frames * n);
    } else {
        _vFrames.resize(frames * n);
        for (size_t i = 0; i < frames * n; ++i)
            _vFrames[i] = float(block.Samples()[i]) / 32767.0f;
    }
    _vMix.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        // Dividing the sum by the channel count keeps the mix within full scale: two channels at
        // 0.8 give 0.8, not 1.6. Channels in opposite phase cancel, so 0.5 and -0.5 give 0.
        for (size_t c = 0; c < n; ++c)
            sum += _vFrames[f * n + c];
        _vMix[f] = sum / float(n);
    }
    _level.Process(_vMix.data(), frames);
    if (_pLoudness)
        _pLoudness->Add(_vFrames.data(), frames);
}

std::optional<double> MeasurementSink::Leq() const {
    if (_level.Seconds() <= 0)
        return std::nullopt;
    return _level.Leq();
}

std::optional<double> MeasurementSink::Lufs() const {
    if (!_pLoudness)
        return std::nullopt;
    const double lufs = _pLoudness->Integrated();
    if (!std::isfinite(lufs))
        return std::nullopt;
    return lufs;
}
