/*
 * Pins the pixel arithmetic of the waveform, grid and waterfall displays, and the rules of the
 * sensitivity divisor, by comparing plain numeric inputs with exact results. Rows count downwards
 * from 0 at the top edge, and fractional window sizes drop to whole pixels wherever rows or grid
 * lines are worked out. A sample or magnitude is divided by the sensitivity before it becomes a
 * row or a colour, with divisors below 1 taken as 1. The tests share no state and can run in any
 * order; only the waterfall sweep feeds one result into the next call.
 */
#include "display/geometry/GridGeometry.h"
#include "display/geometry/ScopeSensitivity.h"
#include "display/geometry/WaterfallGeometry.h"
#include "display/geometry/WaveformGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// ---- waveform ----

struct WavePointCase {
    int16_t sample;
    float height;
    int sensitivity;
    // A whole row number held in a float, so the test can compare it exactly.
    float expectedY;
};

// The row is (H - 1) / 2 plus sample / S, so positive samples move down. With H 600 and S 128,
// 32767 / 128 gives 255, and 299.5 + 255 truncates to 554. The quotient drops its fraction towards
// zero: rounding down would put -127 on row 298 instead of 299.
TEST(WaveformGeometry, PointRowsFollowTheZeroLineTruncationAndClamps) {
    const WavePointCase cases[] = {
        {0, 600, 128, 299},     // silence on (H - 1) / 2 truncated
        {32767, 600, 128, 554}, // full scale deflects by 255
        {-32768, 600, 128, 43}, // most negative by 256
        {127, 600, 128, 299},   // |s| < S stays on the zero line
        {-127, 600, 128, 299},  {128, 600, 128, 300},
        {0, 300, 128, 149}, // one row above the grid's middle line (150)
        {400, 600, 1, 600}, // beyond the bottom edge: on the boundary, y = H
        {-400, 600, 1, 0},  // beyond the top edge: 0
        {299, 600, 1, 598},     {300, 600, 1, 599}, // last pixel row still inside
        {301, 600, 1, 600},     {100, 600, 0, 399}, // a divisor below 1 counts as 1
        {100, 600, -7, 399},    {5000, 0, 128, 0},  // before the first size: every point at row 0
        {-5000, 0, 128, 0},
    };
    for (const WavePointCase& c : cases) {
        const ScopePoint p = WaveformGeometry::Point(3, c.sample, 1.0, c.height, c.sensitivity);
        EXPECT_EQ(p.y, c.expectedY)
            << "sample " << c.sample << " H " << c.height << " S " << c.sensitivity;
    }
}

// Point i sits at width * i / 512, so the last of 512 points at width 800 is at 798.4375, not 800.
// A width of 0 puts them all at x = 0.
TEST(WaveformGeometry, TraceSpansTheWidthOneStepShortOfTheRightEdge) {
    for (float width : {800.0f, 1000.0f, 333.0f, 0.0f}) {
        std::vector<int16_t> samples(512, 0);
        std::vector<ScopePoint> points(512 + 10);
        WaveformGeometry::Points(samples.data(), 512, width, 600.0f, 128, points.data());
        for (int i = 0; i < 512; ++i) {
            const double exact = double(width) * i / 512.0;
            // The tolerance grows with x because the result is a float, whose rounding error grows
            // with its size.
            EXPECT_NEAR(points[size_t(i)].x, exact, 1e-4 * (1 + exact)) << "i " << i;
        }
        EXPECT_EQ(points[0].x, 0.0f);
        EXPECT_FLOAT_EQ(points[511].x, width * 511.0f / 512.0f);
    }
}

// ---- grid ----

