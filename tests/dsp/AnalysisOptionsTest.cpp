/*
 * Pins down how analysis options are made valid, whether they arrive as a whole set of fields or
 * as single stored integers. The clamping cases are table driven: each one edits two default
 * option sets, one as given and one as expected, and the shared test body clamps the first and
 * compares it with the second. The remaining tests cover the defaults, the integer conversions and
 * the condition for the classic transform.
 */
#include "dsp/AnalysisOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Other tests lean on these defaults: NaN and unknown codes fall back to them, and a clamping case
// expects them in the fields it doesn't set. 512 is also the smallest size that clamping gives.
TEST(AnalysisOptions, DefaultsAreTodaysAnalysis) {
    const AnalysisOptions o;
    EXPECT_EQ(o._window, WindowKind::Rectangular);
    EXPECT_EQ(o._nPoints, 512u);
    EXPECT_EQ(o._averaging, AveragingMode::Off);
    EXPECT_EQ(o._peakHold, PeakHoldMode::Off);
    EXPECT_TRUE(o.IsClassicTransform());
    EXPECT_TRUE(o.IsInRange());
}

// Both functions start from default options, so a case names just the fields it changes, and an
// empty expected function means that everything comes back as the default.
struct ClampCase {
    const char* name;
    std::function<void(AnalysisOptions&)> set;      // what a stored profile might hold
    std::function<void(AnalysisOptions&)> expected; // what Clamped must make of it
};

