/*
 * Compares WindowFunction with an independent reference computed in long double from the window
 * coefficients. The parameterised tests run for each entry of kWindows and check the samples, the
 * two figures derived from them and the closed-form transform. A last test pins the numbers behind
 * the window kinds.
 */
#include "dsp/WindowFunction.h"

#include <gtest/gtest.h>

#include <vector>

#include "DspReference.h"

namespace {

using DspReference::kPi;

struct WindowCase {
    const char* name;
    WindowKind kind;
    std::vector<long double> a; // the published coefficients of the window
};

// The L suffixes matter: coefficients rounded to double would spoil the reference at the 1e-15
// tolerance used below.
const WindowCase kWindows[] = {
    {"Rectangular", WindowKind::Rectangular, {1.0L}},
    {"Hann", WindowKind::Hann, {0.5L, 0.5L}},
    {"BlackmanHarris", WindowKind::BlackmanHarris, {0.35875L, 0.48829L, 0.14128L, 0.01168L}},
    {"FlatTop",
     WindowKind::FlatTop,
     {0.21557895L, 0.41663158L, 0.277263158L, 0.083578947L, 0.006947368L}},
};

class Windows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Windows, SamplesGainAndNoiseBandwidthMatchTheirDefinitions) {
    const WindowCase& c = GetParam();
    const WindowFunction window(c.kind);
    for (uint32_t n : {512u, 4096u}) {
        const std::vector<long double> expected = DspReference::Window(c.a, n);
        std::vector<double> w(n);
        window.Fill(n, w.data());
        long double sum = 0, sumSquares = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // ASSERT stops at the first wrong sample instead of reporting thousands.
            ASSERT_NEAR(w[i], static_cast<double>(expected[i]), 1e-15) << "n=" << n << " i=" << i;
            sum += expected[i];
            sumSquares += expected[i] * expected[i];
        }
        // Neither figure takes a length, so the same value has to fit both 512 and 4096 points.
        // For Hann the gain is 0.5 and the bandwidth is 1.5 bins.
        EXPECT_NEAR(window.CoherentGain(), static_cast<double>(sum / n), 1e-15) << n;
        EXPECT_NEAR(window.NoiseBandwidthBins(), static_cast<double>(n * sumSquares / (sum * sum)),
                    1e-12)
            << n;
    }
}

// The kernel is the window's DTFT, against a direct long-double sum, at offsets that cover the
// main lobe, side lobes, integers (where the closed form is 0/0), offsets near N (aliasing) and
// negative ones.
TEST_P(Windows, KernelIsTheWindowsTransform) {
    const WindowCase& c = GetParam();
    const WindowFunction window(c.kind);
    const uint32_t n = 1024;
    const std::vector<long double> w = DspReference::Window(c.a, n);
    for (double d : {0.0, 0.25, -0.5, 1.0, 1.37, -2.0, 3.5, 7.9, 40.01, 511.5, 1023.75, 1024.0,
                     2047.2, -300.3, 1e-9, 2.0 + 1e-10}) {
        long double re = 0, im = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const long double angle = -2.0L * kPi * d * i / n;
            re += w[i] * cosl(angle);
            im += w[i] * sinl(angle);
        }
        const std::complex<double> k = window.Kernel(n, d);
        // The sums grow with the number of samples, up to 1024 for the rectangular window at
        // offset 0, so the tolerance is scaled by n.
        EXPECT_NEAR(k.real(), static_cast<double>(re), 1e-9 * n) << "d=" << d;
        EXPECT_NEAR(k.imag(), static_cast<double>(im), 1e-9 * n) << "d=" << d;

        std::complex<double> run[3];
        // The run starts one bin below d and advances in whole bins, so its middle value must
        // agree with the single call at d.
        window.KernelRun(n, d - 1.0, 3, run);
        EXPECT_NEAR(std::abs(run[1] - k), 0.0, 1e-9 * n) << "run at d=" << d;
    }
}

// The case name becomes part of the test name, where GoogleTest wants letters and digits without
// spaces.
INSTANTIATE_TEST_SUITE_P(All, Windows, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return info.param.name;
                         });

// Reordering the enum or inserting a kind in the middle fails here.
TEST(WindowFunction, CodesStayAsStored) {
    EXPECT_EQ(static_cast<int>(WindowKind::Rectangular), 0);
    EXPECT_EQ(static_cast<int>(WindowKind::Hann), 1);
    EXPECT_EQ(static_cast<int>(WindowKind::BlackmanHarris), 2);
    EXPECT_EQ(static_cast<int>(WindowKind::FlatTop), 3);
}

} // namespace
