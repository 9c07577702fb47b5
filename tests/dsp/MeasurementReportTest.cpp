// The measurement through the analysis: weighted levels, the report of a tone with harmonics, and
// the spectrum summed into bands, against the standard's table and closed forms.

#include "dsp/MeasurementReport.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SpectrumCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;

// Samples in the 16-bit scale of a sum of sines (hertz, amplitude of full scale 1.0).
std::vector<float> Sines(const std::vector<std::pair<double, double>>& partials, size_t count) {
    std::vector<float> x(count);
    for (size_t n = 0; n < count; ++n) {
        double sum = 0;
        for (const auto& [hz, amplitude] : partials)
            sum += amplitude * std::sin(2 * std::numbers::pi * hz * double(n) / kRate);
        x[n] = float(sum * 32767.0);
    }
    return x;
}

// The number after "key": in json; NaN for null or no such key.
double Field(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return NAN;
    const char* start = json.c_str() + at + key.size() + 4;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    return end == start ? NAN : value;
}

// A weighted analysis reads every level lower or higher by the weighting at its frequency:
// IEC 61672-1's table (0.1 dB) at the tone, for the frame, the average, the held peak and the
// peak readout alike.
TEST(WeightedAnalysis, LevelsTakeTheWeightingOfTheStandardsTable) {
    const struct {
        WeightingKind kind;
        double hz;
        double table; // dB
    } cases[] = {
        {WeightingKind::A, 100, -19.1}, {WeightingKind::A, 1000, 0.0},
        {WeightingKind::A, 4000, 1.0},  {WeightingKind::C, 31.5, -3.0},
        {WeightingKind::C, 8000, -3.0}, {WeightingKind::Z, 100, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << FrequencyWeighting::Letter(c.kind) << " " << c.hz);
        AnalysisOptions options;
        options._window = WindowKind::Hann;
        options._nPoints = 16384;
        options._averaging = AveragingMode::Exponential;
        options._peakHold = PeakHoldMode::Infinite;
        SpectrumAnalyser plain, weighted;
        plain.Apply(options);
        options._weighting = c.kind;
        weighted.Apply(options);
        const std::vector<float> x = Sines({{c.hz, 0.5}}, 16384);
        for (SpectrumAnalyser* a : {&plain, &weighted}) {
            a->Init(kRate);
            ASSERT_TRUE(a->Process(x.data(), uint32_t(x.size())));
        }
        const auto bin = size_t(std::lround(c.hz * 16384 / kRate));
        EXPECT_NEAR(weighted.Levels()[bin] - plain.Levels()[bin], c.table, 0.15);
        EXPECT_NEAR(weighted.Averages()[bin] - plain.Averages()[bin], c.table, 0.15);
        EXPECT_NEAR(weighted.Peaks()[bin] - plain.Peaks()[bin], c.table, 0.15);
        ASSERT_TRUE(weighted.Peak()._bValid);
        EXPECT_NEAR(weighted.Peak()._dLevel - plain.Peak()._dLevel, c.table, 0.05);
    }
}

