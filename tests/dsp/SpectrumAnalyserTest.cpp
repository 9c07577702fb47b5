#include "dsp/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "DspReference.h"
#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/Dbfs.h"

namespace {

using DspReference::kPi;

const std::vector<long double>& Coefficients(WindowKind kind) {
    static const std::vector<long double> rectangular = {1.0L};
    static const std::vector<long double> hann = {0.5L, 0.5L};
    static const std::vector<long double> blackmanHarris = {0.35875L, 0.48829L, 0.14128L, 0.01168L};
    static const std::vector<long double> flatTop = {0.21557895L, 0.41663158L, 0.277263158L,
                                                     0.083578947L, 0.006947368L};
    switch (kind) {
    case WindowKind::Hann:
        return hann;
    case WindowKind::BlackmanHarris:
        return blackmanHarris;
    case WindowKind::FlatTop:
        return flatTop;
    case WindowKind::Rectangular:
        break;
    }
    return rectangular;
}

const char* Name(WindowKind kind) {
    switch (kind) {
    case WindowKind::Hann:
        return "Hann";
    case WindowKind::BlackmanHarris:
        return "BlackmanHarris";
    case WindowKind::FlatTop:
        return "FlatTop";
    case WindowKind::Rectangular:
        break;
    }
    return "Rectangular";
}

AnalysisOptions Options(WindowKind window, uint32_t points) {
    AnalysisOptions o;
    o._window = window;
    o._nPoints = points;
    return o;
}

// Feeds x to the analyser in blocks of `block` samples (the last one may be shorter).
void Feed(SpectrumAnalyser& analyser, const std::vector<int16_t>& x, size_t block) {
    for (size_t i = 0; i < x.size(); i += block) {
        analyser.Process(x.data() + i, static_cast<uint32_t>(std::min(block, x.size() - i)));
    }
}

// ---- The classic options: the transform of each block's first 512 samples ----

TEST(SpectrumAnalyser, ClassicOptionsTransformEachBlocksFirst512Samples) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    const DspReference::DirectDft dft(512);
    SpectrumAnalyser analyser;
    analyser.Init(11025);
    AnalysisOptions withExtras; // still classic: averaging and peak hold add their own results
    withExtras._averaging = AveragingMode::Linear;
    withExtras._peakHold = PeakHoldMode::Infinite;

    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            analyser.Apply(withExtras);
        }
        for (size_t length : {1024u, 512u, 700u, 1024u, 4096u}) {
            std::vector<int16_t> block(length);
            for (size_t i = 0; i < length; ++i) {
                block[i] = static_cast<int16_t>(
                    i % 3 == 0 ? dist(rng) : std::lround(9000.0 * std::sin(0.21 * i)));
            }
            ASSERT_TRUE(analyser.Process(block.data(), static_cast<uint32_t>(length)));
            ASSERT_EQ(analyser.Magnitudes().size(), 256u);
            std::vector<double> expected(256);
            for (uint32_t k = 0; k < 256; ++k) {
                expected[k] = static_cast<double>(std::abs(dft.Bin(block, k)) / sqrtl(512.0L));
                ASSERT_NEAR(analyser.Magnitudes()[k], expected[k], 1e-9 * (expected[k] + 1e3))
                    << "round " << round << " block of " << length << " bin " << k;
            }
            // The levels describe the same samples: |X| = magnitude * sqrt(512), and a
            // full-scale sine centred on a bin has |X| = 256 * 32767.
            for (size_t k = 1; k < 256; ++k) {
                const double level =
                    20.0 * std::log10(expected[k] * std::sqrt(512.0) / (256.0 * 32767.0));
                ASSERT_NEAR(analyser.Levels()[k], std::max(level, Dbfs::kFloor), 1e-9) << k;
            }
        }
    }
}

TEST(SpectrumAnalyser, ClassicOptionsSkipBlocksShorterThan512LikeToday) {
    SpectrumAnalyser analyser;
    analyser.Init(11025);
    const std::vector<int16_t> shortBlock(511, 100);
    EXPECT_FALSE(analyser.Process(shortBlock.data(), 511));
    EXPECT_FALSE(analyser.HasResult());
    EXPECT_FALSE(analyser.Process(shortBlock.data(), 0));
}

