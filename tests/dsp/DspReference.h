#pragma once

// Reference signals and a reference transform for the analysis tests, worked out from first
// principles in long double: a test never compares with numbers taken from our own output.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace DspReference {

inline constexpr long double kPi = 3.141592653589793238462643383279502884L;
inline constexpr double kFullScale = 32767.0;

// The amplitude of a sine at levelDb dBFS (0 dBFS = amplitude 32767).
inline double Amplitude(double levelDb) {
    return kFullScale * std::pow(10.0, levelDb / 20.0);
}

// A*sin(2*pi*f*i/rate + phase) for i < count, from sample `first` on, as 16-bit samples.
// Rounded to the nearest integer, or, with bDither, with triangular dither of +-1 LSB added
// before rounding (seeded, so runs repeat): an undithered tone a few LSB tall changes its own
// level by a tenth of a dB through the rounding, a dithered one keeps it on average.
inline std::vector<int16_t> Tone(double levelDb, double frequency, double rate, size_t count,
                                 double phase = 0.3, bool bDither = false, unsigned seed = 1,
                                 size_t first = 0) {
    const long double a = Amplitude(levelDb);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    std::vector<int16_t> x(count);
    for (size_t i = 0; i < count; ++i) {
        const long double t = static_cast<long double>(first + i);
        long double v = a * sinl(2.0L * kPi * frequency * t / rate + phase);
        if (bDither) {
            v += uniform(rng) + uniform(rng);
        }
        const long double r = std::clamp<long double>(roundl(v), -32768.0L, 32767.0L);
        x[i] = static_cast<int16_t>(r);
    }
    return x;
}

// Samples of the periodic cosine-sum window with coefficients a (w[n] = sum (-1)^m a_m
// cos(2*pi*m*n/N)), in long double.
inline std::vector<long double> Window(const std::vector<long double>& a, uint32_t n) {
    std::vector<long double> w(n, 0.0L);
    for (uint32_t i = 0; i < n; ++i) {
        for (size_t m = 0; m < a.size(); ++m) {
            const long double sign = m % 2 == 1 ? -1.0L : 1.0L;
            w[i] += sign * a[m] * cosl(2.0L * kPi * static_cast<long double>(m * i % n) / n);
        }
    }
    return w;
}

// Direct DFT of x (N values) at the given bins, unscaled: X[k] = sum x[n] exp(-2*pi*i*k*n/N).
class DirectDft {
public:
    explicit DirectDft(uint32_t n) : _n(n), _cos(n), _sin(n) {
        for (uint32_t i = 0; i < n; ++i) {
            _cos[i] = cosl(2.0L * kPi * i / n);
            _sin[i] = sinl(2.0L * kPi * i / n);
        }
    }
    template <typename T> std::complex<long double> Bin(const std::vector<T>& x, uint32_t k) const {
        long double re = 0, im = 0;
        for (uint32_t i = 0; i < _n; ++i) {
            const uint32_t phase = static_cast<uint32_t>(static_cast<uint64_t>(k) * i % _n);
            re += static_cast<long double>(x[i]) * _cos[phase];
            im -= static_cast<long double>(x[i]) * _sin[phase];
        }
        return {re, im};
    }

private:
    uint32_t _n;
    std::vector<long double> _cos;
    std::vector<long double> _sin;
};

} // namespace DspReference
