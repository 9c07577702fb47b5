#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/FrequencyAxis.h"
#include "display/geometry/LabelPlacement.h"
#include "display/geometry/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// On linear axes the outline is today's, bit for bit, sensitivities below 1 included.
TEST(AmplitudeAxis, LinearOutlineOnAxesIsTodaysOutline) {
    struct Case {
        float width;
        float height;
        int32_t sensitivity;
    };
    const Case cases[] = {{800.0f, 300.0f, 384}, {811.0f, 517.0f, 1},  {1920.0f, 1080.0f, 512},
                          {99.0f, 5.0f, 0},      {777.5f, 300.5f, -7}, {1000.0f, 0.0f, 128}};
    std::vector<double> m(256);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = 1e6 * std::fabs(std::sin(0.37 * double(i))) + 0.1 * double(i);
    for (const Case& c : cases) {
        const FrequencyAxis frequency(FrequencyScale::Linear, c.width, 11025, 512);
        const AmplitudeAxis amplitude = AmplitudeAxis::Linear(c.height, c.sensitivity);
        std::vector<SpectrumGeometry::Point> today(258);
        std::vector<SpectrumGeometry::Point> now(258);
        SpectrumGeometry::Outline(m.data(), 256, SpectrumGeometry::PixelsPerBin(c.width, 512),
                                  c.width, c.height, c.sensitivity, today.data());
        const uint32_t n = SpectrumGeometry::OutlineOnAxes(m.data(), 256, frequency.BinPositions(),
                                                           frequency.FirstVisibleBin(), amplitude,
                                                           c.width, now.data());
        ASSERT_EQ(n, 257u);
        for (size_t i = 0; i < today.size(); ++i) {
            ASSERT_EQ(now[i].x, today[i].x) << c.width << " " << i;
            ASSERT_EQ(now[i].y, today[i].y) << c.width << " " << c.sensitivity << " " << i;
        }
        // The readout inverts it: the value under a point is the magnitude it was drawn from.
        for (const size_t i : {10u, 100u, 200u}) {
            const double divisor = std::max(c.sensitivity, 1);
            EXPECT_NEAR(amplitude.ValueAt(now[i].y), m[i], 1e-3 * m[i] + divisor) << i;
        }
    }
}

TEST(AmplitudeAxis, DbfsSpansTopToTopMinusRange) {
    struct Case {
        float height;
        double top;
        double range;
        double level;
        float y; // (top - level) / range * (height - 10), worked out by hand
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {310.0f, 0.0, 90.0, 0.0, 0.0f},
        {310.0f, 0.0, 90.0, -45.0, 150.0f},
        {310.0f, 0.0, 90.0, -90.0, 300.0f},
        {310.0f, 0.0, 90.0, -30.0, 100.0f},
        {310.0f, 0.0, 90.0, -120.0, 300.0f}, // below the floor: on the floor
        {310.0f, 0.0, 90.0, -inf, 300.0f},   // silence
        {310.0f, 0.0, 90.0, NAN, 300.0f},    // no level: on the floor
        {310.0f, 0.0, 90.0, 6.0, -20.0f},    // above the top: above the edge, like a tall bin
        {310.0f, -20.0, 60.0, -50.0, 150.0f},
        {100.0f, 0.0, 120.0, -60.0, 45.0f},
        {1090.0f, 0.0, 60.0, -20.0, 360.0f},
        {310.0f, NAN, 0.0, -45.0, 150.0f}, // a broken top and range: 0 dBFS and 90 dB
        {310.0f, 0.0, -60.0, -45.0, 150.0f},
        {310.0f, inf, inf, -45.0, 150.0f},
    };
    for (const Case& c : cases) {
        const AmplitudeAxis axis = AmplitudeAxis::Dbfs(c.height, c.top, c.range);
        EXPECT_FLOAT_EQ(axis.Y(c.level), c.y)
            << c.height << " " << c.top << " " << c.range << " " << c.level;
        if (c.level >= axis.FloorDb() && std::isfinite(c.level)) {
            EXPECT_NEAR(axis.ValueAt(c.y), c.level, 1e-4) << c.level;
        }
    }
    EXPECT_DOUBLE_EQ(AmplitudeAxis::Dbfs(310.0f).TopDb(), 0.0);
    EXPECT_DOUBLE_EQ(AmplitudeAxis::Dbfs(310.0f).RangeDb(), 90.0);
}

struct TickCase {
    float height;
    double top;
    double range;
    float labelHeight;
    std::vector<double> levels;
};

