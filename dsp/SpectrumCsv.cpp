/*
 * Turns the current results of one or more analysers into CSV text, either one row per transform
 * bin or one row per octave band. Both writers take the transform size, weighting and dB SPL
 * offset from the first channel, so the channels must have been analysed alike. The header is
 * built first, and each row then repeats its column order: by quantity, then by channel. Levels
 * keep the analyser's dB scale until they are written, when the SPL offset is added. One string is
 * reused as the line buffer.
 */
#include "dsp/SpectrumCsv.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/Dbfs.h"
#include "dsp/OctaveBands.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/TargetCurve.h"
#include "dsp/TraceDifference.h"
#include "dsp/WindowFunction.h"

namespace {

// ",-12.34": a level with two decimals; a value that rounds to zero is written "0.00", never
// "-0.00".
void AppendLevel(std::string& line, double level) {
    double rounded = std::round(level * 100.0) / 100.0;
    // Negative zero compares equal to zero, so this assignment drops its sign. For example -0.004
    // becomes -0.4, rounds to -0.0 and would otherwise be printed as "-0.00".
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 2);
    line += ',';
    // to_chars writes no terminating null, so the end of the number comes from result.ptr.
    line.append(text, result.ptr);
}

// ",level_dbfs_2(A)": a column's name, numbered by channel when there are several, with the
// letter of a weighting other than Z.
void AppendColumn(std::string& line, const char* name, size_t channel, bool numbered,
                  WeightingKind weighting) {
    line += ',';
    line += name;
    // Channels count from 0 in the code and from 1 in the names: channel 1 becomes "_2".
    if (numbered) {
        line += '_' + std::to_string(channel + 1);
    }
    if (weighting != WeightingKind::Z) {
        line += '(';
        line += FrequencyWeighting::Letter(weighting);
        line += ')';
    }
}

} // namespace

// Wraps the analyser in an array of one, so numbering is off and the reference stays at its null
// default.
bool WriteSpectrumCsv(std::ostream& out, const SpectrumAnalyser& analyser) {
    const SpectrumAnalyser* const one[] = {&analyser};
    return WriteSpectrumCsv(out, one);
}

