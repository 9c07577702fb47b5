#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/PeakReadout.h"

// The 512-point forward transform of one block of signed 16-bit samples, and the record the
// displays read while they draw it.
//
// Contract: after Transform(p), _vMagnitude[k] = |X[k]| / sqrt(512) for k < 256, where
// X[k] = sum over n < 512 of p[n] * exp(-2*pi*i*k*n/512); entries 256..511 stay 0. Exactly the
// first 512 samples behind p are read, no window or offset removal is applied. Bin k stands for
// k * _iSampleRate / 512 hertz.
//
// Threads: Init on the UI thread while no worker runs; Transform and every reader on the analysis
// worker. No lock: at most one thread uses an instance at a time.
// Ownership: every array belongs to the transform. _pSamples is borrowed from the caller's block
// and is valid only while the worker hands this transform on (the block is freed right after).
class SpectrumTransform {
public:
    static constexpr uint32_t kPoints = 512;
    static constexpr uint32_t kStages = 9;

    SpectrumTransform();

    // Sets the size, rate, scale and stage count, sizes the arrays and fills the permutation and
    // twiddle tables. A repeated call recomputes the same contents in arrays of the same size.
    void Init(uint32_t sampleRate);

    // Records pSamples and fills _vMagnitude from its first 512 samples. The caller guarantees
    // 512 readable samples. Aborts with a message when Init has not run: the tables would be empty.
    // No allocation.
    void Transform(const int16_t* pSamples);

    // Filled by Transform / Init; read by the displays during their draw call.
    const int16_t* _pSamples = nullptr; // first sample of the block last transformed
    uint32_t _nPoints = 0;              // 512 after Init
    uint32_t _iSampleRate = 0;          // hertz, as given to Init
    uint32_t _nStages = 0;              // log2(512) = 9 after Init
    double _dScale = 0.0;               // sqrt(512): divisor of the magnitudes

    // Entry i is i with its 9 bits reversed (0, 256, 128, 384, ...).
    std::vector<uint32_t> _vBitReverse;
    // Working storage of the transform (N complex values); its contents between calls mean nothing.
    std::vector<std::complex<double>> _vWork;
    // Table s (1..9) has 512 entries (cos a, -sin a), a = 2*pi*i / 2^s; table 0 is empty.
    std::vector<std::vector<std::complex<double>>> _vTwiddle;
    // |X[k]| / sqrt(512) for k < 256; entries 256..511 stay 0.
    std::vector<double> _vMagnitude;

    // Set only on the record of the measurement analysis (SpectrumAnalyser), empty otherwise, and
    // valid as _pSamples is: the averaged and the held levels in dBFS (N/2 each, empty while
    // averaging or peak hold is off) and the reading of the strongest peak.
    std::span<const double> _vAverageLevel;
    std::span<const double> _vPeakLevel;
    PeakReading _peak;

private:
    void RequireInit() const;

    // Tables of the packed real-input algorithm that Transform runs (a 256-point complex FFT of
    // the sample pairs, then a split step), filled by Init. See the .cpp.
    std::vector<double> _vPassTw;  // twiddles of the three radix-4 passes that need them
    std::vector<double> _vSplitTw; // exp(-2*pi*i*k/512), k < 256: real parts, then imaginary
};
