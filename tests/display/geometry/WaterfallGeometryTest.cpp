#include "display/geometry/WaterfallGeometry.h"
#include "display/geometry/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The waterfall's labels name the data drawn under them, at every width and rate: the label at x
// reads the frequency of the bin whose segment covers x, rounded down to ten hertz, as the
// spectrum's label at the same x does.
TEST(WaterfallGeometry, DataLabelsAgreeWithTheDataUnderThem) {
    for (const uint32_t rate : {11025u, 44100u, 48000u}) {
        for (const float width : {99.0f, 100.0f, 811.0f, 1000.0f, 1920.0f}) {
            const std::vector<WaterfallGeometry::FrequencyLabel> labels =
                WaterfallGeometry::DataLabels(width, rate, 512);
            const std::string name = std::to_string(rate) + " Hz, " + std::to_string(width);
            // One label every 100 px, from 0, while x < width.
            ASSERT_EQ(labels.size(), size_t((int(width) + 99) / 100)) << name;
            const double binWidth = double(width) / 256;
            const double pixelsPerBin = SpectrumGeometry::PixelsPerBin(width, 512);
            for (size_t i = 0; i < labels.size(); ++i) {
                const WaterfallGeometry::FrequencyLabel& label = labels[i];
                EXPECT_EQ(label.x, int(i) * 100) << name;
                // The segment the waterfall draws through x.
                int under = -1;
                for (int b = 0; b < 256; ++b) {
                    const WaterfallGeometry::Segment s = WaterfallGeometry::BinSegment(b, binWidth);
                    if (s.x0 <= float(label.x) && float(label.x) < s.x1)
                        under = b;
                }
                ASSERT_GE(under, 0) << name << " x " << label.x;
                const double hz = under * double(rate) / 512;
                const int shown = std::stoi(label.text);
                EXPECT_EQ(shown % 10, 0) << name << " x " << label.x;
                EXPECT_LE(shown, hz) << name << " x " << label.x;
                EXPECT_GT(shown + 10, hz) << name << " x " << label.x;
                EXPECT_EQ(label.frequency, (long long)hz) << name << " x " << label.x;
                // The spectrum says the same at this width.
                EXPECT_EQ(label.text, std::to_string(SpectrumGeometry::LabelFrequency(
                                          label.x, pixelsPerBin, rate, 512)))
                    << name << " x " << label.x;
            }
        }
    }
}

TEST(WaterfallGeometry, DataLabelsAtTheReportedWidths) {
    // At 1066 px (4.164 px a bin) x = 1000 is bin 240, 5167.97 Hz: "5160", where the fixed range
    // said "5510".
    std::vector<WaterfallGeometry::FrequencyLabel> labels =
        WaterfallGeometry::DataLabels(1066.0f, 11025, 512);
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels[10].text, "5160");
    // At 44100 Hz the labels run to the top of the data: 1000 px, x = 900 is bin 230, 19810.5 Hz.
    labels = WaterfallGeometry::DataLabels(1000.0f, 44100, 512);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[9].text, "19810");
    // A 1 kHz tone at 11025 Hz lies in bin 46 (1000 * 512 / 11025 = 46.4), at 4.164 * 46 =
    // 191.6 .. 195.7 px: the label at 200 names bin 48, 1033.6 Hz, just above it.
    EXPECT_EQ(WaterfallGeometry::DataLabels(1066.0f, 11025, 512)[2].text, "1030");
    EXPECT_TRUE(WaterfallGeometry::DataLabels(0.0f, 11025, 512).empty());
    EXPECT_TRUE(WaterfallGeometry::DataLabels(800.0f, 0, 512).empty());
    const std::vector<WaterfallGeometry::FrequencyLabel> narrow =
        WaterfallGeometry::DataLabels(99.0f, 11025, 512);
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].text, "0");
}

} // namespace
