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
    const SpectrumAnalyser* const one[] = {&analyser};
    return WriteSpectrumCsv(out, one);
}

bool WriteSpectrumCsv(std::ostream& out, std::span<const SpectrumAnalyser* const> channels) {
    if (channels.empty()) {
        return false;
    }
    const SpectrumAnalyser& first = *channels[0];
    const bool peaks = !first.Peaks().empty();
    const bool averages = !first.Averages().empty();
    const bool numbered = channels.size() > 1;
    std::string line = "frequency_hz";
    const auto columns = [&](const char* name) {
        for (size_t c = 0; c < channels.size(); ++c) {
            line += ',';
            line += name;
            if (numbered) {
                line += '_' + std::to_string(c + 1);
            }
        }
    };
    columns("level_dbfs");
    if (peaks) {
        columns("peak_dbfs");
    }
    if (averages) {
        columns("average_dbfs");
    }
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    const size_t bins = first.Levels().size();
    for (uint32_t k = 0; k < bins; ++k) {
        char text[64];
        line.assign(text, std::to_chars(text, text + sizeof text, first.BinFrequency(k)).ptr);
        for (const SpectrumAnalyser* pChannel : channels) {
            AppendLevel(line, pChannel->Levels()[k]);
        }
        for (const SpectrumAnalyser* pChannel : channels) {
            if (peaks) {
                AppendLevel(line, pChannel->Peaks()[k]);
            }
        }
        for (const SpectrumAnalyser* pChannel : channels) {
            if (averages) {
                AppendLevel(line, pChannel->Averages()[k]);
            }
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    out.flush();
    return static_cast<bool>(out);
}
