/*
 * Reads a microphone's calibration text into points of rising frequency and turns them into
 * corrections for a spectrum. Load takes the file into memory and hands it to Parse, which goes
 * line by line and gives up at the first bad one, so no partial result comes back. The checks in
 * Parse are what Deviation builds on: its binary search and its logarithms need positive, strictly
 * rising frequencies. FillPowerGains asks Deviation once for each bin.
 */
#include "dsp/CalibrationFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr size_t kMaxBytes = 4u << 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// A number spanning all of token (strtod in the "C" manner: '.' decimal mark, no locale).
bool ToNumber(std::string token, double* pValue) {
    if (token.empty()) {
        return false;
    }
    std::istringstream in(token);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // Reaching eof proves that the whole token was used: "12x" is refused, and so are infinities.
    if (in.fail() || !in.eof() || !std::isfinite(value)) {
        return false;
    }
    *pValue = value;
    return true;
}

// The number after "Sens Factor" and "=", up to "dB". *pNamed: the line names a Sens Factor;
// false also when that has no number.
bool FindSensFactor(std::string_view line, double* pValue, bool* pNamed) {
    // Lower-casing keeps the length, so positions found in the copy fit the original line too.
    // "Sens Factor =-1.5dB" gives -1.5.
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t at = lower.find("sens factor");
    if (at == std::string::npos) {
        *pNamed = false;
        return false;
    }
    *pNamed = true;
    const size_t eq = lower.find('=', at);
    if (eq == std::string::npos) {
        return false;
    }
    size_t end = lower.find("db", eq);
    // Without a dB the number ends at a comma or quote, or else at the end of the line.
    if (end == std::string::npos) {
        end = lower.find_first_of(",\"", eq);
    }
    const std::string_view number =
        Trim(std::string_view(line).substr(eq + 1, end == std::string::npos ? end : end - eq - 1));
    return ToNumber(std::string(number), pValue);
}

} // namespace

std::optional<CalibrationFile> CalibrationFile::Parse(std::string_view text, std::string* pError) {
    CalibrationFile file;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        if (pError) {
            *pError = "line " + std::to_string(lineNumber) + ": " + reason;
        }
        return std::nullopt;
    };
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        // Trimming also removes the '\r' of a CRLF line end, which the split at '\n' leaves.
        line = Trim(line);
        if (line.empty()) {
            continue;
        }
        bool named = false;
        double sens = 0;
        // Looked for before the comment test, since the factor may stand in a quoted line that
        // would otherwise be skipped.
        const bool hasSens = FindSensFactor(line, &sens, &named);
        if (named) {
            if (!hasSens) {
                return fail("the Sens Factor has no number in dB");
            }
            file._oSensFactor = sens;
            continue;
        }
        if (line.front() == '*' || line.front() == '"') {
            continue;
        }
        // Once a point is stored, such a line no longer passes as a heading and goes on to the
        // column and number checks.
        if (file._vPoints.empty() && std::isalpha(static_cast<unsigned char>(line.front()))) {
            continue;
        }

        std::string fields(line);
        // The whole line decides what a comma means: "1000;-0,5" becomes "1000 -0.5", and so does
        // "1000,-0.5", which has no semicolon.
        const bool semicolons = fields.find(';') != std::string::npos;
        for (char& c : fields) {
            if (c == ';' || c == '\t') {
                c = ' ';
            } else if (c == ',') {
                c = semicolons ? '.' : ' ';
            }
        }
        std::vector<std::string> tokens;
        std::istringstream split(fields);
        for (std::string token; split >> token;) {
            tokens.push_back(token);
        }
        if (tokens.size() < 2) {
            return fail("expected a frequency in Hz and a deviation in dB");
        }
        if (tokens.size() > 3) {
            return fail("more than three columns (frequency, dB, phase)");
        }
        Point point{};
        double phase = 0;
        if (!ToNumber(tokens[0], &point._dFrequency)) {
            return fail("the frequency \"" + tokens[0] + "\" is not a number");
        }
        if (!ToNumber(tokens[1], &point._dDeviation)) {
            return fail("the deviation \"" + tokens[1] + "\" is not a number");
        }
        if (tokens.size() == 3 && !ToNumber(tokens[2], &phase)) {
            return fail("the phase \"" + tokens[2] + "\" is not a number");
        }
        if (!(point._dFrequency > 0)) {
            return fail("the frequency must be above 0 Hz");
        }
        if (std::abs(point._dDeviation) > 100.0) {
            return fail("a deviation of more than 100 dB is not a microphone's");
        }
        // Deviation's binary search relies on this order. A repeated frequency is refused as well,
        // as it would have two deviations.
        if (!file._vPoints.empty() && point._dFrequency <= file._vPoints.back()._dFrequency) {
            return fail("the frequency does not rise above the line before");
        }
        file._vPoints.push_back(point);
    }
    if (file._vPoints.empty()) {
        return fail("no calibration points (lines of frequency and dB)");
    }
    return file;
}

std::optional<CalibrationFile> CalibrationFile::Load(const std::string& path, std::string* pError) {
    auto fail = [&](const std::string& reason) {
        if (pError) {
            *pError = path + ": " + reason;
        }
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    std::string text;
    char buffer[65536];
    // The last read is usually short and sets the fail bit; testing gcount keeps its bytes from
    // being lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxBytes) {
            return fail("is larger than 4 MB, not a calibration file");
        }
    }
    if (in.bad()) {
        return fail("cannot be read (input error)");
    }
    std::string error;
    std::optional<CalibrationFile> file = Parse(text, &error);
    if (!file) {
        return fail(error);
    }
    return file;
}

double CalibrationFile::Deviation(double hz) const {
    const std::vector<Point>& p = _vPoints;
    if (p.empty()) {
        return 0.0;
    }
    // Written negated so that a NaN also ends here instead of reaching the search.
    if (!(hz > p.front()._dFrequency)) {
        return p.front()._dDeviation;
    }
    if (hz >= p.back()._dFrequency) {
        return p.back()._dDeviation;
    }
    // hz now lies strictly between the end points, so upper is neither the first point nor the
    // end, and both neighbours exist.
    const auto upper = std::upper_bound(p.begin(), p.end(), hz,
                                        [](double f, const Point& q) { return f < q._dFrequency; });
    const Point& b = *upper;
    const Point& a = *(upper - 1);
    // Between 100 Hz at 0 dB and 10000 Hz at 2 dB, 1000 Hz gives t = 0.5 and so 1 dB.
    const double t = std::log(hz / a._dFrequency) / std::log(b._dFrequency / a._dFrequency);
    return a._dDeviation + t * (b._dDeviation - a._dDeviation);
}

void CalibrationFile::FillPowerGains(double binHz, uint32_t nBins, double* pOut) const {
    for (uint32_t k = 0; k < nBins; ++k) {
        // A deviation of +1 dB gives a gain of about 0.794; without points each gain is 1.
        pOut[k] = std::pow(10.0, -Deviation(k * binHz) / 10.0);
    }
}
