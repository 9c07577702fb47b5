/*
 * Runs the same checks on both transform engines: accuracy against a slow direct sum, and
 * identical output for identical input. Each check makes a transform of a fixed size, copies
 * samples into its input buffer, executes it and reads bins 0 to N/2 from its output buffer. A
 * last test covers which sizes are accepted and which engine is chosen when the caller names none.
 */
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "DspReference.h"

namespace {

struct EngineCase {
    const char* name;
    RealFft::Engine engine;
};

class Engines : public ::testing::TestWithParam<EngineCase> {};

// Every size of both engines against a long-double direct DFT: all bins up to 4096 points, a
// spread of bins beyond (the direct sums would take minutes).
TEST_P(Engines, MatchDirectDftAtEverySize) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> dist(-32768.0, 32767.0);
    for (uint32_t n = RealFft::kMinPoints; n <= RealFft::kMaxPoints; n *= 2) {
        // Naming the engine tests it at every size, including those where EngineFor would pick the
        // other one.
        auto fft = RealFft::Make(n, GetParam().engine);
        ASSERT_EQ(fft->Kind(), GetParam().engine);
        ASSERT_EQ(fft->Points(), n);
        std::vector<double> x(n);
        long double energy = 0;
        for (double& v : x) {
            v = dist(rng);
            energy += static_cast<long double>(v) * v;
        }
        x[n / 3] = 0.5; // a value that is not an integer
        std::copy(x.begin(), x.end(), fft->Input());
        fft->Execute();

        std::vector<uint32_t> bins;
        // Beyond 4096 points about 130 bins are checked: 8192 gives a step of 33 and 125 bins,
        // 65536 a step of 257 and 128 bins. The step is odd, so both even and odd bins are
        // visited.
        const uint32_t step = n <= 4096 ? 1 : n / 256 + 1;
        for (uint32_t k = 0; k <= n / 2; k += step) {
            bins.push_back(k);
        }
        // The stepped loop can miss the bins next to the ends and the last one, so they are added
        // by hand; at small sizes they are merely checked twice.
        bins.push_back(1);
        bins.push_back(n / 2 - 1);
        bins.push_back(n / 2);
        const DspReference::DirectDft dft(n);
        // Rounding of an FFT grows with log2(N) times the norm of the spectrum, sqrt(N) * |x|.
        const double tol = 1e-14 * std::log2(n) * std::sqrt(n * static_cast<double>(energy));
        for (uint32_t k : bins) {
            const std::complex<long double> expected = dft.Bin(x, k);
            const std::complex<double> got = fft->Output()[k];
            ASSERT_NEAR(got.real(), static_cast<double>(expected.real()), tol) << n << " bin " << k;
            ASSERT_NEAR(got.imag(), static_cast<double>(expected.imag()), tol) << n << " bin " << k;
        }
    }
}

TEST_P(Engines, RepeatsItsResultOnTheSameInput) {
    auto fft = RealFft::Make(2048, GetParam().engine);
    std::vector<double> x(2048);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>((i * 7919) % 1000) - 500.0;
    }
    std::copy(x.begin(), x.end(), fft->Input());
    fft->Execute();
    // A copy of all 2048 / 2 + 1 bins, since the second run writes its output through the same
    // object.
    const std::vector<std::complex<double>> first(fft->Output(), fft->Output() + 1025);
    // Filled again so that the second run starts from the same samples whatever the first left in
    // the buffer.
    std::copy(x.begin(), x.end(), fft->Input());
    fft->Execute();
    EXPECT_EQ(std::vector<std::complex<double>>(fft->Output(), fft->Output() + 1025), first);
}

INSTANTIATE_TEST_SUITE_P(Both, Engines,
                         ::testing::Values(EngineCase{"Ours", RealFft::Engine::Ours},
                                           EngineCase{"Fftw", RealFft::Engine::Fftw}),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                             return info.param.name;
                         });

TEST(RealFft, RefusesSizesOutsideTheRange) {
    // 256 and 131072 are powers of two just outside the range; 511, 513 and 3000 are not powers of
    // two.
    for (uint32_t n : {0u, 256u, 511u, 513u, 3000u, 131072u}) {
        EXPECT_FALSE(RealFft::IsValidSize(n)) << n;
        EXPECT_THROW(RealFft::Make(n), std::invalid_argument) << n;
    }
    for (uint32_t n = 512; n <= 65536; n *= 2) {
        EXPECT_TRUE(RealFft::IsValidSize(n)) << n;
        EXPECT_EQ(RealFft::Make(n)->Kind(), RealFft::EngineFor(n)) << n;
    }
}

} // namespace
