/*
 * Checks traces from the single lookup up to a full measuring chain. The first tests cover
 * interpolation on a logarithmic frequency axis, the rules Make enforces and the cleaning of
 * names. Later ones build target curves from formulas or traces and subtract them from live levels
 * bin by bin, with NaN marking bins that have no answer. The last test sends a tone through the
 * analyser, a file and the reader before it compares later frames with it.
 */
#include "dsp/Trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "DspReference.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/TargetCurve.h"
#include "dsp/TraceDifference.h"
#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"

namespace {

// A straight line on a log-frequency axis: dB falling `slope` per octave from `at1k` at 1 kHz.
double Slope(double hz, double at1k, double slope) {
    // With -20 dB at 1 kHz and a slope of -4.5, 2 kHz gives -24.5 dB and 500 Hz gives -15.5 dB.
    return at1k + slope * std::log2(hz / 1000.0);
}

// Bin 0 keeps the level 0 because 0 Hz has no logarithm. There are points / 2 bins, so the one at
// half the rate is left out.
std::vector<double> BinLevels(double rate, uint32_t points, double at1k, double slope) {
    std::vector<double> levels(points / 2);
    for (uint32_t k = 1; k < levels.size(); ++k)
        levels[k] = Slope(k * rate / points, at1k, slope);
    return levels;
}

// Uses the same bin count and spacing as BinLevels, so index k means the same frequency in both.
std::vector<double> BinFrequencies(double rate, uint32_t points) {
    std::vector<double> hz(points / 2);
    for (uint32_t k = 0; k < hz.size(); ++k)
        hz[k] = k * rate / points;
    return hz;
}

} // namespace

// A reference made at 48 kHz and 4096 points, read at the bins of 44.1 kHz and 1024 points (and of
// 96 kHz, 65536 points): the log-linear slope it holds comes back exactly at every bin inside its
// range, and no bin outside it gets a level.
TEST(Trace, InterpolatesOnLogFrequencyAcrossSizesAndRates) {
    // The bins are 11.71875 Hz apart and the last, bin 2047, lies near 23988 Hz. The 44.1 kHz bins
    // end below that, while those of 96 kHz run on to almost 48 kHz and so test the upper edge.
    const TracePtr reference =
        Trace::FromBins("ref", BinLevels(48000, 4096, -20.0, -4.5), 48000.0 / 4096, {}, nullptr);
    ASSERT_TRUE(reference);
    for (const auto& [rate, points] : {std::pair{44100.0, 1024u}, {96000.0, 65536u}}) {
        const std::vector<double> hz = BinFrequencies(rate, points);
        std::vector<double> levels(hz.size());
        reference->LevelsAt(hz, levels);
        size_t inside = 0;
        for (size_t k = 0; k < hz.size(); ++k) {
            if (hz[k] < reference->LowestFrequency() || hz[k] > reference->HighestFrequency()) {
                EXPECT_TRUE(std::isnan(levels[k])) << hz[k] << " Hz";
                continue;
            }
            ++inside;
            // Levels that are linear in log frequency are reproduced by interpolation on that
            // axis, so only rounding error remains.
            EXPECT_NEAR(levels[k], Slope(hz[k], -20.0, -4.5), 1e-9) << hz[k] << " Hz";
            EXPECT_EQ(levels[k], reference->LevelAt(hz[k])) << "the single lookup agrees";
        }
        // Guards against a range so narrow that the loop skips nearly every bin. At 96 kHz about
        // half of the 32768 bins lie inside.
        EXPECT_GT(inside, hz.size() / 3);
    }
}

