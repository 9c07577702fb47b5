#include "display/geometry/PolylineColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* name;
    std::vector<float> xs, ys;
    int width;
    std::vector<float> yMin, yMax; // expected, hand-computed
};

// Points are read as a polyline cut at the column edges x = 0, 1, 2, ...
const Case kCases[] = {
    // A line from (0.5, 0) to (2.5, 4): y = 2x - 1, so column c holds y(c) .. y(c + 1), clipped
    // to the line's ends.
    {"slope across columns", {0.5f, 2.5f}, {0.0f, 4.0f}, 4, {0, 1, 3, kInf}, {1, 3, 4, -kInf}},
    // Many points inside one column: their extremes, and the joins to the columns either side.
    {"peak inside a column",
     {0.0f, 1.2f, 1.5f, 1.8f, 3.0f},
     {10.0f, 9.0f, 2.0f, 9.0f, 10.0f},
     3,
     {9.1666667f, 2, 9.1666667f},
     {10, 9.1666667f, 10}},
    // A vertical segment lies in the column of its x.
    {"vertical step", {0.0f, 1.5f, 1.5f, 3.0f}, {5.0f, 5.0f, 1.0f, 1.0f}, 3, {5, 1, 1}, {5, 5, 1}},
    // Points left of 0 and right of the width are cut off; minus infinity is skipped.
    {"clipped ends",
     {-kInf, -2.0f, 2.0f, 6.0f},
     {0.0f, 0.0f, 4.0f, 0.0f},
     4,
     {2, 3, 3, 2},
     {3, 4, 4, 3}},
    {"no width", {0.0f, 1.0f}, {1.0f, 2.0f}, 0, {}, {}},
};

TEST(PolylineColumns, ExtentsPerColumn) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> yMin, yMax;
        PolylineColumns::Extents(c.xs.data(), c.ys.data(), c.xs.size(), c.width, yMin, yMax);
        ASSERT_EQ(yMin.size(), c.yMin.size());
        ASSERT_EQ(yMax.size(), c.yMax.size());
        for (size_t i = 0; i < yMin.size(); ++i) {
            SCOPED_TRACE(i);
            if (std::isinf(c.yMin[i])) {
                EXPECT_EQ(yMin[i], c.yMin[i]);
                EXPECT_EQ(yMax[i], c.yMax[i]);
            } else {
                EXPECT_NEAR(yMin[i], c.yMin[i], 1e-5);
                EXPECT_NEAR(yMax[i], c.yMax[i], 1e-5);
            }
        }
    }
}

// Thinning keeps every column's extents, whichever way the values are mapped to y: random
// polylines from sparse (bins wider than pixels) to dense (many bins a pixel), with points left
// of the picture.
TEST(PolylineColumns, ThinningKeepsTheExtents) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-100.0, 0.0);
    for (const size_t n : {5u, 300u, 5000u}) {
        for (const int width : {1, 97, 800}) {
            SCOPED_TRACE(testing::Message() << n << " points, width " << width);
            std::vector<float> xs(n);
            std::vector<double> values(n);
            for (size_t i = 0; i < n; ++i) {
                xs[i] = float(-3.0 + (width + 3.0) * double(i) / double(n));
                values[i] = value(random);
            }
            std::vector<float> thinXs;
            std::vector<double> thinValues;
            PolylineColumns::Thin(xs.data(), values.data(), n, width, thinXs, thinValues);
            // Points left of the picture stay; inside it, at most four a column.
            const auto outside =
                size_t(std::count_if(xs.begin(), xs.end(), [](float x) { return x < 0; }));
            EXPECT_LE(thinXs.size(), std::min(n, 4 * size_t(width) + outside));
            for (const double sign : {1.0, -3.0}) {
                auto ys = [&](const std::vector<double>& v) {
                    std::vector<float> y;
                    for (const double d : v)
                        y.push_back(float(sign * d));
                    return y;
                };
                const std::vector<float> fullY = ys(values), thinY = ys(thinValues);
                std::vector<float> minA, maxA, minB, maxB;
                PolylineColumns::Extents(xs.data(), fullY.data(), n, width, minA, maxA);
                PolylineColumns::Extents(thinXs.data(), thinY.data(), thinXs.size(), width, minB,
                                         maxB);
                EXPECT_EQ(minA, minB);
                EXPECT_EQ(maxA, maxB);
            }
        }
    }
}

// Thinning through runs found once gives exactly what thinning the points does, also where
// points without a value (NaN) split a column's run and where points lie off the picture.
TEST(PolylineColumns, ThinningThroughRunsMatchesThinning) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-100.0, 0.0);
    for (const size_t n : {1u, 300u, 5000u}) {
        for (const int width : {1, 97, 800}) {
            SCOPED_TRACE(testing::Message() << n << " points, width " << width);
            std::vector<float> xs(n);
            for (size_t i = 0; i < n; ++i)
                xs[i] = float(-3.0 + (width + 6.0) * double(i) / double(n));
            PolylineColumns::Runs runs;
            PolylineColumns::FindRuns(xs.data(), n, width, runs);
            for (const bool withNan : {false, true}) {
                std::vector<double> values(n);
                for (size_t i = 0; i < n; ++i)
                    values[i] = withNan && i % 7 == 3 ? std::nan("") : value(random);
                std::vector<float> xsA, xsB;
                std::vector<double> valuesA, valuesB;
                PolylineColumns::Thin(xs.data(), values.data(), n, width, xsA, valuesA);
                PolylineColumns::Thin(runs, xs.data(), values.data(), width, xsB, valuesB);
                EXPECT_EQ(xsA, xsB);
                ASSERT_EQ(valuesA.size(), valuesB.size());
                for (size_t i = 0; i < valuesA.size(); ++i)
                    EXPECT_TRUE(valuesA[i] == valuesB[i] ||
                                (std::isnan(valuesA[i]) && std::isnan(valuesB[i])));
            }
        }
    }
}

} // namespace
