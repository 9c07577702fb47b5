// The measurement analysis of one captured block for every transform size, and our transform
// against FFTW's at every size, in one run. After the runs it prints a table: per size our
// transform, FFTW with the FFTW_ESTIMATE plan the analyser uses and with an FFTW_MEASURE plan,
// the engine the analyser picks, and the whole analysis of one block (window, transform, levels,
// averaging, peak hold, peak readout) with its share of one core at 48000 Hz and at 11025 Hz,
// where the capture delivers a block of 1024 samples 46.9 and 10.8 times a second.
// On a shared machine run it with --benchmark_repetitions=5 (the table then shows medians).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/AnalysisOptions.h"
#include "dsp/RealFft.h"
#include "dsp/SpectrumAnalyser.h"

namespace {

constexpr uint32_t kBlock = 1024; // samples per captured block
constexpr uint32_t kRate = 48000;
constexpr int kBlocksInSignal = 64;

// A tone with noise, long enough that consecutive blocks differ.
std::vector<int16_t> Signal() {
    std::mt19937 rng(12345);
    std::normal_distribution<double> noise(0.0, 30.0);
    std::vector<int16_t> x(kBlock * kBlocksInSignal);
    for (size_t i = 0; i < x.size(); ++i) {
        const double v = 10000.0 * std::sin(6.283185307179586 * 1234.5 * i / kRate) + noise(rng);
        x[i] = static_cast<int16_t>(std::lround(v));
    }
    return x;
}

std::vector<double> Doubles(uint32_t n) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> dist(-32768.0, 32767.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = dist(rng);
    }
    return x;
}

// Hann window, exponential averaging and decaying peak hold: every stage of the analysis runs.
void BM_Analysis(benchmark::State& state) {
    const auto signal = Signal();
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = static_cast<uint32_t>(state.range(0));
    options._averaging = AveragingMode::Exponential;
    options._peakHold = PeakHoldMode::Decay;
    SpectrumAnalyser analyser;
    analyser.Init(kRate);
    analyser.Apply(options);
    size_t block = 0;
    for (auto _ : state) {
        analyser.Process(signal.data() + block * kBlock, kBlock);
        benchmark::DoNotOptimize(analyser.Peak());
        block = (block + 1) % kBlocksInSignal;
    }
}
BENCHMARK(BM_Analysis)->RangeMultiplier(2)->Range(512, 65536)->Unit(benchmark::kMicrosecond);

// The default options: today's 512-point transform plus levels and the peak readout.
void BM_AnalysisClassic(benchmark::State& state) {
    const auto signal = Signal();
    SpectrumAnalyser analyser;
    analyser.Init(kRate);
    size_t block = 0;
    for (auto _ : state) {
        analyser.Process(signal.data() + block * kBlock, kBlock);
        benchmark::DoNotOptimize(analyser.Peak());
        block = (block + 1) % kBlocksInSignal;
    }
}
BENCHMARK(BM_AnalysisClassic)->Unit(benchmark::kMicrosecond);

void RunEngine(benchmark::State& state, RealFft::Engine engine) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const auto input = Doubles(n);
    auto fft = RealFft::Make(n, engine);
    for (auto _ : state) {
        // Refilled every time: FFTW may overwrite its input.
        std::copy(input.begin(), input.end(), fft->Input());
        fft->Execute();
        benchmark::DoNotOptimize(fft->Output());
        benchmark::ClobberMemory();
    }
}

void BM_TransformOurs(benchmark::State& state) {
    RunEngine(state, RealFft::Engine::Ours);
}
BENCHMARK(BM_TransformOurs)->RangeMultiplier(2)->Range(512, 65536)->Unit(benchmark::kMicrosecond);

void BM_TransformFftwEstimate(benchmark::State& state) {
    RunEngine(state, RealFft::Engine::Fftw);
}
BENCHMARK(BM_TransformFftwEstimate)
    ->RangeMultiplier(2)
    ->Range(512, 65536)
    ->Unit(benchmark::kMicrosecond);

// FFTW's best plan for the size, for comparison: the analyser does not use FFTW_MEASURE (its
// planning stalls the worker for up to a second per size).
void BM_TransformFftwMeasure(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto input = Doubles(static_cast<uint32_t>(n));
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), in);
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_TransformFftwMeasure)
    ->RangeMultiplier(2)
    ->Range(512, 65536)
    ->Unit(benchmark::kMicrosecond);

// Keeps the CPU time per iteration of every benchmark and size for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the table shows the median of the repetitions (this machine
    // is shared; single runs of the small sizes vary by 20 %), otherwise the single run.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const std::string& args = run.run_name.args;
            const int size = args.empty() ? 512 : std::stoi(args);
            Entry& entry = _times[name][size];
            if (median || !entry.bMedian) {
                // GetAdjustedCPUTime is in the run's display unit: microseconds here.
                entry.dMicroseconds = run.GetAdjustedCPUTime();
                entry.bMedian = median;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable() const {
        std::printf("\n%6s %10s %10s %10s %10s %6s %12s %9s %9s\n", "N", "ours us", "fftw-est",
                    "fftw-meas", "ours/est", "uses", "analysis us", "%@48k", "%@11k");
        for (uint32_t n = 512; n <= 65536; n *= 2) {
            const double ours = Get("BM_TransformOurs", n);
            const double estimate = Get("BM_TransformFftwEstimate", n);
            const double measure = Get("BM_TransformFftwMeasure", n);
            const double analysis = Get("BM_Analysis", n);
            std::printf("%6u %10.3f %10.3f %10.3f %10.2f %6s %12.2f %9.3f %9.3f\n", n, ours,
                        estimate, measure, estimate > 0 ? ours / estimate : 0.0,
                        RealFft::EngineFor(n) == RealFft::Engine::Ours ? "ours" : "fftw", analysis,
                        SharePercent(analysis, 48000), SharePercent(analysis, 11025));
        }
        const double classic = Get("BM_AnalysisClassic", 512);
        std::printf("classic options (rectangular, 512, no averaging or hold): %.2f us per block, "
                    "%.3f %% of a core at 48000 Hz\n",
                    classic, SharePercent(classic, 48000));
    }

private:
    double Get(const std::string& family, int size) const {
        const auto f = _times.find(family);
        if (f == _times.end()) {
            return 0.0;
        }
        const auto s = f->second.find(size);
        return s == f->second.end() ? 0.0 : s->second.dMicroseconds;
    }
    static double SharePercent(double microsecondsPerBlock, double rate) {
        return microsecondsPerBlock * 1e-6 * (rate / kBlock) * 100.0;
    }

    struct Entry {
        double dMicroseconds = 0.0;
        bool bMedian = false; // from the median of repetitions
    };
    std::map<std::string, std::map<int, Entry>> _times; // by benchmark function and size
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
