#include "display/geometry/FrequencyTicks.h"
#include "display/geometry/LabelPlacement.h"
#include "display/geometry/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using FrequencyTicks::Tick;

TEST(FrequencyTicks, FrequencyTextCarriesItsUnit) {
    struct Case {
        double hz;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0 Hz"},
        {500, 0, "500 Hz"},
        {999, 0, "999 Hz"},
        {1000, 0, "1 kHz"},
        {2500, 0, "2.5 kHz"},
        {1234, 0, "1.234 kHz"},
        {22050, 0, "22.05 kHz"},
        {20000, 0, "20 kHz"},
        {21.533, 1, "21.5 Hz"},
        {0.5, 1, "0.5 Hz"},
        {0.04, 1, "0 Hz"},
        {999.96, 1, "1 kHz"}, // rounded first, then the unit chosen
        {1000.5, 1, "1.0005 kHz"},
        {-20, 0, "-20 Hz"},
        {-0.01, 1, "0 Hz"},
        {1234.5678, 2, "1.23457 kHz"},
        {NAN, 0, ""},
        {INFINITY, 0, ""},
        {1e18, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrequencyTicks::FrequencyText(c.hz, c.decimals), c.text) << c.hz;
}

// Label boxes `room` wide, centred and shifted inside the width, must not overlap.
void ExpectApart(const std::vector<Tick>& ticks, float room, float width, const char* name) {
    for (size_t i = 1; i < ticks.size(); ++i) {
        const float a = LabelPlacement::Inside(ticks[i - 1].x, room, width);
        const float b = LabelPlacement::Inside(ticks[i].x, room, width);
        EXPECT_GE(b, a + room) << name << ": " << ticks[i - 1].text << " / " << ticks[i].text;
    }
}

struct LinearCase {
    uint32_t rate;
    float width;
    float room;
    double step;    // the smallest of 1, 2, 5 x 10^n with step * W / (rate / 2) >= room
    double smaller; // the step before it in the series
    double first;   // the first value kept
    double last;    // the last value kept
    std::vector<std::string> texts; // some texts, from the first on
};

TEST(FrequencyTicks, LinearTicksAreRoundStepsThatFit) {
    const std::vector<LinearCase> cases = {
        // 60 px at 800 px for 5512.5 Hz: at least 413.4 Hz, so 500 Hz (72.6 px). "0 Hz", shifted
        // to [0, 60], would meet "500 Hz" at 42.6: it goes; so does "5.5 kHz" at 798.2 (shifted to
        // 740, meeting "5 kHz" at 695.6 .. 755.6).
        {11025, 800.0f, 60.0f, 500, 200, 500, 5000, {"500 Hz", "1 kHz", "1.5 kHz", "2 kHz"}},
        // 40 px at 1000 px: at least 220.5 Hz, so 500 Hz (90.7 px); both ends have room.
        {11025, 1000.0f, 40.0f, 500, 200, 0, 5500, {"0 Hz", "500 Hz", "1 kHz"}},
        // 70 px at 1920 px for 24 kHz: at least 875 Hz, so 1 kHz (80 px); the ends are crowded.
        {48000, 1920.0f, 70.0f, 1000, 500, 1000, 23000, {"1 kHz", "2 kHz"}},
        // 60 px at 811 px for 22.05 kHz: at least 1631.3 Hz, so 2 kHz (73.6 px).
        {44100, 811.0f, 60.0f, 2000, 1000, 2000, 20000, {"2 kHz", "4 kHz", "6 kHz"}},
        // 60 px at 100 px: at least 13230 Hz, so 20 kHz; "0 Hz" and "20 kHz" meet: the first goes.
        {44100, 100.0f, 60.0f, 20000, 10000, 20000, 20000, {"20 kHz"}},
        // Below a hertz: 10 px at 1000 px for 50 Hz: at least 0.5 Hz.
        {100, 1000.0f, 10.0f, 0.5, 0.2, 0.5, 49.5, {"0.5 Hz", "1 Hz", "1.5 Hz"}},
    };
    for (const LinearCase& c : cases) {
        const FrequencyAxis axis(FrequencyScale::Linear, c.width, c.rate, 512);
        const std::vector<Tick> ticks = FrequencyTicks::RoundTicks(axis, c.room);
        const std::string name = std::to_string(c.rate) + " Hz at " + std::to_string(c.width);
        ASSERT_FALSE(ticks.empty()) << name;
        EXPECT_DOUBLE_EQ(ticks.front().hz, c.first) << name;
        EXPECT_DOUBLE_EQ(ticks.back().hz, c.last) << name;
        EXPECT_EQ(ticks.size(), size_t(std::llround((c.last - c.first) / c.step)) + 1) << name;
        for (size_t i = 0; i < ticks.size(); ++i) {
            const double hz = c.first + c.step * double(i);
            EXPECT_NEAR(ticks[i].hz, hz, 1e-9 * c.rate) << name;
            EXPECT_NEAR(ticks[i].x, hz * c.width / (c.rate / 2.0), 1e-3) << name;
            if (i < c.texts.size()) {
                EXPECT_EQ(ticks[i].text, c.texts[i]) << name;
            }
        }
        ExpectApart(ticks, c.room, c.width, name.c_str());
        // The step below would not keep one room between neighbours.
        const double pixelsPerHz = c.width / (c.rate / 2.0);
        EXPECT_LT(c.smaller * pixelsPerHz, c.room) << name;
    }
}

struct LogCase {
    uint32_t rate;
    uint32_t n;
    float width;
    float room;
    std::vector<double> values;
    std::vector<std::string> texts;
};

TEST(FrequencyTicks, LogTicksAreOneTwoFiveThinnedByRoundness) {
    const std::vector<LogCase> cases = {
        // 21.5 .. 5512.5 Hz over 1000 px, 415 px a decade: every 1, 2, 5 fits (50 Hz at 152 px
        // up to 5 kHz at 982, shifted to 950).
        {11025,
         512,
         1000.0f,
         50.0f,
         {50, 100, 200, 500, 1000, 2000, 5000},
         {"50 Hz", "100 Hz", "200 Hz", "500 Hz", "1 kHz", "2 kHz", "5 kHz"}},
        // The same over 300 px (125 px a decade): the decades 100 (83 px) and 1k (208 px) first;
        // of the fives 50 (46 px) meets 100 and 500 (170 px) meets 1k, but 5k (295, shifted to
        // 250 .. 300) fits; the twos 200 (121 px) and 2k (245 px) meet their neighbours.
        {11025, 512, 300.0f, 50.0f, {100, 1000, 5000}, {"100 Hz", "1 kHz", "5 kHz"}},
        // 20 Hz .. 24 kHz over 1920 px: 20 Hz sits on the left edge (shifted inside).
        {48000,
         65536,
         1920.0f,
         60.0f,
         {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000},
         {"20 Hz", "50 Hz", "100 Hz", "200 Hz", "500 Hz", "1 kHz", "2 kHz", "5 kHz", "10 kHz",
          "20 kHz"}},
    };
    for (const LogCase& c : cases) {
        const FrequencyAxis axis(FrequencyScale::Logarithmic, c.width, c.rate, c.n);
        const std::vector<Tick> ticks = FrequencyTicks::RoundTicks(axis, c.room);
        const std::string name = std::to_string(c.rate) + " Hz at " + std::to_string(c.width);
        ASSERT_EQ(ticks.size(), c.values.size()) << name;
        const double low = std::max(20.0, double(c.rate) / c.n);
        const double decades = std::log10(c.rate / 2.0 / low);
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_DOUBLE_EQ(ticks[i].hz, c.values[i]) << name;
            EXPECT_NEAR(ticks[i].x, c.width * std::log10(c.values[i] / low) / decades, 1e-3)
                << name;
            EXPECT_EQ(ticks[i].text, c.texts[i]) << name;
        }
        ExpectApart(ticks, c.room, c.width, name.c_str());
    }
}