// Blocks shorter than the transform (JACK periods of 256 frames) are analysed as soon as 512
// samples have come: each frame is the latest 512, across the blocks.
TEST(SpectrumAnalyser, ClassicOptionsTakeTheLatest512AcrossShortBlocks) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    const DspReference::DirectDft dft(512);
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    std::vector<int16_t> x(256 * 5);
    for (int16_t& v : x)
        v = static_cast<int16_t>(dist(rng));
    for (size_t b = 0; b < 5; ++b) {
        const bool analysed = analyser.Process(x.data() + 256 * b, 256);
        ASSERT_EQ(analysed, b >= 1) << "block " << b;
        if (!analysed)
            continue;
        const std::vector<int16_t> frame(x.begin() + std::ptrdiff_t(256 * (b - 1)),
                                         x.begin() + std::ptrdiff_t(256 * (b + 1)));
        for (uint32_t k = 0; k < 256; ++k) {
            const double expected =
                static_cast<double>(std::abs(dft.Bin(frame, k)) / sqrtl(512.0L));
            ASSERT_NEAR(analyser.Magnitudes()[k], expected, 1e-9 * (expected + 1e3))
                << "block " << b << " bin " << k;
        }
    }
}

// ---- Calibration: sines at known levels, on and between bins, every window ----

struct CalibrationCase {
    WindowKind window;
    uint32_t points;
    double level;  // dBFS
    double offset; // fraction of a bin beyond the tone's bin
    bool bDither;
    double noiseTolerance; // dB the rounding of the 16-bit tone may move a bin's reading
};

std::string CaseName(const CalibrationCase& c) {
    std::string s = std::string(Name(c.window)) + "_" + std::to_string(c.points) + "_" +
                    std::to_string(static_cast<int>(-c.level)) + "dB_offset" +
                    std::to_string(static_cast<int>(c.offset * 1000));
    return s;
}

// How far below the true level each window may read a sine between bins (its scalloping), and
// the bounds the program promises: flat-top +-0.1 dB, Hann +-1.5 dB.
double Bound(WindowKind kind) {
    switch (kind) {
    case WindowKind::Hann:
        return 1.5;
    case WindowKind::BlackmanHarris:
        return 0.9;
    case WindowKind::FlatTop:
        return 0.1;
    case WindowKind::Rectangular:
        break;
    }
    return 4.0;
}

std::vector<CalibrationCase> CalibrationCases() {
    std::vector<CalibrationCase> cases;
    for (WindowKind w : {WindowKind::Rectangular, WindowKind::Hann, WindowKind::BlackmanHarris,
                         WindowKind::FlatTop}) {
        for (double offset : {0.0, 0.125, 0.25, 0.375, 0.5}) {
            for (double level : {0.0, -20.0, -40.0}) {
                cases.push_back({w, 512, level, offset, false, 0.01});
            }
            // Quieter tones need more points to rise above the rounding of their samples: at
            // 512 points a -80 dBFS tone (3.3 LSB) stands only 36 dB above it in its bin.
            cases.push_back({w, 4096, -60.0, offset, false, 0.05});
            // An undithered -80 dBFS tone changes its own level by up to 0.17 dB through the
            // rounding; like any measurement tone this quiet, it is dithered.
            cases.push_back({w, 65536, -80.0, offset, true, 0.08});
        }
    }
    return cases;
}

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, ToneReadsItsTrueLevel) {
    const CalibrationCase& c = GetParam();
    const double rate = 48000.0;
    const uint32_t n = c.points;
    const uint32_t bin = n / 16 + 3;
    const double frequency = (bin + c.offset) * rate / n;
    const double phase = 0.7 + c.offset;
    const auto x = DspReference::Tone(c.level, frequency, rate, n, phase, c.bDither);

    SpectrumAnalyser analyser;
    analyser.Init(static_cast<uint32_t>(rate));
    analyser.Apply(Options(c.window, n));
    Feed(analyser, x, 1024);
    ASSERT_TRUE(analyser.HasResult());
    const auto levels = analyser.Levels();
    const size_t peak =
        static_cast<size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    // Half way between two bins either may come out on top.
    ASSERT_TRUE(peak == bin || (c.offset == 0.5 && peak == bin + 1)) << peak;

    // The bin's exact value for the unrounded sine (its own lobe and its image), from a direct
    // long-double sum over the windowed frame, on the dBFS scale: |X| / (N * a0 / 2) / 32767.
    const std::vector<long double> w = DspReference::Window(Coefficients(c.window), n);
    long double re = 0, im = 0, sumW = 0;
    const long double a = DspReference::Amplitude(c.level);
    for (uint32_t i = 0; i < n; ++i) {
        const long double s = w[i] * a * sinl(2.0L * kPi * frequency * i / rate + phase);
        const long double angle = -2.0L * kPi * static_cast<long double>(peak * i % n) / n;
        re += s * cosl(angle);
        im += s * sinl(angle);
        sumW += w[i];
    }
    const double expectedBin = static_cast<double>(
        10.0L * log10l(re * re + im * im) - 20.0L * log10l(sumW / 2.0L * DspReference::kFullScale));
    EXPECT_NEAR(levels[peak], expectedBin, c.noiseTolerance);
    EXPECT_LE(levels[peak], c.level + 0.1);
    EXPECT_GE(levels[peak], c.level - Bound(c.window));

    // The readout undoes the scalloping.
    const PeakReading& reading = analyser.Peak();
    ASSERT_TRUE(reading._bValid);
    EXPECT_NEAR(reading._dLevel, c.level, std::max(0.01, c.noiseTolerance));
}

