/*
 * Averages power spectra bin by bin in one of three ways, or not at all. Configure sizes the
 * arrays for the mode and clears them through Reset, so it must come before Add. Add then updates
 * the average in place: exponential mode needs only the average and the elapsed time, while the
 * other two divide running sums by a frame count.
 */
#include "dsp/PowerAverager.h"

#include <algorithm>
#include <cmath>

void PowerAverager::Configure(AveragingMode mode, double timeConstant, uint32_t nFrames,
                              uint32_t nBins) {
    _mode = mode;
    _dTimeConstant = timeConstant;
    _nHistory = mode == AveragingMode::Linear ? std::max<uint32_t>(nFrames, 1) : 0;
    _nBins = nBins;
    const size_t bins = mode == AveragingMode::Off ? 0 : nBins;
    _vAverage.assign(bins, 0.0);
    _vSum.assign(mode == AveragingMode::Linear || mode == AveragingMode::Whole ? bins : 0, 0.0);
    _vHistory.assign(static_cast<size_t>(_nHistory) * (mode == AveragingMode::Linear ? bins : 0),
                     0.0f);
    // assign keeps old capacity, so memory from a larger setup is released here.
    _vAverage.shrink_to_fit();
    _vSum.shrink_to_fit();
    _vHistory.shrink_to_fit();
    Reset();
}

void PowerAverager::Reset() {
    _nFrames = 0;
    _dSeconds = 0.0;
    _iSlot = 0;
    std::fill(_vAverage.begin(), _vAverage.end(), 0.0);
    std::fill(_vSum.begin(), _vSum.end(), 0.0);
    std::fill(_vHistory.begin(), _vHistory.end(), 0.0f);
}

void PowerAverager::Add(const double* pPower, double frameSeconds) {
    if (_mode == AveragingMode::Off) {
        return;
    }
    double* avg = _vAverage.data();
    const uint32_t n = _nBins;
    if (_mode == AveragingMode::Exponential) {
        _dSeconds += frameSeconds;
        if (_nFrames == 0) {
            std::copy(pPower, pPower + n, avg);
        } else {
            // With tau = 1 s and frames of 0.1 s the first term is 0.0952. The second frame gets
            // 0.1 / 0.2 = 0.5, the tenth 0.1, and from the eleventh (0.0909) the exponential term
            // takes over.
            const double alpha =
                std::max(-std::expm1(-frameSeconds / _dTimeConstant), frameSeconds / _dSeconds);
            for (uint32_t k = 0; k < n; ++k) {
                avg[k] += alpha * (pPower[k] - avg[k]);
            }
        }
        ++_nFrames;
        return;
    }
    if (_mode == AveragingMode::Whole) {
        double* sum = _vSum.data();
        ++_nFrames;
        const double inv = 1.0 / static_cast<double>(_nFrames);
        for (uint32_t k = 0; k < n; ++k) {
            sum[k] += pPower[k];
            avg[k] = sum[k] * inv;
        }
        return;
    }

    float* slot = _vHistory.data() + static_cast<size_t>(_iSlot) * n;
    double* sum = _vSum.data();
    for (uint32_t k = 0; k < n; ++k) {
        const float stored = static_cast<float>(pPower[k]);
        // The sum takes in the rounded float, not the double, so that what is subtracted when the
        // slot is overwritten is the value that was added. Unused slots hold zero.
        sum[k] += static_cast<double>(stored) - static_cast<double>(slot[k]);
        slot[k] = stored;
    }
    _iSlot = (_iSlot + 1) % _nHistory;
    ++_nFrames;
    if (_iSlot == 0) {
        // A full turn of the history: start the sums afresh from what it holds.
        std::fill(_vSum.begin(), _vSum.end(), 0.0);
        for (uint32_t f = 0; f < _nHistory; ++f) {
            const float* frame = _vHistory.data() + static_cast<size_t>(f) * n;
            for (uint32_t k = 0; k < n; ++k) {
                sum[k] += frame[k];
            }
        }
    }
    const double inv = 1.0 / static_cast<double>(std::min<uint64_t>(_nFrames, _nHistory));
    for (uint32_t k = 0; k < n; ++k) {
        // Rounding in the add and subtract can leave a sum slightly below zero, which is no valid
        // power.
        avg[k] = std::max(sum[k], 0.0) * inv;
    }
}
