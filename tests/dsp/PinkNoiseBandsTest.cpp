#include "dsp/AnalysisOptions.h"
#include "dsp/BandLevels.h"
#include "dsp/SpectrumAnalyser.h"
#include "tests/dsp/DspReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;

// In-place inverse transform of a power-of-two length, unscaled: x[n] = sum X[m] e^(2 pi i m n /
// P).
void InverseFft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * double(DspReference::kPi) / double(len);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * double(k));
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

// Pink noise as a sum of lines m * rate / P (P = 2^19 samples, 10.9 s) from 10 Hz to 22 kHz,
// line m of amplitude c / sqrt(f_m) and a seeded random phase: its power density falls as 1/f,
// so every band of the same relative width holds the same power. The band holding f_lo .. f_hi
// has the power sum of (c^2 / f_m) / 2 over its lines, which Expected returns relative to a
// full-scale sine. The noise's RMS is -20 dBFS.
struct PinkNoise {
    static constexpr size_t kPeriod = size_t(1) << 19;
    std::vector<float> samples; // the 16-bit scale
    double c2 = 0.0;            // c^2

    explicit PinkNoise(unsigned seed) {
        const double lineHz = double(kRate) / kPeriod;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> phase(0.0, 2.0 * double(DspReference::kPi));
        double sum = 0.0; // of 1 / f_m
        std::vector<std::complex<double>> x(kPeriod);
        for (size_t m = 1; m < kPeriod / 2; ++m) {
            const double f = double(m) * lineHz;
            if (f < 10.0 || f > 22000.0)
                continue;
            sum += 1.0 / f;
            // A real line of amplitude a is a/2 at m and its conjugate at P - m.
            const std::complex<double> half = std::polar(0.5 / std::sqrt(f), phase(rng));
            x[m] = half;
            x[kPeriod - m] = std::conj(half);
        }
        // Mean power sum of a_m^2 / 2 = (0.1 * 32767)^2.
        const double rms = 0.1 * DspReference::kFullScale;
        c2 = 2.0 * rms * rms / sum;
        InverseFft(x);
        samples.resize(kPeriod);
        for (size_t n = 0; n < kPeriod; ++n)
            samples[n] = float(std::sqrt(c2) * x[n].real());
    }

    double ExpectedDb(double lower, double upper) const {
        const double lineHz = double(kRate) / kPeriod;
        double power = 0.0;
        for (size_t m = size_t(std::ceil(lower / lineHz)); double(m) * lineHz < upper; ++m)
            power += c2 / (double(m) * lineHz) / 2.0;
        const double fullScale = DspReference::kFullScale * DspReference::kFullScale / 2.0;
        return 10.0 * std::log10(power / fullScale);
    }
};

// Ten seconds of pink noise at 48 kHz, averaged whole, read in third-octave bands: every band
// from 50 Hz to 16 kHz reads the power of its lines within 0.5 dB, so the bands read flat, for
// the windows and sizes a user would measure with.
TEST(BandLevels, PinkNoiseReadsFlatInThirdOctaves) {
    const PinkNoise pink(5);
    struct Case {
        WindowKind window;
        uint32_t points;
    };
    for (const Case c : {Case{WindowKind::Hann, 8192}, Case{WindowKind::Hann, 16384},
                         Case{WindowKind::BlackmanHarris, 65536}}) {
        SpectrumAnalyser analyser;
        analyser.Init(kRate);
        AnalysisOptions options;
        options._window = c.window;
        options._nPoints = c.points;
        options._averaging = AveragingMode::Whole;
        analyser.Apply(options);
        const uint32_t block = 4800;
        for (size_t i = 0; i + block <= 10 * kRate; i += block)
            analyser.Process(pink.samples.data() + i, block);
        ASSERT_TRUE(analyser.HasResult());
        BandLevels levels;
        ASSERT_TRUE(levels.Prepare(3, kRate, c.points, c.window));
        std::vector<double> bands(levels.Count());
        ASSERT_TRUE(levels.Measure(analyser.Averages(), bands));
        int checked = 0;
        for (size_t i = 0; i < bands.size(); ++i) {
            const OctaveBand& band = levels.Bands()->Bands()[i];
            if (band._dCentre < 49.0 || band._dCentre > 16500.0)
                continue;
            ++checked;
            const double expected = pink.ExpectedDb(band._dLower, band._dUpper);
            EXPECT_NEAR(bands[i], expected, 0.5) << band._sNominal << " Hz, " << c.points;
        }
        EXPECT_EQ(checked, 26); // 50 Hz .. 16 kHz
    }
}

} // namespace
