/*
 * Checks the magnitudes SpectrumAnalyser gives with its default options, which are |X[k]| /
 * sqrt(512) for bins 0 to 255. Make or Random builds 16-bit samples, Classic runs them through the
 * analyser and keeps a copy of the magnitudes, and ExpectMatchesDft compares that copy with a
 * direct DFT of the same samples. Signals with a known spectrum are also held against their closed
 * form.
 */
#include "dsp/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kN = 512;
constexpr int kBins = 256;
const double kRoot512 = std::sqrt(512.0);
// A cosine of amplitude A centred on a bin sums to 256 A there, and 256 / sqrt(512) = sqrt(128),
// about 11.31. A constant sums to 512 A in bin 0, hence sqrt(512) for that case.
const double kRoot128 = std::sqrt(128.0);
const long double kPi = 3.141592653589793238462643383279502884L;

// Direct DFT of the first 512 samples in long double, bins 0..255, unscaled.
std::vector<std::complex<long double>> DirectDft(const std::vector<int16_t>& x) {
    std::vector<std::complex<long double>> out(kBins);
    for (int k = 0; k < kBins; ++k) {
        std::complex<long double> sum = 0;
        for (int n = 0; n < kN; ++n) {
            // The phase repeats every 512 steps, so taking k * n modulo kN changes nothing in
            // exact arithmetic and keeps the angle within one turn, where cosl and sinl lose no
            // digits to a large argument.
            const long double a = -2.0L * kPi * ((k * n) % kN) / kN;
            sum += static_cast<long double>(x[n]) * std::complex<long double>(cosl(a), sinl(a));
        }
        out[k] = sum;
    }
    return out;
}

// The classic analysis (the default options: rectangular window, 512 points) of one block.
class Classic {
public:
    Classic() { _analyser.Init(11025); }
    void Transform(const std::vector<int16_t>& x) {
        // ASSERT_TRUE returns from the enclosing function on failure, so Transform has to return
        // void.
        ASSERT_TRUE(_analyser.Process(x.data(), static_cast<uint32_t>(x.size())));
        _vMagnitude.assign(_analyser.Magnitudes().begin(), _analyser.Magnitudes().end());
        ASSERT_EQ(_vMagnitude.size(), static_cast<size_t>(kBins));
    }
    std::vector<double> _vMagnitude;

private:
    // One analyser serves successive blocks, so anything carried over from an earlier block would
    // show up as a mismatch in the tests that call Transform repeatedly.
    SpectrumAnalyser _analyser;
};

// Checks the magnitudes against a direct DFT of the same samples.
void ExpectMatchesDft(const Classic& t, const std::vector<int16_t>& x) {
    const auto X = DirectDft(x);
    long double largest = 0;
    for (const auto& v : X) {
        largest = std::max(largest, std::abs(v) / kRoot512);
    }
    // The tolerance follows the largest bin because an FFT's rounding error scales with the whole
    // block, not with the bin it lands in. The added 1 keeps it above zero for a silent block.
    const double tol = 1e-9 * (static_cast<double>(largest) + 1.0);
    for (int k = 0; k < kBins; ++k) {
        const double expected = static_cast<double>(std::abs(X[k]) / kRoot512);
        ASSERT_NEAR(t._vMagnitude[k], expected, tol) << "bin " << k;
    }
}

// f must stay within -32768..32767 after rounding, or the cast to int16_t would not keep its
// value.
std::vector<int16_t> Make(const std::function<double(int)>& f, int count = kN) {
    std::vector<int16_t> x(count);
    for (int i = 0; i < count; ++i) {
        x[i] = static_cast<int16_t>(std::lround(f(i)));
    }
    return x;
}

std::vector<int16_t> Random(unsigned seed, int count = kN) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> x(count);
    for (auto& v : x) {
        v = static_cast<int16_t>(dist(rng));
    }
    return x;
}

struct KnownCase {
    const char* name;
    std::function<double(int)> signal;
    std::function<double(int)> expected; // magnitude of bin k, worked out by hand
    // Signals not exact in 16 bits carry a rounding error of at most 0.5 per sample, which moves
    // any bin by at most 512 * 0.5 / sqrt(512); exact ones must meet the closed form to rounding.
    bool rounded = false;
};

