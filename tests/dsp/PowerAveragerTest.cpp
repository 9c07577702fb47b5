#include "dsp/PowerAverager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kBins = 3;

struct StepCase {
    const char* name;
    double timeConstant;         // seconds
    std::vector<double> pattern; // frame lengths in seconds, repeated
};

class ExponentialStep : public ::testing::TestWithParam<StepCase> {};

// Once the running mean of the start has given way (after about tau), a step from 0 to 1 has
// been covered by 1 - exp(-t/tau), t the time since the step, whatever the frame lengths that
// made up t.
TEST_P(ExponentialStep, FollowsTheTimeConstant) {
    const StepCase& c = GetParam();
    PowerAverager averager;
    averager.Configure(AveragingMode::Exponential, c.timeConstant, 8, kBins);
    const std::vector<double> zero(kBins, 0.0);
    const std::vector<double> one(kBins, 1.0);
    uint64_t frames = 0;
    for (double start = 0; start < 2 * c.timeConstant + 1.0; start += c.pattern[0], ++frames) {
        averager.Add(zero.data(), c.pattern[0]);
    }
    double t = 0;
    for (int frame = 0; frame < 400; ++frame) {
        const double length = c.pattern[frame % c.pattern.size()];
        averager.Add(one.data(), length);
        t += length;
        const double expected = 1.0 - std::exp(-t / c.timeConstant);
        for (uint32_t k = 0; k < kBins; ++k) {
            ASSERT_NEAR(averager.Average()[k], expected, 1e-12) << "t=" << t;
        }
    }
    EXPECT_EQ(averager.Frames(), frames + 400);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExponentialStep,
    ::testing::Values(StepCase{"Tau100msBlocks48k", 0.1, {1024.0 / 48000}},
                      StepCase{"Tau1sBlocks11k", 1.0, {1024.0 / 11025}},
                      StepCase{"Tau10sUnevenFrames", 10.0, {0.01, 0.5, 0.093}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(PowerAverager, ExponentialTakesTheFirstFrameAsItIs) {
    PowerAverager averager;
    averager.Configure(AveragingMode::Exponential, 5.0, 8, kBins);
    const std::vector<double> p = {4.0, 0.0, 1e12};
    averager.Add(p.data(), 0.02);
    EXPECT_EQ(averager.Average(), p);
    averager.Reset();
    const std::vector<double> q = {1.0, 2.0, 3.0};
    averager.Add(q.data(), 0.02);
    EXPECT_EQ(averager.Average(), q);
}

// Until the time constant is reached the exponential average is the running mean of the frames,
// weighted by their lengths; then it turns exponential with no jump.
TEST(PowerAverager, ExponentialStartsAsTheRunningMean) {
    PowerAverager averager;
    averager.Configure(AveragingMode::Exponential, 1.0, 8, 1);
    const double frames[][2] = {{4.0, 0.1}, {1.0, 0.3}, {9.0, 0.05}, {2.0, 0.2}}; // power, seconds
    double weighted = 0, seconds = 0;
    for (const auto& f : frames) {
        averager.Add(&f[0], f[1]);
        weighted += f[0] * f[1];
        seconds += f[1];
        EXPECT_NEAR(averager.Average()[0], weighted / seconds, 1e-12);
    }
    // 0.65 s so far; 0.35 s more in 0.05 s frames of 3.0 keep the running mean to 1 s.
    const double three = 3.0;
    for (int i = 0; i < 7; ++i) {
        averager.Add(&three, 0.05);
    }
    const double mean = (weighted + 3.0 * 0.35) / 1.0;
    EXPECT_NEAR(averager.Average()[0], mean, 1e-12);
    // From here on each frame moves it by 1 - exp(-T/tau).
    const double one = 1.0;
    averager.Add(&one, 0.05);
    EXPECT_NEAR(averager.Average()[0], mean + -std::expm1(-0.05) * (1.0 - mean), 1e-12);
}

// A steady power reads as itself from the first frame, whatever the time constant.
TEST(PowerAverager, SteadyPowerReadsItselfFromTheFirstFrame) {
    for (double tau : {0.1, 1.0, 10.0}) {
        PowerAverager averager;
        averager.Configure(AveragingMode::Exponential, tau, 8, 1);
        const double p = 0.0247;
        for (int i = 0; i < 100; ++i) {
            averager.Add(&p, 1024.0 / 48000);
            ASSERT_NEAR(averager.Average()[0], p, 1e-15) << tau << " " << i;
        }
    }
}

// The linear average is the mean of the latest N frames (of those there are, at first).
TEST(PowerAverager, LinearIsTheMeanOfTheLatestFrames) {
    for (uint32_t n : {2u, 5u, 16u}) {
        PowerAverager averager;
        averager.Configure(AveragingMode::Linear, 1.0, n, kBins);
        std::mt19937 rng(n);
        std::exponential_distribution<double> power(1e-3); // noise powers
        std::vector<std::vector<double>> frames;
        for (int f = 0; f < 3 * static_cast<int>(n) + 3; ++f) {
            frames.push_back({power(rng), power(rng), power(rng)});
            averager.Add(frames.back().data(), 0.05);
            const size_t used = std::min<size_t>(frames.size(), n);
            for (uint32_t k = 0; k < kBins; ++k) {
                long double sum = 0;
                for (size_t i = frames.size() - used; i < frames.size(); ++i) {
                    sum += frames[i][k];
                }
                const double mean = static_cast<double>(sum / used);
                ASSERT_NEAR(averager.Average()[k], mean, 1e-7 * mean) << "n=" << n << " f=" << f;
            }
        }
    }
}

// A loud frame that has left the history leaves no trace once the history has turned: after
// 2N quiet frames the average is the quiet level, not rounding left over from 1e12.
TEST(PowerAverager, LinearForgetsALoudFrameCompletely) {
    const uint32_t n = 4;
    PowerAverager averager;
    averager.Configure(AveragingMode::Linear, 1.0, n, kBins);
    const std::vector<double> quiet = {1e-6, 3e-6, 0.0};
    const std::vector<double> loud = {1e12, 7e11, 3e12};
    for (int f = 0; f < 7; ++f) {
        averager.Add((f == 5 ? loud : quiet).data(), 0.02);
    }
    for (uint32_t f = 0; f < 2 * n; ++f) {
        averager.Add(quiet.data(), 0.02);
    }
    for (uint32_t k = 0; k < kBins; ++k) {
        EXPECT_NEAR(averager.Average()[k], quiet[k], 1e-7 * quiet[k]) << k;
    }
}

// The whole average is the plain mean of every frame since the reset, whatever their lengths,
// long after any moving history would have turned; a reset starts it afresh.
TEST(PowerAverager, WholeIsTheMeanOfEveryFrame) {
    PowerAverager averager;
    averager.Configure(AveragingMode::Whole, 1.0, 2, kBins);
    std::mt19937 rng(7);
    std::exponential_distribution<double> power(1e-3);
    std::uniform_real_distribution<double> seconds(0.01, 0.2);
    for (int run = 0; run < 2; ++run) {
        std::vector<long double> sums(kBins, 0.0L);
        const int frames = run == 0 ? 1000 : 3;
        for (int f = 0; f < frames; ++f) {
            const std::vector<double> p = {power(rng), power(rng), power(rng)};
            averager.Add(p.data(), seconds(rng));
            for (uint32_t k = 0; k < kBins; ++k)
                sums[k] += p[k];
        }
        EXPECT_EQ(averager.Frames(), static_cast<uint64_t>(frames));
        for (uint32_t k = 0; k < kBins; ++k) {
            const double mean = static_cast<double>(sums[k] / frames);
            EXPECT_NEAR(averager.Average()[k], mean, 1e-12 * mean) << run << " " << k;
        }
        averager.Reset();
    }
}

TEST(PowerAverager, OffKeepsNothing) {
    PowerAverager averager;
    averager.Configure(AveragingMode::Off, 1.0, 8, kBins);
    const std::vector<double> p = {1.0, 2.0, 3.0};
    averager.Add(p.data(), 0.02);
    EXPECT_TRUE(averager.Average().empty());
}

} // namespace