class Clamping : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamping, BringsEveryValueIntoItsRange) {
    AnalysisOptions given, expected;
    GetParam().set(given);
    GetParam().expected(expected);
    const AnalysisOptions clamped = given.Clamped();
    EXPECT_EQ(clamped, expected);
    EXPECT_TRUE(clamped.IsInRange());
    // Clamping a second time must change nothing, so a value that was brought into range stays put
    // when it is stored and read again.
    EXPECT_EQ(clamped.Clamped(), clamped);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

// Sizes go down to a power of two and then stay within 512 to 65536: 3000 lies between 2048 and
// 4096 and gives 2048, while 1 is raised to 512. The last argument turns each case's name into
// part of the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clamping,
    ::testing::Values(ClampCase{"InRangeUnchanged",
                                [](AnalysisOptions& o) {
                                    o._window = WindowKind::FlatTop;
                                    // The values here sit on the ends of their ranges where the
                                    // other cases clamp to the same numbers, which shows that
                                    // those ends are themselves allowed.
                                    o._nPoints = 65536;
                                    o._averaging = AveragingMode::Linear;
                                    o._nAverageFrames = 100;
                                    o._peakHold = PeakHoldMode::Infinite;
                                    o._dDecay = 0.1;
                                    o._dTimeConstant = 10.0;
                                },
                                [](AnalysisOptions& o) {
                                    o._window = WindowKind::FlatTop;
                                    o._nPoints = 65536;
                                    o._averaging = AveragingMode::Linear;
                                    o._nAverageFrames = 100;
                                    o._peakHold = PeakHoldMode::Infinite;
                                    o._dDecay = 0.1;
                                    o._dTimeConstant = 10.0;
                                }},
                      ClampCase{"SizeRoundedDownToPowerOfTwo",
                                [](AnalysisOptions& o) { o._nPoints = 3000; },
                                [](AnalysisOptions& o) { o._nPoints = 2048; }},
                      ClampCase{"SizeTooSmall", [](AnalysisOptions& o) { o._nPoints = 1; },
                                [](AnalysisOptions& o) { o._nPoints = 512; }},
                      ClampCase{"SizeTooLarge",
                                [](AnalysisOptions& o) { o._nPoints = 4000000000u; },
                                [](AnalysisOptions& o) { o._nPoints = 65536; }},
                      ClampCase{"NumbersBelowRange",
                                [](AnalysisOptions& o) {
                                    o._dTimeConstant = 0.0;
                                    // An average needs at least two frames, so 0 becomes 2 and not
                                    // 1.
                                    o._nAverageFrames = 0;
                                    o._dDecay = -5.0;
                                },
                                [](AnalysisOptions& o) {
                                    o._dTimeConstant = 0.1;
                                    o._nAverageFrames = 2;
                                    o._dDecay = 0.1;
                                }},
                      ClampCase{"NumbersAboveRange",
                                [](AnalysisOptions& o) {
                                    o._dTimeConstant = 1e9;
                                    o._nAverageFrames = 100000;
                                    // Infinity still compares as greater than the limit, so it is
                                    // cut to 200 like any large number, unlike NaN below.
                                    o._dDecay = std::numeric_limits<double>::infinity();
                                },
                                [](AnalysisOptions& o) {
                                    o._dTimeConstant = 10.0;
                                    o._nAverageFrames = 100;
                                    o._dDecay = 200.0;
                                }},
                      ClampCase{"NanTakesTheDefault",
                                [](AnalysisOptions& o) {
                                    // NaN compares false with every limit, so plain range
                                    // comparisons would not catch it; it has no nearest end and
                                    // takes the default instead.
                                    o._dTimeConstant = kNan;
                                    o._dDecay = kNan;
                                },
                                [](AnalysisOptions&) {}},
                      ClampCase{"UnknownCodesTakeTheDefault",
                                [](AnalysisOptions& o) {
                                    // Window codes run from 0 to 3 and peak hold codes from 0 to
                                    // 2, so 7 and 3 lie above their ranges and -1 lies below. A
                                    // code has no nearest neighbour, so it falls back to the
                                    // default rather than to the closest valid one.
                                    o._window = static_cast<WindowKind>(7);
                                    o._averaging = static_cast<AveragingMode>(-1);
                                    o._peakHold = static_cast<PeakHoldMode>(3);
                                },
                                [](AnalysisOptions&) {}}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

TEST(AnalysisOptions, StoredIntegersReadBack) {
    // The numeric codes are what a stored setting holds, so renumbering an enumerator would change
    // the meaning of settings already saved.
    for (int code = 0; code <= 3; ++code) {
        EXPECT_EQ(static_cast<int>(AnalysisOptions::WindowFromInt(code)), code);
    }
    for (int code = 0; code <= 3; ++code)
        EXPECT_EQ(static_cast<int>(AnalysisOptions::AveragingFromInt(code)), code);
    for (int code = 0; code <= 2; ++code)
        EXPECT_EQ(static_cast<int>(AnalysisOptions::PeakHoldFromInt(code)), code);
    EXPECT_EQ(AnalysisOptions::WindowFromInt(4), WindowKind::Rectangular);
    EXPECT_EQ(AnalysisOptions::AveragingFromInt(4), AveragingMode::Off);
    EXPECT_EQ(AnalysisOptions::PeakHoldFromInt(-2), PeakHoldMode::Off);
    // A negative count must give the smallest size; converted to unsigned first, -1 would become
    // 4294967295 and end up as 65536.
    EXPECT_EQ(AnalysisOptions::PointsFromInt(-1), 512u);
    // One below a power of two drops to the power beneath it, and 1024 itself is kept.
    EXPECT_EQ(AnalysisOptions::PointsFromInt(1023), 512u);
    EXPECT_EQ(AnalysisOptions::PointsFromInt(1024), 1024u);
    EXPECT_EQ(AnalysisOptions::PointsFromInt(65536), 65536u);
    EXPECT_EQ(AnalysisOptions::PointsFromInt(2147483647), 65536u);
}

TEST(AnalysisOptions, OnlyRectangular512IsTheClassicTransform) {
    AnalysisOptions o;
    // Averaging and peak hold don't affect the answer; just the window and the size do.
    o._averaging = AveragingMode::Exponential;
    o._peakHold = PeakHoldMode::Decay;
    EXPECT_TRUE(o.IsClassicTransform());
    o._window = WindowKind::Hann;
    EXPECT_FALSE(o.IsClassicTransform());
    // The window is put back first, so that the size alone makes the next check false.
    o._window = WindowKind::Rectangular;
    o._nPoints = 1024;
    EXPECT_FALSE(o.IsClassicTransform());
}

} // namespace
