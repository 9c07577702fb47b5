#pragma once

#include <complex>
#include <cstdint>

// The integer codes are stable: they are what the profile stores.
enum class WindowKind : int { Rectangular = 0, Hann = 1, BlackmanHarris = 2, FlatTop = 3 };

// A window of the cosine-sum family in its periodic form, the one spectral analysis uses:
//   w[n] = sum over m of (-1)^m * a_m * cos(2*pi*m*n/N), n < N,
// with Rectangular a0 = 1; Hann 0.5, 0.5; Blackman-Harris (4-term, -92 dB side lobes)
// 0.35875, 0.48829, 0.14128, 0.01168; flat-top (5-term) 0.21557895, 0.41663158, 0.277263158,
// 0.083578947, 0.006947368.
//
// Because the window is periodic, its figures are exact for every N:
//  - coherent gain = mean of w[n] = a0. Dividing a bin by N * a0 / 2 makes a sine of amplitude A
//    centred on that bin read A.
//  - equivalent noise bandwidth = N * sum w^2 / (sum w)^2 = (a0^2 + sum over m >= 1 of a_m^2 / 2)
//    / a0^2 bins: Rectangular 1, Hann 1.5, Blackman-Harris 2.0044, flat-top 3.7702. A noise
//    density reading divides a bin's power by it.
//
// A plain value; every member function may be called from any thread.
class WindowFunction {
public:
    static constexpr int kMaxTerms = 5;

    explicit WindowFunction(WindowKind kind);

    WindowKind Kind() const { return _kind; }
    double CoherentGain() const { return _dA[0]; }
    double NoiseBandwidthBins() const;
    // Half the width of the main lobe in bins (the number of cosine terms): a sine centred on
    // a bin leaks into this many bins on either side before the side lobes begin.
    int MainLobeHalfWidth() const { return _nTerms; }

    // w[n] for n < nPoints into pOut.
    void Fill(uint32_t nPoints, double* pOut) const;

    // The window's transform at d bins from its centre: sum over n < nPoints of
    // w[n] * exp(-2*pi*i*d*n/nPoints), for any real d (Kernel(N, 0) = N * a0). A sine
    // A*cos(2*pi*nu*n/N + phi) gives bin k the value
    //   A/2 * (exp(i*phi) * Kernel(N, k - nu) + exp(-i*phi) * Kernel(N, k + nu)),
    // which is what the peak readout fits.
    std::complex<double> Kernel(uint32_t nPoints, double d) const;
    // Kernel(nPoints, d0 + t) for t < count into pOut, count <= kMaxRun; cheaper than count calls
    // because neighbouring offsets share their terms.
    static constexpr int kMaxRun = 16;
    void KernelRun(uint32_t nPoints, double d0, int count, std::complex<double>* pOut) const;

private:
    WindowKind _kind;
    int _nTerms = 1;               // cosine terms in use, 1..kMaxTerms
    double _dA[kMaxTerms] = {1.0}; // a_m
};
