#include "dsp/FrequencyWeighting.h"
#include "dsp/WeightingFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// IEC 61672-1 (2013), Table 3: the frequency weightings at the nominal frequencies, in dB as the
// standard prints them (0.1 dB), and the class 1 acceptance limits. The standard computes its
// weightings at the exact frequencies 1000 * 10^(n/10), n = -20 .. 13.
struct TableRow {
    double nominal;
    double a;
    double c;
    double upper; // class 1 limits around the design goal
    double lower;
};

const std::vector<TableRow> kTable = {
    {10, -70.4, -14.3, 3.0, kInf},  {12.5, -63.4, -11.2, 2.5, kInf},
    {16, -56.7, -8.5, 2.0, 4.0},    {20, -50.5, -6.2, 2.0, 2.0},
    {25, -44.7, -4.4, 2.0, 1.5},    {31.5, -39.4, -3.0, 1.5, 1.5},
    {40, -34.6, -2.0, 1.0, 1.0},    {50, -30.2, -1.3, 1.0, 1.0},
    {63, -26.2, -0.8, 1.0, 1.0},    {80, -22.5, -0.5, 1.0, 1.0},
    {100, -19.1, -0.3, 1.0, 1.0},   {125, -16.1, -0.2, 1.0, 1.0},
    {160, -13.4, -0.1, 1.0, 1.0},   {200, -10.9, 0.0, 1.0, 1.0},
    {250, -8.6, 0.0, 1.0, 1.0},     {315, -6.6, 0.0, 1.0, 1.0},
    {400, -4.8, 0.0, 1.0, 1.0},     {500, -3.2, 0.0, 1.0, 1.0},
    {630, -1.9, 0.0, 1.0, 1.0},     {800, -0.8, 0.0, 1.0, 1.0},
    {1000, 0.0, 0.0, 0.7, 0.7},     {1250, 0.6, 0.0, 1.0, 1.0},
    {1600, 1.0, -0.1, 1.0, 1.0},    {2000, 1.2, -0.2, 1.0, 1.0},
    {2500, 1.3, -0.3, 1.0, 1.0},    {3150, 1.2, -0.5, 1.0, 1.0},
    {4000, 1.0, -0.8, 1.0, 1.0},    {5000, 0.5, -1.3, 1.5, 1.5},
    {6300, -0.1, -2.0, 1.5, 2.0},   {8000, -1.1, -3.0, 1.5, 2.5},
    {10000, -2.5, -4.4, 2.0, 3.0},  {12500, -4.3, -6.2, 2.0, 5.0},
    {16000, -6.6, -8.5, 2.5, 16.0}, {20000, -9.3, -11.2, 3.0, kInf},
};

double Exact(size_t row) {
    return 1000.0 * std::pow(10.0, (static_cast<double>(row) - 20) / 10);
}

// The analytic curves round to the standard's table at every frequency it lists.
TEST(FrequencyWeighting, AnalyticCurvesMatchTheStandardsTable) {
    for (size_t i = 0; i < kTable.size(); ++i) {
        const double f = Exact(i);
        EXPECT_NEAR(FrequencyWeighting::GainDb(WeightingKind::A, f), kTable[i].a, 0.05 + 1e-9)
            << kTable[i].nominal << " Hz";
        EXPECT_NEAR(FrequencyWeighting::GainDb(WeightingKind::C, f), kTable[i].c, 0.05 + 1e-9)
            << kTable[i].nominal << " Hz";
        EXPECT_EQ(FrequencyWeighting::GainDb(WeightingKind::Z, f), 0.0);
    }
    EXPECT_NEAR(FrequencyWeighting::GainDb(WeightingKind::A, 1000.0), 0.0, 1e-12);
    EXPECT_NEAR(FrequencyWeighting::GainDb(WeightingKind::C, 1000.0), 0.0, 1e-12);
}

