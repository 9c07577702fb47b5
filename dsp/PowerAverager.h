#pragma once

#include <cstdint>
#include <vector>

#include "dsp/AnalysisOptions.h"

// The average of a sequence of power spectra (|X[k]|^2, never magnitudes: an average of
// magnitudes reads noise about 1 dB low, because the mean of a noise bin's magnitude is 0.886
// times its RMS value).
//  - Exponential: a[k] += alpha * (p[k] - a[k]) with alpha = 1 - exp(-T / tau) for a frame of T
//    seconds and the time constant tau, so that the weight of the past falls by 1/e every tau
//    seconds whatever the frame rate. Until about tau seconds have passed since the reset the
//    average is instead the running mean of the frames so far, each weighted by its length
//    (alpha = T / seconds since the reset, while that is the larger): the first frame is taken as
//    it is, and a steady signal reads its level from the first frame on, where an average that
//    started from zero, or from the first frame alone, would lag or carry that frame for
//    seconds.
//  - Linear: the mean of the latest N frames (a moving average); until N frames have arrived, the
//    mean of those there are. The history is kept as floats (relative rounding 6e-8, far below
//    0.01 dB); the running sums are recomputed from it whenever the history wraps, so rounding
//    left behind by a loud frame that has left cannot pile up.
//  - Whole: the mean of every frame since the reset, each counted once whatever its length (a
//    whole file's spectrum: Welch's average). The sums are kept in double: 2^53 is far beyond
//    any frame count, and every power is positive, so nothing cancels.
//  - Off: Average() is empty.
//
// Threads: one thread at a time (the analysis worker). Configure allocates; Add does not.
class PowerAverager {
public:
    // Sets the mode and its parameter for spectra of nBins values and forgets every frame.
    // timeConstant in seconds (> 0), nFrames >= 1; the caller passes clamped options.
    void Configure(AveragingMode mode, double timeConstant, uint32_t nFrames, uint32_t nBins);
    // Forgets every frame; the next Add starts a new average.
    void Reset();
    // Adds one spectrum of nBins powers covering frameSeconds (> 0) of signal.
    void Add(const double* pPower, double frameSeconds);

    AveragingMode Mode() const { return _mode; }
    // The average, nBins values (empty when Off); zeros before the first Add.
    const std::vector<double>& Average() const { return _vAverage; }
    // Frames in the average: for Linear at most N, for the others every frame since the reset.
    uint64_t Frames() const { return _nFrames; }

private:
    AveragingMode _mode = AveragingMode::Off;
    double _dTimeConstant = 1.0;
    uint32_t _nHistory = 0; // N of the linear average
    uint32_t _nBins = 0;
    uint64_t _nFrames = 0;
    double _dSeconds = 0.0;        // exponential: seconds of frames since the reset
    uint32_t _iSlot = 0;           // linear: history slot the next frame overwrites
    std::vector<double> _vAverage; // nBins
    std::vector<double> _vSum;     // linear: sum of the frames in the history; whole: of every
                                   // frame; nBins
    std::vector<float> _vHistory;  // linear: N frames of nBins, slot after slot
};
