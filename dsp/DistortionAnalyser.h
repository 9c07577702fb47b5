#pragma once

#include <cstdint>
#include <vector>

#include "dsp/WindowFunction.h"

// One harmonic of a distortion reading.
struct HarmonicLevel {
    int _iOrder = 0;          // 2 .. 10
    double _dFrequency = 0.0; // hertz
    double _dLevel = 0.0;     // dB relative to full scale (as the fundamental's _dLevel)
    double _dRelative = 0.0;  // dB relative to the fundamental (dBc)
};

// What DistortionAnalyser reads from one spectrum. Ratios are of powers summed over lobes.
struct DistortionReading {
    bool _bValid = false;       // false: no fundamental found (silence, or none in range)
    double _dFundamental = 0.0; // hertz, the power-weighted centre of the fundamental's lobe
    double _dLevel = 0.0;       // the fundamental's level in dB (sine of amplitude fullScale = 0)
    double _dThdDb = 0.0;       // 10*log10(sum of the harmonics' powers / fundamental power)
    double _dThdPercent = 0.0;  // 100 * sqrt(that ratio)
    double _dThdNDb = 0.0;      // 10*log10((noise + harmonics) / fundamental)
    double _dThdNPercent = 0.0; // 100 * sqrt(that ratio)
    double _dSnrDb = 0.0;       // 10*log10(fundamental / noise)
    double _dSinadDb = 0.0;     // 10*log10((fundamental + noise + harmonics) / (noise + harmonics))
    std::vector<HarmonicLevel> _vHarmonics; // the harmonics below half the rate, by order
};

// Distortion and noise of the strongest tone of a power spectrum (or of the tone nearest a
// fundamental the caller names), in the usual way of an FFT analyser:
//  - each component's power is the sum of the bins of its window's main lobe: the bins within
//    MainLobeHalfWidth() of its centre (h * the fundamental's fractional bin for harmonic h), so
//    the window's scalloping drops out;
//  - harmonics 2 .. maxOrder (10 by default) that lie below half the rate;
//  - noise: every bin but DC (the lobe around bin 0), the fundamental's lobe and the harmonics'
//    lobes. THD+N and SINAD count the harmonics with the noise (everything but DC and the
//    fundamental); SNR leaves them out. The noise under the excluded lobes is not estimated: it
//    is (2 * halfwidth + 1) * (orders + 1) bins out of N/2, a few thousandths of a dB of the noise
//    at 65536 points.
// The window's side lobes count as noise; Blackman-Harris (-92 dB) or the flat-top keep that
// below the noise of a 16-bit signal, Hann does not (its side-lobe skirt alone reads about
// -60 dB THD+N near the fundamental).
//
// Threads: a plain value, one thread at a time. Read allocates only the list of harmonics.
class DistortionAnalyser {
public:
    static constexpr int kMaxOrder = 10;

    // Spectra of nPoints/2 + 1 bins (0..N/2) through the window at sampleRate hertz.
    DistortionAnalyser(WindowKind window, uint32_t nPoints, double sampleRate);

    // pPower: |X[k]|^2 for k = 0..N/2 of the unscaled transform of the windowed samples.
    // fundamentalHz > 0 reads the strongest bin within two lobe widths of it; 0 reads the
    // strongest bin above the DC lobe. fullScale: the amplitude that reads 0 dB.
    DistortionReading Read(const double* pPower, double fundamentalHz, double fullScale,
                           int maxOrder = kMaxOrder) const;

private:
    // Sum of the lobe's bins around fractional bin centre, and the range summed.
    double LobePower(const double* pPower, double centre, uint32_t* pFirst, uint32_t* pLast) const;

    WindowFunction _window;
    uint32_t _nPoints;
    double _dRate;
    int _iHalfWidth;
};
