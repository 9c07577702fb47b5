/*
 * Feeds short calibration texts to CalibrationFile and checks the points, the interpolated
 * deviations and the exact refusal messages. The parsed file then goes into SoundLevelCalibration,
 * whose offset is worked out from a calibrator's tone. The text kGood supplies the points for
 * parsing, interpolation, loading and the offset, so a number changed in it changes expected
 * values in several tests.
 */
#include "dsp/CalibrationFile.h"
#include "dsp/SoundLevelCalibration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The shapes calibration files come in: a quoted header with the sensitivity factor, star
// comments, a column heading, tabs, commas, a phase column, CRLF line ends.
const char* const kGood = "\"Sens Factor =-1.25dB, SERNO: 7001234\"\r\n"
                          "* Measured 2026-01-01\r\n"
                          "Freq(Hz)\tSPL(dB)\tPhase(deg)\r\n"
                          "10\t-3.0\t12.5\r\n"
                          "\r\n"
                          "100  -1.0\r\n"
                          "1000,0.5\r\n"
                          "10000 , 2.5 , -40\r\n";

// The eight lines of kGood give four points: header, comment, column heading and blank line count
// for none, and a phase column adds no point of its own.
TEST(CalibrationFile, ParsesTheUsualShapes) {
    std::string error;
    const auto file = CalibrationFile::Parse(kGood, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Points().size(), 4u);
    EXPECT_EQ(file->Points()[2]._dFrequency, 1000.0);
    EXPECT_EQ(file->Points()[2]._dDeviation, 0.5);
    ASSERT_TRUE(file->SensitivityFactor());
    EXPECT_EQ(*file->SensitivityFactor(), -1.25);
    // Between semicolons a comma is the decimal sign, so "3,25" is 3.25, whereas in kGood the
    // comma of "1000,0.5" separates the columns.
    const auto semicolons = CalibrationFile::Parse("20;-1,5\n20000;3,25\n", &error);
    ASSERT_TRUE(semicolons) << error;
    EXPECT_EQ(semicolons->Points()[1]._dDeviation, 3.25);
    EXPECT_FALSE(semicolons->SensitivityFactor());
}

// Linear in log frequency between points, held at the ends.
TEST(CalibrationFile, InterpolatesOnALogAxisAndHoldsTheEnds) {
    const auto file = CalibrationFile::Parse(kGood, nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Deviation(1.0), -3.0);
    EXPECT_EQ(file->Deviation(10.0), -3.0);
    EXPECT_EQ(file->Deviation(48000.0), 2.5);
    EXPECT_NEAR(file->Deviation(std::sqrt(10.0 * 100.0)), -2.0, 1e-12); // geometric mean
    // 100 * 10^0.25 is about 177.8 Hz, a quarter of the decade from 100 Hz (-1.0 dB) to 1 kHz (0.5
    // dB), which gives -0.625 dB.
    EXPECT_NEAR(file->Deviation(100 * std::pow(10.0, 0.25)), -1.0 + 0.25 * 1.5, 1e-12);
    EXPECT_NEAR(file->Deviation(1000.0), 0.5, 1e-12);
    std::vector<double> gains(3);
    // The gains are power factors that undo the deviation, hence the opposite sign. At 5 kHz the
    // deviation is 0.5 + 2.0 * 0.699 = 1.898 dB, so the gain is -1.898 dB; 0 Hz has no logarithm
    // and takes the first point's -3.0 dB, a gain of +3 dB.
    file->FillPowerGains(5000.0, 3, gains.data()); // 0, 5 kHz, 10 kHz
    EXPECT_NEAR(10 * std::log10(gains[2]), -2.5, 1e-12);
    EXPECT_NEAR(10 * std::log10(gains[1]), -(0.5 + 2.0 * std::log10(5.0)), 1e-12);
    EXPECT_NEAR(10 * std::log10(gains[0]), 3.0, 1e-12);
}

struct BadCase {
    const char* text;
    const char* error; // the whole message
};

