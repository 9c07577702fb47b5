// Fuzz target for the trace reader: the input becomes the text of a trace file. Random bytes
// rarely look like one, so the first byte may instead pick a small real file (our trace CSV, our
// spectrum CSV, the measurement tools' text with comments, a heading and CR LF) that the rest of
// the input cuts short and patches byte by byte. Each run checks the reader's contract: a trace or
// an error, never both; an error that names its line; a trace that keeps the invariants of Trace;
// the same answer whether the text is parsed whole or read from a stream in pieces; and a trace
// that, written in either format and read again, comes back the same without a note. A broken
// contract ends the run with abort(), which the fuzzing engine reports with the input.
//
// Built with libFuzzer when the compiler has it, else with tests/support/SeededFuzzDriver.cpp
// (see tests/dsp/CMakeLists.txt).

#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"
#include "tests/support/FuzzInput.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string>& Seeds() {
    static const std::vector<std::string> seeds = {
        "# Orvane trace\n# name: Room left\n# kind: average\n# created: 2026-12-17T13:45:02Z\n"
        "# channel: 2\n# rate_hz: 48000\n# fft_size: 4096\n# window: Hann\n# weighting: A\n"
        "# calibration: dBFS\n# colour: 3\n# shown: no\nfrequency_hz,level_db,phase_deg\n"
        "11.71875,-57.93,12.5\n23.4375,-60.125,-170\n35.15625,-61,0\n46.875,-59.5,90.25\n",
        "frequency_hz,level_dbfs,peak_dbfs,average_dbfs\n0,-90.00,-80.00,-85.00\n"
        "93.75,-60.00,-55.50,-58.25\n187.5,-40.12,-38.00,-39.99\n281.25,-70.00,-65.00,-66.00\n",
        "* Measurement exported\n* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n20.000\t85.1\t-12.0\n"
        "25.000\t86.3\t-14.5\n31.500\t 87.0\t-20.25\n40.000\t88.5\t1e1\n",
        "\xEF\xBB\xBF"
        "Frequency Magnitude\r\n10 -3\r\n100 -6.5\r\n1000 -9\r\n10000 +1.5e0\r\n",
    };
    return seeds;
}

// Byte 0 picks raw input or a seed. For a seed: bytes 1-2 the length to cut it to (kept whole if
// longer), then records of 3 bytes: where (2 bytes, modulo the length) and the new value.
std::string MakeText(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    const std::vector<std::string>& seeds = Seeds();
    const size_t pick = data[0] % (seeds.size() + 1);
    if (pick == seeds.size())
        return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text = seeds[pick];
    if (size >= 3) {
        const size_t cut = size_t(data[1]) | size_t(data[2]) << 8;
        if (cut < text.size())
            text.resize(cut);
    }
    for (size_t i = 3; i + 3 <= size && !text.empty(); i += 3)
        text[(size_t(data[i]) | size_t(data[i + 1]) << 8) % text.size()] = char(data[i + 2]);
    return text;
}

void CheckTrace(const Trace& trace) {
    Check(trace.Size() >= 1 && trace.Size() <= Trace::kMaxPoints, "points within the limit");
    Check(trace.Levels().size() == trace.Size(), "one level a point");
    Check(!trace.HasPhase() || trace.Phases().size() == trace.Size(), "one phase a point");
    for (size_t i = 0; i < trace.Size(); ++i) {
        const double f = trace.Frequencies()[i];
        Check(f > 0.0 && f <= Trace::kMaxFrequency, "frequency within range");
        Check(i == 0 || f > trace.Frequencies()[i - 1], "frequencies rise");
        Check(std::abs(trace.Levels()[i]) <= Trace::kMaxLevel, "level within range");
        Check(!trace.HasPhase() || std::isfinite(trace.Phases()[i]), "phase finite");
        Check(trace.LevelAt(f) == trace.Levels()[i], "a point reads its own level");
    }
    Check(std::isnan(trace.LevelAt(trace.LowestFrequency() * 0.5)), "no level below the range");
    Check(trace.Name() == Trace::CleanName(trace.Name()), "the name is clean");
}

bool Same(const Trace& a, const Trace& b) {
    const auto equal = [](std::span<const double> x, std::span<const double> y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    };
    return a.Name() == b.Name() && a.Facts() == b.Facts() &&
           equal(a.Frequencies(), b.Frequencies()) && equal(a.Levels(), b.Levels()) &&
           equal(a.Phases(), b.Phases());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = MakeText(data, size);
    const TraceReader::Result parsed = TraceReader::Parse(text, {});
    Check(!parsed._pTrace != parsed._sError.empty(), "a trace or an error");
    if (!parsed._pTrace) {
        Check(parsed._sError.starts_with("line ") || parsed._sError == "empty file" ||
                  parsed._sError.starts_with("no points"),
              "an error names its line");
    }

    std::istringstream in(text);
    const TraceReader::Result read = TraceReader::Read(in, {});
    Check(read._sError == parsed._sError && read._sNote == parsed._sNote &&
              read._nSkipped == parsed._nSkipped && read._vOtherFacts == parsed._vOtherFacts,
          "a stream reads as the whole text parses");
    Check(!read._pTrace == !parsed._pTrace &&
              (!read._pTrace || Same(*read._pTrace, *parsed._pTrace)),
          "a stream gives the same trace");
    if (!parsed._pTrace)
        return 0;

    CheckTrace(*parsed._pTrace);
    for (const auto format : {TraceWriter::Format::Csv, TraceWriter::Format::Text}) {
        std::ostringstream out;
        Check(TraceWriter::Write(out, *parsed._pTrace, format), "the trace writes");
        const TraceReader::Result again = TraceReader::Parse(out.str(), {});
        Check(again._pTrace != nullptr, "a written trace reads back");
        Check(again._sNote.empty(), "a written trace reads back without a note");
        Check(Same(*again._pTrace, *parsed._pTrace), "a written trace reads back the same");
    }
    return 0;
}
