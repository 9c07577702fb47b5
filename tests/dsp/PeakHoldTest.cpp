/*
 * Feeds frames of linear power, each with its duration in seconds, to a peak hold and reads the
 * held powers back. The decaying cases compare in dB, where the fall is a straight line in time;
 * the infinite case compares the powers exactly. Every hold gets its bin count before the first
 * frame, and frames go in as bare pointers, so each array must have that many values.
 */
#include "dsp/PeakHold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double Db(double power) {
    return 10.0 * std::log10(power);
}

struct DecayCase {
    const char* name;
    double decay;       // dB per second
    double frameLength; // seconds
};

class Decay : public ::testing::TestWithParam<DecayCase> {};

// A peak of 60 dB followed by silence falls by decay * t dB; a frame above the fallen level
// takes over, one below it does not.
TEST_P(Decay, FallsAtTheGivenRate) {
    const DecayCase& c = GetParam();
    PeakHold hold;
    hold.Configure(PeakHoldMode::Decay, c.decay, 2);
    const std::vector<double> peak = {1e6, 1e6};
    const std::vector<double> silence = {0.0, 0.0};
    hold.Add(peak.data(), c.frameLength);
    int frames = 0;
    // Stops once 50 dB have gone, leaving about 10 dB: Medium loses 0.427 dB a frame and ends
    // after 118 frames near 9.65 dB.
    while (frames * c.frameLength * c.decay < 50.0) {
        hold.Add(silence.data(), c.frameLength);
        ++frames;
        const double expected = 60.0 - c.decay * frames * c.frameLength;
        ASSERT_NEAR(Db(hold.Held()[0]), expected, 1e-9) << "frame " << frames;
    }
    const double fallen = hold.Held()[0];
    // Half the power is 3 dB down, more than the 0.43 dB that the largest step here takes off, so
    // bin 1 must keep the decayed peak.
    const std::vector<double> mixed = {fallen * 2.0, fallen * 0.5};
    hold.Add(mixed.data(), c.frameLength);
    EXPECT_EQ(hold.Held()[0], fallen * 2.0);
    EXPECT_NEAR(Db(hold.Held()[1]), Db(fallen) - c.decay * c.frameLength, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, Decay,
                         ::testing::Values(DecayCase{"Slow", 0.5, 1024.0 / 11025},
                                           DecayCase{"Medium", 20.0, 1024.0 / 48000},
                                           DecayCase{"Fast", 200.0, 0.001}),
                         [](const ::testing::TestParamInfo<DecayCase>& info) {
                             return info.param.name;
                         });

TEST(PeakHold, InfiniteHoldsUntilReset) {
    PeakHold hold;
    hold.Configure(PeakHoldMode::Infinite, 20.0, 3);
    const std::vector<std::vector<double>> frames = {
        {1.0, 5.0, 0.0}, {3.0, 1.0, 0.0}, {2.0, 9.0, 4.0}, {0.0, 0.0, 0.0}};
    for (const auto& frame : frames) {
        hold.Add(frame.data(), 10.0); // ten seconds: a decay would show
    }
    EXPECT_EQ(hold.Held(), (std::vector<double>{3.0, 9.0, 4.0}));
    hold.Reset();
    // Lower than the old peaks in every bin, so anything kept across the reset would show.
    const std::vector<double> after = {0.5, 0.25, 0.0};
    hold.Add(after.data(), 0.02);
    EXPECT_EQ(hold.Held(), after);
}

TEST(PeakHold, NewDecayKeepsWhatIsHeld) {
    PeakHold hold;
    hold.Configure(PeakHoldMode::Decay, 10.0, 1);
    const double peak = 1e4;
    const double silence = 0.0;
    hold.Add(&peak, 0.1);
    hold.SetDecay(100.0);
    // 0.1 s at 100 dB/s takes 10 dB off the 40 dB peak; the old rate would leave 39 dB.
    hold.Add(&silence, 0.1);
    EXPECT_NEAR(Db(hold.Held()[0]), 40.0 - 10.0, 1e-9);
}

} // namespace
