#pragma once

#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"

// Our own real-input transform for any size RealFft allows: the N samples are packed as N/2
// complex values z[m] = x[2m] + i*x[2m+1], a radix-4 Stockham FFT of N/2 points (with a radix-8
// pass first when N/2 is an odd power of two) transforms them, and a split step recovers the
// N/2 + 1 bins of the real input.
// Contract, threads and ownership: see RealFft.
class RadixFourFft final : public RealFft {
public:
    // nPoints: a power of two in [kMinPoints, kMaxPoints] (the caller checks; RealFft::Make does).
    // Fills the twiddle table; Execute allocates nothing.
    explicit RadixFourFft(uint32_t nPoints);

    Engine Kind() const override { return Engine::Ours; }
    double* Input() override { return _vInput.data(); }
    const std::complex<double>* Output() const override { return _vOutput.data(); }
    void Execute() override;

private:
    AlignedArray<double> _vInput;                // N samples
    AlignedArray<std::complex<double>> _vOutput; // N/2 + 1 bins
    // Two halves of N doubles each (N/2 real parts, then N/2 imaginary parts) that the passes
    // read and write in turn; their contents between calls mean nothing.
    AlignedArray<double> _vWork;
    // Per pass of length n > 4, in pass order: rows re w^(p*t), im w^(p*t) for t = 1..7 (radix 8,
    // p < n/8) or t = 1..3 (radix 4, p < n/4), w = exp(-2*pi*i/n). Then the split step's
    // exp(-2*pi*i*k/N), k < N/2: cosines, then sines with their sign.
    AlignedArray<double> _vTwiddle;
    size_t _nSplitTw = 0; // offset of the split step's table in _vTwiddle
};