// A tone of amplitude 0.5 with its 2nd and 3rd harmonics at -40 and -60 dBc: the report reads
// its peak, its THD (10*log10 of the harmonics' power over the tone's) and its harmonics, in
// floats at 65536 points through the Blackman-Harris window, averaged.
TEST(MeasurementReport, ReadsTheToneAndItsHarmonics) {
    AnalysisOptions options;
    options._window = WindowKind::BlackmanHarris;
    options._nPoints = 65536;
    options._averaging = AveragingMode::Whole;
    SpectrumAnalyser analyser;
    analyser.Apply(options);
    analyser.Init(kRate);
    const std::vector<float> x = Sines({{1000, 0.5}, {2000, 0.005}, {3000, 0.0005}}, 65536 * 2);
    ASSERT_TRUE(analyser.Process(x.data(), uint32_t(x.size())));

    MeasurementReport report = MeasurementReport::Read(analyser);
    report._oLeq = -6.0206;
    const std::string json = report.Json();
    const double thd = 10 * std::log10((0.005 * 0.005 + 0.0005 * 0.0005) / (0.5 * 0.5));
    EXPECT_NEAR(Field(json, "peak_hz"), 1000.0, 0.001) << json;
    EXPECT_NEAR(Field(json, "peak_db"), 20 * std::log10(0.5), 0.01);
    EXPECT_NEAR(Field(json, "thd_db"), thd, 0.2);
    EXPECT_NEAR(Field(json, "thd_percent"), 100 * std::pow(10, thd / 20), 0.05);
    EXPECT_NEAR(Field(json, "leq_db"), -6.0206, 1e-9);
    EXPECT_NE(json.find("\"lufs_integrated\": null,"), std::string::npos);
    EXPECT_NE(json.find("\"weighting\": \"Z\","), std::string::npos);
    EXPECT_NE(json.find("\"calibrated\": false,"), std::string::npos);
    EXPECT_NE(json.find("{\"order\": 2, \"hz\": 2000, \"db\": -46.02"), std::string::npos) << json;
    EXPECT_NE(json.find("\"dbc\": -60"), std::string::npos);
}

// Silence has no peak and no tone: those values are null, not numbers made up.
TEST(MeasurementReport, SilenceGivesNulls) {
    SpectrumAnalyser analyser;
    analyser.Init(kRate);
    const std::vector<float> x(4096, 0.0f);
    ASSERT_TRUE(analyser.Process(x.data(), uint32_t(x.size())));
    const std::string json = MeasurementReport::Read(analyser).Json();
    for (const char* key : {"peak_hz", "peak_db", "thd_db", "snr_db", "sinad_db", "leq_db"})
        EXPECT_NE(json.find("\"" + std::string(key) + "\": null,"), std::string::npos) << key;
    EXPECT_NE(json.find("\"harmonics\": []"), std::string::npos) << json;
}

// A sine at a third-octave centre reads its level in its band (within 0.1 dB) and little in the
// bands two away; the bands' names and centres follow the standard's base-10 series; a weighted
// spectrum's columns say so.
TEST(BandsCsv, ASineReadsItsLevelInItsBand) {
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 8192;
    options._weighting = WeightingKind::C;
    SpectrumAnalyser analyser;
    analyser.Apply(options);
    analyser.Init(kRate);
    const double centre = std::pow(10.0, 3.0); // band 30 of the base-10 series: 1000 Hz
    const std::vector<float> x = Sines({{centre, 0.25}}, 8192);
    ASSERT_TRUE(analyser.Process(x.data(), uint32_t(x.size())));
    const SpectrumAnalyser* const channels[] = {&analyser};
    std::ostringstream out;
    ASSERT_TRUE(WriteBandsCsv(out, channels, 3));
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "band_centre_hz,nominal,level_dbfs(C)");
    std::vector<std::pair<std::string, double>> bands; // nominal, level
    while (std::getline(in, line)) {
        const size_t first = line.find(','), second = line.find(',', first + 1);
        bands.emplace_back(line.substr(first + 1, second - first - 1),
                           std::strtod(line.c_str() + second + 1, nullptr));
    }
    ASSERT_GE(bands.size(), 30u);
    EXPECT_EQ(bands.front().first, "25");
    EXPECT_EQ(bands.back().first, "20000");
    size_t at = 0;
    while (at < bands.size() && bands[at].first != "1000")
        ++at;
    ASSERT_LT(at + 2, bands.size());
    EXPECT_NEAR(bands[at].second, 20 * std::log10(0.25), 0.1); // C is 0 dB at 1 kHz
    EXPECT_LT(bands[at - 2].second, 20 * std::log10(0.25) - 40);
    EXPECT_LT(bands[at + 2].second, 20 * std::log10(0.25) - 40);
    EXPECT_FALSE(WriteBandsCsv(out, channels, 5));
}

} // namespace
