#include "display/geometry/CursorReadout.h"
#include "display/geometry/WaterfallGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using CursorReadout::BinShape;

// The bin the surface shows in pixel column c, by its fill rule for a 1-pixel horizontal line
// from x0 to x1: columns floor(x0 + 0.5) up to, not including, floor(x1 + 0.5); segments are
// drawn in bin order, so the last one to cover the column is what is seen. -1 for none.
template <typename SpanOf> int PaintedBin(int column, int bins, SpanOf spanOf) {
    int seen = -1;
    for (int i = 0; i < bins; ++i) {
        const auto [x0, x1] = spanOf(i);
        if (std::floor(x0 + 0.5f) <= float(column) && float(column) < std::floor(x1 + 0.5f))
            seen = i;
    }
    return seen;
}

// In the waterfall the readout names the colour under the pointer, at every column.
TEST(CursorReadout, SegmentIsTheBinPaintedUnderThePointer) {
    for (const uint32_t rate : {11025u, 44100u, 48000u}) {
        for (const float width : {99.0f, 100.0f, 811.0f, 1000.0f, 1920.0f}) {
            const FrequencyAxis linear(FrequencyScale::Linear, width, rate, 512);
            const double binWidth = double(width) / 256;
            for (int c = 0; float(c) < width; ++c) {
                const int painted = PaintedBin(c, 256, [&](int i) {
                    const WaterfallGeometry::Segment s = WaterfallGeometry::BinSegment(i, binWidth);
                    return std::pair{s.x0, s.x1};
                });
                if (painted < 0)
                    continue; // a column no segment reaches: nothing to name
                const CursorReadout::Reading r = CursorReadout::Read(
                    float(c) + 0.5f, 0.0f, linear, BinShape::Segment, nullptr, {});
                ASSERT_EQ(int(r.bin), painted) << rate << " " << width << " column " << c;
                ASSERT_DOUBLE_EQ(r.binHz, painted * double(rate) / 512);
            }
            const FrequencyAxis log(FrequencyScale::Logarithmic, width, rate, 4096);
            for (int c = 0; float(c) < width; ++c) {
                const int painted = PaintedBin(c, 2048, [&](int i) {
                    const FrequencyAxis::Span s = log.BinSpan(uint32_t(i));
                    return std::pair{s.x0, s.x1};
                });
                if (painted < 0)
                    continue;
                const CursorReadout::Reading r =
                    CursorReadout::Read(float(c) + 0.5f, 0.0f, log, BinShape::Segment, nullptr, {});
                ASSERT_EQ(int(r.bin), painted) << rate << " " << width << " log column " << c;
            }
        }
    }
}

struct PointCase {
    float x;
    double hz;    // x * 11025 / 1600, by hand
    uint32_t bin; // the outline point nearest x; points at k * 3.125
};

// Over the spectrum (800 px for 11025 Hz, 3.125 px a bin) the readout names the nearest point of
// the outline; bin 0 is no point of it.
TEST(CursorReadout, PointIsTheNearestOutlinePoint) {
    const FrequencyAxis axis(FrequencyScale::Linear, 800.0f, 11025, 512);
    const PointCase cases[] = {
        {101.0f, 695.953125, 32},        // 1.0 from bin 32 at 100, 2.125 from 33
        {101.6f, 700.0875, 33},          // 1.525 from bin 33
        {101.5625f, 699.8291015625, 32}, // half way: the lower bin
        {0.5f, 3.4453125, 1},            // nearest is bin 0, which the outline never shows
        {799.5f, 5509.0546875, 255},     // the last bin
        {850.0f, 5857.03125, 255},       // right of the window: still the last bin
        {143.75f, 990.52734375, 46},     // a 1000 Hz marker's line (bin 46)
    };
    std::vector<double> values(256);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i) * 10.0;
    for (const PointCase& c : cases) {
        const CursorReadout::Reading r =
            CursorReadout::Read(c.x, 0.0f, axis, BinShape::Point, nullptr, values);
        EXPECT_NEAR(r.hz, c.hz, 1e-3) << c.x;
        EXPECT_EQ(r.bin, c.bin) << c.x;
        EXPECT_DOUBLE_EQ(r.binHz, c.bin * 11025.0 / 512) << c.x;
        ASSERT_TRUE(r.binLevel.has_value());
        EXPECT_DOUBLE_EQ(*r.binLevel, c.bin * 10.0) << c.x;
        EXPECT_FALSE(r.level.has_value());
    }
}

// On a logarithmic axis (21.533 .. 5512.5 Hz over 1000 px) the frequency follows the same curve
// as the data; levels come from the amplitude axis.
TEST(CursorReadout, LogarithmicAxisAndLevels) {
    const FrequencyAxis axis(FrequencyScale::Logarithmic, 1000.0f, 11025, 512);
    const double low = 11025.0 / 512;
    struct Case {
        float x;
        uint32_t bin; // the point nearest in pixels, worked out from x(k) = 1000 * log256(k)
    };
    // x(1) = 0, x(2) = 125, x(3) = 198.1, x(27) = 594.4, x(28) = 600.9
    const Case cases[] = {{0.5f, 1},   {62.0f, 1},   {63.0f, 2},  {161.0f, 2},
                          {162.0f, 3}, {597.0f, 27}, {598.0f, 28}};
    const AmplitudeAxis db = AmplitudeAxis::Dbfs(310.0f, 0.0, 90.0);
    for (const Case& c : cases) {
        const CursorReadout::Reading r =
            CursorReadout::Read(c.x, 150.0f, axis, BinShape::Point, &db, {});
        EXPECT_NEAR(r.hz, low * std::pow(256.0, c.x / 1000.0), 1e-9 * r.hz) << c.x;
        EXPECT_EQ(r.bin, c.bin) << c.x;
        ASSERT_TRUE(r.level.has_value());
        EXPECT_NEAR(*r.level, -45.0, 1e-9); // y = 150 of 300 px for 90 dB
        EXPECT_FALSE(r.binLevel.has_value()) << "no values given";
    }
    // Today's linear amplitude: y = 100 on a 310 px spectrum at sensitivity 384 is a magnitude
    // of (300 - 100) * 384.
    const AmplitudeAxis linear = AmplitudeAxis::Linear(310.0f, 384);
    const CursorReadout::Reading r =
        CursorReadout::Read(10.0f, 100.0f, axis, BinShape::Point, &linear, {});
    EXPECT_DOUBLE_EQ(*r.level, 76800.0);
}

TEST(CursorReadout, NothingToReadWithoutAnAxis) {
    const FrequencyAxis none(FrequencyScale::Linear, 0.0f, 11025, 512);
    const std::vector<double> values(256, 1.0);
    const CursorReadout::Reading r =
        CursorReadout::Read(10.0f, 10.0f, none, BinShape::Segment, nullptr, values);
    EXPECT_EQ(r.hz, 0.0);
    EXPECT_EQ(r.bin, 0u);
    EXPECT_FALSE(r.binLevel.has_value());
    const FrequencyAxis axis(FrequencyScale::Linear, 800.0f, 11025, 512);
    EXPECT_EQ(CursorReadout::Read(NAN, 0.0f, axis, BinShape::Point, nullptr, values).hz, 0.0);
    // Values that stop short of the bin give no bin level.
    const std::vector<double> few(10, 1.0);
    EXPECT_FALSE(CursorReadout::Read(400.5f, 0.0f, axis, BinShape::Segment, nullptr, few).binLevel);
}

} // namespace
