#include "display/geometry/ZoomView.h"
#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/CursorReadout.h"
#include "display/geometry/FrequencyAxis.h"
#include "display/geometry/FrequencyTicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kWidth = 1000.0f;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kPoints = 4096; // 11.71875 Hz a bin

// Where a frequency lies on a view of W pixels, worked out from the view's ends alone.
double ExpectedX(FrequencyScale scale, double low, double high, double hz) {
    if (scale == FrequencyScale::Linear)
        return (hz - low) / (high - low) * kWidth;
    return std::log(hz / low) / std::log(high / low) * kWidth;
}

// Whether v is m x 10^n for m in {1, 2, 5} (to rounding).
bool OneTwoFive(double v) {
    const double decade = std::pow(10.0, std::floor(std::log10(v) + 1e-9));
    const double m = v / decade;
    return std::abs(m - 1.0) < 1e-6 || std::abs(m - 2.0) < 1e-6 || std::abs(m - 5.0) < 1e-6;
}

struct ViewCase {
    FrequencyScale scale;
    double low;
    double high;
};

const ViewCase kViews[] = {
    {FrequencyScale::Linear, 1000.0, 2000.0},   {FrequencyScale::Linear, 0.0, 24000.0 / 7.0},
    {FrequencyScale::Linear, 997.0, 1061.0},    {FrequencyScale::Linear, 15000.0, 24000.0},
    {FrequencyScale::Logarithmic, 100.0, 1e4},  {FrequencyScale::Logarithmic, 900.0, 1150.0},
    {FrequencyScale::Logarithmic, 40.0, 130.0}, {FrequencyScale::Logarithmic, 5000.0, 24000.0},
};

// A zoomed axis puts frequencies, bins and the pointer's bin where the view's ends say.
TEST(ZoomView, ZoomedAxisMapsTheViewAcrossTheWidth) {
    for (const ViewCase& c : kViews) {
        const FrequencyAxis axis(c.scale, kWidth, kRate, kPoints, {c.low, c.high});
        SCOPED_TRACE(::testing::Message() << int(c.scale) << " " << c.low << " " << c.high);
        ASSERT_TRUE(axis.Zoomed());
        EXPECT_EQ(axis.Scale(), c.scale);
        EXPECT_DOUBLE_EQ(axis.LowHz(), c.low);
        EXPECT_DOUBLE_EQ(axis.HighHz(), c.high);
        for (const double t : {0.0, 0.25, 0.5, 0.9, 1.0}) {
            const double hz = c.scale == FrequencyScale::Linear
                                  ? c.low + t * (c.high - c.low)
                                  : c.low * std::pow(c.high / c.low, t);
            EXPECT_NEAR(axis.X(hz), t * kWidth, 1e-6);
            EXPECT_NEAR(axis.Hz(t * kWidth), hz, 1e-9 * hz + 1e-9);
        }
        // A tone in a bin inside the view: its point lies where its frequency does, and the
        // pointer there reads that bin.
        const double binHz = double(kRate) / kPoints;
        const auto bin = uint32_t(std::ceil((c.low + 0.4 * (c.high - c.low)) / binHz));
        const double x = ExpectedX(c.scale, c.low, c.high, bin * binHz);
        EXPECT_NEAR(axis.BinX(bin), x, 1e-6);
        EXPECT_EQ(
            CursorReadout::Read(float(x), 0.0f, axis, CursorReadout::BinShape::Point, nullptr, {})
                .bin,
            bin);
        // Markers at their own frequency.
        EXPECT_NEAR(*axis.MarkerX(1234), ExpectedX(c.scale, c.low, c.high, 1234.0), 1e-3);
    }
}

// Views that reach past the axis are cut at its ends; one narrower than four bins is widened
// about its centre; one as wide as the axis is no zoom.
TEST(ZoomView, ViewsAreKeptOnTheAxis) {
    const double binHz = double(kRate) / kPoints;
    const FrequencyAxis past(FrequencyScale::Linear, kWidth, kRate, kPoints, {-500.0, 30000.0});
    EXPECT_FALSE(past.Zoomed());
    EXPECT_EQ(past.HighHz(), kRate / 2.0);
    const FrequencyAxis top(FrequencyScale::Linear, kWidth, kRate, kPoints, {20000.0, 30000.0});
    EXPECT_DOUBLE_EQ(top.LowHz(), 20000.0);
    EXPECT_DOUBLE_EQ(top.HighHz(), 24000.0);
    const FrequencyAxis narrow(FrequencyScale::Linear, kWidth, kRate, kPoints, {1000.0, 1001.0});
    EXPECT_NEAR(narrow.HighHz() - narrow.LowHz(), 4.0 * binHz, 1e-9);
    EXPECT_NEAR((narrow.HighHz() + narrow.LowHz()) / 2.0, 1000.5, 1e-9);
    const FrequencyAxis logLow(FrequencyScale::Logarithmic, kWidth, kRate, kPoints, {1.0, 200.0});
    EXPECT_DOUBLE_EQ(logLow.LowHz(), 20.0);
    EXPECT_DOUBLE_EQ(logLow.HighHz(), 200.0);
}

