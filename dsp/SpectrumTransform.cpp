#include "dsp/SpectrumTransform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// How the transform is computed. The 512 real samples are packed as 256 complex values
// z[n] = x[2n] + i*x[2n+1]; one 256-point complex FFT gives Z, and the split step
//   E[k] = (Z[k] + conj(Z[256-k])) / 2,  O[k] = (Z[k] - conj(Z[256-k])) / 2i,
//   X[k] = E[k] + exp(-2*pi*i*k/512) * O[k]
// recovers the spectrum of the real input at half the cost of a 512-point complex transform.
// The 256-point FFT works on split real/imaginary arrays so that its butterflies run as plain
// loops over contiguous doubles, which the compiler turns into vector code.
//
// The public _vBitReverse and _vTwiddle tables describe the textbook 512-point radix-2 transform
// and are filled for readers and checks; the fast path uses the private tables.

namespace {

constexpr uint32_t kHalf = SpectrumTransform::kPoints / 2;  // 256 complex points
constexpr uint32_t kHalfStages = SpectrumTransform::kStages - 1;
constexpr double kTwoPi = 6.283185307179586;

// Reverses the low `bits` bits of v.
uint32_t ReverseBits(uint32_t v, uint32_t bits) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < bits; ++b) {
        r = (r << 1) | ((v >> b) & 1u);
    }
    return r;
}

} // namespace

SpectrumTransform::SpectrumTransform() = default;

void SpectrumTransform::Init(uint32_t sampleRate) {
    const uint32_t n = kPoints;
    _nPoints = n;
    _iSampleRate = sampleRate;
    _dScale = std::sqrt(static_cast<double>(n));
    _nStages = 0;
    for (uint32_t v = n - 1; v != 0; v >>= 1) {
        ++_nStages;
    }

    _vBitReverse.assign(n, 0);
    _vWork.assign(n, {0.0, 0.0});
    _vTwiddle.assign(_nStages + 1, {});
    _vMagnitude.assign(n, 0.0);

    for (uint32_t s = 1; s <= _nStages; ++s) {
        const double m = static_cast<double>(1u << s);
        std::vector<std::complex<double>>& table = _vTwiddle[s];
        table.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const double a = i * kTwoPi / m;
            table[i] = {std::cos(a), -std::sin(a)};
        }
    }

    // The incremental reversal rule: counting in reversed bit order.
    uint32_t j = 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        _vBitReverse[i] = j;
        uint32_t k = n / 2;
        while (j >= k) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    _vBitReverse[n - 1] = n - 1;

    // Stage s of the 256-point transform (half = 2^(s-1)) uses exp(-2*pi*i*k/2^s), k < half;
    // stored per stage as half real parts followed by half imaginary parts, stage after stage.
    _vStageTw.assign(2 * kHalf, 0.0);
    size_t at = 0;
    for (uint32_t s = 1; s <= kHalfStages; ++s) {
        const uint32_t half = 1u << (s - 1);
        for (uint32_t k = 0; k < half; ++k) {
            const double a = kTwoPi * k / (2.0 * half);
            _vStageTw[at + k] = std::cos(a);
            _vStageTw[at + half + k] = -std::sin(a);
        }
        at += 2 * half;
    }

    _vSplitTw.assign(2 * kHalf, 0.0);
    for (uint32_t k = 0; k < kHalf; ++k) {
        const double a = kTwoPi * k / n;
        _vSplitTw[k] = std::cos(a);
        _vSplitTw[kHalf + k] = -std::sin(a);
    }

    _vPairOrder.assign(kHalf, 0);
    for (uint32_t i = 0; i < kHalf; ++i) {
        _vPairOrder[i] = static_cast<uint8_t>(ReverseBits(i, kHalfStages));
    }
    _vRe.assign(kHalf, 0.0);
    _vIm.assign(kHalf, 0.0);
}

void SpectrumTransform::RequireInit() const {
    if (_nPoints != kPoints || _vRe.size() != kHalf) {
        std::fputs("SpectrumTransform::Transform called before Init\n", stderr);
        std::abort();
    }
}

void SpectrumTransform::Transform(const int16_t* pSamples) {
    RequireInit();
    _pSamples = pSamples;

    double* re = _vRe.data();
    double* im = _vIm.data();
    const uint8_t* order = _vPairOrder.data();
    for (uint32_t i = 0; i < kHalf; ++i) {
        re[order[i]] = pSamples[2 * i];
        im[order[i]] = pSamples[2 * i + 1];
    }

    const double* tw = _vStageTw.data();
    for (uint32_t half = 1; half < kHalf; half *= 2) {
        const double* wr = tw;
        const double* wi = tw + half;
        for (uint32_t start = 0; start < kHalf; start += 2 * half) {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + half;
            double* bi = ai + half;
            for (uint32_t k = 0; k < half; ++k) {
                const double tr = wr[k] * br[k] - wi[k] * bi[k];
                const double ti = wr[k] * bi[k] + wi[k] * br[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
        tw += 2 * half;
    }

    // Split step. |X| <= 512 * 32768 for 16-bit input, so sqrt(re^2 + im^2) can neither overflow
    // nor lose range in double; std::hypot's extra scaling would only cost time.
    const double inv = 1.0 / _dScale;
    std::complex<double>* x = _vWork.data();
    double* mag = _vMagnitude.data();
    const double* cr = _vSplitTw.data();
    const double* ci = cr + kHalf;
    x[0] = {re[0] + im[0], 0.0};
    mag[0] = std::abs(re[0] + im[0]) * inv;
    for (uint32_t k = 1; k < kHalf; ++k) {
        const uint32_t r = kHalf - k;
        const double er = 0.5 * (re[k] + re[r]);
        const double ei = 0.5 * (im[k] - im[r]);
        const double orr = 0.5 * (im[k] + im[r]);
        const double oi = -0.5 * (re[k] - re[r]);
        const double xr = er + cr[k] * orr - ci[k] * oi;
        const double xi = ei + cr[k] * oi + ci[k] * orr;
        x[k] = {xr, xi};
        mag[k] = std::sqrt(xr * xr + xi * xi) * inv;
    }
}
