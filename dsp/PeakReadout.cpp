/*
 * Finds the strongest local maximum in a power spectrum, then fits a real sine to the complex bins
 * around it. Read picks the bin and hands it to Fit, which gathers the observed span and searches
 * for the fractional bin, calling Residual for each trial. Residual solves for the complex
 * amplitude in closed form, so the search runs over frequency alone.
 */
#include "dsp/PeakReadout.h"

#include <algorithm>
#include <cmath>

#include "dsp/Dbfs.h"

namespace {

// The stack arrays must hold 2h + 1 bins, which is 9 for the flat-top window.
constexpr int kMaxSpan = WindowFunction::kMaxRun;
// Golden-section search: the interval shrinks by this factor per step; 36 steps take the
// 1.2-bin start interval below 4e-8 bins.
const double kGolden = (std::sqrt(5.0) - 1.0) / 2.0;
constexpr int kSearchSteps = 36;
constexpr double kSearchHalfWidth = 0.6;

int HalfSpanOf(WindowKind window) {
    switch (window) {
    case WindowKind::BlackmanHarris:
        return 3;
    case WindowKind::FlatTop:
        return 4;
    case WindowKind::Rectangular:
    case WindowKind::Hann:
        break;
    }
    return 1;
}

} // namespace

PeakReadout::PeakReadout(WindowKind window, uint32_t nPoints)
    : _window(window), _nPoints(nPoints), _iHalfSpan(HalfSpanOf(window)) {}

double PeakReadout::Residual(const std::complex<double>* pObserved, int jFirst, double nu,
                             std::complex<double>* pC) const {
    const int count = 2 * _iHalfSpan + 1;
    std::complex<double> own[kMaxSpan];
    std::complex<double> image[kMaxSpan];
    _window.KernelRun(_nPoints, jFirst - nu, count, own);   // W(j - nu)
    _window.KernelRun(_nPoints, jFirst + nu, count, image); // W(j + nu)
    // X = c*W(j - nu) + conj(c)*W(j + nu) = p*U + q*V with c = p + iq, U = W- + W+,
    // V = i(W- - W+): real least squares in p and q.
    double uu = 0, vv = 0, uv = 0, ux = 0, vx = 0;
    std::complex<double> u[kMaxSpan];
    std::complex<double> v[kMaxSpan];
    for (int t = 0; t < count; ++t) {
        u[t] = own[t] + image[t];
        const std::complex<double> diff = own[t] - image[t];
        v[t] = {-diff.imag(), diff.real()};
        uu += std::norm(u[t]);
        vv += std::norm(v[t]);
        // Since p and q are real, a complex bin counts as two real equations and these products
        // are dot products of (re, im) pairs.
        uv += u[t].real() * v[t].real() + u[t].imag() * v[t].imag();
        ux += u[t].real() * pObserved[t].real() + u[t].imag() * pObserved[t].imag();
        vx += v[t].real() * pObserved[t].real() + v[t].imag() * pObserved[t].imag();
    }
    const double det = uu * vv - uv * uv;
    double p = 0, q = 0;
    // The determinant vanishes when u and v are parallel over the span, for example when own
    // equals image and v is zero. Then p and q stay 0 and the residual is the whole observed
    // power.
    if (det > 0) {
        p = (ux * vv - vx * uv) / det;
        q = (vx * uu - ux * uv) / det;
    }
    double residual = 0;
    for (int t = 0; t < count; ++t) {
        residual += std::norm(pObserved[t] - p * u[t] - q * v[t]);
    }
    *pC = {p, q};
    return residual;
}

PeakReading PeakReadout::Fit(const std::complex<double>* pBins, uint32_t k,
                             uint32_t sampleRate) const {
    const int half = static_cast<int>(_nPoints / 2);
    const int count = 2 * _iHalfSpan + 1;
    const int jFirst = static_cast<int>(k) - _iHalfSpan;
    // Bins outside 0..N/2 are the conjugates of their mirror images (the input is real).
    std::complex<double> observed[kMaxSpan];
    // With k = 1 and h = 4 the span starts at bin -3, read as the conjugate of bin 3; with N =
    // 512, bin 257 is read from bin 255.
    for (int t = 0; t < count; ++t) {
        int j = jFirst + t;
        bool mirrored = false;
        if (j < 0) {
            j = -j;
            mirrored = true;
        } else if (j > half) {
            j = static_cast<int>(_nPoints) - j;
            mirrored = true;
        }
        observed[t] = mirrored ? std::conj(pBins[j]) : pBins[j];
    }

    std::complex<double> c;
    double lo = k - kSearchHalfWidth;
    double hi = k + kSearchHalfWidth;
    double x1 = hi - kGolden * (hi - lo);
    double x2 = lo + kGolden * (hi - lo);
    double f1 = Residual(observed, jFirst, x1, &c);
    double f2 = Residual(observed, jFirst, x2, &c);
    for (int step = 0; step < kSearchSteps; ++step) {
        // The minimum lies on the side of the smaller residual. The golden ratio makes the
        // surviving inner point fall where the new interval needs one, so a step costs one
        // evaluation: from k - 0.6 .. k + 0.6 the points are k - 0.142 and k + 0.142, and k -
        // 0.142 becomes x2 when hi moves in.
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGolden * (hi - lo);
            f1 = Residual(observed, jFirst, x1, &c);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGolden * (hi - lo);
            f2 = Residual(observed, jFirst, x2, &c);
        }
    }
    const double nu = 0.5 * (lo + hi);
    // c still belongs to the last trial point, so it is fitted again at the final nu.
    Residual(observed, jFirst, nu, &c);

    PeakReading reading;
    reading._bValid = true;
    reading._dBin = nu;
    reading._dFrequency = nu * sampleRate / _nPoints;
    const double amplitude = 2.0 * std::abs(c);
    reading._dLevel =
        std::max(amplitude > 0 ? 20.0 * std::log10(amplitude / Dbfs::kFullScale) : Dbfs::kFloor,
                 Dbfs::kFloor);
    return reading;
}

PeakReading PeakReadout::Read(const std::complex<double>* pBins, const double* pPower,
                              uint32_t sampleRate) const {
    const uint32_t half = _nPoints / 2;
    uint32_t best = 0;
    double bestPower = 0.0;
    for (uint32_t k = 1; k < half; ++k) {
        // pPower ends at bin N/2 - 1, so the last candidate's right neighbour comes from pBins.
        const double next = k + 1 < half ? pPower[k + 1] : std::norm(pBins[half]);
        // Strict on the left and not on the right, a plateau such as 1, 4, 4, 2 yields its first
        // bin; among equal peaks the lowest bin wins.
        if (pPower[k] > bestPower && pPower[k] > pPower[k - 1] && pPower[k] >= next) {
            best = k;
            bestPower = pPower[k];
        }
    }
    if (best == 0) {
        return {};
    }
    return Fit(pBins, best, sampleRate);
}