TEST(FrequencyTicks, NoTicksWithoutRoomOrAxis) {
    const FrequencyAxis axis(FrequencyScale::Linear, 800.0f, 11025, 512);
    for (const float room : {0.0f, -10.0f, NAN, INFINITY})
        EXPECT_TRUE(FrequencyTicks::RoundTicks(axis, room).empty()) << room;
    const FrequencyAxis none(FrequencyScale::Logarithmic, 0.0f, 11025, 512);
    EXPECT_TRUE(FrequencyTicks::RoundTicks(none, 60.0f).empty());
    EXPECT_TRUE(FrequencyTicks::HundredPixelTicks(none).empty());
    // A label wider than the window: one label, shifted to start at 0.
    const std::vector<Tick> one =
        FrequencyTicks::RoundTicks(FrequencyAxis(FrequencyScale::Linear, 50.0f, 11025, 512), 80.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "0 Hz");
}

// The labels every 100 pixels name the bin under them: on a linear axis exactly what the
// spectrum shows today.
TEST(FrequencyTicks, HundredPixelTicksAreTodaysSpectrumLabels) {
    for (const uint32_t rate : {11025u, 44100u, 48000u}) {
        for (const float width : {99.0f, 100.0f, 811.0f, 1000.0f, 1920.0f}) {
            const FrequencyAxis axis(FrequencyScale::Linear, width, rate, 512);
            const std::vector<Tick> ticks = FrequencyTicks::HundredPixelTicks(axis);
            std::vector<int> columns;
            SpectrumGeometry::LabelColumns(int(width), columns);
            ASSERT_EQ(ticks.size(), columns.size()) << rate << " " << width;
            const double pixelsPerBin = SpectrumGeometry::PixelsPerBin(width, 512);
            for (size_t i = 0; i < ticks.size(); ++i) {
                EXPECT_EQ(ticks[i].x, float(columns[i]));
                EXPECT_EQ(ticks[i].text, std::to_string(SpectrumGeometry::LabelFrequency(
                                             columns[i], pixelsPerBin, rate, 512)))
                    << rate << " " << width << " " << columns[i];
            }
        }
    }
    // Logarithmic, 11025 Hz over 1000 px (21.533 .. 5512.5 Hz, a ratio of 256): x = 600 is
    // 21.533 * 256^0.6 = 599.9 Hz, 27.86 bins: bin 27, 581.4 Hz; x = 0 is bin 1, 21.5 Hz.
    const FrequencyAxis log(FrequencyScale::Logarithmic, 1000.0f, 11025, 512);
    const std::vector<Tick> ticks = FrequencyTicks::HundredPixelTicks(log);
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks[0].text, "20");
    EXPECT_EQ(ticks[6].text, "580");
    EXPECT_DOUBLE_EQ(ticks[6].hz, 27 * 11025.0 / 512);
}

} // namespace
