#include "dsp/SpectrumTransform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// How the transform is computed. The 512 real samples are packed as 256 complex values
// z[n] = x[2n] + i*x[2n+1]. One 256-point complex FFT gives Z, and the split step
//   2X[k] = (Z[k] + conj(Z[256-k])) - i * exp(-2*pi*i*k/512) * (Z[k] - conj(Z[256-k]))
// recovers the spectrum of the real input, at about half the cost of a 512-point complex FFT.
//
// The 256-point FFT is a radix-4 Stockham transform: four out-of-place passes between two halves
// of _vWork, each in natural order, so no bit-reversal pass is needed and every pass is a plain
// loop over contiguous split real/imaginary arrays that the compiler turns into vector code.
// _vWork holds 2 x (256 real parts, 256 imaginary parts); a std::complex<double> array may be
// accessed as an array of doubles.
//
// The public _vBitReverse and _vTwiddle tables describe the textbook 512-point radix-2 transform;
// they are filled for readers and checks, the passes use the private tables.

namespace {

constexpr int kHalf = SpectrumTransform::kPoints / 2; // 256 complex points
constexpr double kTwoPi = 6.283185307179586;

// Offsets of each pass's twiddles in _vPassTw: a pass of length n stores, for p < n/4,
// six rows of n/4 values: re w^p, im w^p, re w^2p, im w^2p, re w^3p, im w^3p, w = exp(-2*pi*i/n).
constexpr int kTw256 = 0;
constexpr int kTw64 = kTw256 + 6 * 64;
constexpr int kTw16 = kTw64 + 6 * 16;
constexpr int kPassTwSize = kTw16 + 6 * 4;

// One radix-4 decimation-in-frequency Stockham pass over sub-transforms of length n, stride s
// (n * s = 256): for p < n/4 and q < s, the four inputs x[q + s*(p + j*n/4)] (j = 0..3) give
// y[q + s*(4p + t)] = w^(p*t) * sum_j x_j * (-i)^(j*t).
template <int n, int s>
inline void Pass(const double* __restrict xr, const double* __restrict xi, double* __restrict yr,
                 double* __restrict yi, const double* __restrict tw) {
    constexpr int quarter = n / 4;
    for (int p = 0; p < quarter; ++p) {
        const double w1r = tw[p], w1i = tw[quarter + p];
        const double w2r = tw[2 * quarter + p], w2i = tw[3 * quarter + p];
        const double w3r = tw[4 * quarter + p], w3i = tw[5 * quarter + p];
        for (int q = 0; q < s; ++q) {
            const int in = q + s * p;
            const double ar = xr[in], ai = xi[in];
            const double br = xr[in + s * quarter], bi = xi[in + s * quarter];
            const double cr = xr[in + 2 * s * quarter], ci = xi[in + 2 * s * quarter];
            const double dr = xr[in + 3 * s * quarter], di = xi[in + 3 * s * quarter];
            const double apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
            const double bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
            const double t1r = amcR + bmdI, t1i = amcI - bmdR; // (a - c) - i(b - d)
            const double t2r = apcR - bpdR, t2i = apcI - bpdI;
            const double t3r = amcR - bmdI, t3i = amcI + bmdR; // (a - c) + i(b - d)
            const int out = q + s * 4 * p;
            yr[out] = apcR + bpdR;
            yi[out] = apcI + bpdI;
            yr[out + s] = w1r * t1r - w1i * t1i;
            yi[out + s] = w1r * t1i + w1i * t1r;
            yr[out + 2 * s] = w2r * t2r - w2i * t2i;
            yi[out + 2 * s] = w2r * t2i + w2i * t2r;
            yr[out + 3 * s] = w3r * t3r - w3i * t3i;
            yi[out + 3 * s] = w3r * t3i + w3i * t3r;
        }
    }
}

// The first pass (n = 256, s = 1) reading the packed samples straight from the block:
// z[m] = x[2m] + i*x[2m+1], so the conversion to double costs no pass of its own.
inline void FirstPass(const int16_t* __restrict x, double* __restrict yr, double* __restrict yi,
                      const double* __restrict tw) {
    constexpr int quarter = kHalf / 4;
    for (int p = 0; p < quarter; ++p) {
        const double w1r = tw[p], w1i = tw[quarter + p];
        const double w2r = tw[2 * quarter + p], w2i = tw[3 * quarter + p];
        const double w3r = tw[4 * quarter + p], w3i = tw[5 * quarter + p];
        const double ar = x[2 * p], ai = x[2 * p + 1];
        const double br = x[2 * (p + quarter)], bi = x[2 * (p + quarter) + 1];
        const double cr = x[2 * (p + 2 * quarter)], ci = x[2 * (p + 2 * quarter) + 1];
        const double dr = x[2 * (p + 3 * quarter)], di = x[2 * (p + 3 * quarter) + 1];
        const double apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
        const double bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
        const double t1r = amcR + bmdI, t1i = amcI - bmdR;
        const double t2r = apcR - bpdR, t2i = apcI - bpdI;
        const double t3r = amcR - bmdI, t3i = amcI + bmdR;
        const int out = 4 * p;
        yr[out] = apcR + bpdR;
        yi[out] = apcI + bpdI;
        yr[out + 1] = w1r * t1r - w1i * t1i;
        yi[out + 1] = w1r * t1i + w1i * t1r;
        yr[out + 2] = w2r * t2r - w2i * t2i;
        yi[out + 2] = w2r * t2i + w2i * t2r;
        yr[out + 3] = w3r * t3r - w3i * t3i;
        yi[out + 3] = w3r * t3i + w3i * t3r;
    }
}

// The last pass (n = 4) has no twiddles.
inline void LastPass(const double* __restrict xr, const double* __restrict xi,
                     double* __restrict yr, double* __restrict yi) {
    constexpr int s = kHalf / 4;
    for (int q = 0; q < s; ++q) {
        const double ar = xr[q], ai = xi[q];
        const double br = xr[q + s], bi = xi[q + s];
        const double cr = xr[q + 2 * s], ci = xi[q + 2 * s];
        const double dr = xr[q + 3 * s], di = xi[q + 3 * s];
        const double apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
        const double bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
        yr[q] = apcR + bpdR;
        yi[q] = apcI + bpdI;
        yr[q + s] = amcR + bmdI;
        yi[q + s] = amcI - bmdR;
        yr[q + 2 * s] = apcR - bpdR;
        yi[q + 2 * s] = apcI - bpdI;
        yr[q + 3 * s] = amcR - bmdI;
        yi[q + 3 * s] = amcI + bmdR;
    }
}

void FillPassTwiddles(double* tw, int n) {
    const int quarter = n / 4;
    for (int p = 0; p < quarter; ++p) {
        for (int t = 1; t <= 3; ++t) {
            const double a = kTwoPi * p * t / n;
            tw[(2 * t - 2) * quarter + p] = std::cos(a);
            tw[(2 * t - 1) * quarter + p] = -std::sin(a);
        }
    }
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
    _vTwiddle.resize(_nStages + 1);
    _vMagnitude.assign(n, 0.0);

    for (uint32_t s = 1; s <= _nStages; ++s) {
        const double m = static_cast<double>(1u << s);
        std::vector<std::complex<double>>& table = _vTwiddle[s];
        table.assign(n, {0.0, 0.0});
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

    _vPassTw.assign(kPassTwSize, 0.0);
    FillPassTwiddles(_vPassTw.data() + kTw256, 256);
    FillPassTwiddles(_vPassTw.data() + kTw64, 64);
    FillPassTwiddles(_vPassTw.data() + kTw16, 16);

    _vSplitTw.assign(2 * kHalf, 0.0);
    for (int k = 0; k < kHalf; ++k) {
        const double a = kTwoPi * k / n;
        _vSplitTw[k] = std::cos(a);
        _vSplitTw[kHalf + k] = -std::sin(a);
    }
}

void SpectrumTransform::RequireInit() const {
    if (_nPoints != kPoints || _vPassTw.size() != static_cast<size_t>(kPassTwSize)) {
        std::fputs("SpectrumTransform::Transform called before Init\n", stderr);
        std::abort();
    }
}

namespace {

// The whole per-block computation. On x86-64 it is built three times, for the baseline
// instruction set, for AVX2 with FMA and for AVX-512, and the loader picks the best one the
// processor runs; the source is the same. Sanitizer builds keep one version: the loader runs the
// selector before the sanitizer runtime is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
void TransformBlock(const int16_t* __restrict pSamples, double* __restrict work,
                    const double* __restrict tw, const double* __restrict splitTw,
                    double* __restrict mag, double inv) {
    double* const aRe = work;
    double* const aIm = work + kHalf;
    double* const bRe = work + 2 * kHalf;
    double* const bIm = work + 3 * kHalf;
    FirstPass(pSamples, bRe, bIm, tw + kTw256);
    Pass<64, 4>(bRe, bIm, aRe, aIm, tw + kTw64);
    Pass<16, 16>(aRe, aIm, bRe, bIm, tw + kTw16);
    LastPass(bRe, bIm, aRe, aIm);

    // Split step, computing 2X[k] to save the halvings (inv carries them). |X| <= 512 * 32768 for
    // 16-bit input, so sqrt(re^2 + im^2) can neither overflow nor lose range in double;
    // std::hypot's extra scaling would only cost time.
    const double* const cr = splitTw;
    const double* const ci = splitTw + kHalf;
    mag[0] = std::fabs(aRe[0] + aIm[0]) * 2.0 * inv;
    for (int k = 1; k < kHalf; ++k) {
        const int r = kHalf - k;
        const double er = aRe[k] + aRe[r];
        const double ei = aIm[k] - aIm[r];
        const double orr = aIm[k] + aIm[r];
        const double oi = aRe[r] - aRe[k];
        const double xr = er + cr[k] * orr - ci[k] * oi;
        const double xi = ei + cr[k] * oi + ci[k] * orr;
        mag[k] = std::sqrt(xr * xr + xi * xi) * inv;
    }
}

} // namespace

void SpectrumTransform::Transform(const int16_t* pSamples) {
    RequireInit();
    _pSamples = pSamples;
    TransformBlock(pSamples, reinterpret_cast<double*>(_vWork.data()), _vPassTw.data(),
                   _vSplitTw.data(), _vMagnitude.data(), 0.5 / _dScale);
}
