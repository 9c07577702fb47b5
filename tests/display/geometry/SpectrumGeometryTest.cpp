/*
 * Checks the pixel arithmetic behind a spectrum plot against values worked out by hand: bin width,
 * frequency labels, grid lines, marker positions and the filled outline. These are free functions
 * chained through pixels per bin, which PixelsPerBin yields and the label, marker and outline
 * calls take as an argument. The clear schedule is different: it carries state from frame to
 * frame, so its cases are replayed in order on one object.
 */
#include "display/geometry/SpectrumGeometry.h"
#include "display/geometry/SpectrumClearSchedule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SpectrumGeometry;

namespace {

// Together these give 256 bins of about 21.53 Hz up to half the rate. The literal 3.125 below is
// 800 px over those 256 bins, so changing either constant invalidates the expected numbers.
constexpr uint32_t kRate = 11025;
constexpr uint32_t kN = 512;

TEST(SpectrumGeometry, PixelsPerBinIsWidthOverHalfTheTransform) {
    EXPECT_DOUBLE_EQ(PixelsPerBin(800.0f, kN), 3.125);
    EXPECT_DOUBLE_EQ(PixelsPerBin(0.0f, kN), 0.0);
    // A transform length of 0 gives 0 instead of dividing by zero; LabelFrequency must in turn
    // accept that 0 as its scale.
    EXPECT_DOUBLE_EQ(PixelsPerBin(800.0f, 0), 0.0);
}

TEST(SpectrumGeometry, LabelFrequenciesAt800Pixels) {
    // bin = x / 3.125; f = bin * 11025 / 512, then down to a multiple of ten.
    struct Case {
        int x;
        int64_t expected;
    };
    // x = 100 is bin 32, 32 * 11025 / 512 = 689.06 Hz, cut down to 680; rounding to nearest would
    // give 690.
    for (const Case& c : {Case{0, 0}, Case{100, 680}, Case{200, 1370}, Case{700, 4820}})
        EXPECT_EQ(LabelFrequency(c.x, 3.125, kRate, kN), c.expected) << c.x;
    EXPECT_EQ(LabelFrequency(100, 0.0, kRate, kN), 0);
}

TEST(SpectrumGeometry, GridAndLabelPositions) {
    struct Case {
        float width;
        std::vector<int> columns;
        std::vector<int> labels;
    };
    // The width is cut to whole pixels and a column must lie strictly below it: 100.9 becomes 100,
    // so the line at 100 appears only from 101 on. Labels use the same columns plus one at 0,
    // which gets no grid line.
    const std::vector<Case> cases = {
        {0.0f, {}, {}},
        {100.0f, {}, {0}},
        {100.9f, {}, {0}},
        {101.0f, {100}, {0, 100}},
        {350.0f, {100, 200, 300}, {0, 100, 200, 300}},
    };
    // Reused for every call, so each function must replace the old contents, not append to them.
    std::vector<int> xs;
    for (const Case& c : cases) {
        GridColumns(c.width, xs);
        EXPECT_EQ(xs, c.columns) << c.width;
        LabelColumns(int(c.width), xs);
        EXPECT_EQ(xs, c.labels) << c.width;
    }
    std::vector<int> ys;
    // Rows are counted up from the bottom edge, 250.9 cut to 250, and unlike columns they include
    // 0.
    GridRows(250.9f, ys);
    EXPECT_EQ(ys, (std::vector<int>{250, 150, 50}));
    GridRows(200.0f, ys);
    EXPECT_EQ(ys, (std::vector<int>{200, 100, 0}));
}

TEST(SpectrumGeometry, MarkerSitsOnTheLeftBoundaryOfItsBin) {
    struct Case {
        int32_t frequency;
        double expected; // bin worked out by hand, times 3.125
    };
    // Positions outside the window come back unclamped; LineTouchesClient is what rejects them.
    const std::vector<Case> cases = {
        {1000, 46 * 3.125}, // 1000 * 512 / 11025 = 46.4
        {0, 0.0},
        {5512, 255 * 3.125}, // just below half the rate: the last bin
        {5513, 800.0},       // half the rate and above: on or beyond the right edge
        {-50, -2 * 3.125},   // -2.3 truncates towards zero
        {10'000'000, 464'399 * 3.125},
        {-5'000'000, -232'199 * 3.125},
        // 8390608 * 512 passes 2^32; computed in 32 bits it would wrap to bin 92 (x = 287.5).
        {8'390'608, 389'659 * 3.125},
        {-8'386'608, -389'473 * 3.125},
    };
    for (const Case& c : cases) {
        const std::optional<float> x = MarkerX(c.frequency, kRate, kN, 3.125);
        ASSERT_TRUE(x.has_value());
        EXPECT_FLOAT_EQ(*x, float(c.expected)) << c.frequency;
    }
    // A rate of 0 has no bin to compute, hence no position.
    EXPECT_FALSE(MarkerX(1000, 0, kN, 3.125).has_value());
}

TEST(SpectrumGeometry, LineTouchesClient) {
    struct Case {
        float x;
        bool expected;
    };
    // A 3 px line covers x - 1.5 to x + 1.5, and merely meeting an edge does not count: at -1.5 it
    // ends exactly at 0, at 801.5 it starts exactly at 800.
    for (const Case& c :
         {Case{143.75f, true}, Case{-1.0f, true}, Case{-1.5f, false}, Case{800.0f, true},
          Case{801.5f, false}, Case{1.45e6f, false}, Case{-7.2e5f, false}, Case{NAN, false}})
        EXPECT_EQ(LineTouchesClient(c.x, 3.0f, 800.0f), c.expected) << c.x;
}

TEST(SpectrumGeometry, OutlineClosesAlongTheBottomAndSkipsBinZero) {
    constexpr uint32_t count = 256;
    const float width = 800.0f;
    const float height = 300.0f;
    std::vector<double> m(count);
    for (uint32_t i = 0; i < count; ++i)
        m[i] = 10.0 * i;
    m[0] = 1e9; // bin 0 is never drawn, however large
    m[5] = 1e6; // far above the top edge: not clamped
    // Two points more than bins, for the closing corners; the -1 fill exposes any point left
    // unwritten.
    std::vector<Point> pts(count + 2, Point{-1.0f, -1.0f});
    Outline(m.data(), count, 3.125, width, height, 4, pts.data());

    EXPECT_EQ(pts[0].x, 0.0f);
    EXPECT_EQ(pts[0].y, height);
    for (uint32_t i = 1; i < count; ++i) {
        EXPECT_NEAR(pts[i].x, i * 3.125, 1e-3) << i;
        // Bin 1 holds 10, so y = 300 - 10 - 10 / 4 = 287.5.
        EXPECT_NEAR(pts[i].y, height - 10.0 - m[i] / 4.0, 1e-2) << i;
    }
    EXPECT_EQ(pts[count].x, width);
    EXPECT_EQ(pts[count].y, height);
    EXPECT_EQ(pts[count + 1].x, 0.0f);
    EXPECT_EQ(pts[count + 1].y, height);
    EXPECT_LT(pts[5].y, 0.0f);
}

TEST(SpectrumGeometry, SensitivityBelowOneDividesByOne) {
    struct Case {
        int32_t sensitivity;
        float expectedY;
    };
    // With a divisor of 1 the last bin gives 100 - 10 - 50 = 40, which 0 and -7 must match; 5
    // gives 100 - 10 - 10 = 80.
    const double m[3] = {0.0, 0.0, 50.0};
    for (const Case& c : {Case{0, 40.0f}, Case{-7, 40.0f}, Case{1, 40.0f}, Case{5, 80.0f},
                          Case{512, 100.0f - 10.0f - 50.0f / 512.0f}}) {
        Point pts[5];
        Outline(m, 3, 10.0, 30.0f, 100.0f, c.sensitivity, pts);
        EXPECT_FLOAT_EQ(pts[2].y, c.expectedY) << c.sensitivity;
        EXPECT_FLOAT_EQ(pts[1].y, 90.0f) << "magnitude 0 rests 10 pixels above the bottom";
    }
}

// One frame of the schedule: inputs and whether it must clear.
struct Frame {
    bool requested;
    int32_t interval;
    int64_t now;
    bool clears;
};

// The start time seeds the first span, so timed wipes are measured from construction until one has
// happened.
void RunSchedule(const char* name, int64_t start, const std::vector<Frame>& frames) {
    SpectrumClearSchedule schedule(start);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        EXPECT_EQ(schedule.NextFrame(f.requested, f.interval, f.now), f.clears)
            << name << " frame " << i << " at " << f.now;
    }
}

TEST(SpectrumClearSchedule, Schedules) {
    RunSchedule("interval 0 clears every frame", 100,
                {{true, 0, 100, true},
                 {false, 0, 100, true},
                 {false, 0, 101, true},
                 {false, -4, 50, true}});
    RunSchedule("R > 0 piles up, then wipes after R whole seconds", 100,
                {{true, 3, 100, true}, // the first frame's requested clear
                 {false, 3, 101, false},
                 {false, 3, 102, false},
                 {false, 3, 103, true}, // 3 seconds since construction
                 {false, 3, 103, false},
                 {false, 3, 105, false},
                 {false, 3, 106, true}});
    RunSchedule("Clear Screen does not restart the span", 100,
                {{false, 5, 101, false},
                 {true, 5, 103, true}, // requested
                 {false, 5, 104, false},
                 {false, 5, 105, true}, // still 5 seconds after construction
                 {false, 5, 109, false},
                 {false, 5, 110, true}});
    RunSchedule("interval 1 wipes at the next whole second", 100,
                {{false, 1, 100, false},
                 {false, 1, 101, true},
                 {false, 1, 101, false},
                 {false, 1, 102, true}});
    // At 40 the elapsed time is negative, which neither wipes nor moves the reference: 103 is
    // still only 1 second after 102, and 104 completes the 2.
    RunSchedule("a clock set back waits for last wipe plus R", 100,
                {{false, 2, 102, true}, // last timed wipe at 102
                 {false, 2, 40, false},
                 {false, 2, 103, false},
                 {false, 2, 104, true}});
}

} // namespace
