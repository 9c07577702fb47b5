// The whole-recording spectrogram's rows: each picture row is the power mean of the hops in its
// time, however many times the kept rows were merged; fewer hops than rows are stretched; a bin
// lands in the column its frequency gives on the axis even when bins are narrower than columns.

#include "display/geometry/SpectrogramRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();

// levels of bins bins, all silent but bin at db.
std::vector<double> OneBin(int bins, int bin, double db) {
    std::vector<double> levels(size_t(bins), kNone);
    levels[size_t(bin)] = db;
    return levels;
}

TEST(SpectrogramRowsTest, EachRowIsThePowerMeanOfItsHops) {
    // 8 columns, 8 bins (rate 16 Hz, N 16): bin k in column k. 16 hops into 4 rows: hop i has
    // power i + 1 in bin 3, so row r holds hops 4r .. 4r + 3, mean power 4r + 2.5.
    const FrequencyAxis axis(FrequencyScale::Linear, 8.0f, 16, 16);
    SpectrogramRows rows(8, 4, axis);
    for (int i = 0; i < 16; ++i)
        rows.Add(OneBin(8, 3, 10.0 * std::log10(i + 1.0)));
    EXPECT_EQ(rows.Hops(), 16);
    const std::vector<float> picture = rows.Rows();
    ASSERT_EQ(picture.size(), 32u);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            const float got = picture[size_t(r * 8 + c)];
            if (c == 3)
                EXPECT_NEAR(got, 10.0 * std::log10(4.0 * r + 2.5), 1e-4) << "row " << r;
            else
                EXPECT_EQ(got, float(kNone)) << "row " << r << " column " << c;
        }
}

TEST(SpectrogramRowsTest, FewerHopsThanRowsAreStretchedInOrder) {
    const FrequencyAxis axis(FrequencyScale::Linear, 8.0f, 16, 16);
    SpectrogramRows rows(8, 4, axis);
    rows.Add(OneBin(8, 1, -10.0));
    rows.Add(OneBin(8, 6, -20.0));
    const std::vector<float> picture = rows.Rows();
    for (int r = 0; r < 4; ++r) {
        const bool first = r < 2;
        EXPECT_FLOAT_EQ(picture[size_t(r * 8 + (first ? 1 : 6))], first ? -10.0f : -20.0f);
        EXPECT_EQ(picture[size_t(r * 8 + (first ? 6 : 1))], float(kNone));
    }
}

TEST(SpectrogramRowsTest, NarrowBinsLandInTheColumnOfTheirFrequency) {
    // 4 columns for 8 bins of 1 Hz: bin k at x = k * 4 / 8, so column floor(k / 2); of the two
    // bins in a column the stronger shows.
    const FrequencyAxis axis(FrequencyScale::Linear, 4.0f, 16, 16);
    for (int k = 0; k < 8; ++k) {
        SpectrogramRows rows(4, 1, axis);
        std::vector<double> levels = OneBin(8, k, -6.0);
        levels[size_t(k ^ 1)] = -30.0; // its neighbour in the same column, weaker
        rows.Add(levels);
        const std::vector<float> picture = rows.Rows();
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(picture[size_t(c)], c == k / 2 ? -6.0f : float(kNone)) << "bin " << k;
    }
}

} // namespace
