#include "dsp/LevelMeter.h"
#include "dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// amplitude * sin(2*pi*f*n/rate) for count samples, after `silence` samples of 0.
std::vector<float> Burst(double amplitude, double f, size_t silence, size_t count,
                         size_t after = 0) {
    std::vector<float> x(silence + count + after, 0.0f);
    for (size_t n = 0; n < count; ++n) {
        x[silence + n] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * f * n / kRate));
    }
    return x;
}

double Db(double amplitude) {
    return 20 * std::log10(amplitude);
}

struct BurstCase {
    double seconds; // burst duration: whole cycles of 4 kHz
};

class ToneBurst : public ::testing::TestWithParam<BurstCase> {};

// IEC 61672-1's tone-burst response: the highest Fast (Slow) level of a burst of D seconds of a
// steady sine is its steady level plus 10*log10(1 - exp(-D/tau)); Leq over T seconds holding the
// burst is the steady level plus 10*log10(D/T).
TEST_P(ToneBurst, FollowsTheExponentialAndLinearClosedForms) {
    const double d = GetParam().seconds;
    const double amplitude = 0.5;
    const size_t count = static_cast<size_t>(std::lround(d * kRate));
    const size_t total = static_cast<size_t>(4 * kRate);
    LevelMeter meter(kRate, WeightingKind::Z);
    const std::vector<float> x = Burst(amplitude, 4000.0, 4800, count, total - 4800 - count);
    meter.Process(x.data(), x.size());
    const double steady = Db(amplitude);
    EXPECT_NEAR(meter.FastMax(), steady + 10 * std::log10(-std::expm1(-d / 0.125)), 0.1);
    EXPECT_NEAR(meter.SlowMax(), steady + 10 * std::log10(-std::expm1(-d / 1.0)), 0.1);
    EXPECT_NEAR(meter.Leq(), steady + 10 * std::log10(d / 4.0), 0.1);
    EXPECT_NEAR(meter.Peak(), steady, 0.01);
    EXPECT_FALSE(meter.Clipped());
}

INSTANTIATE_TEST_SUITE_P(Durations, ToneBurst,
                         ::testing::Values(BurstCase{0.002}, BurstCase{0.01}, BurstCase{0.05},
                                           BurstCase{0.1}, BurstCase{0.2}, BurstCase{0.5},
                                           BurstCase{1.0}, BurstCase{2.0}));

// After the tone stops, Fast and Slow fall by 10*log10(e)/tau dB a second (34.7 and 4.3).
TEST(LevelMeter, DecayAfterTheTone) {
    LevelMeter meter(kRate, WeightingKind::Z);
    const std::vector<float> tone = Burst(0.25, 1000.0, 0, static_cast<size_t>(5 * kRate));
    meter.Process(tone.data(), tone.size());
    // 5 s of tone: Slow has reached 1 - exp(-5) of the tone's mean square.
    const double slowRise = 10 * std::log10(-std::expm1(-5.0));
    EXPECT_NEAR(meter.Fast(), Db(0.25), 0.01);
    EXPECT_NEAR(meter.Slow(), Db(0.25) + slowRise, 0.01);
    const std::vector<float> silence(static_cast<size_t>(0.5 * kRate), 0.0f);
    meter.Process(silence.data(), silence.size());
    const double perNeper = 10 / std::numbers::ln10;
    EXPECT_NEAR(meter.Fast(), Db(0.25) - perNeper * 0.5 / 0.125, 0.05);
    EXPECT_NEAR(meter.Slow(), Db(0.25) + slowRise - perNeper * 0.5 / 1.0, 0.05);
    EXPECT_NEAR(meter.FastMax(), Db(0.25), 0.01);
}

// The weighting applies to the levels: a steady tone reads the weighting's gain at its frequency
// (after 8 s Slow stands 0.0015 dB below the tone).
TEST(LevelMeter, WeightedLevelsReadTheWeightingsGain) {
    for (WeightingKind kind : {WeightingKind::A, WeightingKind::C}) {
        for (double f : {100.0, 1000.0, 4000.0}) {
            LevelMeter meter(kRate, kind);
            const std::vector<float> tone = Burst(0.5, f, 0, static_cast<size_t>(8 * kRate));
            meter.Process(tone.data(), tone.size());
            EXPECT_NEAR(meter.Slow(), Db(0.5) + FrequencyWeighting::GainDb(kind, f), 0.05)
                << FrequencyWeighting::Letter(kind) << " " << f;
        }
    }
}