bool WriteSpectrumCsv(std::ostream& out, std::span<const SpectrumAnalyser* const> channels,
                      const TracePtr& reference) {
    if (channels.empty()) {
        return false;
    }
    // The first channel decides which optional columns exist. The row loops then index the peaks
    // and averages of every channel, so all must hold as many entries as the first.
    const SpectrumAnalyser& first = *channels[0];
    const bool peaks = !first.Peaks().empty();
    const bool averages = !first.Averages().empty();
    const bool numbered = channels.size() > 1;
    const WeightingKind weighting = first.Options()._weighting;
    // A calibrated device's levels in dB SPL: the offset added to every level.
    const std::optional<double> spl = first.SplOffset();
    const double offset = spl.value_or(0.0);
    std::string line = "frequency_hz";
    // Adds one quantity's column for each channel, which groups the header as
    // level_dbfs_1,level_dbfs_2,peak_dbfs_1,peak_dbfs_2.
    const auto columns = [&](const char* name) {
        for (size_t c = 0; c < channels.size(); ++c) {
            AppendColumn(line, (name + std::string(spl ? "_dbspl" : "_dbfs")).c_str(), c, numbered,
                         weighting);
        }
    };
    columns("level");
    if (peaks) {
        columns("peak");
    }
    if (averages) {
        columns("average");
    }
    const size_t bins = first.Levels().size();
    // The reference at every bin, and each channel's difference from it.
    std::vector<double> referenceLevels;
    std::vector<std::vector<double>> differences;
    if (reference) {
        line += ",reference_db";
        for (size_t c = 0; c < channels.size(); ++c) {
            // Passing Z keeps the weighting letter off the difference columns, whatever weighting
            // the levels have.
            AppendColumn(line, "difference_db", c, numbered, WeightingKind::Z);
        }
        std::vector<double> hz(bins);
        // The bin frequencies are gathered once, since the reference lookup and every channel's
        // difference need the same list.
        for (uint32_t k = 0; k < bins; ++k) {
            hz[k] = first.BinFrequency(k);
        }
        referenceLevels.resize(bins);
        reference->LevelsAt(hz, referenceLevels);
        // A zero offset makes the curve the reference's own levels, unshifted.
        const TargetCurve target = TargetCurve::FromTrace(reference, 0.0);
        for (const SpectrumAnalyser* pChannel : channels) {
            differences.emplace_back(bins);
            TraceDifference::Fill(hz, pChannel->Levels(), target, differences.back());
        }
    }
    // A value that is not finite leaves only its comma, so later fields stay under their headings.
    // The row for 0 Hz takes this path, as trace points lie above 0 Hz.
    const auto appendIfKnown = [](std::string& to, double value) {
        if (std::isfinite(value)) {
            AppendLevel(to, value);
        } else {
            to += ',';
        }
    };
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    for (uint32_t k = 0; k < bins; ++k) {
        char text[64];
        // Without a format to_chars picks the shortest text that reads back to the same double:
        // bin 1 at 48000 Hz and 512 points gives "93.75". Assigning also discards the previous
        // row.
        line.assign(text, std::to_chars(text, text + sizeof text, first.BinFrequency(k)).ptr);
        for (const SpectrumAnalyser* pChannel : channels) {
            AppendLevel(line, pChannel->Levels()[k] + offset);
        }
        // Peaks and averages have their own loops over the channels because the header lists all
        // channels of one quantity before the next.
        for (const SpectrumAnalyser* pChannel : channels) {
            if (peaks) {
                AppendLevel(line, pChannel->Peaks()[k] + offset);
            }
        }
        for (const SpectrumAnalyser* pChannel : channels) {
            if (averages) {
                AppendLevel(line, pChannel->Averages()[k] + offset);
            }
        }
        if (reference) {
            appendIfKnown(line, referenceLevels[k]);
            for (const std::vector<double>& difference : differences) {
                appendIfKnown(line, difference[k]);
            }
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    // Flushing first lets a failure to write buffered text show in the stream state that is
    // returned.
    out.flush();
    return static_cast<bool>(out);
}

// Works column by column, then prints row by row: every band level is computed and kept in columns
// before the header goes out.
bool WriteBandsCsv(std::ostream& out, std::span<const SpectrumAnalyser* const> channels,
                   int fraction) {
    // Both checks come before any output, so a refused call leaves the stream untouched.
    if (channels.empty() || !OctaveBands::IsValidFraction(fraction)) {
        return false;
    }
    const SpectrumAnalyser& first = *channels[0];
    const uint32_t n = first.Points();
    // One band layout and one scale serve all channels, which is why they must share size, rate
    // and window.
    const OctaveBands bands(fraction, first.SampleRate(), n);
    const double scale =
        OctaveBands::PowerScale(WindowFunction(first.Options()._window), n, Dbfs::kFullScale);
    const WeightingKind weighting = first.Options()._weighting;
    const std::optional<double> spl = first.SplOffset();
    const double offset = spl.value_or(0.0);
    // Per channel: the averages while averaging is on (what a band is read from), else the
    // frame's levels, then the held peaks.
    std::vector<std::vector<double>> columns;
    std::string line = "band_centre_hz,nominal";
    // Appends one quantity for each channel, both its header name and its band values, so names
    // and columns stay in step. An empty span ends the call before either is added, which leaves
    // the quantity out.
    const auto add = [&](const char* name, auto levelsOf) {
        for (size_t c = 0; c < channels.size(); ++c) {
            const SpectrumAnalyser& channel = *channels[c];
            const std::span<const double> levels = levelsOf(channel);
            if (levels.empty()) {
                return;
            }
            // Decibels cannot be summed directly, so each level goes back to power first. Two
            // equal bins at -20 dB together make about -17 dB, not -40.
            std::vector<double> power(levels.size());
            for (size_t k = 0; k < levels.size(); ++k) {
                power[k] = channel.PowerOf(levels[k]);
            }
            columns.emplace_back(bands.Bands().size());
            bands.Levels(power.data(), nullptr, scale, columns.back().data());
            // The offset is added to the finished band level. Adding dB there equals scaling the
            // summed power, so it need not be applied to each bin.
            for (double& level : columns.back()) {
                level += offset;
            }
            AppendColumn(line, (name + std::string(spl ? "_dbspl" : "_dbfs")).c_str(), c,
                         channels.size() > 1, weighting);
        }
    };
    add("level",
        [](const SpectrumAnalyser& a) { return a.Averages().empty() ? a.Levels() : a.Averages(); });
    add("peak", [](const SpectrumAnalyser& a) { return a.Peaks(); });
    // The header can end only here, since both add calls extend it.
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    for (size_t b = 0; b < bands.Bands().size(); ++b) {
        const OctaveBand& band = bands.Bands()[b];
        char text[64];
        line.assign(text, std::to_chars(text, text + sizeof text, band._dCentre,
                                        std::chars_format::fixed, 3)
                              .ptr);
        line += ',';
        line += band._sNominal;
        for (const std::vector<double>& column : columns) {
            AppendLevel(line, column[b]);
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    out.flush();
    return static_cast<bool>(out);
}
