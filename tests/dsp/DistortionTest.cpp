/*
 * Builds tones with known levels, harmonics and noise and checks that the readings return those
 * figures. Signal makes the samples at a chosen bit depth, Transform windows them and takes their
 * FFT, and the spectrum goes to DistortionAnalyser or PeakReadout. NoteName is checked first on
 * given frequencies, then on the frequency PeakReadout finds. Transform expects exactly kPoints
 * samples, and readers must be built with the window kind the spectrum was made with.
 */
#include "dsp/DistortionAnalyser.h"
#include "dsp/NoteName.h"
#include "dsp/PeakReadout.h"
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000;
// Bins are 48000 / 65536 = 0.732 Hz apart, so the 0.01 Hz tolerances below demand a frequency read
// between bins.
constexpr uint32_t kPoints = 65536;

struct Tone {
    double frequency;
    double amplitude;
    double phase;
};

enum class Depth { Float, Bits24, Bits16 };

// The sum of the tones (full scale 1.0) plus Gaussian noise of RMS sigma, as the input would be
// stored: float, or rounded to 24 or 16 bits.
std::vector<double> Signal(const std::vector<Tone>& tones, Depth depth, double sigma = 0) {
    std::mt19937 rng(11);
    // std::normal_distribution requires a deviation above zero, so 1.0 takes the place of a zero
    // sigma; no noise is drawn in that case.
    std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
    std::vector<double> x(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i) {
        long double v = 0;
        for (const Tone& t : tones) {
            v += t.amplitude *
                 sinl(2 * std::numbers::pi_v<long double> * t.frequency * i / kRate + t.phase);
        }
        double s = static_cast<double>(v) + (sigma > 0 ? noise(rng) : 0.0);
        // The sum is kept in long double up to here, so the rounding that matters is that of the
        // chosen depth. Both integer depths round to the nearest step without dither.
        switch (depth) {
        case Depth::Float:
            s = static_cast<float>(s);
            break;
        case Depth::Bits24:
            s = std::round(s * 8388607.0) / 8388607.0;
            break;
        case Depth::Bits16:
            s = std::round(s * 32767.0) / 32767.0;
            break;
        }
        x[i] = s;
    }
    return x;
}

// The power is |bin|^2, unscaled by length or window. DistortionAnalyser reads the power alone,
// PeakReadout the complex bins as well.
struct Spectrum {
    std::vector<std::complex<double>> bins; // 0..N/2
    std::vector<double> power;              // 0..N/2
};

Spectrum Transform(const std::vector<double>& x, WindowKind kind) {
    std::vector<double> w(kPoints);
    WindowFunction(kind).Fill(kPoints, w.data());
    auto fft = RealFft::Make(kPoints, RealFft::Engine::Fftw);
    for (uint32_t i = 0; i < kPoints; ++i) {
        fft->Input()[i] = x[i] * w[i];
    }
    fft->Execute();
    Spectrum s;
    s.bins.assign(fft->Output(), fft->Output() + kPoints / 2 + 1);
    for (const auto& b : s.bins) {
        s.power.push_back(std::norm(b));
    }
    return s;
}

struct ThdCase {
    double thdDb; // the harmonics' total relative to the fundamental
    Depth depth;
    double tolerance;
};

class Thd : public ::testing::TestWithParam<ThdCase> {};

