#include "display/geometry/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

constexpr auto kInterval = milliseconds(10);

Clock::time_point At(int ms) {
    return Clock::time_point(milliseconds(ms));
}

// Frames fall in the periods of the screen counted from the clock's epoch: after a frame in the
// period [100, 110) the next is due at 110, however late in its period the last one was drawn.
TEST(FramePacer, FrameIsDueInThePeriodAfterTheLastFramesPeriod) {
    struct Case {
        int lastFrame, now;
        std::optional<int> due; // nothing: due now
    } const cases[] = {
        {100, 101, 110}, {109, 109, 110}, {109, 110, {}}, {101, 125, {}}, {100, 110, {}},
    };
    for (const Case& c : cases) {
        FramePacer pacer(kInterval);
        pacer.Drawn(At(c.lastFrame));
        pacer.Take();
        const std::optional<Clock::time_point> due = pacer.Due(At(c.now));
        ASSERT_EQ(due.has_value(), c.due.has_value()) << c.lastFrame << " " << c.now;
        if (c.due) {
            EXPECT_EQ(*due, At(*c.due)) << c.lastFrame << " " << c.now;
        }
    }
}

TEST(FramePacer, FlushAtMaxIsDueAtOnce) {
    FramePacer pacer(kInterval);
    pacer.Drawn(At(100));
    pacer.Take();
    EXPECT_FALSE(pacer.Due(Clock::time_point::max()));
}

// A caller that never flushes: the 64th result waiting asks for a frame, and a frame forgets
// what waited.
TEST(FramePacer, SoManyWaitingAreDrawnAtOnce) {
    FramePacer pacer(kInterval);
    EXPECT_FALSE(pacer.AnyWaiting());
    for (int k = 1; k < FramePacer::kMaxWaiting; ++k)
        EXPECT_FALSE(pacer.Take()) << k;
    EXPECT_TRUE(pacer.Take());
    pacer.Drawn(At(0));
    EXPECT_FALSE(pacer.AnyWaiting());
}

TEST(FramePacer, IntervalFollowsTheScreenAndTheChosenRate) {
    struct Case {
        double screenHz;
        int chosen;
        double perSecond;
    } const cases[] = {
        {0.0, 0, 60.0}, // unknown screen: the most
        {144.0, 0, 60.0}, {50.0, 0, 50.0}, {50.0, 30, 30.0}, {144.0, 10, 10.0}, {24.0, 30, 24.0},
    };
    for (const Case& c : cases) {
        const auto interval = FramePacer::IntervalFor(c.screenHz, c.chosen, 60);
        EXPECT_NEAR(std::chrono::duration<double>(interval).count(), 1.0 / c.perSecond, 1e-9)
            << c.screenHz << " " << c.chosen;
    }
}

} // namespace