class KnownSpectra : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownSpectra, MagnitudesMatchClosedForm) {
    const KnownCase& c = GetParam();
    Classic t;
    const auto x = Make(c.signal);
    t.Transform(x);
    double largest = 0;
    for (int k = 0; k < kBins; ++k) {
        largest = std::max(largest, c.expected(k));
    }
    // For rounded signals the bound is 0.5 * 512 / sqrt(512), about 11.3, against a peak of about
    // 11314 for the cosine on bin 8.
    const double tol = c.rounded ? 0.5 * kN / kRoot512 : 1e-9 * (largest + 1);
    for (int k = 0; k < kBins; ++k) {
        EXPECT_NEAR(t._vMagnitude[k], c.expected(k), tol) << "bin " << k;
    }
    // x already holds the rounded samples, so here the tight tolerance applies to rounded signals
    // too.
    ExpectMatchesDft(t, x);
}

const double kTwoPiD = 6.283185307179586;

// The cosine on bin 128 runs 1000, 0, -1000, 0 and needs no rounding allowance, unlike the one on
// bin 8. The last lambda turns each case's name into its test name, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Signals, KnownSpectra,
    ::testing::Values(
        KnownCase{"Constant1000", [](int) { return 1000.0; },
                  [](int k) { return k == 0 ? 1000.0 * kRoot512 : 0.0; }},
        KnownCase{"CosineOnBin8", [](int i) { return 1000.0 * std::cos(kTwoPiD * 8 * i / kN); },
                  [](int k) { return k == 8 ? 1000.0 * kRoot128 : 0.0; }, true},
        KnownCase{"CosineOnBin128", [](int i) { return 1000.0 * std::cos(kTwoPiD * 128 * i / kN); },
                  [](int k) { return k == 128 ? 1000.0 * kRoot128 : 0.0; }},
        KnownCase{"Impulse", [](int i) { return i == 0 ? 1.0 : 0.0; },
                  [](int) { return 1.0 / kRoot512; }},
        // Samples 0, 32767, 0, -32767: exact in 16 bits, so the closed form holds to rounding.
        KnownCase{"FullScaleSineOnBin128",
                  [](int i) { return 32767.0 * std::sin(kTwoPiD * 128 * i / kN); },
                  [](int k) { return k == 128 ? 32767.0 * kRoot128 : 0.0; }},
        // All energy at bin 256, which is not reported.
        KnownCase{"Alternating", [](int i) { return i % 2 == 0 ? 32767.0 : -32767.0; },
                  [](int) { return 0.0; }},
        KnownCase{"NegativeFullScale", [](int) { return -32768.0; },
                  [](int k) { return k == 0 ? 32768.0 * kRoot512 : 0.0; }},
        KnownCase{"ImpulseAtEnd", [](int i) { return i == kN - 1 ? -5.0 : 0.0; },
                  [](int) { return 5.0 / kRoot512; }}),
    [](const ::testing::TestParamInfo<KnownCase>& info) { return info.param.name; });

TEST(ClassicTransform, RandomSignalsMatchDirectDft) {
    Classic t;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const auto x = Random(seed);
        t.Transform(x);
        ExpectMatchesDft(t, x);
    }
    // Small values and a sine off the bin grid: leakage into every bin.
    const auto quiet = Make([](int i) { return 3.0 * std::sin(0.37 * i) + (i % 7) - 3; });
    t.Transform(quiet);
    ExpectMatchesDft(t, quiet);
    const auto offGrid = Make([](int i) { return 32767.0 * std::sin(kTwoPiD * 37.3 * i / kN); });
    t.Transform(offGrid);
    ExpectMatchesDft(t, offGrid);
}

TEST(ClassicTransform, SamplesBeyond512HaveNoInfluence) {
    Classic t;
    auto a = Random(11, 1024);
    auto b = a;
    // b keeps a's first 512 samples and differs only after them, so the magnitudes must be equal
    // to the last bit.
    std::fill(b.begin() + kN, b.end(), int16_t{-32768});
    t.Transform(a);
    const auto fromA = t._vMagnitude;
    t.Transform(b);
    EXPECT_EQ(t._vMagnitude, fromA);
    ExpectMatchesDft(t, std::vector<int16_t>(a.begin(), a.begin() + kN));
}

} // namespace
