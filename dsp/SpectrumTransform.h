#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// The 512-point forward transform of one block of signed 16-bit samples, and the record the displays
// read while the worker hands it to them.
//
// Contract:
// - X[k] = sum over n < 512 of x[n]·e^(−2πi·kn/512), no window, no offset removal, no input scaling.
// - Magnitudes are |X[k]|/√512 for k < 256; entries 256..511 of _vMagnitude stay 0.
// - Bin k stands for k × _iSampleRate / _nPoints hertz.
// - Transform reads exactly the first 512 samples behind its pointer, whatever the block holds beyond.
//
// Threads: Init on the UI thread while no worker runs; Transform and every reader on the analysis
// worker. The object has no lock: at most one thread uses it at a time.
class SpectrumTransform {
public:
    SpectrumTransform();
    ~SpectrumTransform();
    SpectrumTransform(const SpectrumTransform&) = delete;
    SpectrumTransform& operator=(const SpectrumTransform&) = delete;

    // Sizes every table (once; a repeated Init recomputes the same contents in the same arrays) and
    // records the sample rate in hertz. Must precede the first Transform.
    void Init(uint32_t sampleRate);

    // Records pSamples in _pSamples, transforms samples 0..511 and fills _vMagnitude[0..255].
    // The caller guarantees 512 readable samples. Calling it before Init aborts the program with a
    // message: that is a programming error, never a runtime condition. Allocates nothing.
    void Transform(const int16_t* pSamples);

    // Readable by the displays during their draw call on the worker thread; written by Init/Transform.
    const int16_t* _pSamples = nullptr;  // the block's samples; valid only during the hand-off
    uint32_t _nPoints = 0;               // N = 512 after Init
    uint32_t _iSampleRate = 0;           // hertz
    uint32_t _nStages = 0;               // log2 N = 9
    double _dScale = 0;                  // √N, the divisor of the magnitudes

    // Entry i is i with its 9 bits reversed (0, 256, 128, 384, ...).
    std::vector<uint32_t> _vBitReverse;
    // Working array of the transform, N complex values.
    std::vector<std::complex<double>> _vWork;
    // One table per butterfly stage: [0] empty, [s] (s = 1..9) has N entries, entry i = e^(−2πi·i/2^s).
    std::vector<std::vector<std::complex<double>>> _vTwiddle;
    // N entries: |X[k]|/√N for k < N/2, then zeros.
    std::vector<double> _vMagnitude;

private:
    struct FastTables;
    // Tables of the packed real-input transform that Transform actually runs; built by Init.
    FastTables* _pFast = nullptr;  // owned
};
