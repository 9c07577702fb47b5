/*
 * Designs a cascade of up to three second-order sections for the chosen weighting and runs samples
 * through it. The constructor sets up analog sections, converts them to digital ones and uses
 * ResponseDb on the unscaled result to find the gain correction. Process carries _state from call
 * to call, so a signal may arrive in blocks of any size, but a new signal needs Reset first.
 */
#include "dsp/WeightingFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// H(s) = (b2 s^2 + b1 s + b0) / (s^2 + a1 s + a0), taken through s = k (1 - 1/z) / (1 + 1/z).
struct Analog {
    // The denominator's s^2 coefficient is always 1 and so is not stored.
    double b2, b1, b0, a1, a0;
};

} // namespace

WeightingFilter::WeightingFilter(WeightingKind kind, double sampleRate)
    : _kind(kind), _dRate(sampleRate) {
    using namespace FrequencyWeighting;
    const double w1 = kTwoPi * kF1, w2 = kTwoPi * kF2, w3 = kTwoPi * kF3, w4 = kTwoPi * kF4;
    const double k = 2.0 * sampleRate;

    Analog analog[kMaxSections];
    _nSections = 0;
    // A adds three sections, which fills kMaxSections, C adds two and Z none; another section
    // needs a larger limit.
    auto add = [&](const Analog& a) { analog[_nSections++] = a; };
    if (kind == WeightingKind::A || kind == WeightingKind::C) {
        add({1.0, 0.0, 0.0, 2.0 * w1, w1 * w1});
    }
    if (kind == WeightingKind::A) {
        add({1.0, 0.0, 0.0, w2 + w3, w2 * w3});
    }
    if (kind == WeightingKind::A || kind == WeightingKind::C) {
        add({0.0, 0.0, w4 * w4, 2.0 * w4, w4 * w4});
    }
    for (int i = 0; i < _nSections; ++i) {
        const Analog& a = analog[i];
        const double kk = k * k;
        // Multiplying through by (1 + 1/z)^2 turns s^2 into kk (1 - 2/z + 1/z^2), s into k (1 -
        // 1/z^2) and 1 into 1 + 2/z + 1/z^2. For b2 = 1 and b1 = b0 = 0 the numerator is kk, -2
        // kk, kk.
        const double n0 = a.b2 * kk + a.b1 * k + a.b0;
        const double n1 = 2.0 * (a.b0 - a.b2 * kk);
        const double n2 = a.b2 * kk - a.b1 * k + a.b0;
        const double d0 = kk + a.a1 * k + a.a0;
        const double d1 = 2.0 * (a.a0 - kk);
        const double d2 = kk - a.a1 * k + a.a0;
        _sections[i] = {n0 / d0, n1 / d0, n2 / d0, d1 / d0, d2 / d0};
    }
    if (_nSections > 0) {
        // Needs every section and _dRate in place. A response of -2 dB at 1 kHz gives a scale of
        // about 1.26; applied to one section's numerator, it scales the whole cascade.
        const double scale = std::pow(10.0, -ResponseDb(1000.0) / 20.0);
        _sections[0].b0 *= scale;
        _sections[0].b1 *= scale;
        _sections[0].b2 *= scale;
    }
    Reset();
}

void WeightingFilter::Reset() {
    for (auto& s : _state) {
        s = {0.0, 0.0};
    }
}

void WeightingFilter::Process(const float* pIn, float* pOut, size_t n) {
    if (_nSections == 0) {
        if (pIn != pOut) {
            std::copy(pIn, pIn + n, pOut);
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        // The input is read before pOut[i] is written, which is what permits filtering in place.
        double x = pIn[i];
        for (int s = 0; s < _nSections; ++s) {
            const Section& c = _sections[s];
            std::array<double, 2>& z = _state[s];
            const double y = c.b0 * x + z[0];
            // z[0] must be updated first, as it needs z[1] from the previous sample.
            z[0] = c.b1 * x - c.a1 * y + z[1];
            z[1] = c.b2 * x - c.a2 * y;
            x = y;
        }
        pOut[i] = static_cast<float>(x);
    }
}

double WeightingFilter::ResponseDb(double hz) const {
    // The gain is the product of the sections' values on the unit circle. With no sections h stays
    // 1, giving 0 dB; for A and C at 0 Hz it is 0, giving minus infinity.
    const std::complex<double> zi = std::polar(1.0, -kTwoPi * hz / _dRate); // 1/z
    std::complex<double> h = 1.0;
    for (int s = 0; s < _nSections; ++s) {
        const Section& c = _sections[s];
        h *= (c.b0 + zi * (c.b1 + zi * c.b2)) / (1.0 + zi * (c.a1 + zi * c.a2));
    }
    return 20.0 * std::log10(std::abs(h));
}