TEST(GridGeometry, VerticalLinesEvery100PixelsStrictlyInsideTheWidth) {
    // The width loses its fraction before the strict comparison: 100.9 counts as 100, which leaves
    // no room for a line at 100, while 101 does.
    const std::pair<float, std::vector<int>> cases[] = {
        {0.0f, {}},
        {99.0f, {}},
        {100.0f, {}},
        {100.9f, {}}, // narrower than 101: none
        {101.0f, {100}},
        {800.0f, {100, 200, 300, 400, 500, 600, 700}},
        {1001.0f, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    };
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(GridGeometry::VerticalLines(width), expected) << "width " << width;
}

// Lines step up by 100 from the truncated height while the row is not negative, so 250.7 gives
// 250, 150 and 50. Both edges count: 300 yields row 300 as well as row 0.
TEST(GridGeometry, HorizontalLinesFromTheBottomEdge) {
    const std::pair<float, std::vector<int>> cases[] = {
        {300.0f, {300, 200, 100, 0}},
        {250.7f, {250, 150, 50}},
        {99.0f, {99}},
        {0.0f, {0}},
    };
    for (const auto& [height, expected] : cases)
        EXPECT_EQ(GridGeometry::HorizontalFromBottom(height), expected) << "height " << height;
}

// The first pass goes up from the middle and the second goes down from it, so the middle row
// appears twice. The comparison covers order and duplicates; merging the passes would fail here.
TEST(GridGeometry, HorizontalLinesFromTheMiddleInBothPasses) {
    const std::pair<float, std::vector<int>> cases[] = {
        {600.0f, {300, 200, 100, 0, 300, 400, 500, 600}},
        {300.0f, {150, 50, 150, 250}},
        {99.0f, {49, 49}}, // lower than 100: still the middle line
        {301.0f, {150, 50, 150, 250}},
        {0.0f, {0, 0}},
    };
    for (const auto& [height, expected] : cases)
        EXPECT_EQ(GridGeometry::HorizontalFromMiddle(height), expected) << "height " << height;
}

// ---- waterfall ----

struct LevelCase {
    double magnitude;
    int sensitivity;
    // Position in kLevelColours, weakest first.
    int index; // 0 black .. 6 red
};

// The index rises when magnitude / sensitivity reaches 8, 16, 32, 64, 128 and 256: 2047.9 / 128 is
// just under 16 and stays at 1, 2048 / 128 moves to 2. Negative and NaN magnitudes are black. 1e12
// / 128 is about 7.8e9, more than an int holds, and must still end at red.
TEST(WaterfallGeometry, LevelBoundaries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LevelCase cases[] = {
        {0, 128, 0},     {1023.99, 128, 0}, {1024, 128, 1},  {2047.9, 128, 1}, {2048, 128, 2},
        {4095, 128, 2},  {4096, 128, 3},    {8191, 128, 3},  {8192, 128, 4},   {16383, 128, 4},
        {16384, 128, 5}, {32767, 128, 5},   {32768, 128, 6}, {1e12, 128, 6},   {-5000, 128, 0},
        {nan, 128, 0},   {255.99, 1, 5},    {256, 1, 6},     {7.99, 1, 0},     {8, 1, 1},
        {256, 0, 6},     {256, -3, 6}, // a divisor below 1 counts as 1
    };
    for (const LevelCase& c : cases) {
        const int level = WaterfallGeometry::Level(c.magnitude, c.sensitivity);
        EXPECT_EQ(WaterfallGeometry::LevelIndex(level), c.index)
            << "magnitude " << c.magnitude << " S " << c.sensitivity;
    }
}

TEST(WaterfallGeometry, LevelColoursWeakestFirst) {
    const WaterfallGeometry::Rgb expected[] = {{0, 0, 0},   {0, 0, 128},   {0, 0, 255},
                                               {0, 255, 0}, {255, 255, 0}, {255, 128, 0},
                                               {255, 0, 0}};
    // The expected table is read up to kLevels, so a new level needs a new row there too.
    for (int i = 0; i < WaterfallGeometry::kLevels; ++i) {
        EXPECT_EQ(WaterfallGeometry::kLevelColours[i].r, expected[i].r) << i;
        EXPECT_EQ(WaterfallGeometry::kLevelColours[i].g, expected[i].g) << i;
        EXPECT_EQ(WaterfallGeometry::kLevelColours[i].b, expected[i].b) << i;
    }
}

// The rows a sweep visits from row 0 until it is back at row 0.
std::vector<int> Sweep(float height) {
    // Row 0 is stored up front because the loop stops on returning to it. The helper ends only if
    // NextRow wraps to 0 at some point.
    std::vector<int> rows{0};
    for (int row = WaterfallGeometry::NextRow(0, height); row != 0;
         row = WaterfallGeometry::NextRow(row, height))
        rows.push_back(row);
    return rows;
}

TEST(WaterfallGeometry, SweepLengthAndWrap) {
    const std::vector<int> at300 = Sweep(300.0f);
    ASSERT_EQ(at300.size(), 290u); // rows 0..289, the 10 bottom rows stay free
    for (size_t i = 0; i < at300.size(); ++i)
        EXPECT_EQ(at300[i], int(i));
    EXPECT_EQ(Sweep(300.9f).size(), 290u);
    // 12 - 10 leaves two rows. At 11 and below the sweep still draws row 0, so it never becomes
    // empty.
    EXPECT_EQ(Sweep(12.0f), (std::vector<int>{0, 1}));
    for (float h : {11.0f, 5.0f, 0.0f})
        EXPECT_EQ(Sweep(h), (std::vector<int>{0})) << "height " << h;
    // A window that shrank below the current row: one more line there, then back to 0.
    EXPECT_EQ(WaterfallGeometry::NextRow(250, 100.0f), 0);
}

// Each segment must end where the next begins, or columns would be left unpainted or painted
// twice. Width 777 gives bins of 3.03515625 pixels, so edges fall between whole pixels.
TEST(WaterfallGeometry, SegmentsTileTheWidth) {
    for (float width : {800.0f, 1000.0f, 777.0f}) {
        const double binWidth = double(width) / 256;
        EXPECT_EQ(WaterfallGeometry::BinSegment(0, binWidth).x0, 0.0f);
        EXPECT_FLOAT_EQ(WaterfallGeometry::BinSegment(255, binWidth).x1, width);
        // Stops at 254 because each bin is compared with its right neighbour, and 255 is the last.
        for (int i = 0; i < 255; ++i) {
            EXPECT_FLOAT_EQ(WaterfallGeometry::BinSegment(i, binWidth).x1,
                            WaterfallGeometry::BinSegment(i + 1, binWidth).x0);
        }
    }
}

// ---- sensitivity ----

TEST(ScopeSensitivity, DivisorAndSliderRules) {
    // Only the lower end is limited: 0 and -40 become 1, while 512 passes unchanged.
    const std::pair<int, int> divisor[] = {{128, 128}, {1, 1}, {0, 1}, {-40, 1}, {512, 512}};
    for (const auto& [stored, used] : divisor)
        EXPECT_EQ(ScopeSensitivity::Divisor(stored), used) << stored;
    // The slider stands at 512 - divisor: up ("+") divides by less, on every display.
    const std::pair<int, int> slider[] = {
        {384, 128}, {511, 1}, {512, 1}, {0, 512}, {600, 88}, {-2, 514}, {INT32_MIN, INT32_MAX}};
    // Position 600 gives 512 - 600 = -88, raised to 1 if the rule were only a subtraction, but the
    // table expects 88.
    for (const auto& [position, value] : slider)
        EXPECT_EQ(ScopeSensitivity::FromSlider(position), value) << position;
    // Within 1 to 511 the two conversions undo each other: divisor 128 stands at position 384, and
    // 384 reads back as 128.
    for (int divisor : {1, 128, 384, 511})
        EXPECT_EQ(ScopeSensitivity::FromSlider(ScopeSensitivity::SliderPosition(divisor)), divisor);
}

} // namespace