// A 1000.3 Hz fundamental at -6 dBFS with its 2nd, 3rd and 5th harmonics in the ratio
// 1 : 1/2 : 1/4; THD in closed form is sqrt(sum of the harmonics' amplitudes^2) / fundamental's.
TEST_P(Thd, ReadsTheClosedForm) {
    const ThdCase c = GetParam();
    const double a1 = 0.5;
    // The harmonics r, r/2 and r/4 add up to r * sqrt(1.3125) = 1.1456 r. At -40 dB their total
    // must be 0.005, so r is 0.00436.
    const double r = a1 * std::pow(10.0, c.thdDb / 20) / std::sqrt(1 + 0.25 + 0.0625);
    // This falls at bin 1365.74, between two bins, so the reading cannot rely on a centred tone.
    const double f = 1000.3;
    const std::vector<Tone> tones = {
        {f, a1, 0.1}, {2 * f, r, 1.0}, {3 * f, r / 2, 2.0}, {5 * f, r / 4, 0.5}};
    const Spectrum s = Transform(Signal(tones, c.depth), WindowKind::BlackmanHarris);
    const DistortionAnalyser analyser(WindowKind::BlackmanHarris, kPoints, kRate);
    const DistortionReading reading = analyser.Read(s.power.data(), 0.0, 1.0);
    ASSERT_TRUE(reading._bValid);
    const double expected =
        20 * std::log10(std::sqrt(r * r + r * r / 4 + r * r / 16) / a1); // = c.thdDb
    EXPECT_NEAR(reading._dThdDb, expected, c.tolerance);
    EXPECT_NEAR(20 * std::log10(reading._dThdPercent / 100), expected, c.tolerance);
    EXPECT_NEAR(reading._dLevel, 20 * std::log10(a1), 0.01);
    EXPECT_NEAR(reading._dFundamental, f, 0.01);
    // Nine harmonics are listed although the signal holds three. Entry 0 is the 2nd harmonic and
    // entry 1 the 3rd, so order and index differ by two.
    ASSERT_EQ(reading._vHarmonics.size(), 9u);
    EXPECT_EQ(reading._vHarmonics[0]._iOrder, 2);
    EXPECT_NEAR(reading._vHarmonics[0]._dRelative, 20 * std::log10(r / a1), c.tolerance);
    EXPECT_NEAR(reading._vHarmonics[1]._dRelative, 20 * std::log10(r / 2 / a1), c.tolerance);
    EXPECT_NEAR(reading._vHarmonics[0]._dFrequency, 2 * f, 0.02);
}

// At -80 dB the strongest harmonic is 4.36e-5, only 1.4 steps of 1/32767, so 16-bit rounding
// disturbs it. Those cases get 0.5 dB, and -100 dB is tried only with float and 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Levels, Thd,
    ::testing::Values(ThdCase{-20, Depth::Float, 0.2}, ThdCase{-40, Depth::Float, 0.2},
                      ThdCase{-60, Depth::Float, 0.2}, ThdCase{-80, Depth::Float, 0.2},
                      ThdCase{-100, Depth::Float, 0.2}, ThdCase{-20, Depth::Bits24, 0.2},
                      ThdCase{-60, Depth::Bits24, 0.2}, ThdCase{-100, Depth::Bits24, 0.2},
                      ThdCase{-20, Depth::Bits16, 0.5}, ThdCase{-40, Depth::Bits16, 0.5},
                      ThdCase{-60, Depth::Bits16, 0.5}, ThdCase{-80, Depth::Bits16, 0.5}));

// With white noise of RMS sigma added: SNR = (a1^2/2) / sigma^2, THD+N = (harmonics + sigma^2) /
// (a1^2/2), SINAD = everything / (harmonics + sigma^2), the noise spread over 0 .. rate/2.
TEST(DistortionAnalyser, NoiseReadings) {
    const double a1 = 0.5, r = 0.5e-3, sigma = 1e-4;
    const double f = 997.0;
    const std::vector<Tone> tones = {{f, a1, 0.1}, {3 * f, r, 1.0}};
    const Spectrum s = Transform(Signal(tones, Depth::Float, sigma), WindowKind::BlackmanHarris);
    const DistortionReading reading =
        DistortionAnalyser(WindowKind::BlackmanHarris, kPoints, kRate).Read(s.power.data(), 0, 1);
    // The powers are 0.125, 1.25e-7 and 1e-8. SNR is therefore 70.97 dB, with the harmonic left
    // out of the noise; counting it would give 59.67 dB, which is the SINAD, and THD+N is -59.67
    // dB.
    const double signal = a1 * a1 / 2, harmonics = r * r / 2, noise = sigma * sigma;
    EXPECT_NEAR(reading._dSnrDb, 10 * std::log10(signal / noise), 0.1);
    EXPECT_NEAR(reading._dThdNDb, 10 * std::log10((harmonics + noise) / signal), 0.1);
    EXPECT_NEAR(reading._dSinadDb,
                10 * std::log10((signal + harmonics + noise) / (harmonics + noise)), 0.1);
    EXPECT_NEAR(reading._dThdDb, 20 * std::log10(r / a1), 0.2);
}

