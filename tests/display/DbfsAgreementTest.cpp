#include "display/geometry/AmplitudeAxis.h"
#include "dsp/Dbfs.h"
#include "dsp/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The displays' level of a magnitude is the analysis's own level of that bin, for every window and
// size, from a sine's peak down to its leakage; silence and nothing read the analysis's floor.
TEST(DbfsFromMagnitude, EqualsTheAnalysersLevels) {
    EXPECT_EQ(kDbfsFloor, Dbfs::kFloor);
    struct Case {
        WindowKind window;
        uint32_t points;
        double amplitude; // of the sine, in sample units
        double cycles;    // per frame: on a bin, or between two
    };
    const Case cases[] = {{WindowKind::Rectangular, 512, 32767.0, 64.0},
                          {WindowKind::Hann, 1024, 1000.0, 100.5},
                          {WindowKind::BlackmanHarris, 8192, 5.0, 1000.25},
                          {WindowKind::FlatTop, 4096, 20000.0, 333.0}};
    for (const Case& c : cases) {
        AnalysisOptions options;
        options._window = c.window;
        options._nPoints = c.points;
        SpectrumAnalyser analyser;
        analyser.Init(48000);
        analyser.Apply(options);
        std::vector<int16_t> x(c.points);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = int16_t(std::lround(
                c.amplitude *
                std::sin(2.0 * 3.141592653589793 * c.cycles * double(i) / c.points + 0.3)));
        ASSERT_TRUE(analyser.Process(x.data(), c.points));
        const auto magnitudes = analyser.Magnitudes();
        const auto levels = analyser.Levels();
        ASSERT_EQ(magnitudes.size(), c.points / 2);
        for (size_t k = 0; k < magnitudes.size(); ++k)
            ASSERT_NEAR(DbfsFromMagnitude(magnitudes[k], c.points), levels[k], 1e-6)
                << c.points << " bin " << k;
        // The tone itself: near its true level (the window's scalloping at most 4 dB below).
        const size_t bin = size_t(c.cycles);
        const double level = DbfsFromMagnitude(magnitudes[bin], c.points);
        EXPECT_LE(level, 20.0 * std::log10(c.amplitude / 32767.0) + 0.1);
        EXPECT_GE(level, 20.0 * std::log10(c.amplitude / 32767.0) - 4.0);
    }
    EXPECT_EQ(DbfsFromMagnitude(0.0, 512), kDbfsFloor);
    EXPECT_EQ(DbfsFromMagnitude(-1.0, 512), kDbfsFloor);
    EXPECT_EQ(DbfsFromMagnitude(std::numeric_limits<double>::quiet_NaN(), 512), kDbfsFloor);
    EXPECT_EQ(DbfsFromMagnitude(1.0, 0), kDbfsFloor);
}

} // namespace
