#include "display/geometry/BandsGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct LayoutCase {
    float width;
    size_t bands; // 31: third octaves 25 Hz .. 20 kHz; 241: 1/24 octaves
    float levelLabels;
};

// The bars fill the width right of the level labels in order, each inside its own slot of
// (width - labels) / n pixels, neighbours a column apart once the slots are wide enough; the
// labels shown never overlap and stay inside the picture.
TEST(BandsGeometry, BarsShareTheWidthAndLabelsKeepApart) {
    const LayoutCase cases[] = {{800, 31, 70}, {1920, 31, 80}, {1920, 241, 80}, {300, 241, 70}};
    constexpr float kLabel = 45; // "12500" and a gap
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.bands << " bands");
        const BandsGeometry::Layout layout =
            BandsGeometry::MakeLayout(c.width, 600, c.bands, c.levelLabels, 17);
        EXPECT_EQ(layout.floorRow, 600 - 17 - 2);
        const double slot = (c.width - c.levelLabels) / c.bands;
        int previousEnd = int(c.levelLabels);
        for (size_t i = 0; i < c.bands; ++i) {
            const int left = BandsGeometry::BarLeft(layout, i);
            const int end = BandsGeometry::BarEnd(layout, i);
            EXPECT_NEAR(left, c.levelLabels + i * slot, 0.5);
            EXPECT_GE(left, previousEnd);
            EXPECT_LE(end, int(std::lround(c.levelLabels + (i + 1) * slot)));
            if (slot >= 3) {
                EXPECT_LT(end, BandsGeometry::BarLeft(layout, i + 1));
            }
            previousEnd = std::max(previousEnd, end);
        }
        EXPECT_LE(previousEnd, int(c.width));
        const std::vector<size_t> shown = BandsGeometry::ShownLabels(layout, kLabel, c.width);
        ASSERT_FALSE(shown.empty());
        for (size_t j = 1; j < shown.size(); ++j)
            EXPECT_GE(BandsGeometry::BarCentre(layout, shown[j]) -
                          BandsGeometry::BarCentre(layout, shown[j - 1]),
                      kLabel - 1e-3);
        if (slot >= kLabel) {
            EXPECT_EQ(shown.size(), c.bands);
        }
    }
}

// A bar begins at the first row whose centre lies below its level's y, ceil(y - 1/2); the peak
// line lies on row floor(y); both stay inside the area.
TEST(BandsGeometry, RowsOfBarsAndPeakLines) {
    const BandsGeometry::Layout layout = BandsGeometry::MakeLayout(800, 300, 31, 70, 17);
    const int floorRow = layout.floorRow;
    const AmplitudeAxis axis = BandsGeometry::Axis(layout, 0.0, 90.0);
    for (const double level : {-0.1, -20.0, -47.3, -89.9}) {
        const double y = floorRow * (0.0 - level) / 90.0;
        EXPECT_NEAR(axis.Y(level), y, 1e-3);
        EXPECT_EQ(BandsGeometry::TopRow(float(y), floorRow), int(std::ceil(y - 0.5)));
        EXPECT_EQ(BandsGeometry::LineRow(float(y), floorRow), int(std::floor(y)));
    }
    EXPECT_EQ(BandsGeometry::TopRow(axis.Y(10.0), floorRow), 0);
    EXPECT_EQ(BandsGeometry::TopRow(axis.Y(-120.0), floorRow), floorRow);
    EXPECT_EQ(BandsGeometry::TopRow(NAN, floorRow), floorRow);
    EXPECT_EQ(BandsGeometry::LineRow(axis.Y(10.0), floorRow), 0);
    EXPECT_EQ(BandsGeometry::LineRow(axis.Y(-120.0), floorRow), -1);
}

} // namespace
