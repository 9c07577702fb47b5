/*
 * Keeps a running maximum per bin that decays or stands still; Configure sizes the array, and Add
 * reads as many powers as it holds.
 */
#include "dsp/PeakHold.h"

#include <algorithm>
#include <cmath>

void PeakHold::Configure(PeakHoldMode mode, double decayDbPerSecond, uint32_t nBins) {
    _mode = mode;
    _dDecay = decayDbPerSecond;
    _vHeld.assign(mode == PeakHoldMode::Off ? 0 : nBins, 0.0);
    _vHeld.shrink_to_fit();
    Reset();
}

void PeakHold::Reset() {
    _bEmpty = true;
    std::fill(_vHeld.begin(), _vHeld.end(), 0.0);
}

void PeakHold::Add(const double* pPower, double frameSeconds) {
    if (_mode == PeakHoldMode::Off) {
        return;
    }
    double* held = _vHeld.data();
    const size_t n = _vHeld.size();
    if (_bEmpty) {
        std::copy(pPower, pPower + n, held);
        _bEmpty = false;
        return;
    }
    // A fall in decibels is a multiplication of power: 20 dB per second over 0.05 s is 1 dB, a
    // factor of about 0.794.
    const double factor =
        _mode == PeakHoldMode::Decay ? std::pow(10.0, -_dDecay * frameSeconds / 10.0) : 1.0;
    for (size_t k = 0; k < n; ++k) {
        held[k] = std::max(pPower[k], held[k] * factor);
    }
}
