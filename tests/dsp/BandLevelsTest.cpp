#include "dsp/BandLevels.h"
#include "tests/dsp/DspReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
const std::vector<long double> kHann = {0.5L, 0.5L};
const std::vector<long double> kBlackmanHarris = {0.35875L, 0.48829L, 0.14128L, 0.01168L};

// The levels in dBFS a record carries for the frame x through the window with coefficients a:
// 20 * log10(2 |X[k]| / (a0 N fullScale)), so that a sine of amplitude A centred on a bin reads
// 20 * log10(A / fullScale). Only the bins from `first` to `last` are transformed (directly);
// the others read -200 dBFS.
std::vector<double> Levels(const std::vector<long double>& x, const std::vector<long double>& a,
                           uint32_t first, uint32_t last) {
    const auto n = static_cast<uint32_t>(x.size());
    const std::vector<long double> w = DspReference::Window(a, n);
    std::vector<long double> xw(n);
    for (uint32_t i = 0; i < n; ++i)
        xw[i] = x[i] * w[i];
    const DspReference::DirectDft dft(n);
    std::vector<double> levels(n / 2, -200.0);
    const long double scale = 2.0L / (a[0] * n * DspReference::kFullScale);
    for (uint32_t k = first; k <= last && k < n / 2; ++k)
        levels[k] = double(20.0L * log10l(std::abs(dft.Bin(xw, k)) * scale));
    return levels;
}

// The index of the band centred on `centre` (to 1e-9 of it).
size_t BandAt(const OctaveBands& bands, double centre) {
    for (size_t i = 0; i < bands.Bands().size(); ++i)
        if (std::abs(bands.Bands()[i]._dCentre / centre - 1.0) < 1e-9)
            return i;
    ADD_FAILURE() << "no band at " << centre << " Hz";
    return 0;
}

// Bins k whose span (k - 1/2 .. k + 1/2) meets [lower, upper] hertz, with a margin of bins.
std::pair<uint32_t, uint32_t> BinsOf(double lower, double upper, uint32_t n, uint32_t margin) {
    const double binHz = kRate / n;
    const auto first = uint32_t(std::max(0.0, std::floor(lower / binHz + 0.5) - margin));
    const auto last = uint32_t(std::floor(upper / binHz + 0.5) + margin);
    return {first, last};
}

struct SineCase {
    const char* name;
    const std::vector<long double>* window;
    WindowKind kind;
    uint32_t n;
    int x; // the third-octave band 1000 * 10^(3x/30) Hz
};

// A sine at a third-octave centre reads its own level in its band, for both windows at two sizes.
TEST(BandLevels, SineAtThirdOctaveCentreReadsItsLevel) {
    const SineCase cases[] = {
        {"Hann 4096, 1 kHz", &kHann, WindowKind::Hann, 4096, 0},
        {"Hann 16384, 3981 Hz", &kHann, WindowKind::Hann, 16384, 6},
        {"Blackman-Harris 4096, 3981 Hz", &kBlackmanHarris, WindowKind::BlackmanHarris, 4096, 6},
        {"Blackman-Harris 16384, 1 kHz", &kBlackmanHarris, WindowKind::BlackmanHarris, 16384, 0},
        {"Blackman-Harris 16384, 251 Hz", &kBlackmanHarris, WindowKind::BlackmanHarris, 16384, -6},
    };
    constexpr double kLevelDb = -20.0;
    for (const SineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double centre = 1000.0 * std::pow(10.0, c.x / 10.0);
        const long double amplitude = DspReference::kFullScale * std::pow(10.0L, kLevelDb / 20);
        std::vector<long double> x(c.n);
        for (uint32_t i = 0; i < c.n; ++i)
            x[i] = amplitude * sinl(2 * DspReference::kPi * centre * i / kRate + 0.7L);
        const double half = std::pow(10.0, 0.3 / 6);
        const auto [first, last] = BinsOf(centre / half, centre * half, c.n, 2);
        const std::vector<double> levels = Levels(x, *c.window, first, last);

        BandLevels bands;
        ASSERT_TRUE(bands.Prepare(3, uint32_t(kRate), c.n, c.kind));
        std::vector<double> out(bands.Count());
        ASSERT_TRUE(bands.Measure(levels, out));
        EXPECT_NEAR(out[BandAt(*bands.Bands(), centre)], kLevelDb, 0.1);
    }
}

