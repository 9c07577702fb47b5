// Reference traces: the difference of a live spectrum against stored traces (per frame, so it
// must leave the frame most of its millisecond), and reading a stored trace back.

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "dsp/TargetCurve.h"
#include "dsp/Trace.h"
#include "dsp/TraceDifference.h"
#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"

namespace {

TracePtr Reference(double rate, uint32_t points) {
    std::vector<double> levels(points / 2);
    for (size_t k = 0; k < levels.size(); ++k)
        levels[k] = -40.0 - 10.0 * std::log10(1.0 + double(k)) + double(k % 7);
    return Trace::FromBins("ref", levels, rate / points, {}, nullptr);
}

// The live spectrum of range(0) points at 48 kHz minus 8 references made at 44.1 kHz and 4096
// points.
void BM_DifferenceAgainstEightReferences(benchmark::State& state) {
    const auto points = uint32_t(state.range(0));
    std::vector<double> hz(points / 2), live(points / 2), out(points / 2);
    for (size_t k = 0; k < hz.size(); ++k) {
        hz[k] = double(k) * 48000.0 / points;
        live[k] = -50.0 + double(k % 11);
    }
    std::vector<TargetCurve> references;
    for (int i = 0; i < 8; ++i)
        references.push_back(TargetCurve::FromTrace(Reference(44100, 4096), 0.0));
    for (auto _ : state) {
        for (const TargetCurve& reference : references) {
            TraceDifference::Fill(hz, live, reference, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_DifferenceAgainstEightReferences)
    ->Arg(4096)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);

void BM_ReadCsv(benchmark::State& state) {
    std::ostringstream out;
    TraceWriter::Write(out, *Reference(48000, uint32_t(state.range(0))), TraceWriter::Format::Csv);
    const std::string text = out.str();
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceReader::Parse(text, {})._pTrace);
}
BENCHMARK(BM_ReadCsv)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
