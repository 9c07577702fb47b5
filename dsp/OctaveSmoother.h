#pragma once

#include <cstdint>
#include <vector>

// Fractional-octave smoothing of a power spectrum: the value at bin k > 0 becomes the mean
// power over k * 2^(-1/(2n)) .. k * 2^(1/(2n)) bins (1/n octave around it, n = 3 .. 48), each
// bin standing for k - 1/2 .. k + 1/2 and counted with the fraction of it inside. Where the span
// is narrower than a bin the bin keeps its value; bin 0 (DC) is kept as it is. Powers, not
// decibels, are averaged, so a tone keeps its power spread over the span.
// The sums run over prefix sums in long double: a bin quieter than about 190 dB below the
// spectrum's total power reads that floor instead of its own value.
//
// Threads: a plain value, one thread at a time; construction allocates, Smooth does not.
class OctaveSmoother {
public:
    static constexpr int kMinFraction = 3;
    static constexpr int kMaxFraction = 48;

    // 1/fraction octave (clamped to kMinFraction..kMaxFraction) over spectra of nBins values.
    OctaveSmoother(int fraction, uint32_t nBins);

    int Fraction() const { return _iFraction; }
    // Smooths nBins powers from pPower into pOut (different arrays).
    void Smooth(const double* pPower, double* pOut);

private:
    int _iFraction;
    uint32_t _nBins;
    double _dHalfSpan;                 // 2^(1/(2n))
    std::vector<long double> _vPrefix; // nBins + 1: sum of the bins below each index
};
