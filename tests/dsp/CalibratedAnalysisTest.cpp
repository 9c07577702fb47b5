// A calibrated device through the analysis: a calibrator's tone reads the calibrator's level in
// dB SPL, and every other tone its level plus the offset less the microphone's deviation there,
// interpolated on a log-frequency axis by hand here; the CSV and the report say dB SPL.

#include "dsp/CalibratorTone.h"
#include "dsp/MeasurementReport.h"
#include "dsp/SoundLevelCalibration.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SpectrumCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kPoints = 16384;

std::vector<float> Sine(double hz, double amplitude, size_t count) {
    std::vector<float> x(count);
    for (size_t n = 0; n < count; ++n)
        x[n] = float(amplitude * 32767.0 * std::sin(2 * std::numbers::pi * hz * double(n) / kRate));
    return x;
}

// The microphone reads 1 dB low at 20 Hz, 0.5 dB high at 1 kHz and 2 dB high at 10 kHz.
const char* const kMicrophone = "* test microphone\n"
                                "\"Sens Factor =-1.5dB\n"
                                "20 -1.0\n"
                                "1000 0.5\n"
                                "10000 2.0\n";

// Deviation at hz between the file's points, straight on log frequency.
double Deviation(double hz) {
    if (hz <= 1000)
        return -1.0 + 1.5 * std::log(hz / 20) / std::log(1000.0 / 20);
    return 0.5 + 1.5 * std::log(hz / 1000) / std::log(10.0);
}

// The CSV's row of bin k, split at commas.
std::vector<std::string> Row(const std::string& csv, size_t line) {
    std::istringstream in(csv);
    std::string text;
    for (size_t i = 0; i <= line; ++i)
        std::getline(in, text);
    std::vector<std::string> fields;
    std::istringstream row(text);
    for (std::string field; std::getline(row, field, ',');)
        fields.push_back(field);
    return fields;
}

std::shared_ptr<const SoundLevelCalibration> Calibrated(double referenceDbSpl,
                                                        double toneAmplitude) {
    std::string error;
    auto calibration = std::make_shared<SoundLevelCalibration>();
    calibration->SetFile(CalibrationFile::Parse(kMicrophone, &error));
    EXPECT_TRUE(calibration->File()) << error;
    // The calibrator's tone as the meter measured it: a sine of this amplitude.
    EXPECT_TRUE(
        calibration->Calibrate(20 * std::log10(toneAmplitude), 1000.0, referenceDbSpl, &error))
        << error;
    return calibration;
}

TEST(CalibratedAnalysis, TonesReadTheirSoundPressureLevel) {
    const struct {
        double hz;
        double amplitude;
    } cases[] = {{1000.0, 0.05}, {100.0, 0.2}, {8000.0, 0.01}, {1000.0, 0.5}};
    // 94 dB SPL read at -26.02 dBFS: offset = 94 + 26.02 + 0.5.
    const auto calibration = Calibrated(94.0, 0.05);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, amplitude " << c.amplitude);
        AnalysisOptions options;
        options._window = WindowKind::FlatTop;
        options._nPoints = kPoints;
        options._pCalibration = calibration;
        SpectrumAnalyser analyser;
        analyser.Apply(options);
        analyser.Init(kRate);
        const std::vector<float> x = Sine(c.hz, c.amplitude, kPoints);
        ASSERT_TRUE(analyser.Process(x.data(), kPoints));

        const double expected =
            20 * std::log10(c.amplitude) + (94.0 - 20 * std::log10(0.05) + 0.5) - Deviation(c.hz);
        ASSERT_TRUE(analyser.Peak()._bValid);
        ASSERT_TRUE(analyser.SplOffset());
        EXPECT_NEAR(analyser.Peak()._dLevel + *analyser.SplOffset(), expected, 0.02);

        std::ostringstream csv;
        ASSERT_TRUE(WriteSpectrumCsv(csv, analyser));
        EXPECT_EQ(Row(csv.str(), 0), (std::vector<std::string>{"frequency_hz", "level_dbspl"}));
        // The flat-top window reads a tone between bins within 0.01 dB at its nearest bin.
        const auto bin = size_t(std::lround(c.hz * kPoints / kRate));
        EXPECT_NEAR(std::strtod(Row(csv.str(), bin + 1)[1].c_str(), nullptr), expected, 0.03);

        const std::string json = MeasurementReport::Read(analyser).Json();
        EXPECT_NE(json.find("\"calibrated\": true,"), std::string::npos) << json;
        const size_t at = json.find("\"peak_db\": ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::strtod(json.c_str() + at + 11, nullptr), expected, 0.02);
    }
}