TEST(AmplitudeAxis, DbTicksEveryTenOrTwentyDb) {
    const std::vector<TickCase> cases = {
        // 300 px for 90 dB: 10 dB is 33 px, room for 16 px labels.
        {310.0f, 0.0, 90.0, 16.0f, {0, -10, -20, -30, -40, -50, -60, -70, -80, -90}},
        // 150 px for 120 dB: 10 dB is 12.5 px, too little: every 20 dB (25 px).
        {160.0f, 0.0, 120.0, 16.0f, {0, -20, -40, -60, -80, -100, -120}},
        // A settable top between round values: the multiples of 10 inside -3 .. -63.
        {310.0f, -3.0, 60.0, 16.0f, {-10, -20, -30, -40, -50, -60}},
        // 100 px for 120 dB: 20 dB is 16.7 px; "0 dBFS" shifted down to 0 .. 16 meets "-20" at
        // 8.7 .. 24.7 and goes, "-120" shifted up to 84 .. 100 meets "-100" and goes.
        {110.0f, 0.0, 120.0, 16.0f, {-20, -40, -60, -80, -100}},
    };
    for (const TickCase& c : cases) {
        const AmplitudeAxis axis = AmplitudeAxis::Dbfs(c.height, c.top, c.range);
        const std::vector<AmplitudeAxis::Tick> ticks = axis.Ticks(c.labelHeight);
        ASSERT_EQ(ticks.size(), c.levels.size()) << c.height << " " << c.range;
        const float span = c.height - 10.0f;
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_DOUBLE_EQ(ticks[i].db, c.levels[i]);
            EXPECT_NEAR(ticks[i].y, (c.top - c.levels[i]) / c.range * span, 1e-3);
            const long long db = std::llround(c.levels[i]);
            EXPECT_EQ(ticks[i].text, std::to_string(db) + " dBFS");
            if (i > 0) {
                EXPECT_GE(LabelPlacement::Inside(ticks[i].y, c.labelHeight, span),
                          LabelPlacement::Inside(ticks[i - 1].y, c.labelHeight, span) +
                              c.labelHeight);
            }
        }
    }
    EXPECT_TRUE(AmplitudeAxis::Linear(310.0f, 384).Ticks(16.0f).empty());
    EXPECT_TRUE(AmplitudeAxis::Dbfs(310.0f).Ticks(0.0f).empty());
    EXPECT_TRUE(AmplitudeAxis::Dbfs(8.0f).Ticks(16.0f).empty());
}

// In a unit offset from dBFS (a calibrated device's dB SPL) the ticks are round in that unit,
// and each lies where its dBFS level (the label less the offset) maps.
TEST(AmplitudeAxis, OffsetTicksAreRoundInTheirUnit) {
    const std::vector<TickCase> cases = {
        // 0 dBFS = 120.5 dB SPL, 90 dB range: 120.5 .. 30.5 dB SPL.
        {310.0f, 0.0, 90.0, 16.0f, {120, 110, 100, 90, 80, 70, 60, 50, 40}},
        // Zoomed to 20 dB: 15 px a dB, two 16 px labels need 5 dB; 84.3 .. 64.3 dB SPL.
        {310.0f, -10.0, 20.0, 16.0f, {80, 75, 70, 65}},
    };
    const double offsets[] = {120.5, 94.3};
    for (size_t n = 0; n < cases.size(); ++n) {
        const TickCase& c = cases[n];
        const double offset = offsets[n];
        const AmplitudeAxis axis = AmplitudeAxis::Dbfs(c.height, c.top, c.range);
        const std::vector<AmplitudeAxis::Tick> ticks = axis.Ticks(c.labelHeight, offset, " dB SPL");
        ASSERT_EQ(ticks.size(), c.levels.size()) << offset;
        const double span = c.height - 10.0;
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].text, std::to_string(std::llround(c.levels[i])) + " dB SPL");
            EXPECT_NEAR(ticks[i].db, c.levels[i] - offset, 1e-9);
            EXPECT_NEAR(ticks[i].y, (c.top + offset - c.levels[i]) / c.range * span, 1e-3);
        }
    }
}

