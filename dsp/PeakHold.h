#pragma once

#include <cstdint>
#include <vector>

#include "dsp/AnalysisOptions.h"

// The highest power each bin has reached, on power spectra.
//  - Decay: held[k] = max(p[k], held[k] * 10^(-decay * T / 10)) for a frame of T seconds: a held
//    level falls by `decay` dB per second until a new frame reaches it.
//  - Infinite: held[k] = max(p[k], held[k]) until Reset.
//  - Off: Held() is empty.
// The first frame after a reset is taken as it is.
//
// Threads: one thread at a time (the analysis worker). Configure allocates; Add does not.
class PeakHold {
public:
    // Sets the mode and the decay (dB per second, > 0) for spectra of nBins values and forgets
    // every frame.
    void Configure(PeakHoldMode mode, double decayDbPerSecond, uint32_t nBins);
    // Changes the decay and keeps what is held.
    void SetDecay(double decayDbPerSecond) { _dDecay = decayDbPerSecond; }
    void Reset();
    void Add(const double* pPower, double frameSeconds);

    PeakHoldMode Mode() const { return _mode; }
    // The held powers, nBins values (empty when Off); zeros before the first Add.
    const std::vector<double>& Held() const { return _vHeld; }

private:
    PeakHoldMode _mode = PeakHoldMode::Off;
    double _dDecay = 20.0; // dB per second
    bool _bEmpty = true;   // no frame since the last reset
    std::vector<double> _vHeld;
};