// The labels of a zoomed axis stay at round values: multiples of a step of 1, 2 or 5 x 10^n
// (or, on a logarithmic axis, the values 1, 2 and 5 x 10^n), at least three of them, each where
// its frequency lies.
TEST(ZoomView, TicksStayRoundAtEveryZoom) {
    constexpr float kRoom = 90.0f;
    for (const ViewCase& c : kViews) {
        const FrequencyAxis axis(c.scale, kWidth, kRate, kPoints, {c.low, c.high});
        SCOPED_TRACE(::testing::Message() << int(c.scale) << " " << c.low << " " << c.high);
        const std::vector<FrequencyTicks::Tick> ticks = FrequencyTicks::RoundTicks(axis, kRoom);
        ASSERT_GE(ticks.size(), 3u);
        bool allOneTwoFive = true;
        for (const FrequencyTicks::Tick& t : ticks) {
            EXPECT_GE(t.hz, c.low - 1e-9);
            EXPECT_LE(t.hz, c.high + 1e-9);
            EXPECT_NEAR(t.x, ExpectedX(c.scale, c.low, c.high, t.hz), 1e-3);
            allOneTwoFive = allOneTwoFive && OneTwoFive(t.hz);
        }
        if (c.scale == FrequencyScale::Logarithmic && allOneTwoFive)
            continue;
        // The step: the closest two (labels crowded at an end may have been left out).
        double step = c.high;
        for (size_t i = 1; i < ticks.size(); ++i)
            step = std::min(step, ticks[i].hz - ticks[i - 1].hz);
        EXPECT_TRUE(OneTwoFive(step)) << step;
        for (const FrequencyTicks::Tick& t : ticks) {
            const double multiple = t.hz / step;
            EXPECT_NEAR(multiple, std::round(multiple), 1e-6) << t.hz;
        }
    }
}

// Zooming about the pointer keeps the frequency under it where it was, and the view's width
// (in hertz, or as a ratio on a logarithmic axis) changes by the factor.
TEST(ZoomView, PointerAnchoredZoomKeepsTheFrequencyUnderThePointer) {
    struct Case {
        FrequencyScale scale;
        FrequencyView view;
        double x;
        double factor;
    };
    const Case cases[] = {
        {FrequencyScale::Linear, {}, 125.0, 0.8},
        {FrequencyScale::Linear, {1000.0, 3000.0}, 731.0, 0.5},
        {FrequencyScale::Linear, {1000.0, 3000.0}, 500.0, 1.25},
        {FrequencyScale::Logarithmic, {}, 600.0, 0.8},
        {FrequencyScale::Logarithmic, {100.0, 10000.0}, 10.0, 0.3},
        {FrequencyScale::Logarithmic, {100.0, 10000.0}, 500.0, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.scale) << " " << c.x << " " << c.factor);
        const FrequencyAxis before(c.scale, kWidth, kRate, kPoints, c.view);
        const FrequencyView view = ZoomView::ZoomFrequency(before, c.x, c.factor);
        const FrequencyAxis after(c.scale, kWidth, kRate, kPoints, view);
        EXPECT_NEAR(after.Hz(c.x), before.Hz(c.x), 1e-9 * before.Hz(c.x));
        if (c.scale == FrequencyScale::Linear) {
            EXPECT_NEAR(view.highHz - view.lowHz, (before.HighHz() - before.LowHz()) * c.factor,
                        1e-6);
        } else {
            EXPECT_NEAR(std::log(view.highHz / view.lowHz),
                        std::log(before.HighHz() / before.LowHz()) * c.factor, 1e-9);
        }
    }
    // Out past the whole axis: no zoom. In past four bins: no change.
    const FrequencyAxis whole(FrequencyScale::Linear, kWidth, kRate, kPoints);
    EXPECT_TRUE(ZoomView::ZoomFrequency(whole, 300.0, 1.25).IsWhole());
    const FrequencyAxis narrow(FrequencyScale::Linear, kWidth, kRate, kPoints, {1000.0, 1050.0});
    const FrequencyView same = ZoomView::ZoomFrequency(narrow, 300.0, 0.5);
    EXPECT_DOUBLE_EQ(same.lowHz, 1000.0);
    EXPECT_DOUBLE_EQ(same.highHz, 1050.0);
}

