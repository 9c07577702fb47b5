#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/FrequencyWeighting.h"

// The A, C or Z weighting of IEC 61672-1 as a time-domain filter for one channel at the actual
// sample rate, for the level meters (the spectrum and the bands apply FrequencyWeighting's
// analytic gains per bin instead).
//
// Design: the standard's analog poles and zeros in second-order sections (A: s^2/(s+w1)^2,
// s^2/((s+w2)(s+w3)), w4^2/(s+w4)^2; C: s^2/(s+w1)^2, w4^2/(s+w4)^2), each taken to the z plane by
// the bilinear transform s = 2*rate*(1 - 1/z)/(1 + 1/z), then scaled to 0 dB at 1 kHz. What
// remains is the transform's warp near half the rate: the response falls to nothing at rate/2
// where the analog one does not. Against the analytic A curve at 48 kHz: within 0.1 dB up to
// 5 kHz, -0.5 dB at 8 kHz, -1.2 dB at 10 kHz, -2.7 dB at 12.5 kHz, -6 dB at 16 kHz (44.1 kHz:
// -1.5 dB at 10 kHz, -3.5 dB at 12.5 kHz); that is inside the class 1 limits of IEC 61672-1 at
// every nominal frequency below half the rate from 44.1 kHz up (FrequencyWeightingTest). Prewarping
// the f4 section moves its corner into place but costs +0.3 dB at 4 kHz, outside 0.1 dB where the
// meters matter most, so it is not done.
//
// Threads: one thread at a time (the analysis worker). No allocation after construction.
class WeightingFilter {
public:
    WeightingFilter() = default;
    // kind and the sample rate in hertz (> 0). Forgets the filter's state.
    WeightingFilter(WeightingKind kind, double sampleRate);

    WeightingKind Kind() const { return _kind; }
    // Clears the state, as if silence had always come in.
    void Reset();
    // Filters n samples; pIn and pOut may be the same array. Z copies.
    void Process(const float* pIn, float* pOut, size_t n);
    // The designed filter's gain in dB at hz (0 <= hz < rate/2), for comparison with the analytic
    // curve.
    double ResponseDb(double hz) const;

private:
    struct Section {
        double b0, b1, b2, a1, a2; // y = b0 x + b1 x' + b2 x'' - a1 y' - a2 y'' (a0 = 1)
    };
    static constexpr int kMaxSections = 3;

    WeightingKind _kind = WeightingKind::Z;
    double _dRate = 48000.0;
    int _nSections = 0;
    std::array<Section, kMaxSections> _sections{};
    std::array<std::array<double, 2>, kMaxSections> _state{}; // transposed direct form II
};
