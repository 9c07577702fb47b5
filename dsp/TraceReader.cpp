/*
 * Turns the text of a spectrum file into a Trace, line by line, or says in words why it cannot.
 * Parse cuts a string into lines and Read does so for a stream; both feed a Parser until it
 * returns false, then call Finish once. Load opens a path, goes through Read and puts the path in
 * front of the messages. A bad value skips its line and reading goes on, while a break in
 * structure, such as frequencies that do not rise, refuses the whole file. Header facts and column
 * names count only until the columns are fixed.
 */
#include "dsp/TraceReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

// Larger than any index a row can have, so the bounds test in Point treats a missing column like a
// row that is too short.
constexpr size_t kNoColumn = SIZE_MAX;

// The result is a view into text and lives no longer than it. A '\r' is not trimmed here; Feed
// takes one off the end first.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\f\v");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\f\v") - first + 1);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

// The field in quotes for a message, shortened on a character boundary.
std::string Quoted(std::string_view field) {
    constexpr size_t kShown = 24;
    size_t cut = field.size();
    if (cut > kShown) {
        cut = kShown;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its start.
        // With a two-byte character at bytes 23 and 24, field[24] is a continuation and the cut
        // becomes 23.
        while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::string quoted(1, '"');
    quoted.append(field.substr(0, cut));
    quoted.append(cut < field.size() ? "...\"" : "\"");
    return quoted;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Takes the whole field or nothing: "12dB" stops from_chars early, so end falls short. from_chars
// ignores the locale, so the decimal sign is a point everywhere. It refuses a leading '+', hence
// the removal, but accepts "nan" and "inf", which isfinite then turns away.
std::optional<double> ParseNumber(std::string_view field) {
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Both bounds are inclusive. Trailing text, an empty field and a value too large for long long
// give nullopt too, so callers can narrow the result with a plain cast.
std::optional<long long> ParseInteger(std::string_view field, long long least, long long most) {
    long long value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
        value < least || value > most)
        return std::nullopt;
    return value;
}

// "2026-12-17T13:45:02Z", the form TraceWriter writes.
std::optional<std::chrono::system_clock::time_point> ParseTime(std::string_view text) {
    using namespace std::chrono;
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // The clock counts nanoseconds in 64 bits: it ends in 2262.
    const auto y = ParseInteger(text.substr(0, 4), 1970, 2200);
    const auto mo = ParseInteger(text.substr(5, 2), 1, 12);
    const auto d = ParseInteger(text.substr(8, 2), 1, 31);
    const auto h = ParseInteger(text.substr(11, 2), 0, 23);
    const auto mi = ParseInteger(text.substr(14, 2), 0, 59);
    // 60 admits a leap second; the sum at the end carries it over, so 23:59:60 becomes 00:00:00 of
    // the next day.
    const auto s = ParseInteger(text.substr(17, 2), 0, 60);
    if (!y || !mo || !d || !h || !mi || !s)
        return std::nullopt;
    const year_month_day date{year{int(*y)}, month{unsigned(*mo)}, day{unsigned(*d)}};
    // Each part can be in range while the date does not exist, such as 30 February.
    if (!date.ok())
        return std::nullopt;
    return sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s};
}

// Why the line is not text, or empty if it is: NUL, control characters, invalid UTF-8.
std::string NotText(std::string_view line) {
    for (size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b == 0)
            return "not text (a NUL byte)";
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\f' && b != '\v') {
            char text[48];
            std::snprintf(text, sizeof text, "not text (control character 0x%02X)", b);
            return text;
        }
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The high bits of the lead byte give the length of the sequence. 0 marks a byte that
        // cannot start one: a stray continuation byte, or 0xF8 and above.
        size_t length = (b & 0xE0) == 0xC0   ? 2
                        : (b & 0xF0) == 0xE0 ? 3
                        : (b & 0xF8) == 0xF0 ? 4
                                             : 0;
        uint32_t code = length == 2 ? b & 0x1Fu : length == 3 ? b & 0x0Fu : b & 0x07u;
        bool valid = length != 0 && i + length <= line.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(line[i + k]);
            valid = (c & 0xC0) == 0x80;
            code = code << 6 | (c & 0x3Fu);
        }
        // The smallest code for each length, indexed by length. A small code in a longer form is
        // invalid: C0 80 decodes to 0, below 0x80. Surrogates and codes above 0x10FFFF are refused
        // as well.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < kLeast[length] || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return "not text (invalid UTF-8)";
        i += length;
    }
    return {};
}

