#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/Trace.h"

// Reads a trace from text in any of the forms a user is likely to have:
//  - our trace CSV (TraceWriter): "# key: value" header lines (name, kind, created, channel,
//    rate_hz, fft_size, window, weighting, calibration), then the column row
//    "frequency_hz,level_db[,phase_deg]" and one point a row;
//  - our spectrum CSV: "frequency_hz,level_dbfs[,peak_dbfs][,average_dbfs]..." — the level is
//    level_dbfs unless the options name another column (the kind follows the column read);
//  - the plain text measurement tools exchange (.txt, .frd): "frequency magnitude [phase]", fields
//    separated by spaces, tabs or commas, "*" comment lines (which may carry the same
//    "key: value" facts), and before the first point an optional heading line of column names.
// The form is told from the content, not from the file name, so a renamed file still reads. In a
// CSV with a column row the columns are found by name in any order; otherwise they are frequency,
// level and optional phase in that order. Blank lines are skipped; lines may end in CR LF; a
// UTF-8 byte-order mark is skipped.
//
// What happens to bad input, decided by what the user can still trust:
// The whole file is refused (no trace; the error names the line and the reason) when it is not a
// trace at all or no line of it can be trusted:
//  - an empty file, or one without a single point ("no points in N lines");
//  - not text: a NUL byte, a control character other than tab, CR, FF or VT, invalid UTF-8, or
//    UTF-16 text (told by its byte-order mark);
//  - a line longer than kMaxLineBytes, more than kMaxLines lines, or more than Trace::kMaxPoints
//    points (a 10-million-line file stops at the line that passes the limit, without reading on);
//  - frequencies that do not rise from point to point: a file out of order is two sweeps joined
//    or columns confused, and dropping lines from it would draw a curve nobody measured;
//  - a column row that lacks the level column asked for.
// Single lines are skipped, and counted in one note with the first of them ("3 lines skipped
// (first: line 7: level \"abc\" is not a number)"), when the rest of the file stays sound:
//  - a value that is not a finite number (text, nan, inf) or a missing field;
//  - a frequency below 0 or above Trace::kMaxFrequency, a level beyond +-Trace::kMaxLevel dB;
//  - a header fact that cannot be read (such as "rate_hz: fast"); the fact stays unknown.
// A point at exactly 0 Hz is left out without a note: it is the DC row our spectrum CSV begins
// with, and a log-frequency trace has no place for it. Phase is kept only when every point has
// one; otherwise it is dropped and the note says at which line it was first missing.
//
// Threads: functions of their arguments; any thread.
namespace TraceReader {

inline constexpr size_t kMaxLineBytes = 4096;
inline constexpr size_t kMaxLines = 2'000'000;
// Header facts other than those the reader knows are returned, up to this many.
inline constexpr size_t kMaxOtherFacts = 64;

struct Options {
    // The name when the file gives none (Load uses the file name without its extension).
    std::string _sName;
    // The level column of a CSV with a column row; empty = "level_db", or else "level_dbfs".
    std::string _sColumn;
};

struct Result {
    TracePtr _pTrace;     // nullptr when the file was refused
    std::string _sError;  // when refused: "line 7: reason" (Load: "PATH: line 7: reason")
    std::string _sNote;   // when loaded with lines skipped or phase dropped; else empty
    size_t _nSkipped = 0; // lines skipped (blank, comment and the 0 Hz row not counted)
    // "key: value" header lines whose keys the reader does not know (keys lower case), in the
    // order of the file: the store keeps its own facts there.
    std::vector<std::pair<std::string, std::string>> _vOtherFacts;
};

Result Parse(std::string_view text, const Options& options);
// Reads the stream to its end (or to the line that refuses it) in pieces, never holding more
// than one line of it beyond the points.
Result Read(std::istream& in, const Options& options);
// Reads the file; errors and notes begin with the path. A folder, a missing or unreadable file
// is refused as "PATH: cannot be read (reason)".
Result Load(const std::filesystem::path& path, Options options = {});

} // namespace TraceReader