TEST(CalibrationFile, RefusesDamagedFilesWithLineAndReason) {
    // A column heading passes only ahead of the first point: "Freq dB" after one is refused. Equal
    // frequencies are refused like falling ones, since two points at one frequency leave no
    // interval to interpolate over.
    const std::vector<BadCase> cases = {
        {"", "line 0: no calibration points (lines of frequency and dB)"},
        {"* only a comment\n\n", "line 2: no calibration points (lines of frequency and dB)"},
        {"100 1\n200\n", "line 2: expected a frequency in Hz and a deviation in dB"},
        {"100 1\n200 1 0 7\n", "line 2: more than three columns (frequency, dB, phase)"},
        {"100 1\n2OO 1\n", "line 2: the frequency \"2OO\" is not a number"},
        {"100 1\n200 x\n", "line 2: the deviation \"x\" is not a number"},
        {"100 1\n200 1 y\n", "line 2: the phase \"y\" is not a number"},
        {"100 1\n200 nan\n", "line 2: the deviation \"nan\" is not a number"},
        {"0 1\n", "line 1: the frequency must be above 0 Hz"},
        {"100 1\n100 2\n", "line 2: the frequency does not rise above the line before"},
        {"100 1\n50 2\n", "line 2: the frequency does not rise above the line before"},
        {"100 150\n", "line 1: a deviation of more than 100 dB is not a microphone's"},
        {"100 1\nFreq dB\n", "line 2: the frequency \"Freq\" is not a number"},
        {"\"Sens Factor = loud\"\n100 1\n", "line 1: the Sens Factor has no number in dB"},
    };
    for (const BadCase& c : cases) {
        std::string error;
        EXPECT_FALSE(CalibrationFile::Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(CalibrationFile, LoadNamesTheFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string missing = (dir / "orvane-no-such-calibration.txt").string();
    std::string error;
    EXPECT_FALSE(CalibrationFile::Load(missing, &error));
    EXPECT_EQ(error, missing + ": cannot be read (No such file or directory)");

    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const std::string bad =
        (dir / ("orvane-bad-calibration-" + std::to_string(::getpid()))).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(bad) << "100 1\n90 1\n";
    EXPECT_FALSE(CalibrationFile::Load(bad, &error));
    EXPECT_EQ(error, bad + ": line 2: the frequency does not rise above the line before");
    std::ofstream(bad) << kGood;
    const auto good = CalibrationFile::Load(bad, &error);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Points().size(), 4u);
    std::filesystem::remove(bad);
}

// A 94 dB SPL calibrator reading -30 dBFS through a microphone 0.5 dB hot at 1 kHz: the tone
// must read 94 dB SPL with the file's correction applied, so the offset is 94 - (-30 - 0.5).
TEST(SoundLevelCalibration, OffsetFromACalibrator) {
    SoundLevelCalibration cal;
    EXPECT_FALSE(cal.IsCalibrated());
    EXPECT_EQ(cal.ToDbSpl(-20.0, 1000.0), -20.0);
    cal.SetFile(CalibrationFile::Parse(kGood, nullptr));
    std::string error;
    // The tone is at 1001 Hz, where interpolation would give 0.50087 dB, yet the offset must be
    // 124.5 to double precision: the deviation is taken at the nominal 1 kHz.
    ASSERT_TRUE(cal.Calibrate(-30.0, 1001.0, 94.0, &error)) << error;
    EXPECT_DOUBLE_EQ(*cal.Offset(), 124.5);
    EXPECT_DOUBLE_EQ(cal.ToDbSpl(-30.0, 1000.0), 94.0);
    EXPECT_DOUBLE_EQ(cal.ToDbSpl(-30.0, 10000.0), 124.5 - 30.0 - 2.5);
    EXPECT_DOUBLE_EQ(cal.ToDbSpl(-30.0), 94.5);

    // Each refused call has a single fault, and none of them may disturb the offset set before, as
    // the last check shows.
    EXPECT_FALSE(cal.Calibrate(-100.0, 1000.0, 114.0, &error));
    EXPECT_EQ(error, "no calibrator tone: the input reads -100.0 dBFS");
    EXPECT_FALSE(cal.Calibrate(-20.0, 1100.0, 114.0, &error));
    EXPECT_EQ(error, "the tone is at 1100.0 Hz, not at 1 kHz");
    EXPECT_FALSE(cal.Calibrate(-20.0, 1000.0, 200.0, &error));
    EXPECT_EQ(error, "the calibrator level must lie between 0 and 160 dB SPL");
    EXPECT_DOUBLE_EQ(*cal.Offset(), 124.5);
}

} // namespace