TEST(FrequencyWeighting, PowerGainsPerBin) {
    std::vector<double> gains(5);
    FrequencyWeighting::FillPowerGains(WeightingKind::A, 250.0, 5, gains.data());
    EXPECT_EQ(gains[0], 0.0);
    EXPECT_NEAR(10 * std::log10(gains[4]), FrequencyWeighting::GainDb(WeightingKind::A, 1000.0),
                1e-12);
    EXPECT_NEAR(10 * std::log10(gains[2]), -3.2, 0.05); // 500 Hz in the table
}

TEST(FrequencyWeighting, Letters) {
    WeightingKind kind = WeightingKind::Z;
    EXPECT_TRUE(FrequencyWeighting::FromLetter("a", &kind));
    EXPECT_EQ(kind, WeightingKind::A);
    EXPECT_TRUE(FrequencyWeighting::FromLetter("C", &kind));
    EXPECT_EQ(FrequencyWeighting::Letter(kind), "C");
    EXPECT_FALSE(FrequencyWeighting::FromLetter("b", &kind));
    EXPECT_FALSE(FrequencyWeighting::FromLetter("", &kind));
    EXPECT_EQ(kind, WeightingKind::C);
}

struct FilterCase {
    WeightingKind kind;
    double rate;
};

class FilterResponse : public ::testing::TestWithParam<FilterCase> {};

// The digital filter stays within the class 1 limits around the standard's design goal at every
// table frequency below half the rate; below 5 kHz it follows the analytic curve to 0.1 dB.
TEST_P(FilterResponse, WithinClassOneOfTheTable) {
    const FilterCase c = GetParam();
    const WeightingFilter filter(c.kind, c.rate);
    for (size_t i = 0; i < kTable.size(); ++i) {
        const double f = Exact(i);
        if (f >= c.rate / 2) {
            continue;
        }
        const double goal = c.kind == WeightingKind::A ? kTable[i].a : kTable[i].c;
        const double got = filter.ResponseDb(f);
        EXPECT_LE(got, goal + kTable[i].upper) << kTable[i].nominal << " Hz";
        EXPECT_GE(got, goal - kTable[i].lower) << kTable[i].nominal << " Hz";
        if (f <= 5000) {
            EXPECT_NEAR(got, FrequencyWeighting::GainDb(c.kind, f), 0.1) << kTable[i].nominal;
        }
    }
}

// What Process does is what the coefficients say: a sine through the filter comes out with the
// designed gain, measured from its mean square over a second after the start has died away.
TEST_P(FilterResponse, ProcessGivesTheDesignedGain) {
    const FilterCase c = GetParam();
    for (double f : {32.0, 1000.0, 8000.0}) { // whole cycles in a second
        WeightingFilter filter(c.kind, c.rate);
        const size_t settle = static_cast<size_t>(c.rate); // 1 s: the 20 Hz poles have died away
        const size_t count = settle + static_cast<size_t>(c.rate);
        std::vector<float> x(count);
        for (size_t n = 0; n < count; ++n) {
            x[n] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * f * n / c.rate));
        }
        filter.Process(x.data(), x.data(), count);
        double sum = 0;
        for (size_t n = settle; n < count; ++n) {
            sum += static_cast<double>(x[n]) * x[n];
        }
        const double gainDb = 10 * std::log10(sum / (count - settle) / (0.5 * 0.5 / 2));
        EXPECT_NEAR(gainDb, filter.ResponseDb(f), 0.01) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FilterResponse,
    ::testing::Values(FilterCase{WeightingKind::A, 44100}, FilterCase{WeightingKind::A, 48000},
                      FilterCase{WeightingKind::A, 96000}, FilterCase{WeightingKind::C, 44100},
                      FilterCase{WeightingKind::C, 48000}, FilterCase{WeightingKind::C, 96000}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        return std::string(FrequencyWeighting::Letter(info.param.kind)) +
               std::to_string(static_cast<int>(info.param.rate));
    });

TEST(WeightingFilter, ZPassesSamplesUnchanged) {
    WeightingFilter filter(WeightingKind::Z, 48000);
    const std::vector<float> x = {0.5f, -0.25f, 1.0f};
    std::vector<float> y(3);
    filter.Process(x.data(), y.data(), 3);
    EXPECT_EQ(x, y);
}

} // namespace