struct NoiseCase {
    const char* name;
    int fraction;
    double centre; // exact, 1000 * 10^(3x/(10 b))
    const std::vector<long double>* window;
    WindowKind kind;
};

// White noise of variance s^2 reads its power in the band: s^2 * (upper - lower) / (rate / 2),
// relative to a full-scale sine's fullScale^2 / 2. The bins' powers are averaged over 64 frames
// of independent noise first, as averaging does.
TEST(BandLevels, WhiteNoiseReadsItsPowerInTheBand) {
    const NoiseCase cases[] = {
        {"octave at 1 kHz, Hann", 1, 1000.0, &kHann, WindowKind::Hann},
        {"third octave at 3981 Hz, Blackman-Harris", 3, 1000.0 * std::pow(10.0, 0.6),
         &kBlackmanHarris, WindowKind::BlackmanHarris},
    };
    constexpr uint32_t kN = 4096;
    constexpr int kFrames = 64;
    const double sigma = 0.05 * DspReference::kFullScale;
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double half = std::pow(10.0, 0.3 / (2 * c.fraction));
        const double lower = c.centre / half, upper = c.centre * half;
        const auto [first, last] = BinsOf(lower, upper, kN, 1);
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0.0, sigma);
        std::vector<double> power(kN / 2, 0.0);
        for (int f = 0; f < kFrames; ++f) {
            std::vector<long double> x(kN);
            for (long double& v : x)
                v = noise(rng);
            const std::vector<double> levels = Levels(x, *c.window, first, last);
            for (uint32_t k = first; k <= last; ++k)
                power[k] += std::pow(10.0, levels[k] / 10) / kFrames;
        }
        std::vector<double> averaged(kN / 2, -200.0);
        for (uint32_t k = first; k <= last; ++k)
            averaged[k] = 10 * std::log10(power[k]);

        BandLevels bands;
        ASSERT_TRUE(bands.Prepare(c.fraction, uint32_t(kRate), kN, c.kind));
        std::vector<double> out(bands.Count());
        ASSERT_TRUE(bands.Measure(averaged, out));
        const double expected =
            10 * std::log10(sigma * sigma * (upper - lower) / (kRate / 2) /
                            (DspReference::kFullScale * DspReference::kFullScale / 2));
        EXPECT_NEAR(out[BandAt(*bands.Bands(), c.centre)], expected, 0.5);
    }
}

// A flat spectrum of L dBFS in every bin reads L + 10 log10(B / ENBW) in a band B bins wide
// (its edges cutting bins): the bins' powers summed exactly, for levels far apart.
TEST(BandLevels, FlatSpectrumSumsTheBandsWidth) {
    constexpr uint32_t kN = 8192;
    BandLevels bands;
    ASSERT_TRUE(bands.Prepare(3, uint32_t(kRate), kN, WindowKind::Hann));
    std::vector<double> out(bands.Count());
    for (const double level : {-187.4, -37.3, 0.0, 12.5}) {
        SCOPED_TRACE(level);
        const std::vector<double> flat(kN / 2, level);
        ASSERT_TRUE(bands.Measure(flat, out));
        for (const double centre : {100.0, 1000.0, 1000.0 * std::pow(10.0, 1.2)}) {
            const double half = std::pow(10.0, 0.3 / 6);
            const double bins = (centre * half - centre / half) * kN / kRate;
            EXPECT_NEAR(out[BandAt(*bands.Bands(), centre)], level + 10 * std::log10(bins / 1.5),
                        1e-6);
        }
    }
}

// A record the bands cannot be read from is refused, not read as silence.
TEST(BandLevels, RefusesWhatItCannotRead) {
    BandLevels bands;
    EXPECT_FALSE(bands.Prepare(5, 48000, 4096, WindowKind::Hann));
    EXPECT_EQ(bands.Count(), 0u);
    EXPECT_FALSE(bands.Prepare(3, 0, 4096, WindowKind::Hann));
    ASSERT_TRUE(bands.Prepare(3, 48000, 4096, WindowKind::Hann));
    std::vector<double> out(bands.Count(), 1.0);
    const std::vector<double> wrongSize(1024, -20.0);
    EXPECT_FALSE(bands.Measure(wrongSize, out));
    EXPECT_EQ(out.front(), 1.0);
}

} // namespace