// A file alone, without an offset, leaves the levels as they are: dBFS, no correction.
TEST(CalibratedAnalysis, AFileWithoutAnOffsetChangesNothing) {
    std::string error;
    auto calibration = std::make_shared<SoundLevelCalibration>();
    calibration->SetFile(CalibrationFile::Parse(kMicrophone, &error));
    AnalysisOptions options;
    options._window = WindowKind::FlatTop;
    options._nPoints = kPoints;
    options._pCalibration = calibration;
    SpectrumAnalyser analyser;
    analyser.Apply(options);
    analyser.Init(kRate);
    const std::vector<float> x = Sine(8000.0, 0.25, kPoints);
    ASSERT_TRUE(analyser.Process(x.data(), kPoints));
    EXPECT_FALSE(analyser.SplOffset());
    EXPECT_NEAR(analyser.Peak()._dLevel, 20 * std::log10(0.25), 0.01);
    std::ostringstream csv;
    ASSERT_TRUE(WriteSpectrumCsv(csv, analyser));
    EXPECT_EQ(Row(csv.str(), 0), (std::vector<std::string>{"frequency_hz", "level_dbfs"}));
}

} // namespace

// A calibrator's tone with a little hum: the level is the mean square of both (a sine's is half
// its amplitude squared), the frequency the tone's.
TEST(CalibratorTone, ReadsTheLevelAndFrequencyOfTheTone) {
    const double tone = 0.1, hum = 0.003;
    std::vector<float> x = Sine(1003.5, tone, 3 * kRate);
    const std::vector<float> h = Sine(50.0, hum, x.size());
    for (size_t n = 0; n < x.size(); ++n)
        x[n] += h[n];
    const CalibratorReading reading = CalibratorTone::Read(x.data(), x.size(), kRate);
    ASSERT_TRUE(reading._bValid);
    EXPECT_NEAR(reading._dLevel, 10 * std::log10(tone * tone + hum * hum), 0.005);
    EXPECT_NEAR(reading._dFrequency, 1003.5, 0.01);
    EXPECT_FALSE(CalibratorTone::Read(x.data(), 100, kRate)._bValid);
}

// With the distortion readout on, every result reads the strongest tone's THD: a tone with its
// 2nd and 3rd harmonics at -40 and -60 dBc has 10*log10(1e-4 + 1e-6) dB; off, nothing is read.
TEST(DistortionReadout, EveryResultReadsTheTonesDistortion) {
    for (const bool on : {true, false}) {
        AnalysisOptions options;
        options._window = WindowKind::BlackmanHarris;
        options._nPoints = 65536;
        options._bDistortion = on;
        SpectrumAnalyser analyser;
        analyser.Apply(options);
        analyser.Init(kRate);
        std::vector<float> x = Sine(1000.0, 0.5, 65536);
        const std::vector<float> h2 = Sine(2000.0, 0.005, x.size());
        const std::vector<float> h3 = Sine(3000.0, 0.0005, x.size());
        for (size_t n = 0; n < x.size(); ++n)
            x[n] += h2[n] + h3[n];
        ASSERT_TRUE(analyser.Process(x.data(), uint32_t(x.size())));
        const DistortionReading& d = analyser.Distortion();
        ASSERT_EQ(d._bValid, on);
        if (!on)
            continue;
        EXPECT_NEAR(d._dThdDb, 10 * std::log10(1e-4 + 1e-6), 0.2);
        EXPECT_NEAR(d._dThdPercent, 100 * std::sqrt(1e-4 + 1e-6), 0.02);
        EXPECT_NEAR(d._dFundamental, 1000.0, 0.01);
    }
}