// A row of column names starts with a letter or a quote; "nan" and "inf" are bad points instead.
bool IsHeading(std::string_view line) {
    if (!std::isalpha(static_cast<unsigned char>(line.front())) && line.front() != '"')
        return false;
    const std::string first = Lower(line.substr(0, line.find_first_of(" \t,")));
    return first != "nan" && first != "inf" && first != "infinity";
}

// One comma anywhere makes the whole line comma-separated, and empty fields then count: "20,,5"
// gives three, so later columns keep their places. Without a comma, runs of spaces and tabs
// separate and no field is empty. The fields are views into line.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    if (line.find(',') != std::string_view::npos) {
        size_t start = 0;
        while (true) {
            const size_t comma = line.find(',', start);
            fields.push_back(Trim(line.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        return fields;
    }
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Takes the file line by line; says when to stop (a refusal) and builds the result at the end.
class Parser {
public:
    explicit Parser(const TraceReader::Options& options) : _options(options) {}

    // False once the file is refused; no further line is wanted then.
    bool Feed(std::string_view line) {
        ++_nLine;
        if (_nLine > TraceReader::kMaxLines)
            return Refuse("more than " + std::to_string(TraceReader::kMaxLines) + " lines");
        if (line.size() > TraceReader::kMaxLineBytes)
            return Refuse("longer than " + std::to_string(TraceReader::kMaxLineBytes) +
                          " bytes; not a trace file");
        // Only the first line can hold a byte order mark. The UTF-16 marks are looked for before
        // NotText runs, since it would refuse the same bytes with a vaguer reason.
        if (_nLine == 1) {
            if (line.starts_with("\xEF\xBB\xBF"))
                line.remove_prefix(3);
            else if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF"))
                return Refuse("UTF-16 text; save the file as UTF-8");
        }
        if (const std::string why = NotText(line); !why.empty())
            return Refuse(why);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty())
            return true;
        if (line.front() == '#' || line.front() == '*') {
            // Facts count only above the column row and the first data row; later comments are
            // passed over.
            if (_vFrequency.empty() && !_bColumnsKnown)
                Fact(Trim(line.substr(1)));
            return true;
        }
        // Only one heading is taken; a second row of names goes to Point and is treated as data.
        if (_vFrequency.empty() && !_bColumnsKnown && !_bHeadingSeen && IsHeading(line))
            return Heading(line);
        return Point(line);
    }

    // An error that ends reading: a stream that failed, for instance.
    void Fail(std::string reason) { _sError = std::move(reason); }

    // Call once, after the last line, because it moves the members out. An error discards the
    // points read before it, yet the result still carries the skip count and the other facts.
    TraceReader::Result Finish(bool bEmpty) {
        TraceReader::Result result;
        result._vOtherFacts = std::move(_vOtherFacts);
        result._nSkipped = _nSkipped;
        if (!_sError.empty()) {
            result._sError = std::move(_sError);
            return result;
        }
        if (_vFrequency.empty()) {
            if (bEmpty)
                result._sError = "empty file";
            else if (_nSkipped > 0)
                result._sError = "no points: " + SkippedNote();
            else
                result._sError =
                    "no points in " + std::to_string(_nLine) + (_nLine == 1 ? " line" : " lines");
            return result;
        }
        std::string note = _nSkipped > 0 ? SkippedNote() : std::string();
        if (_nPhaseMissingLine != 0) {
            note += note.empty() ? "" : "; ";
            note += "phase dropped: line " + std::to_string(_nPhaseMissingLine) + " has none";
        }
        // Phases gathered before the first gap are fewer than the points, and Make wants none or
        // one per point.
        if (!_bEveryPhase)
            _vPhase.clear();
        std::string name = _sName.empty() ? _options._sName : _sName;
        std::string error;
        result._pTrace = Trace::Make(std::move(name), std::move(_vFrequency), std::move(_vLevel),
                                     std::move(_vPhase), _facts, &error);
        if (!result._pTrace)
            result._sError = error;
        result._sNote = std::move(note);
        return result;
    }

private:
    bool Refuse(std::string reason) {
        _sError = "line " + std::to_string(_nLine) + ": " + reason;
        return false;
    }

    // Counts the line and lets reading go on. Only the first reason is kept, so many bad lines do
    // not build up text.
    void Skip(const std::string& reason) {
        if (_nSkipped++ == 0)
            _sFirstSkipped = "line " + std::to_string(_nLine) + ": " + reason;
    }

    std::string SkippedNote() const {
        if (_nSkipped == 1)
            return "1 line skipped (" + _sFirstSkipped + ")";
        return std::to_string(_nSkipped) + " lines skipped (first: " + _sFirstSkipped + ")";
    }

    // "key: value" in a header comment; anything else there is a plain comment.
    void Fact(std::string_view text) {
        // The first colon splits, so a value may hold more of them, as a creation time does.
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return;
        const std::string key = Lower(Trim(text.substr(0, colon)));
        // A key with a space or other sign is taken for prose, such as "Measured at: noon", and is
        // not counted as skipped.
        if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
            return;
        const std::string_view value = Trim(text.substr(colon + 1));
        // A bad value leaves the fact as it was and counts as a skipped line; the file is still
        // read.
        const auto bad = [&](std::string_view what) {
            Skip(key + " " + Quoted(value) + " is not " + std::string(what));
        };
        if (key == "name") {
            _sName = Trace::CleanName(value);
        } else if (key == "kind") {
            if (TraceKindFromName(Lower(value), &_facts._kind))
                _bKindGiven = true;
            else
                bad("live, average, peak or imported");
        } else if (key == "created") {
            if (const auto time = ParseTime(value))
                _facts._stCreated = *time;
            else
                bad("a time like 2026-12-17T13:45:02Z");
        } else if (key == "channel") {
            // Files count channels from 1 and TraceFacts from 0: "channel: 2" is stored as 1.
            if (const auto channel = ParseInteger(value, 1, 1024))
                _facts._iChannel = int(*channel - 1);
            else
                bad("a channel from 1 to 1024");
        } else if (key == "rate_hz") {
            const auto rate = ParseNumber(value);
            if (rate && *rate > 0.0 && *rate <= 10.0e6)
                _facts._dSampleRate = *rate;
            else
                bad("a rate in hertz");
        } else if (key == "fft_size") {
            if (const auto size = ParseInteger(value, 1, 1 << 24))
                _facts._nPoints = uint32_t(*size);
            else
                bad("a transform size");
        } else if (key == "window") {
            _facts._sWindow = Trace::CleanName(value);
        } else if (key == "weighting") {
            _facts._sWeighting = Trace::CleanName(value);
        } else if (key == "calibration") {
            _facts._sCalibration = Trace::CleanName(value);
        } else if (_vOtherFacts.size() < TraceReader::kMaxOtherFacts) {
            // Unknown keys are kept in file order, repeats included; those past the limit are
            // dropped without being counted.
            _vOtherFacts.emplace_back(key, Trace::CleanName(value));
        }
    }

    // A row of column names before the first point: ours name frequency_hz and the level; any
    // other tool's heading is skipped and the columns taken in order.
    bool Heading(std::string_view line) {
        _bHeadingSeen = true;
        const std::vector<std::string_view> names = SplitFields(line);
        // name must be in lower case, since only the row's side is lowered here. The first match
        // wins.
        const auto find = [&](std::string_view name) {
            for (size_t i = 0; i < names.size(); ++i) {
                if (Lower(names[i]) == name)
                    return i;
            }
            return kNoColumn;
        };
        const size_t frequency = find("frequency_hz");
        if (frequency == kNoColumn) {
            // Without frequency_hz a column asked for by name cannot be found, so the file is
            // refused. Otherwise _bColumnsKnown stays false and the first call of Point sets the
            // columns by position.
            if (!_options._sColumn.empty())
                return Refuse("no column " + _options._sColumn + " (no frequency_hz column row)");
            return true;
        }
        std::string wanted = Lower(_options._sColumn);
        size_t level = kNoColumn;
        if (wanted.empty()) {
            // level_db is preferred when both are there. If neither is, the lookup below fails and
            // the message names both.
            wanted = find("level_db") != kNoColumn ? "level_db" : "level_dbfs";
        }
        level = find(wanted);
        if (level == kNoColumn)
            return Refuse(_options._sColumn.empty() ? "no level_db or level_dbfs column"
                                                    : "no column " + _options._sColumn);
        _iFrequency = frequency;
        _iLevel = level;
        _iPhase = find("phase_deg");
        _bColumnsKnown = true;
        // A kind given in the header wins over the column. For other columns, level_db among them,
        // the kind stays Imported.
        if (!_bKindGiven) {
            if (wanted == "average_dbfs")
                _facts._kind = TraceKind::Average;
            else if (wanted == "peak_dbfs")
                _facts._kind = TraceKind::Peak;
            else if (wanted == "level_dbfs")
                _facts._kind = TraceKind::Live;
        }
        return true;
    }

    bool Point(std::string_view line) {
        const std::vector<std::string_view> fields = SplitFields(line);
        if (!_bColumnsKnown) {
            // Without a column row the first point says whether there is a phase column.
            _iFrequency = 0;
            _iLevel = 1;
            // "20 -30.5 45" has a phase in column 2, "20 -30.5" has none. The choice holds for the
            // rest of the file, even if this row is then skipped.
            _iPhase = fields.size() >= 3 ? 2 : kNoColumn;
            _bColumnsKnown = true;
        }
        const auto field = [&](size_t column) {
            return column < fields.size() ? std::optional<std::string_view>(fields[column])
                                          : std::nullopt;
        };
        const auto frequencyField = field(_iFrequency);
        const auto levelField = field(_iLevel);
        if (!frequencyField || !levelField) {
            Skip("too few fields");
            return true;
        }
        const auto frequency = ParseNumber(*frequencyField);
        if (!frequency) {
            Skip("frequency " + Quoted(*frequencyField) + " is not a number");
            return true;
        }
        // A DC row is dropped without being counted as skipped, so an export that starts at 0 Hz
        // gets no note for it.
        if (*frequency == 0.0)
            return true;
        // Trace::Make has the same limits for frequency and level; testing them here costs one row
        // instead of the whole trace.
        if (*frequency < 0.0 || *frequency > Trace::kMaxFrequency) {
            Skip("frequency " + Number(*frequency) + " Hz is outside 0 to 1 MHz");
            return true;
        }
        const auto level = ParseNumber(*levelField);
        if (!level) {
            Skip("level " + Quoted(*levelField) + " is not a number");
            return true;
        }
        if (std::abs(*level) > Trace::kMaxLevel) {
            Skip("level " + Number(*level) + " dB is beyond " + Number(Trace::kMaxLevel) + " dB");
            return true;
        }
        double phase = 0.0;
        bool hasPhase = false;
        // A missing or empty phase keeps the point but ends the phases; one that is present but
        // unreadable drops the whole row.
        if (const auto phaseField = field(_iPhase); phaseField && !phaseField->empty()) {
            const auto parsed = ParseNumber(*phaseField);
            if (!parsed) {
                Skip("phase " + Quoted(*phaseField) + " is not a number");
                return true;
            }
            phase = *parsed;
            hasPhase = true;
        }
        // Skipped rows do not get this far, so the comparison is with the last point kept. Equal
        // frequencies are refused too: 100 after 100 fails, as 50 after 100 does.
        if (!_vFrequency.empty() && !(*frequency > _vFrequency.back()))
            return Refuse("frequency " + Number(*frequency) + " Hz does not rise above " +
                          Number(_vFrequency.back()) + " Hz of line " +
                          std::to_string(_nLastPointLine) + " (frequencies must rise)");
        if (_vFrequency.size() == Trace::kMaxPoints)
            return Refuse("more than " + std::to_string(Trace::kMaxPoints) + " points");
        _vFrequency.push_back(*frequency);
        _vLevel.push_back(*level);
        // _vPhase grows only while no point has lacked a phase. The first one without ends that
        // for good, and its line is remembered for the note, or 0 when the file has no phase
        // column at all.
        if (hasPhase && _bEveryPhase)
            _vPhase.push_back(phase);
        else if (_bEveryPhase) {
            _bEveryPhase = false;
            _nPhaseMissingLine = _iPhase == kNoColumn ? 0 : _nLine;
        }
        _nLastPointLine = _nLine;
        return true;
    }

    // A reference, not a copy: the options must outlive the parser.
    const TraceReader::Options& _options;
    size_t _nLine = 0;
    std::string _sError;
    size_t _nSkipped = 0;
    std::string _sFirstSkipped;
    std::string _sName;
    TraceFacts _facts;
    bool _bKindGiven = false;
    std::vector<std::pair<std::string, std::string>> _vOtherFacts;
    bool _bHeadingSeen = false;
    bool _bColumnsKnown = false;
    size_t _iFrequency = 0;
    size_t _iLevel = 1;
    size_t _iPhase = kNoColumn;
    std::vector<double> _vFrequency;
    std::vector<double> _vLevel;
    std::vector<double> _vPhase;
    bool _bEveryPhase = true;
    size_t _nPhaseMissingLine = 0;
    size_t _nLastPointLine = 0;
};

// Empty text stays empty, so a result without an error or note still has none after Load adds the
// path.
std::string WithPath(const std::filesystem::path& path, const std::string& text) {
    return text.empty() ? text : path.string() + ": " + text;
}

} // namespace