INSTANTIATE_TEST_SUITE_P(Tones, Calibration, ::testing::ValuesIn(CalibrationCases()),
                         [](const ::testing::TestParamInfo<CalibrationCase>& info) {
                             return CaseName(info.param);
                         });

TEST(SpectrumAnalyser, FullScaleSineOnABinReadsZeroDbfs) {
    // 32767 * sin(2*pi*n/4): the samples 0, 32767, 0, -32767 are exact, so nothing but the
    // scale can move the reading.
    for (WindowKind w : {WindowKind::Rectangular, WindowKind::Hann, WindowKind::BlackmanHarris,
                         WindowKind::FlatTop}) {
        for (uint32_t n : {512u, 8192u}) {
            SpectrumAnalyser analyser;
            analyser.Init(48000);
            analyser.Apply(Options(w, n));
            const auto x = DspReference::Tone(0.0, 12000.0, 48000.0, n, 0.0);
            Feed(analyser, x, n);
            EXPECT_NEAR(analyser.Levels()[n / 4], 0.0, 1e-9) << Name(w) << " " << n;
        }
    }
}

TEST(SpectrumAnalyser, SilenceReadsTheFloorAndNoPeak) {
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    analyser.Apply(Options(WindowKind::Hann, 1024));
    const std::vector<int16_t> silence(1024, 0);
    ASSERT_TRUE(analyser.Process(silence.data(), 1024));
    for (double level : analyser.Levels()) {
        ASSERT_EQ(level, Dbfs::kFloor);
    }
    EXPECT_FALSE(analyser.Peak()._bValid);
}

// ---- Peak readout accuracy ----

struct ReadoutCase {
    WindowKind window;
    uint32_t points;
    uint32_t rate;
    double level;
    double tolerance; // hertz
};

std::vector<ReadoutCase> ReadoutCases() {
    std::vector<ReadoutCase> cases;
    // Hann: the promised +-0.01 Hz at 512 points / 11025 Hz and +-0.001 Hz at 65536 / 48000.
    // The other windows: what they reach, written down so that a regression shows.
    const struct {
        WindowKind window;
        double small, large;
    } tolerances[] = {{WindowKind::Hann, 0.01, 0.001},
                      {WindowKind::Rectangular, 0.01, 0.001},
                      {WindowKind::BlackmanHarris, 0.02, 0.001},
                      {WindowKind::FlatTop, 0.03, 0.001}};
    for (const auto& t : tolerances) {
        for (double level : {-6.0, -20.0, -40.0}) {
            cases.push_back({t.window, 512, 11025, level, t.small});
            cases.push_back({t.window, 65536, 48000, level, t.large});
        }
    }
    return cases;
}

