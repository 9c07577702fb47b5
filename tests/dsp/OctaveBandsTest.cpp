#include "dsp/OctaveBands.h"
#include "dsp/OctaveSmoother.h"
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// |X[k]|^2, k = 0..N/2, of the unscaled transform of x through the window.
std::vector<double> PowerSpectrum(const std::vector<double>& x, WindowKind kind) {
    const uint32_t n = static_cast<uint32_t>(x.size());
    std::vector<double> w(n);
    WindowFunction(kind).Fill(n, w.data());
    auto fft = RealFft::Make(n, RealFft::Engine::Fftw);
    for (uint32_t i = 0; i < n; ++i) {
        fft->Input()[i] = x[i] * w[i];
    }
    fft->Execute();
    std::vector<double> p(n / 2 + 1);
    for (uint32_t k = 0; k <= n / 2; ++k) {
        p[k] = std::norm(fft->Output()[k]);
    }
    return p;
}

std::vector<double> Sine(double amplitude, double f, double rate, uint32_t n) {
    std::vector<double> x(n);
    for (uint32_t i = 0; i < n; ++i) {
        x[i] = amplitude * std::sin(2 * std::numbers::pi * f * i / rate + 0.4);
    }
    return x;
}

// IEC 61260-1, nominal mid-band frequencies of the octave and one-third-octave bands.
const std::vector<std::string> kThirdNominal = {
    "25",   "31.5", "40",   "50",   "63",   "80",   "100",   "125",   "160",   "200",
    "250",  "315",  "400",  "500",  "630",  "800",  "1000",  "1250",  "1600",  "2000",
    "2500", "3150", "4000", "5000", "6300", "8000", "10000", "12500", "16000", "20000"};
const std::vector<std::string> kOctaveNominal = {"31.5", "63",   "125",  "250",  "500",
                                                 "1000", "2000", "4000", "8000", "16000"};

TEST(OctaveBands, NominalAndExactCentresOfTheStandard) {
    const OctaveBands third(3, 48000, 65536);
    ASSERT_EQ(third.Bands().size(), kThirdNominal.size());
    for (size_t i = 0; i < kThirdNominal.size(); ++i) {
        const OctaveBand& b = third.Bands()[i];
        EXPECT_EQ(b._sNominal, kThirdNominal[i]);
        // Base 10: the x-th third-octave centre is 1000 * 10^(x/10), x = -16 .. 13.
        const double exact = 1000 * std::pow(10.0, (static_cast<double>(i) - 16) / 10);
        EXPECT_NEAR(b._dCentre, exact, 1e-9 * exact);
        EXPECT_NEAR(b._dLower * b._dUpper, exact * exact, 1e-9 * exact * exact);
        EXPECT_NEAR(b._dUpper / b._dLower, std::pow(10.0, 0.1), 1e-12);
        if (i > 0) {
            EXPECT_NEAR(third.Bands()[i - 1]._dUpper, b._dLower, 1e-9 * exact);
        }
    }
    const OctaveBands octave(1, 48000, 65536);
    ASSERT_EQ(octave.Bands().size(), kOctaveNominal.size());
    for (size_t i = 0; i < kOctaveNominal.size(); ++i) {
        EXPECT_EQ(octave.Bands()[i]._sNominal, kOctaveNominal[i]);
    }
    // Even fractions centre between the odd ones: 1/6 octave around 1 kHz at G^(+-1/12).
    const OctaveBands sixth(6, 48000, 65536);
    bool found = false;
    for (const OctaveBand& b : sixth.Bands()) {
        if (b._dCentre > 1000 && b._dCentre < 1100) {
            found = true;
            EXPECT_NEAR(b._dCentre, 1000 * std::pow(10.0, 0.3 / 12), 1e-9);
            EXPECT_EQ(b._sNominal, "1060");
        }
    }
    EXPECT_TRUE(found);
    // At 44.1 kHz the 20 kHz band stays (it reaches past 22.05 kHz and sums what is there).
    EXPECT_EQ(OctaveBands(3, 44100, 8192).Bands().back()._sNominal, "20000");
    EXPECT_EQ(OctaveBands(3, 32000, 8192).Bands().back()._sNominal, "16000");
}

struct SineCase {
    int fraction;
};

class SineInBand : public ::testing::TestWithParam<SineCase> {};

