#include "dsp/SpectrumCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "DspReference.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/Trace.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// A locale that writes numbers the German way (1.234,5): neither the stream's nor the global
// locale may reach the file.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

struct HeaderCase {
    const char* name;
    AveragingMode averaging;
    PeakHoldMode peakHold;
    const char* header;
};

class CsvColumns : public ::testing::TestWithParam<HeaderCase> {};

// One row per bin: the bin's frequency exactly, then each level rounded to two decimals.
TEST_P(CsvColumns, OneRowPerBinWithTheLevelsShown) {
    const HeaderCase& c = GetParam();
    AnalysisOptions o;
    o._window = WindowKind::Hann;
    o._nPoints = 2048;
    o._averaging = c.averaging;
    o._peakHold = c.peakHold;
    SpectrumAnalyser analyser;
    analyser.Init(44100);
    analyser.Apply(o);
    const auto x = DspReference::Tone(-12.345, 1000.0, 44100.0, 4096, 0.4);
    analyser.Process(x.data(), 2048);
    analyser.Process(x.data() + 2048, 2048);

    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimals));
    std::ostringstream out;
    out.imbue(std::locale(std::locale(), new CommaDecimals));
    const bool written = WriteSpectrumCsv(out, analyser);
    std::locale::global(previous);
    ASSERT_TRUE(written);

    const std::vector<std::string> lines = Split(out.str(), '\n');
    ASSERT_EQ(lines.size(), 1u + 1024u);
    EXPECT_EQ(lines[0], c.header);
    const size_t columns = Split(lines[0], ',').size();
    for (uint32_t k = 0; k < 1024; ++k) {
        const std::vector<std::string> fields = Split(lines[k + 1], ',');
        ASSERT_EQ(fields.size(), columns) << lines[k + 1];
        // The frequency reads back exactly: k * 44100 / 2048 has a finite binary expansion.
        EXPECT_EQ(std::strtod(fields[0].c_str(), nullptr), k * 44100.0 / 2048) << lines[k + 1];
        std::vector<double> expected = {analyser.Levels()[k]};
        if (!analyser.Peaks().empty()) {
            expected.push_back(analyser.Peaks()[k]);
        }
        if (!analyser.Averages().empty()) {
            expected.push_back(analyser.Averages()[k]);
        }
        for (size_t i = 1; i < columns; ++i) {
            const std::string& field = fields[i];
            ASSERT_GE(field.size(), 4u) << field;
            EXPECT_EQ(field[field.size() - 3], '.') << "two decimals: " << field;
            EXPECT_NE(field, "-0.00");
            EXPECT_NEAR(std::strtod(field.c_str(), nullptr), expected[i - 1], 0.005 + 1e-9)
                << "row " << k << " column " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CsvColumns,
    ::testing::Values(HeaderCase{"LevelsOnly", AveragingMode::Off, PeakHoldMode::Off,
                                 "frequency_hz,level_dbfs"},
                      HeaderCase{"WithPeaks", AveragingMode::Off, PeakHoldMode::Infinite,
                                 "frequency_hz,level_dbfs,peak_dbfs"},
                      HeaderCase{"WithAverages", AveragingMode::Linear, PeakHoldMode::Off,
                                 "frequency_hz,level_dbfs,average_dbfs"},
                      HeaderCase{"WithBoth", AveragingMode::Exponential, PeakHoldMode::Decay,
                                 "frequency_hz,level_dbfs,peak_dbfs,average_dbfs"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(SpectrumCsv, TheToneRowCarriesItsLevel) {
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    // Default options: 512 points; 3000 Hz is bin 32 exactly, rounded to 16 bits at -6 dBFS.
    const auto x = DspReference::Tone(-6.0, 3000.0, 48000.0, 512, 0.0);
    analyser.Process(x.data(), 512);
    std::ostringstream out;
    ASSERT_TRUE(WriteSpectrumCsv(out, analyser));
    const std::vector<std::string> lines = Split(out.str(), '\n');
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[33], "3000,-6.00");
}

// Every channel: its level, then its held peak, in columns numbered from 1; the tone of each
// channel stands in its own column at the closed-form level.
TEST(SpectrumCsv, EachChannelHasItsOwnColumns) {
    AnalysisOptions o;
    o._peakHold = PeakHoldMode::Infinite;
    SpectrumAnalyser left, right;
    const double levels[] = {-6.0, -20.0};
    const double frequencies[] = {3000.0, 6000.0}; // bins 32 and 64 of 512 points at 48 kHz
    SpectrumAnalyser* channels[] = {&left, &right};
    for (int c = 0; c < 2; ++c) {
        channels[c]->Init(48000);
        channels[c]->Apply(o);
        const auto x = DspReference::Tone(levels[c], frequencies[c], 48000.0, 512, 0.0);
        channels[c]->Process(x.data(), 512);
    }
    const SpectrumAnalyser* const both[] = {&left, &right};
    std::ostringstream out;
    ASSERT_TRUE(WriteSpectrumCsv(out, both));
    const std::vector<std::string> lines = Split(out.str(), '\n');
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "frequency_hz,level_dbfs_1,level_dbfs_2,peak_dbfs_1,peak_dbfs_2");
    for (int c = 0; c < 2; ++c) {
        const std::vector<std::string> fields = Split(lines[33 + 32 * c], ',');
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_NEAR(std::strtod(fields[1 + c].c_str(), nullptr), levels[c], 0.01) << c;
        EXPECT_NEAR(std::strtod(fields[3 + c].c_str(), nullptr), levels[c], 0.01) << c;
        // The other channel has no tone there.
        EXPECT_LT(std::strtod(fields[2 - c].c_str(), nullptr), levels[1] - 40) << c;
    }
    const SpectrumAnalyser* const none[] = {nullptr};
    EXPECT_FALSE(WriteSpectrumCsv(out, std::span<const SpectrumAnalyser* const>(none, 0)));
}

// A reference adds its level at every bin (interpolated on log frequency: between 1 kHz at -10 dB
// and 10 kHz at -30 dB it falls 20 dB a decade) and the level's difference from it; both are
// empty where the reference has no level.
TEST(SpectrumCsv, AReferenceAddsItsLevelAndTheDifference) {
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    const auto x = DspReference::Tone(-6.0, 3000.0, 48000.0, 512, 0.0); // bin 32
    analyser.Process(x.data(), 512);
    std::string error;
    const TracePtr reference =
        Trace::Make("hand", {1000.0, 10000.0}, {-10.0, -30.0}, {}, TraceFacts{}, &error);
    ASSERT_TRUE(reference) << error;
    const SpectrumAnalyser* const one[] = {&analyser};
    std::ostringstream out;
    ASSERT_TRUE(WriteSpectrumCsv(out, one, reference));
    const std::vector<std::string> lines = Split(out.str(), '\n');
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "frequency_hz,level_dbfs,reference_db,difference_db");
    const double expected = -10.0 - 20.0 * std::log10(3000.0 / 1000.0);
    const std::vector<std::string> tone = Split(lines[33], ',');
    ASSERT_EQ(tone.size(), 4u);
    EXPECT_NEAR(std::strtod(tone[2].c_str(), nullptr), expected, 0.005);
    EXPECT_NEAR(std::strtod(tone[3].c_str(), nullptr), -6.0 - expected, 0.01);
    // 937.5 Hz (bin 10) is below the reference's first point: empty fields.
    EXPECT_EQ(lines[11].substr(lines[11].size() - 2), ",,");
}

TEST(SpectrumCsv, AFailedStreamIsReported) {
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(WriteSpectrumCsv(out, analyser));
}

} // namespace
