#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dsp/DistortionAnalyser.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/PeakReadout.h"
#include "dsp/WindowFunction.h"

// One analysed block as the displays and every other reader of results see it: the spectrum, the
// facts needed to read it (size, rate, channel, capture time) and the samples it came from. A
// plain record of views: it owns nothing and knows no transform engine.
//
// Units and sizes, for N = _nPoints (a power of two) and bins k < N/2 at k * _iSampleRate / N Hz:
//  - _vMagnitude: N/2 entries, |X[k]| / (a0 * sqrt(N)), X the transform of the windowed frame and
//    a0 the window's coherent gain (1 for the rectangular window: |X[k]| / sqrt(N));
//  - _vLevel, _vAverageLevel, _vPeakLevel: N/2 entries in dBFS each, or empty (averages while
//    averaging is off, held peaks while peak hold is off);
//  - _pSamples: the _nSamples samples of the analysed block (the latest ones: the frame ends with
//    them), in the 16-bit scale of the capture; the waveform shows them.
//
// Lifetime: every view points into the producer's storage (the analyser and the block being
// analysed) and is valid only during the call that hands the record over
// (ScopeTarget::UpdateScope). A reader that keeps anything copies it.
struct SpectrumRecord {
    using Clock = std::chrono::steady_clock;

    // Which channel the spectrum is of: kMix = the mean of all channels, 1..8 a single one,
    // kMid = (L+R)/2 and kSide = (L-R)/2 of the first two.
    static constexpr int kMix = 0;
    static constexpr int kMid = -1;
    static constexpr int kSide = -2;

    std::span<const double> _vMagnitude;
    std::span<const double> _vLevel;
    std::span<const double> _vAverageLevel;
    std::span<const double> _vPeakLevel;
    // The strongest peak of this frame: read from _pPeakSource on first ask while it is set (the
    // analyser's, valid as the views are), else _peak as given.
    const PeakSource* _pPeakSource = nullptr;
    PeakReading _peak;
    const PeakReading& Peak() const { return _pPeakSource ? _pPeakSource->Peak() : _peak; }

    const int16_t* _pSamples = nullptr;
    uint32_t _nSamples = 0;

    uint32_t _nPoints = 0; // N, the transform size
    WindowKind _window = WindowKind::Rectangular;
    WeightingKind _weighting = WeightingKind::Z; // of every level and of the peak's
    uint32_t _iSampleRate = 0;                   // hertz, the rate the block was captured at
    // A calibrated device's offset: every level + it is dB SPL (the levels carry the microphone
    // file's correction already). Nothing while the levels are dBFS.
    std::optional<double> _oSplOffset;
    // The distortion reading of the strongest tone while the analysis reads it
    // (AnalysisOptions::_bDistortion); nullptr otherwise.
    const DistortionReading* _pDistortion = nullptr;
    int _iChannel = kMix;
    // With every channel analysed on its own (the channel choice "all"), the record is the mix's
    // and these are the records of the block's channels, channel 1 first, each with its name
    // ("1 Left"); they carry no samples. Empty otherwise.
    std::span<const SpectrumRecord> _vChannels;
    std::string_view _channelName;

    // When the block's last sample was captured, as the source reports it; epoch 0 when the
    // source cannot tell.
    Clock::time_point _stCaptured{};
    // When the block reached the program (was queued for analysis); epoch 0 when unknown.
    Clock::time_point _stQueued{};

    uint32_t Bins() const { return _nPoints / 2; }
    double BinFrequency(uint32_t k) const {
        return _nPoints == 0 ? 0.0 : static_cast<double>(k) * _iSampleRate / _nPoints;
    }
};
