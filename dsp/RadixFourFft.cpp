#include "dsp/RadixFourFft.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Every pass is an out-of-place radix-4 (or radix-8) decimation-in-frequency Stockham pass over
// split real/imaginary arrays: natural order in and out, no bit-reversal pass, and each pass a
// plain loop that the compiler turns into vector code. A pass over sub-transforms of length n
// with stride s (n * s = N/2) takes, for p < n/4 and q < s, the inputs x[q + s*(p + j*n/4)]
// (j = 0..3) to y[q + s*(4p + t)] = w^(p*t) * sum_j x_j * (-i)^(j*t), w = exp(-2*pi*i/n).
// Every length and stride is a compile-time constant (one instantiation per size), so each loop
// has constant bounds: the compiler vectorises over q where s fills a vector, unrolls q where s
// is 2 or 4, and vectorises over p in the first pass (s = 1). With runtime bounds the same
// passes ran 1.5 to 2.5 times slower.

namespace {

constexpr double kTwoPi = 6.283185307179586;

#define ORVANE_INLINE inline __attribute__((always_inline))

// The radix-4 butterfly of four complex inputs, before the twiddles: y0 = a+b+c+d,
// y1 = (a-c) - i(b-d), y2 = (a+c) - (b+d), y3 = (a-c) + i(b-d).
struct Butterfly {
    double y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
};

ORVANE_INLINE Butterfly Radix4(double ar, double ai, double br, double bi, double cr, double ci,
                               double dr, double di) {
    const double apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
    const double bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
    return {apcR + bpdR, apcI + bpdI, amcR + bmdI, amcI - bmdR,
            apcR - bpdR, apcI - bpdI, amcR - bmdI, amcI + bmdR};
}

// First pass, radix 4, s = 1, reading the packed real samples: z[m] = x[2m] + i*x[2m+1].
ORVANE_INLINE void Radix4First(const double* __restrict x, double* __restrict yr,
                               double* __restrict yi, const double* __restrict tw, int n) {
    const int quarter = n / 4;
    for (int p = 0; p < quarter; ++p) {
        const double w1r = tw[p], w1i = tw[quarter + p];
        const double w2r = tw[2 * quarter + p], w2i = tw[3 * quarter + p];
        const double w3r = tw[4 * quarter + p], w3i = tw[5 * quarter + p];
        const Butterfly b =
            Radix4(x[2 * p], x[2 * p + 1], x[2 * (p + quarter)], x[2 * (p + quarter) + 1],
                   x[2 * (p + 2 * quarter)], x[2 * (p + 2 * quarter) + 1], x[2 * (p + 3 * quarter)],
                   x[2 * (p + 3 * quarter) + 1]);
        const int out = 4 * p;
        yr[out] = b.y0r;
        yi[out] = b.y0i;
        yr[out + 1] = w1r * b.y1r - w1i * b.y1i;
        yi[out + 1] = w1r * b.y1i + w1i * b.y1r;
        yr[out + 2] = w2r * b.y2r - w2i * b.y2i;
        yi[out + 2] = w2r * b.y2i + w2i * b.y2r;
        yr[out + 3] = w3r * b.y3r - w3i * b.y3i;
        yi[out + 3] = w3r * b.y3i + w3i * b.y3r;
    }
}

// First pass, radix 8, s = 1, reading the packed real samples: y[8p + t] = w^(p*t) * Y_t with
// Y_t = sum over j < 8 of z[p + j*n/8] * exp(-2*pi*i*j*t/8), computed as two radix-4 butterflies
// (even and odd j) joined by exp(-2*pi*i*t/8). Where N/2 is an odd power of two it starts the
// transform instead of a radix-2 pass: one pass over the data fewer, about 12 % faster.
ORVANE_INLINE void Radix8First(const double* __restrict x, double* __restrict yr,
                               double* __restrict yi, const double* __restrict tw, int n) {
    constexpr double kHalfRoot2 = 0.70710678118654752;
    const int eighth = n / 8;
    for (int p = 0; p < eighth; ++p) {
        double zr[8], zi[8];
        for (int j = 0; j < 8; ++j) {
            zr[j] = x[2 * (p + j * eighth)];
            zi[j] = x[2 * (p + j * eighth) + 1];
        }
        const Butterfly e = Radix4(zr[0], zi[0], zr[2], zi[2], zr[4], zi[4], zr[6], zi[6]);
        const Butterfly o = Radix4(zr[1], zi[1], zr[3], zi[3], zr[5], zi[5], zr[7], zi[7]);
        // o_t * exp(-2*pi*i*t/8): t = 1 is (1 - i)/sqrt 2, t = 2 is -i, t = 3 is -(1 + i)/sqrt 2.
        const double o1r = kHalfRoot2 * (o.y1r + o.y1i), o1i = kHalfRoot2 * (o.y1i - o.y1r);
        const double o2r = o.y2i, o2i = -o.y2r;
        const double o3r = kHalfRoot2 * (o.y3i - o.y3r), o3i = -kHalfRoot2 * (o.y3r + o.y3i);
        const double yr8[8] = {e.y0r + o.y0r, e.y1r + o1r, e.y2r + o2r, e.y3r + o3r,
                               e.y0r - o.y0r, e.y1r - o1r, e.y2r - o2r, e.y3r - o3r};
        const double yi8[8] = {e.y0i + o.y0i, e.y1i + o1i, e.y2i + o2i, e.y3i + o3i,
                               e.y0i - o.y0i, e.y1i - o1i, e.y2i - o2i, e.y3i - o3i};
        const int out = 8 * p;
        yr[out] = yr8[0];
        yi[out] = yi8[0];
        for (int t = 1; t < 8; ++t) {
            const double wr = tw[(2 * t - 2) * eighth + p], wi = tw[(2 * t - 1) * eighth + p];
            yr[out + t] = wr * yr8[t] - wi * yi8[t];
            yi[out + t] = wr * yi8[t] + wi * yr8[t];
        }
    }
}

// One radix-4 pass with twiddles over sub-transforms of length n, stride s.
template <int n, int s>
ORVANE_INLINE void Radix4Pass(const double* __restrict xr, const double* __restrict xi,
                              double* __restrict yr, double* __restrict yi,
                              const double* __restrict tw) {
    constexpr int quarter = n / 4;
    constexpr int step = s * quarter;
    for (int p = 0; p < quarter; ++p) {
        const double w1r = tw[p], w1i = tw[quarter + p];
        const double w2r = tw[2 * quarter + p], w2i = tw[3 * quarter + p];
        const double w3r = tw[4 * quarter + p], w3i = tw[5 * quarter + p];
        const double* __restrict ar = xr + s * p;
        const double* __restrict ai = xi + s * p;
        double* __restrict or0 = yr + s * 4 * p;
        double* __restrict oi0 = yi + s * 4 * p;
        for (int q = 0; q < s; ++q) {
            const Butterfly b = Radix4(ar[q], ai[q], ar[q + step], ai[q + step], ar[q + 2 * step],
                                       ai[q + 2 * step], ar[q + 3 * step], ai[q + 3 * step]);
            or0[q] = b.y0r;
            oi0[q] = b.y0i;
            or0[q + s] = w1r * b.y1r - w1i * b.y1i;
            oi0[q + s] = w1r * b.y1i + w1i * b.y1r;
            or0[q + 2 * s] = w2r * b.y2r - w2i * b.y2i;
            oi0[q + 2 * s] = w2r * b.y2i + w2i * b.y2r;
            or0[q + 3 * s] = w3r * b.y3r - w3i * b.y3i;
            oi0[q + 3 * s] = w3r * b.y3i + w3i * b.y3r;
        }
    }
}

// The last pass (n = 4) has no twiddles.
ORVANE_INLINE void Radix4Last(const double* __restrict xr, const double* __restrict xi,
                              double* __restrict yr, double* __restrict yi, int s) {
    for (int q = 0; q < s; ++q) {
        const Butterfly b = Radix4(xr[q], xi[q], xr[q + s], xi[q + s], xr[q + 2 * s], xi[q + 2 * s],
                                   xr[q + 3 * s], xi[q + 3 * s]);
        yr[q] = b.y0r;
        yi[q] = b.y0i;
        yr[q + s] = b.y1r;
        yi[q + s] = b.y1i;
        yr[q + 2 * s] = b.y2r;
        yi[q + 2 * s] = b.y2i;
        yr[q + 3 * s] = b.y3r;
        yi[q + 3 * s] = b.y3i;
    }
}

// From Z, the transform of the packed samples, to the bins of the real input:
//   2X[k] = (Z[k] + conj(Z[M-k])) - i * exp(-2*pi*i*k/N) * (Z[k] - conj(Z[M-k])), M = N/2,
// with Z[M] = Z[0]; out holds X[0..M] as interleaved re, im.
ORVANE_INLINE void Split(const double* __restrict zr, const double* __restrict zi,
                         const double* __restrict cr, const double* __restrict ci,
                         double* __restrict out, int m) {
    out[0] = zr[0] + zi[0];
    out[1] = 0.0;
    out[2 * m] = zr[0] - zi[0];
    out[2 * m + 1] = 0.0;
    for (int k = 1; k < m; ++k) {
        const int r = m - k;
        const double er = zr[k] + zr[r];
        const double ei = zi[k] - zi[r];
        const double orr = zi[k] + zi[r];
        const double oi = zr[r] - zr[k];
        out[2 * k] = 0.5 * (er + cr[k] * orr - ci[k] * oi);
        out[2 * k + 1] = 0.5 * (ei + cr[k] * oi + ci[k] * orr);
    }
}

// The passes of an M-point complex transform (M = N/2) with every length and stride known at
// compile time, so that each loop has constant bounds. tw walks through the twiddle table in the
// order the constructor fills it.
template <int n, int s>
ORVANE_INLINE void Radix4Stages(double* __restrict xr, double* __restrict xi, double* __restrict yr,
                                double* __restrict yi, const double* __restrict tw,
                                double*& resultRe, double*& resultIm) {
    if constexpr (n == 4) {
        Radix4Last(xr, xi, yr, yi, s);
        resultRe = yr;
        resultIm = yi;
    } else {
        Radix4Pass<n, s>(xr, xi, yr, yi, tw);
        Radix4Stages<n / 4, s * 4>(yr, yi, xr, xi, tw + 6 * (n / 4), resultRe, resultIm);
    }
}

template <int m>
ORVANE_INLINE void Transform(const double* __restrict x, double* __restrict work,
                             const double* __restrict tw, const double* __restrict splitTw,
                             double* __restrict out) {
    double* aRe = work;
    double* aIm = work + m;
    double* bRe = work + 2 * m;
    double* bIm = work + 3 * m;
    double* resultRe = nullptr;
    double* resultIm = nullptr;
    if constexpr (__builtin_ctz(m) % 2 == 1) {
        Radix8First(x, aRe, aIm, tw, m);
        Radix4Stages<m / 8, 8>(aRe, aIm, bRe, bIm, tw + 14 * (m / 8), resultRe, resultIm);
    } else {
        Radix4First(x, aRe, aIm, tw, m);
        Radix4Stages<m / 4, 4>(aRe, aIm, bRe, bIm, tw + 6 * (m / 4), resultRe, resultIm);
    }
    Split(resultRe, resultIm, splitTw, splitTw + m, out, m);
}

// The whole transform. On x86-64 it is built for the baseline instruction set, for AVX2 with FMA
// and for AVX-512, and the loader picks the best one the processor runs; sanitizer builds keep
// one version.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
void RunTransform(const double* __restrict x, double* __restrict work, const double* __restrict tw,
                  const double* __restrict splitTw, double* __restrict out, uint32_t m) {
    switch (m) {
    case 256:
        Transform<256>(x, work, tw, splitTw, out);
        break;
    case 512:
        Transform<512>(x, work, tw, splitTw, out);
        break;
    case 1024:
        Transform<1024>(x, work, tw, splitTw, out);
        break;
    case 2048:
        Transform<2048>(x, work, tw, splitTw, out);
        break;
    case 4096:
        Transform<4096>(x, work, tw, splitTw, out);
        break;
    case 8192:
        Transform<8192>(x, work, tw, splitTw, out);
        break;
    case 16384:
        Transform<16384>(x, work, tw, splitTw, out);
        break;
    default:
        Transform<32768>(x, work, tw, splitTw, out);
        break;
    }
}

} // namespace

