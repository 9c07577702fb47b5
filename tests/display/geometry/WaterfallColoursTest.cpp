#include "display/geometry/ColourMaps.h"
#include "display/geometry/RowAverager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The first, middle and last entries of each map as matplotlib publishes them (sRGB in [0, 1]),
// rounded to 8 bits here.
TEST(ColourMaps, TablesAreThePublishedMaps) {
    struct Case {
        ColourMap map;
        int index;
        double r, g, b;
    };
    const Case cases[] = {
        {ColourMap::Viridis, 0, 0.267004, 0.004874, 0.329415},
        {ColourMap::Viridis, 128, 0.127568, 0.566949, 0.550556},
        {ColourMap::Viridis, 255, 0.993248, 0.906157, 0.143936},
        {ColourMap::Magma, 0, 0.001462, 0.000466, 0.013866},
        {ColourMap::Magma, 128, 0.716387, 0.214982, 0.47529},
        {ColourMap::Magma, 255, 0.987053, 0.991438, 0.749504},
        {ColourMap::Inferno, 128, 0.735683, 0.215906, 0.330245},
        {ColourMap::Inferno, 255, 0.988362, 0.998364, 0.644924},
        {ColourMap::Greyscale, 0, 0.0, 0.0, 0.0},
        {ColourMap::Greyscale, 255, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const Rgb rgb = ColourMaps::Table(c.map)[size_t(c.index)];
        EXPECT_EQ(rgb.r, std::lround(c.r * 255)) << int(c.map) << " " << c.index;
        EXPECT_EQ(rgb.g, std::lround(c.g * 255)) << int(c.map) << " " << c.index;
        EXPECT_EQ(rgb.b, std::lround(c.b * 255)) << int(c.map) << " " << c.index;
    }
}

// Levels to positions on the map: dBFS evenly over the range, linear levels an octave a seventh.
TEST(ColourMaps, Positions) {
    EXPECT_DOUBLE_EQ(ColourMaps::DbPosition(-90.0, 0.0, 90.0), 0.0);
    EXPECT_DOUBLE_EQ(ColourMaps::DbPosition(-30.0, 0.0, 90.0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(ColourMaps::DbPosition(-200.0, -20.0, 60.0), 0.0);
    EXPECT_DOUBLE_EQ(ColourMaps::DbPosition(5.0, 0.0, 60.0), 1.0);
    EXPECT_EQ(ColourMaps::DbPosition(NAN, 0.0, 60.0), 0.0);
    EXPECT_DOUBLE_EQ(ColourMaps::LevelPosition(8), 1.0 / 7.0);
    EXPECT_DOUBLE_EQ(ColourMaps::LevelPosition(256), 6.0 / 7.0);
    EXPECT_DOUBLE_EQ(ColourMaps::LevelPosition(1000), 1.0);
    EXPECT_EQ(ColourMaps::LevelPosition(3), 0.0);
    EXPECT_EQ(ColourMaps::Index(0.5), 128);
    EXPECT_EQ(ColourMaps::Index(1.5), 255);
    EXPECT_EQ(ColourMaps::Index(-1.0), 0);
}

// Blocks of 1024 samples at 48 kHz (21.3 ms) at 10 rows a second: after B blocks
// floor(B x 1024 / 48000 x 10) rows, each the root of the mean square of its blocks' bins.
TEST(RowAverager, RowsComeAtTheirPaceAsPowerAverages) {
    RowAverager averager;
    const double seconds = 1024.0 / 48000.0;
    int rows = 0;
    std::vector<double> gathered; // the bin-1 magnitudes since the last row
    for (int b = 1; b <= 200; ++b) {
        const std::vector<double> block = {1.0, double(b), 0.0};
        gathered.push_back(block[1]);
        if (averager.Add(block, seconds, 10)) {
            ++rows;
            double sum = 0.0;
            for (const double m : gathered)
                sum += m * m;
            EXPECT_NEAR(averager.Row()[1], std::sqrt(sum / double(gathered.size())), 1e-9);
            EXPECT_NEAR(averager.Row()[0], 1.0, 1e-12);
            EXPECT_EQ(averager.Row()[2], 0.0);
            gathered.clear();
        }
        EXPECT_EQ(rows, int(std::floor(b * 1024.0 / 48000.0 * 10.0 + 1e-9))) << b;
    }
    // Every block a row.
    const std::vector<double> one = {3.0, 4.0};
    ASSERT_TRUE(averager.Add(one, seconds, 0));
    EXPECT_EQ(averager.Row(), one);
}

} // namespace
