/*
 * Builds and reads immutable measurement curves: levels, and optionally phases, at strictly rising
 * frequencies. Make checks and stores the points, and FromBins reaches it after turning a spectrum
 * into points. Lookups rely on the order Make enforces: they find the first point above a
 * frequency and interpolate between its neighbours on a logarithmic frequency axis. Names pass
 * through CleanName both when a trace is made and when it is renamed.
 */
#include "dsp/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>

namespace {

// Indexed by the numeric value of TraceKind, so the order here must match the enumerators.
constexpr std::string_view kKindNames[] = {"live", "average", "peak", "imported"};

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Length of the UTF-8 sequence starting at text[i], or 0 if none is valid there.
size_t Utf8Length(std::string_view text, size_t i) {
    // Plain char may be signed; the conversion keeps bytes from 0x80 up from turning negative in
    // the comparisons below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80)
        return 1;
    size_t length = 0;
    uint32_t code = 0;
    // The lead byte gives the length and the top bits of the code. For C3 A9, C3 leaves 3, and 3 *
    // 64 + 0x29 = 0xE9. A stray continuation byte matches no branch and returns 0.
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The least code that needs each length, indexed by length. It rejects overlong forms such as
    // C0 80, which decodes to 0; the surrogate range and codes above 0x10FFFF are refused as well.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string_view TraceKindName(TraceKind kind) {
    const auto index = static_cast<size_t>(kind);
    // A value outside the table reads as "imported".
    return index < std::size(kKindNames) ? kKindNames[index] : kKindNames[3];
}

// Matches the exact spelling, case included, and leaves *pKind unchanged when no name fits.
bool TraceKindFromName(std::string_view name, TraceKind* pKind) {
    for (size_t i = 0; i < std::size(kKindNames); ++i) {
        if (name == kKindNames[i]) {
            *pKind = static_cast<TraceKind>(i);
            return true;
        }
    }
    return false;
}

std::string Trace::CleanName(std::string_view name) {
    std::string clean;
    for (size_t i = 0; i < name.size();) {
        const size_t length = Utf8Length(name, i);
        if (length == 0) {
            // Only one byte is skipped, so decoding resumes at the next one: A, FF, B becomes
            // "A?B".
            clean += '?';
            ++i;
            continue;
        }
        const auto b = static_cast<unsigned char>(name[i]);
        // Control characters, tabs and line breaks among them, become spaces, so a name stays on
        // one line.
        if (length == 1 && (b < 0x20 || b == 0x7F))
            clean += ' ';
        else
            clean.append(name.substr(i, length));
        i += length;
    }
    const size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    clean.erase(0, first);
    if (clean.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        // While the first byte to be dropped is a continuation byte, the cut would split a
        // character. Stepping back to its lead byte drops that character whole.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut;
        clean.resize(cut);
    }
    // Trailing spaces go last because the cut can leave a new one at the end.
    clean.erase(clean.find_last_not_of(' ') + 1);
    return clean;
}

// Checks everything before creating the trace, so a failure returns null with a reason and no
// partly filled object. On success *pError is not touched.
std::shared_ptr<const Trace> Trace::Make(std::string name, std::vector<double> frequencies,
                                         std::vector<double> levels, std::vector<double> phases,
                                         TraceFacts facts, std::string* pError) {
    const auto fail = [&](std::string reason) -> std::shared_ptr<const Trace> {
        if (pError != nullptr)
            *pError = std::move(reason);
        return nullptr;
    };
    if (frequencies.empty())
        return fail("no points");
    if (frequencies.size() > kMaxPoints)
        return fail("more than " + std::to_string(kMaxPoints) + " points");
    if (levels.size() != frequencies.size())
        return fail("levels and frequencies differ in number");
    if (!phases.empty() && phases.size() != frequencies.size())
        return fail("phases and frequencies differ in number");
    for (size_t i = 0; i < frequencies.size(); ++i) {
        const std::string point = "point " + std::to_string(i + 1) + ": ";
        const double f = frequencies[i];
        // The comparisons here and for the level are negated so that NaN fails them as well.
        if (!(f > 0.0 && f <= kMaxFrequency))
            return fail(point + "frequency " + Number(f) + " Hz is outside 0 to 1 MHz");
        // Equal neighbours are refused too: their ratio is 1, its logarithm 0, and the slope below
        // would divide by it.
        if (i > 0 && !(f > frequencies[i - 1]))
            return fail(point + "frequency " + Number(f) + " Hz does not rise above " +
                        Number(frequencies[i - 1]) + " Hz");
        if (!(std::abs(levels[i]) <= kMaxLevel))
            return fail(point + "level " + Number(levels[i]) + " dB is not a level");
        if (!phases.empty() && !std::isfinite(phases[i]))
            return fail(point + "phase " + Number(phases[i]) + " is not a phase");
    }
    std::shared_ptr<Trace> trace(new Trace);
    trace->_sName = CleanName(name);
    trace->_facts = std::move(facts);
    // Drops any fraction of a second from the creation time.
    trace->_facts._stCreated =
        std::chrono::time_point_cast<std::chrono::seconds>(trace->_facts._stCreated);
    trace->_vFrequency = std::move(frequencies);
    trace->_vLevel = std::move(levels);
    trace->_vPhase = std::move(phases);
    // The parameters have been moved from by now, so the slopes must read the stored vectors.
    const std::vector<double>& f = trace->_vFrequency;
    const std::vector<double>& l = trace->_vLevel;
    // One slope per gap, in dB per unit of natural log frequency; a single point has none. From
    // 100 Hz at 0 dB to 200 Hz at 6 dB it is 6 / 0.693, about 8.66.
    trace->_vSlope.resize(f.size() - 1);
    for (size_t i = 0; i + 1 < f.size(); ++i)
        trace->_vSlope[i] = (l[i + 1] - l[i]) / std::log(f[i + 1] / f[i]);
    return trace;
}

std::shared_ptr<const Trace> Trace::FromBins(std::string name, std::span<const double> levels,
                                             double binHz, TraceFacts facts, std::string* pError) {
    if (!(std::isfinite(binHz) && binHz > 0.0) || levels.size() < 2) {
        if (pError != nullptr)
            *pError = "no bins above DC";
        return nullptr;
    }
    std::vector<double> frequencies;
    std::vector<double> kept;
    frequencies.reserve(levels.size() - 1);
    kept.reserve(levels.size() - 1);
    // Starts at bin 1, as 0 Hz has no place on a log axis and Make would refuse it. With 256
    // levels 93.75 Hz apart, 255 points remain, up to 23906.25 Hz. Bins above kMaxFrequency are
    // left out rather than failing the whole trace.
    for (size_t k = 1; k < levels.size() && double(k) * binHz <= kMaxFrequency; ++k) {
        frequencies.push_back(double(k) * binHz);
        kept.push_back(levels[k]);
    }
    return Make(std::move(name), std::move(frequencies), std::move(kept), {}, std::move(facts),
                pError);
}

std::shared_ptr<const Trace> Trace::Renamed(std::string name) const {
    // Copies all the data, so holders of the present trace keep its old name.
    std::shared_ptr<Trace> trace(new Trace(*this));
    trace->_sName = CleanName(name);
    return trace;
}

double Trace::Interpolate(size_t upper, double hz) const {
    // upper: the first point above hz (upper_bound), so _vFrequency[upper - 1] <= hz.
    if (upper == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const size_t lower = upper - 1;
    // Must come before the end test: at exactly the last frequency upper equals the size, yet the
    // point has a level.
    if (hz == _vFrequency[lower])
        return _vLevel[lower];
    if (upper == _vFrequency.size())
        return std::numeric_limits<double>::quiet_NaN();
    // The fraction of the way on the log axis. Between 100 Hz at 0 dB and 400 Hz at 12 dB, 200 Hz
    // gives t = 0.5 and so 6 dB.
    const double t =
        std::log(hz / _vFrequency[lower]) / std::log(_vFrequency[upper] / _vFrequency[lower]);
    return _vLevel[lower] + t * (_vLevel[upper] - _vLevel[lower]);
}

double Trace::LevelAt(double hz) const {
    if (std::isnan(hz))
        return std::numeric_limits<double>::quiet_NaN();
    const auto upper = std::upper_bound(_vFrequency.begin(), _vFrequency.end(), hz);
    return Interpolate(static_cast<size_t>(upper - _vFrequency.begin()), hz);
}

void Trace::LevelsAt(std::span<const double> hz, std::span<double> out) const {
    // While the frequencies rise, the point above each lies at or after the one above the
    // previous: a walk forward finds it, so a whole spectrum costs one pass over both.
    const size_t count = std::min(hz.size(), out.size());
    const size_t size = _vFrequency.size();
    size_t upper = 0; // the first point above the previous frequency
    double previous = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < count; ++i) {
        const double f = hz[i];
        // Skipped before previous is updated: a NaN stored there would make the next comparison
        // false and hide a fall in frequency.
        if (std::isnan(f)) {
            out[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        // When the frequency falls, the walk cannot go back, so a binary search sets the position
        // afresh. Unsorted input thus still gets correct levels, at a higher cost.
        if (f < previous)
            upper = size_t(std::upper_bound(_vFrequency.begin(), _vFrequency.end(), f) -
                           _vFrequency.begin());
        previous = f;
        // Stepping past equal points too gives the same position as upper_bound, which Interpolate
        // expects.
        while (upper < size && _vFrequency[upper] <= f)
            ++upper;
        out[i] = Interpolate(upper, f);
    }
}

std::string Trace::DefaultName(std::chrono::system_clock::time_point created) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(created);
    std::tm local{};
    // Uses the local time zone and fills the caller's own structure, not the shared one of
    // localtime.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return text;
}
