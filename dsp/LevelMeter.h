#pragma once

#include <cstddef>
#include <vector>

#include "dsp/WeightingFilter.h"

// The sound level meter of one channel, after IEC 61672-1:
//  - Fast and Slow: exponentially time-weighted mean square with the time constants 0.125 s and
//    1 s, L(t) = 10*log10((1/tau) * integral of x^2(u) exp(-(t-u)/tau) du); per sample
//    m += (1 - exp(-1/(tau*rate))) * (x^2 - m), which holds a steady signal's mean square exactly;
//  - Leq: the mean square of every sample since the last Reset (linear, equal weight);
//  - FastMax and SlowMax: the highest Fast and Slow level reached since the Reset, sample by
//    sample;
//  - Peak: the largest |x| since the Reset;
//  - Clipped: some input sample reached -0.1 dBFS or more (|x| >= 10^(-0.1/20)), held until
//    Reset. It looks at the samples as they came in, before the weighting, since it is the
//    converter that clips.
// Fast, Slow, Leq and the peak see the samples after the weighting filter (Z passes them as
// they are).
//
// Scale: samples are floats with full scale 1.0. Mean-square levels are in dBFS with a sine of
// amplitude 1 reading 0 dBFS (10*log10(2 * mean square)), the scale of the spectrum; the peak
// is 20*log10(max |x|), so a full-scale sample reads 0 dBFS. Before any sample, and for
// silence, levels read kFloor. A sensitivity offset (dB SPL) is the caller's to add.
//
// Threads: one thread at a time (the analysis worker). No allocation after construction.
class LevelMeter {
public:
    static constexpr double kFastSeconds = 0.125;
    static constexpr double kSlowSeconds = 1.0;
    static constexpr double kFloor = -200.0;
    static constexpr float kClipLevel = 0.98855309f; // 10^(-0.1/20)

    LevelMeter() : LevelMeter(48000.0, WeightingKind::Z) {}
    // sampleRate in hertz (> 0), the weighting applied before every level but the clip indicator.
    LevelMeter(double sampleRate, WeightingKind weighting);

    // Forgets everything: levels, maxima, Leq, peak, clip; the filter's state.
    void Reset();
    // Takes count samples of this channel.
    void Process(const float* pSamples, size_t count);

    double Fast() const { return Level(_dFast); }
    double Slow() const { return Level(_dSlow); }
    double FastMax() const { return Level(_dFastMax); }
    double SlowMax() const { return Level(_dSlowMax); }
    double Leq() const;
    double Peak() const;
    bool Clipped() const { return _bClipped; }
    // Seconds of signal since the Reset.
    double Seconds() const { return static_cast<double>(_nSamples) / _dRate; }
    WeightingKind Weighting() const { return _filter.Kind(); }

private:
    static double Level(double meanSquare);

    double _dRate;
    WeightingFilter _filter;
    double _dFastAlpha; // 1 - exp(-1/(tau*rate))
    double _dSlowAlpha;
    double _dFast = 0.0; // mean squares
    double _dSlow = 0.0;
    double _dFastMax = 0.0;
    double _dSlowMax = 0.0;
    double _dSum = 0.0; // sum of squares since the Reset
    unsigned long long _nSamples = 0;
    float _fPeak = 0.0f;
    bool _bClipped = false;
    std::vector<float> _vWeighted; // scratch for one piece of a block
};
