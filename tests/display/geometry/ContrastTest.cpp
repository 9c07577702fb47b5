#include "display/geometry/Contrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Reference points of the WCAG 2 contrast measure: black on white is 21:1; #767676 is the
// darkest grey to reach 4.5:1 on white (4.54:1), #777777 falls just short (4.48:1); pure red on
// white is 4.0:1.
TEST(Contrast, MatchesTheWcagReferencePoints) {
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    EXPECT_DOUBLE_EQ(Contrast::RelativeLuminance(black), 0.0);
    EXPECT_DOUBLE_EQ(Contrast::RelativeLuminance(white), 1.0);
    EXPECT_DOUBLE_EQ(Contrast::Ratio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(Contrast::Ratio(white, black), 21.0);
    EXPECT_DOUBLE_EQ(Contrast::Ratio(Contrast::kDisplayBackground, Contrast::kDisplayBackground),
                     1.0);
    EXPECT_NEAR(Contrast::Ratio(Rgb{118, 118, 118}, white), 4.54, 0.005);
    EXPECT_GE(Contrast::Ratio(Rgb{118, 118, 118}, white), Contrast::kReadableRatio);
    EXPECT_NEAR(Contrast::Ratio(Rgb{119, 119, 119}, white), 4.48, 0.005);
    EXPECT_LT(Contrast::Ratio(Rgb{119, 119, 119}, white), Contrast::kReadableRatio);
    EXPECT_NEAR(Contrast::Ratio(Rgb{255, 0, 0}, white), 4.0, 0.005);
}

// Today's maroon marker on the navy background is about 1.8:1: (0.2126 * 0.2159 + 0.05) /
// (0.0722 * 0.0513 + 0.05).
TEST(Contrast, MarkerColourOnTheDisplayBackground) {
    EXPECT_NEAR(Contrast::Ratio(Contrast::kMaroon, Contrast::kDisplayBackground), 1.79, 0.01);
    const std::optional<Rgb> picked = Contrast::Pick(
        Contrast::kMarkerColours, Contrast::kDisplayBackground, Contrast::kReadableRatio);
    ASSERT_TRUE(picked.has_value());
    EXPECT_GE(Contrast::Ratio(*picked, Contrast::kDisplayBackground), Contrast::kReadableRatio);
    EXPECT_EQ(*picked, Contrast::kMarkerColours[0]); // the first that reads well
    // None reaches the ratio: the best of them.
    const std::vector<Rgb> dark = {Contrast::kMaroon, {0, 0, 160}, {0, 100, 0}};
    EXPECT_EQ(Contrast::Pick(dark, Contrast::kDisplayBackground, Contrast::kReadableRatio),
              (Rgb{0, 100, 0}));
    EXPECT_FALSE(Contrast::Pick({}, Contrast::kDisplayBackground, 4.5).has_value());
}

// Every channel's legend reads on the background, its held-peak line is seen there, and no two
// channels look alike (at least 60 apart in RGB).
TEST(Contrast, ChannelColoursReadAndDiffer) {
    const Rgb bg = Contrast::kDisplayBackground;
    const auto& colours = Contrast::kChannelColours;
    ASSERT_EQ(std::size(colours), 8u);
    for (size_t i = 0; i < std::size(colours); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GE(Contrast::Ratio(colours[i], bg), Contrast::kReadableRatio);
        const Rgb held = Contrast::Dimmed(colours[i], bg);
        EXPECT_GE(Contrast::Ratio(held, bg), Contrast::kLineRatio);
        EXPECT_LT(Contrast::RelativeLuminance(held), Contrast::RelativeLuminance(colours[i]));
        for (size_t j = 0; j < i; ++j) {
            const double dr = colours[i].r - colours[j].r, dg = colours[i].g - colours[j].g,
                         db = colours[i].b - colours[j].b;
            EXPECT_GE(std::sqrt(dr * dr + dg * dg + db * db), 60.0) << j + 1;
        }
    }
    // 60 % of the colour, 40 % of the background, rounded.
    EXPECT_EQ(Contrast::Dimmed(Rgb{255, 201, 14}, bg), (Rgb{153, 121, 34}));
}

} // namespace
