#include "display/geometry/FrequencyAxis.h"
#include "display/geometry/SpectrumGeometry.h"
#include "display/geometry/WaterfallGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kRates[] = {11025, 44100, 48000};
constexpr float kWidths[] = {99.0f, 100.0f, 811.0f, 1000.0f, 1920.0f, 777.5f};
constexpr uint32_t kSizes[] = {512, 4096};

// The linear axis is where the displays put their data today, to the last bit: the spectrum's
// outline points, the waterfall's segments and the marker lines.
TEST(FrequencyAxis, LinearIsTodaysPlacementBitForBit) {
    for (const uint32_t rate : kRates) {
        for (const float width : kWidths) {
            for (const uint32_t n : kSizes) {
                const FrequencyAxis axis(FrequencyScale::Linear, width, rate, n);
                const uint32_t count = n / 2;
                const double pixelsPerBin = SpectrumGeometry::PixelsPerBin(width, n);
                std::vector<double> zeros(count, 0.0);
                std::vector<SpectrumGeometry::Point> outline(count + 2);
                SpectrumGeometry::Outline(zeros.data(), count, pixelsPerBin, width, 300.0f, 1,
                                          outline.data());
                const std::vector<float> xs = axis.BinPositions();
                ASSERT_EQ(xs.size(), size_t(count) + 1);
                for (uint32_t k = 1; k < count; ++k)
                    ASSERT_EQ(xs[k], outline[k].x) << rate << " " << width << " " << n << " " << k;
                for (uint32_t k = 0; k < count; ++k) {
                    const WaterfallGeometry::Segment today =
                        WaterfallGeometry::BinSegment(int(k), double(width) / count);
                    const FrequencyAxis::Span span = axis.BinSpan(k);
                    ASSERT_EQ(span.x0, today.x0) << rate << " " << width << " " << k;
                    ASSERT_EQ(span.x1, today.x1) << rate << " " << width << " " << k;
                }
                for (const int32_t f : {0, 1000, 5512, 5513, 22049, -50, 8'390'608}) {
                    EXPECT_EQ(axis.MarkerX(f), SpectrumGeometry::MarkerX(f, rate, n, pixelsPerBin))
                        << rate << " " << width << " " << f;
                }
                EXPECT_EQ(axis.FirstVisibleBin(), 0u);
            }
        }
    }
}

// x = f * W / (rate / 2) and back; 0 Hz at the left edge, half the rate at the right one.
TEST(FrequencyAxis, LinearMapsHalfTheRateAcrossTheWidth) {
    for (const uint32_t rate : kRates) {
        for (const float width : kWidths) {
            const FrequencyAxis axis(FrequencyScale::Linear, width, rate, 512);
            EXPECT_EQ(axis.LowHz(), 0.0);
            EXPECT_EQ(axis.HighHz(), rate / 2.0);
            for (const double hz : {0.0, 20.0, 1000.0, 1234.5, rate / 2.0, double(rate)}) {
                const double x = hz * width / (rate / 2.0);
                EXPECT_NEAR(axis.X(hz), x, 1e-9 * width) << rate << " " << width << " " << hz;
                EXPECT_NEAR(axis.Hz(x), hz, 1e-9 * rate) << rate << " " << width << " " << x;
            }
            // Each bin's frequency lands where its data goes.
            for (const uint32_t k : {1u, 46u, 255u})
                EXPECT_NEAR(axis.X(k * double(rate) / 512.0), axis.BinX(k), 1e-9 * width);
        }
    }
}

struct LogCase {
    uint32_t rate;
    uint32_t n;
    float width;
};

// x = W * log(f / low) / log(high / low), low = max(20 Hz, one bin), high = rate / 2.
TEST(FrequencyAxis, LogarithmicMapsRatiosToEqualWidths) {
    const LogCase cases[] = {
        {11025, 512, 1000.0f},   // one bin (21.5 Hz) is wider than 20 Hz: the axis starts there
        {48000, 512, 811.0f},    // 93.75 Hz bins
        {44100, 4096, 1920.0f},  // 10.8 Hz bins: from 20 Hz
        {48000, 65536, 1920.0f}, // 0.73 Hz bins
    };
    for (const LogCase& c : cases) {
        const FrequencyAxis axis(FrequencyScale::Logarithmic, c.width, c.rate, c.n);
        ASSERT_EQ(axis.Scale(), FrequencyScale::Logarithmic);
        const double low = std::max(20.0, double(c.rate) / c.n);
        const double high = c.rate / 2.0;
        EXPECT_DOUBLE_EQ(axis.LowHz(), low);
        EXPECT_DOUBLE_EQ(axis.HighHz(), high);
        const double tolerance = 1e-9 * c.width;
        EXPECT_NEAR(axis.X(low), 0.0, tolerance);
        EXPECT_NEAR(axis.X(high), c.width, tolerance);
        // The geometric middle of the range sits in the middle of the width.
        EXPECT_NEAR(axis.X(std::sqrt(low * high)), c.width / 2.0, tolerance);
        EXPECT_NEAR(axis.Hz(c.width / 2.0), std::sqrt(low * high), 1e-9 * high);
        for (const double hz : {100.0, 1000.0, 3000.0, 10.0}) {
            const double x = c.width * std::log10(hz / low) / std::log10(high / low);
            EXPECT_NEAR(axis.X(hz), x, tolerance) << c.rate << " " << c.n << " " << hz;
            EXPECT_NEAR(axis.Hz(x), hz, 1e-9 * hz);
            EXPECT_NEAR(*axis.MarkerX(int32_t(hz)), x, 1e-3) << "markers take the same mapping";
        }
        EXPECT_EQ(axis.X(0.0), -INFINITY);
        EXPECT_EQ(axis.BinX(0), -INFINITY);
        EXPECT_EQ(axis.MarkerX(-5), -INFINITY);
        // The first bin at or above the low end: ceil(low * N / rate).
        const auto first = uint32_t(std::ceil(low * c.n / c.rate - 1e-9));
        EXPECT_EQ(axis.FirstVisibleBin(), first) << c.rate << " " << c.n;
        EXPECT_GE(axis.BinX(first), -tolerance);
        EXPECT_LT(axis.BinX(first - 1), 0.0);
        // Spans tile [0, W]; those wholly below the low end are empty at 0.
        const std::vector<float> xs = axis.BinPositions();
        for (uint32_t k = 0; k + 1 < axis.Bins(); ++k) {
            const FrequencyAxis::Span span = axis.BinSpan(k);
            ASSERT_EQ(span.x1, axis.BinSpan(k + 1).x0) << k;
            ASSERT_LE(span.x0, span.x1) << k;
            if (k + 1 < first) {
                ASSERT_EQ(span.x1, 0.0f) << k;
            }
            if (k >= first) {
                ASSERT_EQ(span.x0, xs[k]) << k;
            }
        }
        EXPECT_FLOAT_EQ(axis.BinSpan(axis.Bins() - 1).x1, c.width);
        EXPECT_FLOAT_EQ(xs.back(), c.width);
    }
}