// Dragging moves the view by the pointer's way; at an end of the axis the view stops there with
// its width. A box zooms to the frequencies at its edges.
TEST(ZoomView, PanAndBoxOnTheFrequencyAxis) {
    const FrequencyAxis linear(FrequencyScale::Linear, kWidth, kRate, kPoints, {1000.0, 2000.0});
    FrequencyView v = ZoomView::PanFrequency(linear, 100.0);
    EXPECT_NEAR(v.lowHz, 900.0, 1e-9);
    EXPECT_NEAR(v.highHz, 1900.0, 1e-9);
    v = ZoomView::PanFrequency(linear, 5000.0);
    EXPECT_NEAR(v.lowHz, 0.0, 1e-9);
    EXPECT_NEAR(v.highHz, 1000.0, 1e-9);
    const FrequencyAxis log(FrequencyScale::Logarithmic, kWidth, kRate, kPoints, {100.0, 1000.0});
    v = ZoomView::PanFrequency(log, -500.0); // half the width: half a decade up
    EXPECT_NEAR(v.lowHz, 100.0 * std::sqrt(10.0), 1e-9);
    EXPECT_NEAR(v.highHz, 1000.0 * std::sqrt(10.0), 1e-9);
    const FrequencyAxis whole(FrequencyScale::Linear, kWidth, kRate, kPoints);
    EXPECT_TRUE(ZoomView::PanFrequency(whole, 200.0).IsWhole());
    v = ZoomView::FrequencyBetween(whole, 750.0, 250.0);
    EXPECT_NEAR(v.lowHz, 6000.0, 1e-9);
    EXPECT_NEAR(v.highHz, 18000.0, 1e-9);
}

// Levels: zooming about the pointer keeps its level, panning moves the top by the pointer's way
// in dB, a box spans its edges' levels; all within the scale's limits.
TEST(ZoomView, LevelZoomPanAndBox) {
    // 400 pixels of scale under a 410-pixel picture: 90 dB at 4.444 pixels a dB.
    const AmplitudeAxis axis = AmplitudeAxis::Dbfs(410.0f, 0.0, 90.0);
    LevelView v = ZoomView::ZoomLevel(axis, 200.0f, 0.5); // -45 dBFS under the pointer
    EXPECT_NEAR(v.rangeDb, 45.0, 1e-9);
    EXPECT_NEAR(v.topDb, -22.5, 1e-9);
    EXPECT_NEAR(AmplitudeAxis::Dbfs(410.0f, v.topDb, v.rangeDb).ValueAt(200.0f), -45.0, 1e-9);
    v = ZoomView::PanLevel(axis, -40.0f); // dragged up by 9 dB
    EXPECT_NEAR(v.topDb, -9.0, 1e-9);
    EXPECT_NEAR(v.rangeDb, 90.0, 1e-9);
    EXPECT_NEAR(ZoomView::PanLevel(axis, 400.0f).topDb, ZoomView::kHighestTopDb, 1e-9);
    v = ZoomView::LevelBetween(axis, 300.0f, 100.0f);
    EXPECT_NEAR(v.topDb, -22.5, 1e-9);
    EXPECT_NEAR(v.rangeDb, 45.0, 1e-9);
    EXPECT_NEAR(ZoomView::ZoomLevel(axis, 0.0f, 1e-6).rangeDb, ZoomView::kLeastRangeDb, 1e-9);
    EXPECT_TRUE(ZoomView::ZoomLevel(AmplitudeAxis::Linear(410.0f, 128), 200.0f, 0.5).IsWhole());
}

// A zoomed-in dBFS scale is labelled at finer round levels, each where the closed form puts it.
TEST(ZoomView, FineLevelTicks) {
    struct Case {
        double top;
        double range;
        double step; // expected: the smallest of 0.1, 0.2, 0.5, 1, 2, 5 dB two labels apart
    };
    constexpr float kLabel = 15.0f;
    for (const Case& c : {Case{-10.0, 5.0, 0.5}, Case{-3.3, 20.0, 2.0}, Case{-60.2, 1.5, 0.2}}) {
        const AmplitudeAxis axis = AmplitudeAxis::Dbfs(410.0f, c.top, c.range);
        const std::vector<AmplitudeAxis::Tick> ticks = axis.Ticks(kLabel);
        ASSERT_GE(ticks.size(), 3u) << c.range;
        for (size_t i = 0; i < ticks.size(); ++i) {
            const double db = ticks[i].db;
            EXPECT_NEAR(db / c.step, std::round(db / c.step), 1e-6) << db;
            EXPECT_LE(db, c.top + 1e-9);
            EXPECT_GE(db, c.top - c.range - 1e-9);
            EXPECT_NEAR(ticks[i].y, (c.top - db) / c.range * 400.0, 1e-3);
            if (i > 0) {
                EXPECT_NEAR(ticks[i - 1].db - db, c.step, 1e-6);
            }
        }
    }
    const std::vector<AmplitudeAxis::Tick> ticks =
        AmplitudeAxis::Dbfs(410.0f, -10.0, 5.0).Ticks(kLabel);
    EXPECT_EQ(ticks[1].text, "-10.5 dBFS");
}

} // namespace