TEST(DbColourScale, SixEqualBandsOverTheRange) {
    struct Case {
        double level;
        double top;
        double range;
        int index;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // 90 dB from 0 dBFS: 15 dB a colour, from -90.
        {-90.001, 0, 90, 0},
        {-90, 0, 90, 1},
        {-75.001, 0, 90, 1},
        {-75, 0, 90, 2},
        {-45, 0, 90, 4},
        {-15.01, 0, 90, 5},
        {-15, 0, 90, 6},
        {0, 0, 90, 6},
        {12, 0, 90, 6},
        {-inf, 0, 90, 0},
        {NAN, 0, 90, 0},
        {inf, 0, 90, 6},
        // 60 dB: 10 dB a colour; 120 dB from -10 dBFS: 20 dB a colour from -130.
        {-50, 0, 60, 2},
        {-50.5, 0, 60, 1},
        {-110, -10, 120, 2},
        {-10.5, -10, 120, 6},
        {-130.5, -10, 120, 0},
        {-75, 0, 0, 2}, // a broken range counts as 90 dB
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DbColourScale::ColourIndex(c.level, c.top, c.range), c.index)
            << c.level << " of " << c.top << " / " << c.range;
    }
    const std::vector<DbColourScale::Band> legend = DbColourScale::Legend(0, 90);
    ASSERT_EQ(legend.size(), 6u);
    const char* texts[] = {"-90 dBFS", "-75 dBFS", "-60 dBFS", "-45 dBFS", "-30 dBFS", "-15 dBFS"};
    for (size_t i = 0; i < legend.size(); ++i) {
        EXPECT_EQ(legend[i].colourIndex, int(i) + 1);
        EXPECT_DOUBLE_EQ(legend[i].fromDb, -90.0 + 15.0 * double(i));
        EXPECT_DOUBLE_EQ(legend[i].toDb, -75.0 + 15.0 * double(i));
        EXPECT_EQ(legend[i].text, texts[i]);
        // Each band's own levels take its colour.
        EXPECT_EQ(DbColourScale::ColourIndex(legend[i].fromDb, 0, 90), legend[i].colourIndex);
        EXPECT_EQ(DbColourScale::ColourIndex(legend[i].toDb - 0.01, 0, 90), legend[i].colourIndex);
    }
    EXPECT_EQ(DbColourScale::Legend(-3, 45)[1].text, "-40.5 dBFS");
}

// On a logarithmic axis the outline starts at the first bin on the axis, and its x never
// decreases, as the surface's fill needs.
TEST(SpectrumGeometry, OutlineOnALogAxisRisesFromTheLeftEdge) {
    const FrequencyAxis frequency(FrequencyScale::Logarithmic, 1920.0f, 48000, 4096);
    const AmplitudeAxis amplitude = AmplitudeAxis::Dbfs(1080.0f, 0.0, 90.0);
    const uint32_t count = 2048;
    std::vector<double> levels(count, -200.0);
    levels[100] = -20.0; // 1171.9 Hz
    std::vector<SpectrumGeometry::Point> pts(count + 2);
    const uint32_t first = frequency.FirstVisibleBin();
    EXPECT_EQ(first, 2u); // 23.4 Hz, the first bin at or above 20 Hz (bins are 11.7 Hz)
    const uint32_t n = SpectrumGeometry::OutlineOnAxes(
        levels.data(), count, frequency.BinPositions(), first, amplitude, 1920.0f, pts.data());
    ASSERT_EQ(n, count - first + 2);
    EXPECT_EQ(pts[0].x, 0.0f);
    EXPECT_EQ(pts[0].y, 1080.0f);
    for (uint32_t i = 1; i < n; ++i)
        ASSERT_GE(pts[i].x, pts[i - 1].x) << i;
    EXPECT_GE(pts[1].x, 0.0f);
    EXPECT_EQ(pts[n - 1].x, 1920.0f);
    EXPECT_EQ(pts[n - 1].y, 1080.0f);
    EXPECT_EQ(pts[n].x, 0.0f);
    // Bin 100 at 1171.9 Hz: x = 1920 * log(1171.875 / 20) / log(24000 / 20); -20 dBFS of 90 dB
    // over 1070 px: y = 237.8.
    const SpectrumGeometry::Point peak = pts[1 + 100 - first];
    EXPECT_NEAR(peak.x, 1920.0 * std::log(1171.875 / 20.0) / std::log(1200.0), 1e-3);
    EXPECT_NEAR(peak.y, 20.0 / 90.0 * 1070.0, 1e-3);
    EXPECT_EQ(pts[2].y, 1070.0f); // below the floor: on the floor
}

} // namespace

// The fast conversion agrees with the exact one over the whole range of magnitudes a record can
// hold, and at its edges.
TEST(DbfsConverter, AgreesWithDbfsFromMagnitude) {
    for (const uint32_t points : {0u, 512u, 4096u, 65536u}) {
        SCOPED_TRACE(points);
        const DbfsConverter convert(points);
        for (double m = 1e-12; m < 1e12; m *= 1.0137)
            ASSERT_NEAR(convert(m), DbfsFromMagnitude(m, points), 1e-5) << m;
        for (const double m : {0.0, -1.0, std::nan(""), 1.0, 2.0, 0.5, 1e-300, 1e300})
            EXPECT_NEAR(convert(m), DbfsFromMagnitude(m, points), 1e-5) << m;
        EXPECT_EQ(convert(std::numeric_limits<double>::infinity()),
                  DbfsFromMagnitude(std::numeric_limits<double>::infinity(), points));
    }
}
