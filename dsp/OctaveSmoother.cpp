/*
 * Replaces each bin's power by the mean over a fractional octave centred on it. Smooth first
 * builds running sums, so a window costs two lookups however wide it is. pOut must not overlap
 * pPower, because later windows still read the input of earlier bins.
 */
#include "dsp/OctaveSmoother.h"

#include <algorithm>
#include <cmath>

OctaveSmoother::OctaveSmoother(int fraction, uint32_t nBins)
    : _iFraction(std::clamp(fraction, kMinFraction, kMaxFraction)), _nBins(nBins),
      _dHalfSpan(std::exp2(1.0 / (2.0 * _iFraction))), _vPrefix(nBins + 1, 0.0L) {}

void OctaveSmoother::Smooth(const double* pPower, double* pOut) {
    if (_nBins == 0) {
        return;
    }
    long double* prefix = _vPrefix.data();
    prefix[0] = 0.0L;
    for (uint32_t k = 0; k < _nBins; ++k) {
        prefix[k + 1] = prefix[k] + pPower[k];
    }
    // The integral of the bins' powers from -1/2 to x (x in bins), bin k standing for
    // k - 1/2 .. k + 1/2.
    const double top = _nBins - 0.5;
    // For x = 2.25, m is 2: bins 0 and 1 count whole and bin 2 by 0.75.
    auto integral = [&](double x) {
        x = std::clamp(x, -0.5, top);
        const uint32_t m = std::min(static_cast<uint32_t>(x + 0.5), _nBins - 1);
        return prefix[m] + static_cast<long double>(x + 0.5 - m) * pPower[m];
    };
    pOut[0] = pPower[0];
    for (uint32_t k = 1; k < _nBins; ++k) {
        const double lo = std::max(k / _dHalfSpan, -0.5);
        const double hi = std::min(k * _dHalfSpan, top);
        // A window no wider than a bin has nothing to average; at 1/3 octave that holds up to bin
        // 4.
        if (hi - lo <= 1.0) {
            pOut[k] = pPower[k];
            continue;
        }
        const long double sum = integral(hi) - integral(lo);
        // Dividing by the clipped width keeps a flat spectrum flat at the top end. The lower limit
        // of 0 catches a slightly negative difference from rounding.
        pOut[k] = std::max(static_cast<double>(sum / (hi - lo)), 0.0);
    }
}