// The pixel at x shows the bin whose span holds it: on a linear axis floor(x / (W / bins)), the
// bin today's spectrum labels name; on a logarithmic one the highest bin at or left of x.
TEST(FrequencyAxis, BinAtNamesTheSpanThatHoldsX) {
    for (const uint32_t rate : kRates) {
        for (const float width : kWidths) {
            const FrequencyAxis linear(FrequencyScale::Linear, width, rate, 512);
            const double pixelsPerBin = double(width) / 256;
            for (int x = 0; float(x) < width; ++x) {
                ASSERT_EQ(linear.BinAt(x), uint32_t(x / pixelsPerBin)) << rate << " " << width;
                // What today's label at x says is the frequency of that bin.
                if (x % 100 == 0) {
                    const int64_t hz = int64_t(linear.BinAt(x)) * rate / 512;
                    EXPECT_EQ(SpectrumGeometry::LabelFrequency(x, pixelsPerBin, rate, 512),
                              hz / 10 * 10);
                }
            }
            const FrequencyAxis log(FrequencyScale::Logarithmic, width, rate, 512);
            for (double x = 0.25; x < width; x += 0.5) {
                const uint32_t k = log.BinAt(x);
                ASSERT_LE(log.BinX(k), x) << rate << " " << width << " " << x;
                if (k + 1 < log.Bins()) {
                    ASSERT_GT(log.BinX(k + 1), x) << rate << " " << width << " " << x;
                }
                // The frequency at x lies in [k, k + 1) bins.
                ASSERT_LE(k * double(rate) / 512, log.Hz(x) * (1 + 1e-12));
                ASSERT_GT((k + 1) * double(rate) / 512, log.Hz(x) * (1 - 1e-12));
            }
        }
    }
    const FrequencyAxis axis(FrequencyScale::Linear, 800.0f, 11025, 512);
    EXPECT_EQ(axis.BinAt(-3.0), 0u);
    EXPECT_EQ(axis.BinAt(800.0), 255u);
    EXPECT_EQ(axis.BinAt(5000.0), 255u);
    EXPECT_EQ(axis.BinAt(NAN), 0u);
}

struct DegenerateCase {
    FrequencyScale scale;
    float width;
    uint32_t rate;
    uint32_t n;
    bool usable;
    FrequencyScale inForce;
};

TEST(FrequencyAxis, AxesThatCannotBeDrawnHaveAClearOutcome) {
    const auto lin = FrequencyScale::Linear;
    const auto log = FrequencyScale::Logarithmic;
    const DegenerateCase cases[] = {
        {log, 800.0f, 40, 512, true, lin},    // 20 Hz is half the rate: no range to spread
        {log, 800.0f, 41, 512, true, log},    // 20 .. 20.5 Hz
        {log, 800.0f, 48000, 2, true, lin},   // one bin: it is as wide as half the rate
        {log, 800.0f, 0, 512, false, lin},    // no rate
        {lin, 0.0f, 11025, 512, false, lin},  // no width yet
        {log, -5.0f, 11025, 512, false, lin}, // a negative width counts as none
        {lin, NAN, 11025, 512, false, lin},   // so does NaN
        {lin, 800.0f, 11025, 1, false, lin},  // no bin
        {lin, 800.0f, 11025, 0, false, lin},  // no transform
    };
    for (const DegenerateCase& c : cases) {
        const FrequencyAxis axis(c.scale, c.width, c.rate, c.n);
        EXPECT_EQ(axis.Usable(), c.usable) << c.width << " " << c.rate << " " << c.n;
        EXPECT_EQ(axis.Scale(), c.inForce) << c.width << " " << c.rate << " " << c.n;
        if (!c.usable) {
            EXPECT_EQ(axis.X(1000.0), 0.0);
            EXPECT_EQ(axis.Hz(100.0), 0.0);
            EXPECT_EQ(axis.BinAt(100.0), 0u);
        }
    }
    EXPECT_FALSE(FrequencyAxis(FrequencyScale::Linear, 800.0f, 0, 512).MarkerX(1000).has_value());
}

} // namespace
