// The classic analysis's transform (our engine at 512 points, RadixFourFft) of one 512-sample
// block with its magnitudes, against FFTW's 512-point real-to-complex transform, each followed by
// the same magnitude loop, on the same input. After the run it prints the
// ratio of the two mean CPU times (ours / FFTW).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/RadixFourFft.h"

namespace {

constexpr int kN = 512;

std::vector<int16_t> Input() {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> x(1024);
    for (auto& v : x) {
        v = static_cast<int16_t>(dist(rng));
    }
    return x;
}

// FFTW's output turned into magnitudes with the same formula and the same instruction-set clones
// as the transform's own loop. The loop vectorises its square roots only when this file is built
// with -O3 -fno-math-errno like the transform (bench/CMakeLists.txt); then the comparison is
// between the two transforms and not between two ways of compiling a loop.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
void FftwMagnitudes(const fftw_complex* __restrict out, double* __restrict magnitude, double inv) {
    for (int k = 0; k < kN / 2; ++k) {
        magnitude[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) * inv;
    }
}

void BM_FftwRealToComplex(benchmark::State& state) {
    const auto input = Input();
    double* in = fftw_alloc_real(kN);
    fftw_complex* out = fftw_alloc_complex(kN / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(kN, in, out, FFTW_MEASURE);
    std::vector<double> magnitude(kN, 0.0);
    const double inv = 1.0 / std::sqrt(static_cast<double>(kN));
    for (auto _ : state) {
        for (int i = 0; i < kN; ++i) {
            in[i] = input[i];
        }
        fftw_execute(plan);
        FftwMagnitudes(out, magnitude.data(), inv);
        benchmark::DoNotOptimize(magnitude.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FftwRealToComplex);

void BM_SpectrumTransform(benchmark::State& state) {
    const auto input = Input();
    RadixFourFft fft(kN);
    std::vector<double> magnitude(kN, 0.0);
    const double inv = 1.0 / std::sqrt(static_cast<double>(kN));
    for (auto _ : state) {
        double* in = fft.Input();
        for (int i = 0; i < kN; ++i) {
            in[i] = input[i];
        }
        fft.Execute();
        FftwMagnitudes(reinterpret_cast<const fftw_complex*>(fft.Output()), magnitude.data(), inv);
        benchmark::DoNotOptimize(magnitude.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpectrumTransform);

// Keeps the mean time per iteration of each run, for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            const double perIteration = run.GetAdjustedCPUTime();
            if (run.benchmark_name().rfind("BM_SpectrumTransform", 0) == 0) {
                ours = perIteration;
            } else if (run.benchmark_name().rfind("BM_FftwRealToComplex", 0) == 0) {
                fftw = perIteration;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double ours = 0;
    double fftw = 0;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ours > 0 && reporter.fftw > 0) {
        std::printf("ratio ours/FFTW: %.3f\n", reporter.ours / reporter.fftw);
    }
    benchmark::Shutdown();
    return 0;
}
