#include "display/geometry/LabelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(LabelPlacement, InsideShiftsLabelsOffTheEdges) {
    struct Case {
        float centre;
        float size;
        float extent;
        float start;
    };
    const Case cases[] = {
        {400, 60, 800, 370}, // room either side: centred
        {0, 60, 800, 0},     // on the left edge: shifted right by half its size
        {20, 60, 800, 0},    {30, 60, 800, 0},
        {31, 60, 800, 1},    {800, 60, 800, 740}, // on the right edge
        {790, 60, 800, 740}, {769, 60, 800, 739},
        {-50, 60, 800, 0},   {900, 60, 800, 740}, // beyond the edges
        {25, 60, 50, 0},                          // longer than the extent: from 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelPlacement::Inside(c.centre, c.size, c.extent), c.start) << c.centre;
}

TEST(LabelPlacement, KeepApartDropsCrowdedEndsFirst) {
    struct Case {
        std::vector<float> centres;
        float size;
        float extent;
        std::vector<size_t> kept;
    };
    const std::vector<Case> cases = {
        // 100 px apart, 60 px labels: all fit, the end ones shifted inside.
        {{0, 100, 200, 300, 400}, 60, 400, {0, 1, 2, 3, 4}},
        // 70 px apart: the first, shifted to 0 .. 60, meets the second at 40; the last likewise.
        {{0, 70, 140, 210, 280}, 60, 280, {1, 2, 3}},
        // 40 px apart: too close everywhere; after the ends go, every other one.
        {{0, 40, 80, 120, 160, 200}, 60, 200, {1, 3}},
        // Touching boxes are apart.
        {{30, 90, 150}, 60, 180, {0, 1, 2}},
        {{}, 60, 100, {}},
        {{50}, 60, 100, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelPlacement::KeepApart(c.centres, c.size, c.extent), c.kept);
}

TEST(LabelPlacement, MarkerLabelsBesideTheirLinesInsideTheWidth) {
    // Lines 3 px wide, 4 px gap, an 800 px window; results in the order given.
    const std::vector<float> xs = {143.75f, 780.0f, 160.0f, 20.0f, NAN, 400.0f, 10.0f};
    const std::vector<float> widths = {60, 60, 50, 40, 60, 900, 30};
    const std::vector<LabelPlacement::MarkerLabel> labels =
        LabelPlacement::MarkerLabels(xs, widths, 3.0f, 4.0f, 800.0f);
    ASSERT_EQ(labels.size(), xs.size());
    struct Expected {
        float left;
        int row;
    };
    const Expected expected[] = {
        {149.25f, 0}, // right of its line: 143.75 + 1.5 + 4
        {714.5f, 0},  // 780 + 5.5 + 60 passes 800: left of the line, 780 - 5.5 - 60
        {165.5f, 1},  // right of its line, but 149.25 .. 209.25 is taken in row 0
        {25.5f, 1},   // after 10's label (15.5 .. 45.5) in row 0: row 1
        {0.0f, 0},    // no position
        {0.0f, 2},    // wider than the window: from 0, below everything it would cover
        {15.5f, 0},   // the leftmost line takes row 0
    };
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_FLOAT_EQ(labels[i].left, expected[i].left) << i;
        EXPECT_EQ(labels[i].row, expected[i].row) << i;
    }
}

} // namespace
