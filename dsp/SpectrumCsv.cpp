#include "dsp/SpectrumCsv.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string>

#include "dsp/SpectrumAnalyser.h"

namespace {

// ",-12.34": a level with two decimals; a value that rounds to zero is written "0.00", never
// "-0.00".
void AppendLevel(std::string& line, double level) {
    double rounded = std::round(level * 100.0) / 100.0;
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 2);
    line += ',';
    line.append(text, result.ptr);
}

} // namespace

bool WriteSpectrumCsv(std::ostream& out, const SpectrumAnalyser& analyser) {
    const std::span<const double> levels = analyser.Levels();
    const std::span<const double> peaks = analyser.Peaks();
    const std::span<const double> averages = analyser.Averages();
    std::string line = "frequency_hz,level_dbfs";
    if (!peaks.empty()) {
        line += ",peak_dbfs";
    }
    if (!averages.empty()) {
        line += ",average_dbfs";
    }
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    for (uint32_t k = 0; k < levels.size(); ++k) {
        char text[64];
        line.assign(text, std::to_chars(text, text + sizeof text, analyser.BinFrequency(k)).ptr);
        AppendLevel(line, levels[k]);
        if (!peaks.empty()) {
            AppendLevel(line, peaks[k]);
        }
        if (!averages.empty()) {
            AppendLevel(line, averages[k]);
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    out.flush();
    return static_cast<bool>(out);
}
