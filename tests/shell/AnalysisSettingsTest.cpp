// The analysis options as the profile keeps them: defaults reproduce the classic analysis, stored
// values come back, values out of range are brought into it, and only options that ask for more
// than the classic transform make the worker measure.

#include "shell/AnalysisSettings.h"

#include "platform/core/Profile.h"
#include "settings/Settings.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class AnalysisSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { TestHome::ClearProfile(); }
};

TEST_F(AnalysisSettingsTest, EmptyProfileGivesTheClassicAnalysis) {
    EXPECT_EQ(AnalysisSettings::Load(), AnalysisOptions{});
    EXPECT_FALSE(AnalysisSettings::IsMeasuring(AnalysisSettings::Load()));
}

TEST_F(AnalysisSettingsTest, StoredOptionsComeBack) {
    AnalysisOptions options;
    options._window = WindowKind::FlatTop;
    options._nPoints = 16384;
    options._averaging = AveragingMode::Exponential;
    options._dTimeConstant = 2.5;
    options._nAverageFrames = 40;
    options._peakHold = PeakHoldMode::Decay;
    options._dDecay = 12.5;
    AnalysisSettings::Save(options);
    EXPECT_EQ(AnalysisSettings::Load(), options);
}

TEST_F(AnalysisSettingsTest, HandEditedValuesAreBroughtIntoRange) {
    const struct {
        const IntSetting& setting;
        int stored;
    } edits[] = {
        {Settings::AnalysisWindow, 9},  {Settings::FftSize, 3000},      {Settings::Averaging, -1},
        {Settings::AverageTimeMs, 5},   {Settings::AverageFrames, 999}, {Settings::PeakHold, 7},
        {Settings::PeakDecayTenths, 0},
    };
    for (const auto& e : edits)
        Profile::WriteProfileInt(e.setting.section, e.setting.key, e.stored);
    const AnalysisOptions loaded = AnalysisSettings::Load();
    EXPECT_TRUE(loaded.IsInRange());
    EXPECT_EQ(loaded._window, WindowKind::FlatTop); // 9 is above the range: the last window
    EXPECT_EQ(loaded._nPoints, 2048u);              // rounded down to a power of two
    EXPECT_EQ(loaded._averaging, AveragingMode::Off);
    EXPECT_DOUBLE_EQ(loaded._dTimeConstant, 0.1);
    EXPECT_EQ(loaded._nAverageFrames, 100u);
    EXPECT_EQ(loaded._peakHold, PeakHoldMode::Infinite);
    EXPECT_DOUBLE_EQ(loaded._dDecay, 0.1);
}

TEST_F(AnalysisSettingsTest, OnlyMoreThanTheClassicTransformMeasures) {
    const auto with = [](auto change) {
        AnalysisOptions o;
        change(o);
        return o;
    };
    EXPECT_FALSE(AnalysisSettings::IsMeasuring(with([](auto& o) { o._dTimeConstant = 3.0; })));
    EXPECT_FALSE(AnalysisSettings::IsMeasuring(with([](auto& o) { o._dDecay = 50.0; })));
    EXPECT_TRUE(AnalysisSettings::IsMeasuring(with([](auto& o) { o._window = WindowKind::Hann; })));
    EXPECT_TRUE(AnalysisSettings::IsMeasuring(with([](auto& o) { o._nPoints = 1024; })));
    EXPECT_TRUE(
        AnalysisSettings::IsMeasuring(with([](auto& o) { o._averaging = AveragingMode::Linear; })));
    EXPECT_TRUE(
        AnalysisSettings::IsMeasuring(with([](auto& o) { o._peakHold = PeakHoldMode::Infinite; })));
}

} // namespace