// Two points two decades apart: halfway on the log axis (1 kHz) lies halfway in dB; a linear
// interpolation over frequency would give a level near the upper point instead.
TEST(Trace, TwoPointsMeetHalfwayOnTheLogAxis) {
    const TracePtr trace = Trace::Make("two", {100.0, 10000.0}, {0.0, -40.0}, {}, {}, nullptr);
    ASSERT_TRUE(trace);
    // 1 kHz is the geometric mean of 100 Hz and 10 kHz. Interpolating over plain frequency would
    // give about -3.6 dB here.
    EXPECT_NEAR(trace->LevelAt(1000.0), -20.0, 1e-12);
    EXPECT_EQ(trace->LevelAt(100.0), 0.0);
    EXPECT_EQ(trace->LevelAt(10000.0), -40.0);
    // Both end points belong to the range, and there is no extrapolation even a fraction of a
    // hertz beyond them.
    EXPECT_TRUE(std::isnan(trace->LevelAt(99.999)));
    EXPECT_TRUE(std::isnan(trace->LevelAt(10000.01)));
}

TEST(Trace, MakeRefusesWhatBreaksTheInvariants) {
    struct Case {
        std::vector<double> hz, db, phase;
        const char* error;
    };
    // Each row breaks one rule. Points are counted from 1 in the messages, and phases may be
    // absent but not fewer than the frequencies.
    const Case cases[] = {
        {{}, {}, {}, "no points"},
        {{100, 100}, {1, 2}, {}, "point 2: frequency 100 Hz does not rise above 100 Hz"},
        {{0, 100}, {1, 2}, {}, "point 1: frequency 0 Hz is outside 0 to 1 MHz"},
        {{100, 2e6}, {1, 2}, {}, "point 2: frequency 2000000 Hz is outside 0 to 1 MHz"},
        {{100, 200}, {1, NAN}, {}, "point 2: level nan dB is not a level"},
        {{100, 200}, {1, 2}, {0}, "phases and frequencies differ in number"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Trace::Make("x", c.hz, c.db, c.phase, {}, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Trace, NamesAreCleanedAndDefaultToTheTime) {
    EXPECT_EQ(Trace::CleanName("  Left\tmic\n "), "Left mic");
    // The valid two-byte UTF-8 letters stay, while the lone byte FF becomes a question mark.
    EXPECT_EQ(Trace::CleanName("gr\xC3\xBC\xC3\x9F \xFF"), "gr\xC3\xBC\xC3\x9F ?");
    EXPECT_EQ(Trace::CleanName(std::string(300, 'a')).size(), Trace::kMaxNameBytes);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    using namespace std::chrono;
    // The expected text holds only with the time zone set to UTC above, since the default name
    // uses local time. It has dots where a clock would have colons.
    EXPECT_EQ(Trace::DefaultName(sys_days{2026y / 12 / 17} + 13h + 45min + 2s),
              "2026-12-17 13.45.02");
}

TEST(TargetCurve, FlatPinkAndTraceWithOffset) {
    EXPECT_EQ(TargetCurve::Flat(-30).LevelAt(37.0), -30.0);
    const TargetCurve pink = TargetCurve::Pink(-10);
    // Pink falls by 10 * log10(f / 1000) from its level at 1 kHz: about -13.01 dB at 2 kHz and
    // +6.99 dB at 20 Hz.
    EXPECT_NEAR(pink.LevelAt(1000), -10.0, 1e-12);
    EXPECT_NEAR(pink.LevelAt(2000) - pink.LevelAt(1000), -10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(pink.LevelAt(20), -10.0 + 10 * std::log10(50.0), 1e-12);
    EXPECT_TRUE(std::isnan(pink.LevelAt(0)));
    // An offset beyond the limit is clamped, not refused.
    EXPECT_EQ(TargetCurve::Flat(1e9).Offset(), TargetCurve::kMaxOffset);

    const TracePtr trace = Trace::Make("t", {100.0, 10000.0}, {0.0, -40.0}, {}, {}, nullptr);
    const TargetCurve loaded = TargetCurve::FromTrace(trace, 6);
    // The trace gives -20 dB at 1 kHz and the offset adds 6. At 50 Hz the trace has no level, and
    // the offset does not change that.
    EXPECT_NEAR(loaded.LevelAt(1000), -14.0, 1e-12);
    EXPECT_TRUE(std::isnan(loaded.LevelAt(50)));
}

// The difference is per live bin; bins outside the reference's range have none (NaN).
TEST(TraceDifference, LiveMinusTargetPerBinAndNoneOutsideTheReference) {
    const std::vector<double> hz = BinFrequencies(48000, 1024);
    std::vector<double> live(hz.size());
    // The live levels are the pink target plus 5 dB, so the difference is 5 at each bin above 0.
    // Bin 0 has no pink level and must come out as NaN.
    for (size_t k = 1; k < hz.size(); ++k)
        live[k] = -10 - 10 * std::log10(hz[k] / 1000) + 5;
    std::vector<double> difference(hz.size());
    TraceDifference::Fill(hz, live, TargetCurve::Pink(-10), difference);
    EXPECT_TRUE(std::isnan(difference[0]));
    for (size_t k = 1; k < hz.size(); ++k)
        EXPECT_NEAR(difference[k], 5.0, 1e-9);

    const TracePtr band = Trace::Make("band", {500.0, 2000.0}, {-3.0, -3.0}, {}, {}, nullptr);
    // The same output vector is used again, so Fill has to overwrite the old 5 dB values with NaN
    // outside the band. Bins are 46.875 Hz apart, which leaves 11 to 42 inside.
    TraceDifference::Fill(hz, live, TargetCurve::FromTrace(band, 0), difference);
    for (size_t k = 0; k < hz.size(); ++k) {
        const bool inside = hz[k] >= 500 && hz[k] <= 2000;
        EXPECT_EQ(std::isnan(difference[k]), !inside) << hz[k] << " Hz";
    }
}

// A steady tone stored as a reference, written to a file and read back, against later frames of
// the same tone: every bin of the tone's main lobe differs by no more than 0.1 dB.
TEST(TraceDifference, ASteadyToneAgainstItsOwnStoredTraceStaysWithinATenthOfADecibel) {
    constexpr double kRate = 48000;
    constexpr uint32_t kPoints = 4096;
    const double toneHz = 1234.5;
    const std::vector<int16_t> x = DspReference::Tone(-12.0, toneHz, kRate, 8 * kPoints, 0.3, true);
    SpectrumAnalyser analyser;
    analyser.Init(uint32_t(kRate));
    AnalysisOptions options;
    options._window = WindowKind::BlackmanHarris;
    options._nPoints = kPoints;
    analyser.Apply(options);
    // The first call takes blocks 0 and 1. The loop below feeds blocks 2 to 7 one at a time, which
    // uses up the eight blocks of the tone.
    ASSERT_TRUE(analyser.Process(x.data(), 2 * kPoints));

    TraceFacts facts;
    facts._dSampleRate = kRate;
    facts._nPoints = kPoints;
    facts._sWindow = "Blackman-Harris";
    facts._kind = TraceKind::Live;
    const TracePtr stored =
        Trace::FromBins("tone", analyser.Levels(), kRate / kPoints, facts, nullptr);
    ASSERT_TRUE(stored);
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-tone.csv";
    std::string error;
    ASSERT_TRUE(TraceWriter::Save(path, *stored, TraceWriter::Format::Csv, {}, &error)) << error;
    const TraceReader::Result read = TraceReader::Load(path);
    ASSERT_TRUE(read._pTrace) << read._sError;
    // The facts must survive the file too, not only the points.
    EXPECT_EQ(read._pTrace->Facts(), facts);

    const std::vector<double> hz = BinFrequencies(kRate, kPoints);
    std::vector<double> difference(hz.size());
    // 1234.5 * 4096 / 48000 is about 105.34, so the loop compares bins 103 to 108 around the peak.
    const double toneBin = toneHz * kPoints / kRate;
    for (size_t block = 2; block < 8; ++block) {
        ASSERT_TRUE(analyser.Process(x.data() + block * kPoints, kPoints));
        TraceDifference::Fill(hz, analyser.Levels(), TargetCurve::FromTrace(read._pTrace, 0),
                              difference);
        for (size_t k = size_t(toneBin) - 2; k <= size_t(toneBin) + 3; ++k)
            EXPECT_NEAR(difference[k], 0.0, 0.1) << "block " << block << ", bin " << k;
    }
    std::remove(path.c_str());
}
