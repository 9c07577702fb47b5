/*
 * Turns a trace into text and puts that text on a stream or safely on the disk. Contents builds
 * the complete text in memory, and both Write and Save send exactly that, so the two give the same
 * bytes for the same arguments. Save then goes through a temporary file in a fixed order: write,
 * sync, close, rename, sync the folder. Renaming before the sync could leave an incomplete file
 * under the final name after a crash.
 */
#include "dsp/TraceWriter.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The shortest form of a double takes at most 24 characters, so the buffer cannot run out and the
// error code is not checked.
void AppendNumber(std::string& out, double value) {
    char text[64];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Fractions of a second are not kept. gmtime_r fills a local struct, which keeps the function
// usable from several threads.
std::string UtcTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string Contents(const Trace& trace, TraceWriter::Format format,
                     TraceWriter::OtherFacts other) {
    const bool csv = format == TraceWriter::Format::Csv;
    const char* const comment = csv ? "# " : "* ";
    const char separator = csv ? ',' : ' ';
    std::string out;
    // An estimate to save reallocations, not a limit; longer rows simply make the string grow.
    out.reserve(64 * trace.Size() + 512);
    // Dropping empty values here lets the callers below pass unset text facts without a check.
    const auto fact = [&](std::string_view key, std::string_view value) {
        if (value.empty())
            return;
        out += comment;
        out += key;
        out += ": ";
        out += value;
        out += '\n';
    };
    out += comment;
    out += "Orvane trace\n";
    const TraceFacts& facts = trace.Facts();
    fact("name", trace.Name());
    fact("kind", TraceKindName(facts._kind));
    // A default time point stands for an unknown creation time; written out, it would read as
    // 1970.
    if (facts._stCreated != std::chrono::system_clock::time_point{})
        fact("created", UtcTime(facts._stCreated));
    // Channels count from 0 in memory and from 1 in the file, so 0 is written as "channel: 1"; a
    // negative index means no channel.
    if (facts._iChannel >= 0)
        fact("channel", std::to_string(facts._iChannel + 1));
    if (facts._dSampleRate > 0.0) {
        std::string rate;
        AppendNumber(rate, facts._dSampleRate);
        fact("rate_hz", rate);
    }
    if (facts._nPoints > 0)
        fact("fft_size", std::to_string(facts._nPoints));
    fact("window", facts._sWindow);
    fact("weighting", facts._sWeighting);
    fact("calibration", facts._sCalibration);
    // Keys go out as given, and a value that is empty after cleaning leaves no line.
    for (const auto& [key, value] : other)
        fact(key, Trace::CleanName(value));
    if (csv)
        out += trace.HasPhase() ? "frequency_hz,level_db,phase_deg\n" : "frequency_hz,level_db\n";
    const auto frequencies = trace.Frequencies();
    const auto levels = trace.Levels();
    const auto phases = trace.Phases();
    for (size_t i = 0; i < trace.Size(); ++i) {
        AppendNumber(out, frequencies[i]);
        out += separator;
        AppendNumber(out, levels[i]);
        if (trace.HasPhase()) {
            out += separator;
            AppendNumber(out, phases[i]);
        }
        out += '\n';
    }
    return out;
}

} // namespace

namespace TraceWriter {

Format FormatFor(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Lowers ASCII letters alone, independent of the locale: "SWEEP.TXT" gives Text, and a name
    // without an extension gives Csv.
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return extension == ".txt" || extension == ".frd" ? Format::Text : Format::Csv;
}

bool Write(std::ostream& out, const Trace& trace, Format format, OtherFacts other) {
    const std::string text = Contents(trace, format, other);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing brings a buffered write error to light before the stream state is returned.
    out.flush();
    return static_cast<bool>(out);
}

bool Save(const std::filesystem::path& path, const Trace& trace, Format format, OtherFacts other,
          std::string* pError) {
    // Takes the error as an argument because the close and unlink calls made before it can
    // overwrite errno.
    const auto fail = [&](int error) {
        if (pError != nullptr)
            *pError = path.string() + ": cannot be written (" + std::strerror(error) + ")";
        return false;
    };
    const std::string text = Contents(trace, format, other);
    // Hidden, so that a reader of the folder passes over one a crash left behind.
    std::string hidden(1, '.');
    // mkostemp needs the six X at the very end and replaces them in place. The temporary shares
    // the folder of path because rename cannot cross file systems.
    hidden.append(path.filename().string()).append(".XXXXXX");
    std::string temporary = (path.parent_path() / hidden).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    size_t written = 0;
    // write may accept just part of the text, so each turn goes on from the bytes already written;
    // an interrupted call is repeated.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            return fail(error);
        }
        written += static_cast<size_t>(n);
    }
    // The file is closed even when the sync fails, so the descriptor is not leaked; the sync
    // error, being the earlier, is the one reported.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced != 0 || closed != 0) {
        const int error = synced != 0 ? synced : closed;
        ::unlink(temporary.c_str());
        return fail(error);
    }
    // rename swaps the name in one step: a reader finds either the old file or the complete new
    // one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened does not turn the save
    // into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace TraceWriter