namespace TraceReader {

Result Parse(std::string_view text, const Options& options) {
    Parser parser(options);
    size_t start = 0;
    // A newline at the very end adds no further line: "a\nb\n" feeds two, as Read does for the
    // same bytes.
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!parser.Feed(line))
            break;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parser.Finish(text.empty());
}

Result Read(std::istream& in, const Options& options) {
    Parser parser(options);
    std::string pending; // the line read so far
    char buffer[65536];
    bool any = false;
    bool going = true;
    while (going && in) {
        // The last block usually comes up short and sets eof and fail, so its bytes are used
        // through gcount before the loop tests the stream again.
        in.read(buffer, sizeof buffer);
        const std::string_view piece(buffer, static_cast<size_t>(in.gcount()));
        any = any || !piece.empty();
        size_t start = 0;
        while (going && start < piece.size()) {
            const size_t end = piece.find('\n', start);
            if (end == std::string_view::npos) {
                pending.append(piece.substr(start));
                // A line that outgrows the limit is refused by Feed without reading it all.
                if (pending.size() > kMaxLineBytes)
                    going = parser.Feed(pending);
                break;
            }
            pending.append(piece.substr(start, end - start));
            going = parser.Feed(pending);
            pending.clear();
            start = end + 1;
        }
    }
    // bad() tells a read error from the plain end of the file. An earlier refusal has made going
    // false and keeps its own message. After a read error the unfinished line is not fed, as it
    // may be cut short.
    if (going && in.bad())
        parser.Fail("the file could not be read to its end");
    else if (going && !pending.empty())
        parser.Feed(pending);
    return parser.Finish(!any);
}

Result Load(const std::filesystem::path& path, Options options) {
    // options is a copy, so the file's name can be filled in: room.csv gives "room". A name in the
    // file's header still wins in Finish.
    if (options._sName.empty())
        options._sName = path.stem().string();
    Result result;
    std::error_code error;
    // Opening a folder as a stream succeeds on some systems and fails only at the first read, so
    // folders are caught here for a clear message. With the error argument is_directory returns
    // false on failure instead of throwing, and the open below then reports the trouble.
    if (std::filesystem::is_directory(path, error)) {
        result._sError = path.string() + ": cannot be read (it is a folder)";
        return result;
    }
    // Binary mode passes the bytes unchanged, so a CRLF line end reaches Feed with its '\r' on
    // every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result._sError = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
    result = Read(in, options);
    result._sError = WithPath(path, result._sError);
    result._sNote = WithPath(path, result._sNote);
    return result;
}

} // namespace TraceReader
