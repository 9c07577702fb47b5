#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/WindowFunction.h"

// One fractional-octave band: exact centre and edges in hertz, and its nominal label.
struct OctaveBand {
    double _dCentre = 0.0;
    double _dLower = 0.0;  // centre * G^(-1/(2b))
    double _dUpper = 0.0;  // centre * G^(+1/(2b))
    std::string _sNominal; // "31.5", "1000", "12500"; see OctaveBands
};

// Fractional-octave bands of IEC 61260-1 (base 10, octave ratio G = 10^(3/10)) over a power
// spectrum, for 1/b octave with b = 1, 3, 6, 12 or 24.
//  - Centres: 1000 * G^(x/b) for odd b, 1000 * G^((2x+1)/(2b)) for even b (x integer); edges at
//    G^(+-1/(2b)) around them. The bands kept are those whose centre lies within the span of the
//    third-octave bands 25 Hz .. 20 kHz (22.4 Hz .. 22.4 kHz) and below half the rate: for 1/3
//    octave 25 Hz .. 20 kHz at 44.1 kHz and above, for 1/1 31.5 Hz .. 16 kHz. A band that reaches
//    past half the rate (20 kHz at 44.1 kHz: 17.8 .. 22.4 kHz) sums the bins there are.
//  - Nominal labels: for 1/1 and 1/3 the standard's nominal mid-band frequencies (the R10 series
//    25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, ... 20000); for the narrower bands, for which
//    the standard gives no table, the exact centre rounded to three significant digits.
//  - A band's level sums the power of the bins it covers: bin k stands for the frequencies
//    (k - 1/2 .. k + 1/2) * rate / N, and a bin cut by an edge counts with the fraction inside.
//
// Threads: a plain value, one thread at a time; construction allocates, Levels does not.
class OctaveBands {
public:
    static bool IsValidFraction(int b) { return b == 1 || b == 3 || b == 6 || b == 12 || b == 24; }

    // 1/b-octave bands for spectra of nPoints/2 bins at sampleRate hertz. Throws
    // std::invalid_argument for a fraction IsValidFraction refuses or nPoints < 2.
    OctaveBands(int fraction, double sampleRate, uint32_t nPoints);

    int Fraction() const { return _iFraction; }
    const std::vector<OctaveBand>& Bands() const { return _vBands; }

    // Levels in dB, one per band, into pLevelsDb: 10*log10(powerScale * sum of the band's powers),
    // at least kFloor. pPower: nPoints/2 powers; pGains: nullptr, or nPoints/2 power gains to
    // apply bin by bin first (a weighting, a calibration).
    static constexpr double kFloor = -200.0;
    void Levels(const double* pPower, const double* pGains, double powerScale,
                double* pLevelsDb) const;

    // The powerScale for |X[k]|^2 of an unscaled transform of nPoints samples through the window,
    // that makes a band holding a sine of amplitude fullScale read 0 dB: by Parseval a sine of
    // amplitude A puts N * (A/2)^2 * sum of w[n]^2 into the bins of its lobe, and its power A^2/2
    // is read relative to fullScale^2/2, so the scale is 4 / (fullScale^2 * N * sum of w[n]^2).
    // Noise reads its power in the band the same way.
    static double PowerScale(const WindowFunction& window, uint32_t nPoints, double fullScale);

private:
    struct Span {
        uint32_t first, last; // bins first..last (inclusive) with weights firstWeight and
        double firstWeight;   // lastWeight at the ends, 1 between
        double lastWeight;
    };

    int _iFraction;
    std::vector<OctaveBand> _vBands;
    std::vector<Span> _vSpans;
};