class Readout : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(Readout, SteadySineReadsItsFrequencyAndLevel) {
    const ReadoutCase& c = GetParam();
    SpectrumAnalyser analyser;
    analyser.Init(c.rate);
    analyser.Apply(Options(c.window, c.points));
    double worst = 0;
    for (double frequency :
         {200.0, 261.63, 440.0, 997.0, 1234.567, 2500.25, 3333.3, 3999.9, 4711.1, 5000.0}) {
        // Several blocks, so that the frame is the latest N samples of a continuous tone.
        const size_t total = c.points + 3 * 1024;
        const auto x = DspReference::Tone(c.level, frequency, c.rate, total, frequency / 1000.0);
        Feed(analyser, x, 1024);
        const PeakReading& reading = analyser.Peak();
        ASSERT_TRUE(reading._bValid) << frequency;
        EXPECT_NEAR(reading._dFrequency, frequency, c.tolerance) << frequency << " Hz";
        EXPECT_NEAR(reading._dLevel, c.level, 0.01) << frequency << " Hz";
        worst = std::max(worst, std::fabs(reading._dFrequency - frequency));
    }
    RecordProperty("worst_error_hz", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Tones, Readout, ::testing::ValuesIn(ReadoutCases()),
                         [](const ::testing::TestParamInfo<ReadoutCase>& info) {
                             const ReadoutCase& c = info.param;
                             return std::string(Name(c.window)) + "_" + std::to_string(c.points) +
                                    "_" + std::to_string(static_cast<int>(-c.level)) + "dB";
                         });

// ---- The frame: the latest N samples, hop = block ----

struct FrameCase {
    const char* name;
    WindowKind window;
    uint32_t points;
    size_t block;
};

class Frames : public ::testing::TestWithParam<FrameCase> {};

// After every block the result is the transform of the latest N samples through the window,
// checked bin by bin against a direct DFT of exactly those; before N samples have come there is
// no result.
TEST_P(Frames, EveryBlockTransformsTheLatestSamples) {
    const FrameCase& c = GetParam();
    const uint32_t n = c.points;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(-20000, 20000);
    std::vector<int16_t> stream(6 * c.block + n / 2);
    for (auto& v : stream) {
        v = static_cast<int16_t>(dist(rng));
    }
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    analyser.Apply(Options(c.window, n));
    const std::vector<long double> w = DspReference::Window(Coefficients(c.window), n);
    const long double a0 = Coefficients(c.window)[0];
    const DspReference::DirectDft dft(n);
    for (size_t end = c.block; end <= stream.size(); end += c.block) {
        const bool full = end >= n;
        ASSERT_EQ(analyser.Process(stream.data() + end - c.block, static_cast<uint32_t>(c.block)),
                  full)
            << "block ending at " << end;
        ASSERT_EQ(analyser.HasResult(), full);
        if (!full) {
            continue;
        }
        std::vector<long double> frame(n, 0.0L);
        for (uint32_t i = 0; i < n; ++i) {
            frame[i] = w[i] * stream[end - n + i];
        }
        for (uint32_t k : {0u, 1u, 17u, n / 4 + 1, n / 2 - 1}) {
            const long double expected = std::abs(dft.Bin(frame, k)) / (a0 * sqrtl(n));
            ASSERT_NEAR(analyser.Magnitudes()[k], static_cast<double>(expected),
                        1e-9 * static_cast<double>(expected) + 1e-4)
                << "block ending at " << end << " bin " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Frames,
    ::testing::Values(
        // 1024-sample blocks: a 512-point Hann frame is the second half of each block.
        FrameCase{"Hann512Blocks1024", WindowKind::Hann, 512, 1024},
        FrameCase{"Rect2048Blocks1024", WindowKind::Rectangular, 2048, 1024},
        FrameCase{"FlatTop4096Blocks1024", WindowKind::FlatTop, 4096, 1024},
        FrameCase{"Blackman8192Blocks512", WindowKind::BlackmanHarris, 8192, 512}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// A size change finds the history already there: the first result after it is complete.
TEST(SpectrumAnalyser, SizeChangeKeepsTheSampleHistory) {
    const auto x = DspReference::Tone(-10.0, 1000.0, 48000.0, 16384, 0.1);
    SpectrumAnalyser grown;
    grown.Init(48000);
    Feed(grown, std::vector<int16_t>(x.begin(), x.end() - 1024), 1024);
    grown.Apply(Options(WindowKind::Hann, 16384));
    Feed(grown, std::vector<int16_t>(x.end() - 1024, x.end()), 1024);

    SpectrumAnalyser fresh;
    fresh.Init(48000);
    fresh.Apply(Options(WindowKind::Hann, 16384));
    Feed(fresh, x, 1024);
    ASSERT_TRUE(grown.HasResult());
    EXPECT_TRUE(std::equal(grown.Levels().begin(), grown.Levels().end(), fresh.Levels().begin()));
}

// ---- Averaging, peak hold and option changes through the analyser ----

TEST(SpectrumAnalyser, AveragesAndPeaksUseTheBlocksDuration) {
    AnalysisOptions o = Options(WindowKind::Hann, 1024);
    o._averaging = AveragingMode::Exponential;
    o._dTimeConstant = 0.5;
    o._peakHold = PeakHoldMode::Decay;
    o._dDecay = 10.0;
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    analyser.Apply(o);
    // A tone, then silence: the peak falls by 10 dB/s, the average by 1/e per 0.5 s (the tone
    // lasts past the time constant, so the average's running-mean start is over).
    const auto tone = DspReference::Tone(-20.0, 3000.0, 48000.0, 48 * 1024, 0.2);
    Feed(analyser, tone, 1024);
    const size_t bin = static_cast<size_t>(std::lround(3000.0 * 1024 / 48000));
    const double peakBefore = analyser.Peaks()[bin];
    const double averageBefore = analyser.Averages()[bin];
    const std::vector<int16_t> silence(1024, 0);
    const int blocks = 20;
    for (int i = 0; i < blocks; ++i) {
        analyser.Process(silence.data(), 1024);
    }
    const double t = blocks * 1024.0 / 48000.0;
    EXPECT_NEAR(analyser.Peaks()[bin], peakBefore - 10.0 * t, 1e-9);
    EXPECT_NEAR(analyser.Averages()[bin], averageBefore + 10.0 * std::log10(std::exp(-t / 0.5)),
                1e-9);
    EXPECT_EQ(analyser.Levels()[bin], Dbfs::kFloor);
}

// After Init no frame is analysed until the ring holds N samples, and the exponential average
// starts as the running mean: a steady tone's average reads its level from the first result on,
// and neither the average nor the held peaks carry the skirt of a frame padded with zeros (which
// stood 10-20 dB above the live trace around the tone for seconds).
TEST(SpectrumAnalyser, SteadyToneAveragesRightFromTheStart) {
    AnalysisOptions o = Options(WindowKind::Hann, 8192);
    o._averaging = AveragingMode::Exponential;
    o._dTimeConstant = 1.0;
    o._peakHold = PeakHoldMode::Infinite;
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    analyser.Apply(o);
    const auto tone = DspReference::Tone(-6.0, 1001.3, 48000.0, 96 * 1024, 0.2); // 2 s
    const size_t k0 = static_cast<size_t>(std::lround(1001.3 * 8192 / 48000));
    std::vector<double> firstAverage;
    int results = 0;
    for (size_t i = 0; i < tone.size(); i += 1024) {
        if (analyser.Process(tone.data() + i, 1024)) {
            ++results;
            if (firstAverage.empty()) {
                EXPECT_EQ(i + 1024, 8192u) << "the first result needs a full ring";
                firstAverage.assign(analyser.Averages().begin(), analyser.Averages().end());
            }
        }
    }
    EXPECT_EQ(results, static_cast<int>(tone.size() / 1024) - 7);
    // The last frame's levels are those of the steady tone; the first average and every held
    // peak must read them, at the tone (0.01 dB) and down its skirt (2 dB: 16 bins out the skirt
    // of a -6 dBFS tone moves a little from frame to frame; padded frames stood 10-20 dB higher).
    for (size_t k = k0 - 16; k <= k0 + 16; ++k) {
        const double steady = analyser.Levels()[k];
        const double tolerance = k == k0 ? 0.01 : 2.0;
        EXPECT_NEAR(firstAverage[k], steady, tolerance) << "bin " << k;
        EXPECT_NEAR(analyser.Averages()[k], steady, tolerance) << "bin " << k;
        EXPECT_NEAR(analyser.Peaks()[k], steady, tolerance) << "bin " << k;
    }
}

TEST(SpectrumAnalyser, OptionsArriveThroughTheMailboxAtTheNextBlock) {
    AnalysisOptionsMailbox mailbox;
    SpectrumAnalyser analyser(&mailbox);
    analyser.Init(48000);
    const auto tone = DspReference::Tone(-20.0, 3000.0, 48000.0, 1024, 0.2);
    ASSERT_TRUE(analyser.Process(tone.data(), 1024));

    AnalysisOptions o = Options(WindowKind::FlatTop, 2048);
    o._peakHold = PeakHoldMode::Infinite;
    mailbox.Publish(Options(WindowKind::Hann, 8192)); // overtaken before the next block
    mailbox.Publish(o);
    EXPECT_EQ(analyser.Points(), 512u) << "nothing changes between blocks";
    ASSERT_TRUE(analyser.Process(tone.data(), 1024));
    EXPECT_EQ(analyser.Options(), o);
    EXPECT_EQ(analyser.Levels().size(), 1024u);
    ASSERT_EQ(analyser.Peaks().size(), 1024u);

    // Clear: the held peaks start again from the next frame.
    const std::vector<int16_t> quiet(1024, 1);
    mailbox.RequestClear();
    ASSERT_TRUE(analyser.Process(quiet.data(), 1024));
    EXPECT_TRUE(
        std::equal(analyser.Peaks().begin(), analyser.Peaks().end(), analyser.Levels().begin()));

    // Out-of-range values are clamped on the way.
    o._nPoints = 100000;
    o._dDecay = -1.0;
    mailbox.Publish(o);
    EXPECT_FALSE(analyser.Process(quiet.data(), 1024)) << "65536 samples have not come yet";
    EXPECT_EQ(analyser.Options(), o.Clamped());
}

TEST(SpectrumAnalyser, WhatEachOptionChangeForgets) {
    AnalysisOptions o = Options(WindowKind::Hann, 1024);
    o._averaging = AveragingMode::Linear;
    o._peakHold = PeakHoldMode::Decay;
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    analyser.Apply(o);
    const auto loud = DspReference::Tone(-3.0, 5000.0, 48000.0, 1024, 0.0);
    const std::vector<int16_t> silence(1024, 0);
    analyser.Process(loud.data(), 1024);
    const size_t bin = static_cast<size_t>(std::lround(5000.0 * 1024 / 48000));

    o._dDecay = 1.0; // a new decay keeps the held peaks and the average
    analyser.Apply(o);
    analyser.Process(silence.data(), 1024);
    EXPECT_GT(analyser.Peaks()[bin], -10.0);
    EXPECT_GT(analyser.Averages()[bin], -15.0);

    o._nAverageFrames = 3; // a new average forgets the old one, not the peaks
    analyser.Apply(o);
    analyser.Process(silence.data(), 1024);
    EXPECT_EQ(analyser.Averages()[bin], Dbfs::kFloor);
    EXPECT_GT(analyser.Peaks()[bin], -10.0);

    o._window = WindowKind::FlatTop; // a new window forgets both, and the last result
    analyser.Apply(o);
    EXPECT_FALSE(analyser.HasResult());
    analyser.Process(silence.data(), 1024);
    EXPECT_EQ(analyser.Peaks()[bin], Dbfs::kFloor);
}

TEST(SpectrumAnalyser, EnginePerSizeFollowsTheTable) {
    SpectrumAnalyser analyser;
    for (uint32_t n = 512; n <= 65536; n *= 2) {
        analyser.Apply(Options(WindowKind::Hann, n));
        EXPECT_EQ(analyser.Engine(), RealFft::EngineFor(n)) << n;
        EXPECT_EQ(analyser.Bins(), n / 2);
    }
}

} // namespace