RadixFourFft::RadixFourFft(uint32_t nPoints)
    : RealFft(nPoints), _vInput(nPoints), _vOutput(nPoints / 2 + 1), _vWork(2 * nPoints) {
    // The twiddles in the order the passes read them (see Transform and Radix4Stages).
    const int m = static_cast<int>(nPoints / 2);
    std::vector<double> table;
    int n = m;
    if (__builtin_ctz(static_cast<unsigned>(m)) % 2 == 1) {
        const int eighth = n / 8;
        table.resize(static_cast<size_t>(14 * eighth));
        for (int p = 0; p < eighth; ++p) {
            for (int k = 1; k <= 7; ++k) {
                const double a = kTwoPi * static_cast<double>(p * k) / n;
                table[(2 * k - 2) * eighth + p] = std::cos(a);
                table[(2 * k - 1) * eighth + p] = -std::sin(a);
            }
        }
        n /= 8;
    }
    for (; n > 4; n /= 4) {
        const size_t row = table.size();
        const int quarter = n / 4;
        table.resize(row + static_cast<size_t>(6 * quarter));
        for (int p = 0; p < quarter; ++p) {
            for (int k = 1; k <= 3; ++k) {
                const double a = kTwoPi * static_cast<double>(p * k) / n;
                table[row + (2 * k - 2) * quarter + p] = std::cos(a);
                table[row + (2 * k - 1) * quarter + p] = -std::sin(a);
            }
        }
    }
    _nSplitTw = table.size();
    for (int k = 0; k < m; ++k) {
        table.push_back(std::cos(kTwoPi * k / nPoints));
    }
    for (int k = 0; k < m; ++k) {
        table.push_back(-std::sin(kTwoPi * k / nPoints));
    }
    _vTwiddle = AlignedArray<double>(table.size());
    std::copy(table.begin(), table.end(), _vTwiddle.data());
}

void RadixFourFft::Execute() {
    RunTransform(_vInput.data(), _vWork.data(), _vTwiddle.data(), _vTwiddle.data() + _nSplitTw,
                 reinterpret_cast<double*>(_vOutput.data()), _nPoints / 2);
}
