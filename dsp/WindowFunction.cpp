#include "dsp/WindowFunction.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

struct Coefficients {
    int nTerms;
    double a[WindowFunction::kMaxTerms];
};

Coefficients CoefficientsOf(WindowKind kind) {
    switch (kind) {
    case WindowKind::Hann:
        return {2, {0.5, 0.5}};
    case WindowKind::BlackmanHarris:
        return {4, {0.35875, 0.48829, 0.14128, 0.01168}};
    case WindowKind::FlatTop:
        return {5, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}};
    case WindowKind::Rectangular:
        break;
    }
    return {1, {1.0}};
}

// sum over n < N of exp(-2*pi*i*u*n/N) = exp(-i*pi*u*(N-1)/N) * sin(pi*u) / sin(pi*u/N).
// With u = r + f (r the nearest integer) the factors (-1)^r of exp(-i*pi*u) and sin(pi*u)
// cancel, which leaves only small angles: exp(i*pi*(u/N - f)) * sin(pi*f) / sin(pi*u/N).
std::complex<double> Dirichlet(uint32_t nPoints, double u) {
    const double n = static_cast<double>(nPoints);
    const double f = u - std::nearbyint(u);
    const double v = u / n; // exact: n is a power of two
    const double j = std::nearbyint(v);
    if (f == 0.0) {
        return {v == j ? n : 0.0, 0.0}; // an integer u: all of N at multiples of N, else none
    }
    // sin(pi*v) from its reduced argument, so that u near a multiple of N keeps its precision.
    const double sign = std::fmod(std::fabs(j), 2.0) == 1.0 ? -1.0 : 1.0;
    const double ratio = std::sin(kPi * f) / (sign * std::sin(kPi * (v - j)));
    const double angle = kPi * (v - f);
    return {ratio * std::cos(angle), ratio * std::sin(angle)};
}

} // namespace

WindowFunction::WindowFunction(WindowKind kind) : _kind(kind) {
    const Coefficients c = CoefficientsOf(kind);
    _nTerms = c.nTerms;
    for (int m = 0; m < kMaxTerms; ++m) {
        _dA[m] = c.a[m];
    }
}

double WindowFunction::NoiseBandwidthBins() const {
    double sum = _dA[0] * _dA[0];
    for (int m = 1; m < _nTerms; ++m) {
        sum += 0.5 * _dA[m] * _dA[m];
    }
    return sum / (_dA[0] * _dA[0]);
}

void WindowFunction::Fill(uint32_t nPoints, double* pOut) const {
    for (uint32_t n = 0; n < nPoints; ++n) {
        double w = _dA[0];
        for (int m = 1; m < _nTerms; ++m) {
            // (m * n) mod N keeps the angle in one turn, so every w[n] is as exact as cos is.
            const uint64_t phase = static_cast<uint64_t>(m) * n % nPoints;
            const double c = std::cos(2.0 * kPi * static_cast<double>(phase) / nPoints);
            w += (m % 2 == 1 ? -_dA[m] : _dA[m]) * c;
        }
        pOut[n] = w;
    }
}

std::complex<double> WindowFunction::Kernel(uint32_t nPoints, double d) const {
    std::complex<double> sum = _dA[0] * Dirichlet(nPoints, d);
    for (int m = 1; m < _nTerms; ++m) {
        const double half = (m % 2 == 1 ? -0.5 : 0.5) * _dA[m];
        sum += half * (Dirichlet(nPoints, d - m) + Dirichlet(nPoints, d + m));
    }
    return sum;
}

void WindowFunction::KernelRun(uint32_t nPoints, double d0, int count,
                               std::complex<double>* pOut) const {
    // Kernel(d0 + t) needs the Dirichlet sums at d0 + t - m and d0 + t + m, m < _nTerms: the
    // offsets d0 + i for i from -(_nTerms - 1) to count - 1 + (_nTerms - 1).
    std::complex<double> dirichlet[kMaxRun + 2 * (kMaxTerms - 1)];
    const int spread = _nTerms - 1;
    const int total = std::min(count, kMaxRun) + 2 * spread;
    for (int i = 0; i < total; ++i) {
        dirichlet[i] = Dirichlet(nPoints, d0 + (i - spread));
    }
    for (int t = 0; t < count && t < kMaxRun; ++t) {
        const std::complex<double>* centre = dirichlet + t + spread;
        std::complex<double> sum = _dA[0] * centre[0];
        for (int m = 1; m < _nTerms; ++m) {
            sum += (m % 2 == 1 ? -0.5 : 0.5) * _dA[m] * (centre[-m] + centre[m]);
        }
        pOut[t] = sum;
    }
}
