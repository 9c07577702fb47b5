/*
 * Collects an analyser's result into a plain value and prints it as JSON. Read copies the peak,
 * turns the displayed levels back into powers for the distortion analysis and then adds the
 * calibration offset; it leaves _oLeq and _oLufs empty for its caller to fill. Json writes the
 * fields in a fixed order and relies on Number to print null for a value that is absent or not
 * finite.
 */
#include "dsp/MeasurementReport.h"

#include "dsp/Dbfs.h"
#include "dsp/SpectrumAnalyser.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// A JSON number with up to 4 decimals (trailing zeros dropped), or null when not finite.
std::string Number(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return "null";
    // to_chars writes the shortest text that reads back as the same double, so -6.02059 is rounded
    // to -6.0206 and printed just so.
    double rounded = std::round(*value * 1e4) / 1e4;
    if (rounded == 0.0)
        rounded = 0.0; // never "-0"
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, rounded).ptr);
}

} // namespace

MeasurementReport MeasurementReport::Read(const SpectrumAnalyser& analyser) {
    MeasurementReport report;
    report._weighting = analyser.Options()._weighting;
    report._bCalibrated = analyser.SplOffset().has_value();
    // Without a result only the weighting and the calibration flag are filled in; the rest keeps
    // its defaults.
    if (!analyser.HasResult())
        return report;
    report._peak = analyser.Peak();
    // A calibrated device's levels in dB SPL.
    const double offset = analyser.SplOffset().value_or(0.0);
    if (report._peak._bValid)
        report._peak._dLevel += offset;
    // The distortion comes from the averages when there are some, while the peak above is whatever
    // the analyser reports.
    const std::span<const double> levels =
        analyser.Averages().empty() ? analyser.Levels() : analyser.Averages();
    // Bins 0..N/2: the last one, at half the rate, is not analysed and holds nothing.
    std::vector<double> power(levels.size() + 1, 0.0);
    // A level at the floor stands for no signal, so it becomes exactly zero power instead of
    // adding a tiny amount in each such bin.
    for (size_t k = 0; k < levels.size(); ++k)
        power[k] = levels[k] <= Dbfs::kFloor ? 0.0 : analyser.PowerOf(levels[k]);
    const DistortionAnalyser distortion(analyser.Options()._window, analyser.Points(),
                                        analyser.SampleRate());
    // The analysis runs on uncalibrated levels against Dbfs::kFullScale. The offset is added
    // afterwards to absolute levels only; ratios such as THD and a harmonic's _dRelative do not
    // change with calibration.
    report._distortion = distortion.Read(power.data(), 0.0, Dbfs::kFullScale);
    report._distortion._dLevel += offset;
    for (HarmonicLevel& harmonic : report._distortion._vHarmonics)
        harmonic._dLevel += offset;
    return report;
}

std::string MeasurementReport::Json() const {
    const DistortionReading& d = _distortion;
    // An invalid reading is passed on as nullopt, so its default numbers are never printed as if
    // measured.
    const auto tone = [&d](double value) {
        return d._bValid ? std::optional<double>(value) : std::nullopt;
    };
    const auto peak = [this](double value) {
        return _peak._bValid ? std::optional<double>(value) : std::nullopt;
    };
    std::string json = "{\n";
    // Each field ends in a comma, which is valid JSON only because the harmonics array follows the
    // last one. Values are inserted as they are, so a string must bring its own quotes.
    const auto field = [&json](const char* key, const std::string& value) {
        json += "  \"";
        json += key;
        json += "\": ";
        json += value;
        json += ",\n";
    };
    field("peak_hz", Number(peak(_peak._dFrequency)));
    field("peak_db", Number(peak(_peak._dLevel)));
    field("thd_db", Number(tone(d._dThdDb)));
    field("thd_percent", Number(tone(d._dThdPercent)));
    field("thdn_db", Number(tone(d._dThdNDb)));
    field("snr_db", Number(tone(d._dSnrDb)));
    field("sinad_db", Number(tone(d._dSinadDb)));
    field("leq_db", Number(_oLeq));
    field("lufs_integrated", Number(_oLufs));
    std::string letter = "\"";
    letter.append(FrequencyWeighting::Letter(_weighting));
    letter += '"';
    field("weighting", letter);
    field("calibrated", _bCalibrated ? "true" : "false");
    json += "  \"harmonics\": [";
    for (size_t i = 0; d._bValid && i < d._vHarmonics.size(); ++i) {
        const HarmonicLevel& h = d._vHarmonics[i];
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"order\": ";
        json += std::to_string(h._iOrder);
        json += ", \"hz\": ";
        json += Number(h._dFrequency);
        json += ", \"db\": ";
        json += Number(h._dLevel);
        json += ", \"dbc\": ";
        json += Number(h._dRelative);
        json += '}';
    }
    // With no entries the bracket closes on the same line, giving an empty list.
    json += d._bValid && !d._vHarmonics.empty() ? "\n  ]\n}\n" : "]\n}\n";
    return json;
}
