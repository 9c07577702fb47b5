#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <utility>

#include "dsp/Trace.h"

// Writes a trace for TraceReader and for other tools.
//  - Csv: "# Orvane trace", then "# key: value" lines for the name and every known fact (name,
//    kind, created as UTC "2026-12-17T13:45:02Z", channel counted from 1, rate_hz, fft_size,
//    window, weighting, calibration; unknown facts left out), then the given other facts, then
//    "frequency_hz,level_db[,phase_deg]" and one point a row.
//  - Text (.txt, .frd): the same facts as "* key: value" comment lines, then
//    "frequency level [phase]" separated by spaces. Without a phase there are two columns: a zero
//    phase would be a measurement nobody made.
// Numbers are the shortest decimals that read back to the same double, so a trace reads back
// exactly (far better than the 0.01 dB a reference needs), in the "C" format whatever the locale.
// Lines end in "\n".
//
// Threads: functions of their arguments; any thread.
namespace TraceWriter {

enum class Format { Csv, Text };

// Text for a name ending in .txt or .frd (any case), else Csv.
Format FormatFor(const std::filesystem::path& path);

using OtherFacts = std::span<const std::pair<std::string, std::string>>;

// False when the stream failed (what was written is then incomplete).
bool Write(std::ostream& out, const Trace& trace, Format format, OtherFacts other = {});

// Writes the file whole or not at all: into a temporary file beside it, flushed to the disk,
// then renamed over path, so that a crash or a full disk never leaves half a trace under the
// name. The folder must exist. On failure returns false with *pError "PATH: cannot be written
// (reason)" and leaves any earlier file at path as it was.
bool Save(const std::filesystem::path& path, const Trace& trace, Format format, OtherFacts other,
          std::string* pError);

} // namespace TraceWriter
