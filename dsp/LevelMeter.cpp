/*
 * Turns one channel's samples into running level statistics. Process looks for clipping in the raw
 * input, filters it into a scratch buffer and updates the time-weighted means, their maxima, the
 * sum of squares and the peak. State is kept as linear values and becomes decibels only when a
 * reader asks, so reading never disturbs the measurement.
 */
#include "dsp/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t kPiece = 1024; // samples weighted at a time into the scratch array
}

// expm1 keeps precision where 1 - exp(-x) would cancel: Fast at 48 kHz has x = 1/6000, giving
// about 0.000167.
LevelMeter::LevelMeter(double sampleRate, WeightingKind weighting)
    : _dRate(sampleRate), _filter(weighting, sampleRate),
      _dFastAlpha(-std::expm1(-1.0 / (kFastSeconds * sampleRate))),
      _dSlowAlpha(-std::expm1(-1.0 / (kSlowSeconds * sampleRate))), _vWeighted(kPiece) {}

void LevelMeter::Reset() {
    _filter.Reset();
    _dFast = _dSlow = _dFastMax = _dSlowMax = _dSum = 0.0;
    _nSamples = 0;
    _fPeak = 0.0f;
    _bClipped = false;
}

void LevelMeter::Process(const float* pSamples, size_t count) {
    while (count > 0) {
        // Longer blocks go through in pieces that fit the scratch array, so no block size makes it
        // grow.
        const size_t n = std::min(count, kPiece);
        float inPeak = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            inPeak = std::max(inPeak, std::abs(pSamples[i]));
        }
        _bClipped = _bClipped || inPeak >= kClipLevel;

        float* w = _vWeighted.data();
        _filter.Process(pSamples, w, n);
        double fast = _dFast, slow = _dSlow, fastMax = _dFastMax, slowMax = _dSlowMax;
        double sum = 0.0;
        float peak = _fPeak;
        for (size_t i = 0; i < n; ++i) {
            const double x2 = static_cast<double>(w[i]) * w[i];
            sum += x2;
            fast += _dFastAlpha * (x2 - fast);
            slow += _dSlowAlpha * (x2 - slow);
            fastMax = std::max(fastMax, fast);
            slowMax = std::max(slowMax, slow);
            peak = std::max(peak, std::abs(w[i]));
        }
        _dFast = fast;
        _dSlow = slow;
        _dFastMax = fastMax;
        _dSlowMax = slowMax;
        _dSum += sum;
        _fPeak = peak;
        _nSamples += n;
        pSamples += n;
        count -= n;
    }
}

double LevelMeter::Level(double meanSquare) {
    // An amplitude of 0.5 has mean square 0.125 and reads 10*log10(0.25), about -6.02 dB.
    return meanSquare > 0 ? std::max(10.0 * std::log10(2.0 * meanSquare), kFloor) : kFloor;
}

double LevelMeter::Leq() const {
    return _nSamples > 0 ? Level(_dSum / static_cast<double>(_nSamples)) : kFloor;
}

double LevelMeter::Peak() const {
    return _fPeak > 0 ? std::max(20.0 * std::log10(static_cast<double>(_fPeak)), kFloor) : kFloor;
}