// Clipping: a sample at -0.1 dBFS or above, held until Reset; below it, none.
TEST(LevelMeter, ClipIndicatorHoldsUntilReset) {
    LevelMeter meter(kRate, WeightingKind::A);
    std::vector<float> x(1000, 0.0f);
    x[10] = -0.98f; // -0.175 dBFS
    meter.Process(x.data(), x.size());
    EXPECT_FALSE(meter.Clipped());
    x[500] = -0.99f; // -0.087 dBFS
    meter.Process(x.data(), x.size());
    EXPECT_TRUE(meter.Clipped());
    const std::vector<float> quiet(48000, 0.001f);
    meter.Process(quiet.data(), quiet.size());
    EXPECT_TRUE(meter.Clipped());
    meter.Reset();
    EXPECT_FALSE(meter.Clipped());
    EXPECT_EQ(meter.Leq(), LevelMeter::kFloor);
    EXPECT_EQ(meter.Fast(), LevelMeter::kFloor);
}

// Blocks of any length give the same levels as one long block.
TEST(LevelMeter, BlockLengthDoesNotMatter) {
    const std::vector<float> x = Burst(0.3, 997.0, 1000, 30000, 5000);
    LevelMeter whole(kRate, WeightingKind::A);
    whole.Process(x.data(), x.size());
    LevelMeter pieces(kRate, WeightingKind::A);
    for (size_t at = 0; at < x.size(); at += 333) {
        pieces.Process(x.data() + at, std::min<size_t>(333, x.size() - at));
    }
    EXPECT_DOUBLE_EQ(whole.Fast(), pieces.Fast());
    EXPECT_DOUBLE_EQ(whole.Leq(), pieces.Leq());
    EXPECT_DOUBLE_EQ(whole.Peak(), pieces.Peak());
}

// EBU Tech 3341 / 3342-style signals made here: 1 kHz sines in both channels, levels in dBFS of
// the sine's amplitude, and what the documents require of them (+-0.1 LU; LRA +-1 LU).
struct Segment {
    double seconds;
    double dbfs;
};

void AddStereoTone(LoudnessMeter& meter, const std::vector<Segment>& segments) {
    size_t phase = 0;
    for (const Segment& s : segments) {
        const size_t frames = static_cast<size_t>(std::lround(s.seconds * kRate));
        const double a = std::pow(10.0, s.dbfs / 20);
        std::vector<float> x(2 * frames);
        for (size_t n = 0; n < frames; ++n, ++phase) {
            const float v =
                static_cast<float>(a * std::sin(2 * std::numbers::pi * 1000.0 * phase / kRate));
            x[2 * n] = v;
            x[2 * n + 1] = v;
        }
        meter.Add(x.data(), frames);
    }
}

struct LoudnessCase {
    const char* name;
    std::vector<Segment> segments;
    double integrated;
};

class Tech3341 : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(Tech3341, IntegratedLoudness) {
    LoudnessMeter meter(2, static_cast<unsigned long>(kRate));
    AddStereoTone(meter, GetParam().segments);
    EXPECT_NEAR(meter.Integrated(), GetParam().integrated, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tech3341,
    ::testing::Values(LoudnessCase{"Case1", {{20, -23}}, -23},
                      LoudnessCase{"Case2", {{20, -33}}, -33},
                      LoudnessCase{"Case3", {{10, -36}, {60, -23}, {10, -36}}, -23},
                      LoudnessCase{
                          "Case4", {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, -23},
                      LoudnessCase{"Case5", {{20, -26}, {20.1, -20}, {20, -26}}, -23}),
    [](const ::testing::TestParamInfo<LoudnessCase>& info) { return info.param.name; });

TEST(LoudnessMeter, MomentaryAndShortTermOfASteadyTone) {
    LoudnessMeter meter(2, static_cast<unsigned long>(kRate));
    AddStereoTone(meter, {{5, -23}});
    EXPECT_NEAR(meter.Momentary(), -23, 0.1);
    EXPECT_NEAR(meter.ShortTerm(), -23, 0.1);
}

// EBU Tech 3342 cases 1 and 2: 20 s at -20 then 20 s at -30 dBFS reads 10 LU; -20 then -15, 5 LU.
TEST(LoudnessMeter, LoudnessRange) {
    LoudnessMeter first(2, static_cast<unsigned long>(kRate));
    AddStereoTone(first, {{20, -20}, {20, -30}});
    EXPECT_NEAR(first.Range(), 10, 1);
    LoudnessMeter second(2, static_cast<unsigned long>(kRate));
    AddStereoTone(second, {{20, -20}, {20, -15}});
    EXPECT_NEAR(second.Range(), 5, 1);
    second.Reset();
    EXPECT_TRUE(std::isinf(second.Integrated()));
}

} // namespace