// A named fundamental reads that tone, not the strongest; silence reads nothing.
TEST(DistortionAnalyser, NamedFundamentalAndSilence) {
    const std::vector<Tone> tones = {{1000, 0.5, 0}, {3700, 0.05, 0}};
    const Spectrum s = Transform(Signal(tones, Depth::Float), WindowKind::BlackmanHarris);
    const DistortionAnalyser analyser(WindowKind::BlackmanHarris, kPoints, kRate);
    // The name is half a hertz off, yet the reading must give the tone's own 3700 Hz: the argument
    // says where to look and is not echoed. The other calls pass 0 to take the strongest tone.
    const DistortionReading named = analyser.Read(s.power.data(), 3700.5, 1.0);
    EXPECT_NEAR(named._dLevel, 20 * std::log10(0.05), 0.01);
    EXPECT_NEAR(named._dFundamental, 3700, 0.01);
    const std::vector<double> silence(kPoints / 2 + 1, 0.0);
    EXPECT_FALSE(analyser.Read(silence.data(), 0, 1.0)._bValid);
}

struct NoteCase {
    double a4;
    double hz;
    const char* name;
    int midi;
    double cents;
};

// The nearest semitone names the note: 1.45 semitones above A4 is A#4 plus 45 cents, while 1.55 is
// B4 minus 45.
TEST(NoteName, NamesAndCents) {
    const std::vector<NoteCase> cases = {
        {440, 440, "A4", 69, 0},
        {440, 261.6255653005986, "C4", 60, 0},
        {440, 27.5, "A0", 21, 0},
        {440, 440 * std::pow(2.0, 0.3 / 12), "A4", 69, 30},
        {440, 440 * std::pow(2.0, -0.3 / 12), "A4", 69, -30},
        {440, 440 * std::pow(2.0, 1.45 / 12), "A#4", 70, 45},
        {440, 440 * std::pow(2.0, 1.55 / 12), "B4", 71, -45},
        {440, 16.351597831287414, "C0", 12, 0},
        {440, 8.175798915643707, "C-1", 0, 0},
        {415, 415, "A4", 69, 0},
        {466, 440, "G#4", 68, 0.0}, // cents checked below by formula
    };
    for (const NoteCase& c : cases) {
        const NoteName names(c.a4);
        const NoteReading r = names.Read(c.hz);
        ASSERT_TRUE(r._bValid);
        EXPECT_EQ(r._sName, c.name) << c.hz;
        EXPECT_EQ(r._iMidi, c.midi) << c.hz;
        // With A4 at 466 Hz, 440 Hz lies 99.39 cents below it; G#4 is 100 below, which leaves
        // +0.61 cents.
        const double cents = 1200 * std::log2(c.hz / c.a4) - 100 * (c.midi - 69);
        EXPECT_NEAR(r._dCents, cents, 1e-9) << c.hz;
        if (c.a4 == 440) {
            EXPECT_NEAR(r._dCents, c.cents, 1e-9) << c.hz;
        }
    }
    // A reference outside 415..466 Hz is held at the nearer end. NaN compares false with both
    // ends, so it needs its own answer, 440.
    EXPECT_EQ(NoteName(400).A4(), 415);
    EXPECT_EQ(NoteName(500).A4(), 466);
    EXPECT_EQ(NoteName(std::nan("")).A4(), 440);
    EXPECT_FALSE(NoteName().Read(0)._bValid);
    EXPECT_FALSE(NoteName().Read(-5)._bValid);
}

// The peak readout's frequency of a steady tone at 65536 points names it within 0.1 cent.
TEST(NoteName, ToneReadsWithinATenthOfACent) {
    const NoteName names;
    const PeakReadout readout(WindowKind::BlackmanHarris, kPoints);
    for (double cents : {0.0, 13.7, -41.2, 49.0}) {
        // At E1, 41.2 Hz, one bin spans about 30 cents, so 0.1 cent is roughly a three-hundredth
        // of a bin. At 49 cents an error of just over one cent would already change the note's
        // name.
        for (int midi : {28, 45, 60, 69, 81, 96, 107}) { // E1 .. B7
            const double f = names.Frequency(midi, cents);
            const Spectrum s =
                Transform(Signal({{f, 0.25, 0.7}}, Depth::Bits16), WindowKind::BlackmanHarris);
            const PeakReading peak = readout.Read(s.bins.data(), s.power.data(), kRate);
            const NoteReading note = names.Read(peak._dFrequency);
            EXPECT_EQ(note._iMidi, midi) << f;
            EXPECT_NEAR(note._dCents, cents, 0.1) << f;
        }
    }
}

} // namespace
