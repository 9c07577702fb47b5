#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "dsp/WindowFunction.h"

// One reading of the strongest peak: its frequency between bins and its level.
struct PeakReading {
    bool _bValid = false;     // false when the spectrum has no peak (silence)
    double _dBin = 0.0;       // fractional bin nu; the frequency is nu * rate / N
    double _dFrequency = 0.0; // hertz
    double _dLevel = 0.0;     // dBFS of the sine that fits the peak, at least Dbfs::kFloor
};

// What reads the strongest peak of the frame it holds when asked (reading it fits the window's
// lobe, which a reader that shows no peak need not pay for).
class PeakSource {
public:
    virtual const PeakReading& Peak() const = 0;

protected:
    ~PeakSource() = default;
};

// Reads the strongest peak of a windowed spectrum as the sine that explains it best.
//
// Bin j of a transform of A*cos(2*pi*nu*n/N + phi) through the window is exactly
//   X[j] = c * W(j - nu) + conj(c) * W(j + nu), c = A/2 * exp(i*phi),
// W being the window's kernel (WindowFunction::Kernel): the first term is the sine's own lobe,
// the second its image at -nu, which pulls every estimator that ignores it, most with the
// rectangular window and near either end of the band. For a trial nu the best c follows from
// linear least squares over the bins around the peak (k - h .. k + h); the reading is the nu
// whose fit leaves the smallest residual, found by golden-section search over k - 0.6 .. k + 0.6
// to below 1e-7 bins, and the level is 20*log10(2|c| / 32767), the scalloping undone.
// h is 1 for the rectangular and Hann windows, 3 for Blackman-Harris and 4 for the flat-top (one
// bin less than half the main lobe, at least 1). With the window's exact kernel a steady sine is
// read without bias by every window at every level; what remains is the noise in the bins (for
// 16-bit samples, their rounding). Reached for a sine of -6 to -40 dBFS from 200 Hz to 5 kHz:
// at 512 points / 11025 Hz within 0.002 Hz (rectangular, Hann), 0.005 Hz (Blackman-Harris),
// 0.008 Hz (flat-top); at 65536 points / 48000 Hz within 1e-4 Hz; the level within 0.01 dB.
//
// Threads: a plain value, one thread at a time.
class PeakReadout {
public:
    PeakReadout(WindowKind window, uint32_t nPoints);

    // The strongest local maximum of pPower (nPoints/2 bins) among bins 1 .. N/2 - 1, read
    // from pBins (bins 0..N/2 of the windowed transform, unscaled). sampleRate in hertz.
    PeakReading Read(const std::complex<double>* pBins, const double* pPower,
                     uint32_t sampleRate) const;
    // The reading of the peak at bin k (0 < k < N/2).
    PeakReading Fit(const std::complex<double>* pBins, uint32_t k, uint32_t sampleRate) const;

private:
    // Residual of the best c for a trial nu; fills pC with that c.
    double Residual(const std::complex<double>* pObserved, int jFirst, double nu,
                    std::complex<double>* pC) const;

    WindowFunction _window;
    uint32_t _nPoints;
    int _iHalfSpan; // h
};