// A sine at a band's centre reads its own level in that band (Hann, power-correct scaling),
// wherever the band spans at least 8 bins (the Hann lobe is 4 wide); for the narrow fractions
// every few bands.
TEST_P(SineInBand, ReadsItsLevelInItsBand) {
    const int b = GetParam().fraction;
    const double rate = 48000;
    const uint32_t n = 65536;
    const OctaveBands bands(b, rate, n);
    const double scale = OctaveBands::PowerScale(WindowFunction(WindowKind::Hann), n, 1.0);
    std::vector<double> levels(bands.Bands().size());
    int tested = 0;
    const size_t stride = static_cast<size_t>(b) / 3 + 1; // about 30 bands per fraction
    for (size_t i = 0; i < bands.Bands().size(); i += stride) {
        const OctaveBand& band = bands.Bands()[i];
        if ((band._dUpper - band._dLower) / (rate / n) < 8) {
            continue;
        }
        const std::vector<double> p =
            PowerSpectrum(Sine(0.5, band._dCentre, rate, n), WindowKind::Hann);
        bands.Levels(p.data(), nullptr, scale, levels.data());
        EXPECT_NEAR(levels[i], 20 * std::log10(0.5), 0.1) << band._sNominal;
        ++tested;
    }
    EXPECT_GT(tested, 8);
}

INSTANTIATE_TEST_SUITE_P(Fractions, SineInBand,
                         ::testing::Values(SineCase{1}, SineCase{3}, SineCase{6}, SineCase{12},
                                           SineCase{24}));

// Pink and white multisines: one sine a_k cos(2*pi*k*n/N + phi_k) on every bin k, periodic in
// N, through the rectangular window, give |X[k]|^2 = (N a_k / 2)^2 exactly, so the spectrum is
// written down here instead of transformed. A band then reads the integral of the density over
// its edges: pink (a_k = c/sqrt(k)) 10*log10(c^2 * ln(upper/lower)), flat; white (a_k = c)
// 10*log10(c^2 * (upper - lower) / binHz).
TEST(OctaveBands, PinkAndWhiteNoiseSpectraReadTheirIntegral) {
    const double rate = 48000;
    const uint32_t n = 65536;
    const double binHz = rate / n;
    const OctaveBands bands(3, rate, n);
    const double scale = OctaveBands::PowerScale(WindowFunction(WindowKind::Rectangular), n, 1.0);
    for (bool pink : {true, false}) {
        const double c = pink ? 1e-2 : 1e-4;
        std::vector<double> p(n / 2 + 1, 0.0);
        for (uint32_t k = 1; k < n / 2; ++k) {
            const double a = pink ? c / std::sqrt(static_cast<double>(k)) : c;
            p[k] = (n * a / 2) * (n * a / 2);
        }
        std::vector<double> levels(bands.Bands().size());
        bands.Levels(p.data(), nullptr, scale, levels.data());
        int tested = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            const OctaveBand& b = bands.Bands()[i];
            if (b._dCentre < 50 || b._dCentre > 16000) {
                continue;
            }
            // Relative to a full-scale sine's power 1/2, sine k counts a_k^2.
            const double lo = b._dLower / binHz, hi = b._dUpper / binHz;
            const double expected = pink ? c * c * std::log(hi / lo) : c * c * (hi - lo);
            EXPECT_NEAR(levels[i], 10 * std::log10(expected), 0.05)
                << (pink ? "pink " : "white ") << b._sNominal;
            ++tested;
        }
        EXPECT_EQ(tested, 26);
    }
}

TEST(OctaveBands, GainsApplyBinByBin) {
    const OctaveBands bands(1, 48000, 1024);
    std::vector<double> power(512, 1.0), gains(512, 0.5), plain(bands.Bands().size()),
        halved(bands.Bands().size());
    bands.Levels(power.data(), nullptr, 1.0, plain.data());
    bands.Levels(power.data(), gains.data(), 1.0, halved.data());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(halved[i], plain[i] - 10 * std::log10(2.0), 1e-9);
    }
}

// Smoothing against a direct computation: the mean over the span of the step function the bins
// make, summed bin by bin with the overlap of each.
TEST(OctaveSmoother, MeanPowerOverTheFractionalOctave) {
    const uint32_t bins = 4096;
    std::mt19937 rng(3);
    std::exponential_distribution<double> noise(1.0);
    std::vector<double> power(bins);
    for (uint32_t k = 0; k < bins; ++k) {
        power[k] = noise(rng) * (k % 97 == 0 ? 1e4 : 1.0);
    }
    for (int fraction : {3, 6, 12, 24, 48}) {
        OctaveSmoother smoother(fraction, bins);
        std::vector<double> out(bins);
        smoother.Smooth(power.data(), out.data());
        EXPECT_EQ(out[0], power[0]);
        const double half = std::pow(2.0, 1.0 / (2 * fraction));
        for (uint32_t k = 1; k < bins; k += 7) {
            const double lo = k / half, hi = std::min(k * half, bins - 0.5);
            if (hi - lo <= 1) {
                EXPECT_EQ(out[k], power[k]);
                continue;
            }
            long double sum = 0;
            for (uint32_t j = 0; j < bins; ++j) {
                const double overlap = std::min(hi, j + 0.5) - std::max(lo, j - 0.5);
                if (overlap > 0) {
                    sum += overlap * power[j];
                }
            }
            const double expected = static_cast<double>(sum / (hi - lo));
            ASSERT_NEAR(out[k], expected, 1e-9 * expected) << "1/" << fraction << " k=" << k;
        }
    }
}

} // namespace
