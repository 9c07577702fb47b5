/*
 * Checks traces on three routes: written to a file and loaded back, parsed from text held in
 * memory, and read from a stream that makes its lines on demand. Each read yields a result holding
 * a trace pointer, an error and a note, and the tests tell refusal from partial success by these.
 * When the pointer is null the error gives the reason; when a trace comes back, the note tells
 * which lines were skipped or what was dropped, and is empty if nothing was. Tests that use the
 * disk put the process id in their file names and remove the files at the end.
 */
#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#include "DspReference.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SpectrumCsv.h"

namespace {

// A file name of this process alone: two runs of the tests may share the temporary folder.
std::string Unique(const std::string& name) {
    return std::to_string(::getpid()) + "-" + name;
}

// Builds the same trace on each call with the same argument, because the seed is fixed. With
// phase, the level and phase draws alternate on one generator, so the levels differ from those of
// the trace without phase. An empty phase vector is what makes a trace without phase.
TracePtr RandomTrace(bool withPhase) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> level(-150.0, 20.0);
    std::uniform_real_distribution<double> phase(-180.0, 180.0);
    constexpr double kRate = 44100;
    constexpr uint32_t kPoints = 65536;
    std::vector<double> hz, db, deg;
    // Starts at bin 1, so there is no 0 Hz point, which the reader would leave out and the sizes
    // would then differ. The end is exclusive: bins 1 to 32767 give 32767 points.
    for (uint32_t k = 1; k < kPoints / 2; ++k) {
        // Exact in a double: k * 44100 is a whole number and the divisor is a power of two. Bin 1,
        // for example, is 44100 / 65536, about 0.673 Hz. The round trip compares these for
        // equality.
        hz.push_back(k * kRate / kPoints);
        db.push_back(level(rng));
        if (withPhase)
            deg.push_back(phase(rng));
    }
    TraceFacts facts;
    facts._dSampleRate = kRate;
    facts._nPoints = kPoints;
    facts._sWindow = "Hann";
    facts._sWeighting = "A";
    facts._sCalibration = "dB SPL (offset 120.4 dB)";
    facts._iChannel = 1;
    facts._kind = TraceKind::Average;
    using namespace std::chrono;
    // Whole seconds, as in the time form the reader's message shows (2026-12-17T13:45:02Z); a
    // fraction could not survive that form, and the facts are compared for equality.
    facts._stCreated = sys_days{2026y / 12 / 17} + 13h + 45min + 2s;
    // The name holds a comma and a two-byte UTF-8 character, so the round trip also covers a
    // separator and non-ASCII text inside a fact. No error text is asked for; the caller checks
    // the pointer instead.
    return Trace::Make("Room, left \xC2\xB5", hz, db, deg, facts, nullptr);
}

} // namespace

// Stored and read back in either format, every bin reads the same level to 0.01 dB at the same
// frequency, with the same facts.
TEST(TraceFile, RoundTripKeepsEveryBinAndTheFacts) {
    for (const bool withPhase : {false, true}) {
        const TracePtr trace = RandomTrace(withPhase);
        ASSERT_TRUE(trace);
        for (const char* name : {"trace.csv", "trace.frd"}) {
            const std::filesystem::path path = ::testing::TempDir() + Unique(name);
            std::string error;
            ASSERT_TRUE(TraceWriter::Save(path, *trace, TraceWriter::FormatFor(path), {}, &error))
                << error;
            const TraceReader::Result read = TraceReader::Load(path);
            ASSERT_TRUE(read._pTrace) << read._sError;
            EXPECT_EQ(read._sNote, "");
            const Trace& back = *read._pTrace;
            EXPECT_EQ(back.Name(), trace->Name());
            EXPECT_EQ(back.Facts(), trace->Facts());
            // Must stop the test on a mismatch, since the loop below indexes both traces by the
            // same i.
            ASSERT_EQ(back.Size(), trace->Size());
            ASSERT_EQ(back.HasPhase(), withPhase);
            for (size_t i = 0; i < back.Size(); ++i) {
                ASSERT_EQ(back.Frequencies()[i], trace->Frequencies()[i]) << name << " " << i;
                ASSERT_NEAR(back.Levels()[i], trace->Levels()[i], 0.01) << name << " " << i;
                if (withPhase) {
                    ASSERT_NEAR(back.Phases()[i], trace->Phases()[i], 0.01) << name << " " << i;
                }
            }
            std::filesystem::remove(path);
        }
    }
}

// Our spectrum CSV loads as a trace: its live level by default, the average when asked for, the
// DC row left out without a note.
TEST(TraceFile, TheSpectrumCsvLoads) {
    SpectrumAnalyser analyser;
    analyser.Init(48000);
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 1024;
    options._averaging = AveragingMode::Exponential;
    analyser.Apply(options);
    const std::vector<int16_t> x = DspReference::Tone(-20.0, 1000.0, 48000, 4096, 0.3, true);
    ASSERT_TRUE(analyser.Process(x.data(), 4096));
    std::ostringstream csv;
    ASSERT_TRUE(WriteSpectrumCsv(csv, analyser));

    for (const auto& [column, kind] :
         {std::pair{"", TraceKind::Live}, {"average_dbfs", TraceKind::Average}}) {
        TraceReader::Options read;
        read._sColumn = column;
        const TraceReader::Result result = TraceReader::Parse(csv.str(), read);
        ASSERT_TRUE(result._pTrace) << result._sError;
        EXPECT_EQ(result._sNote, "");
        EXPECT_EQ(result._pTrace->Facts()._kind, kind);
        const auto levels = kind == TraceKind::Live ? analyser.Levels() : analyser.Averages();
        // Bin 0 is the DC row the reader drops, so point k - 1 of the trace is bin k of the
        // analyser: 1024 points give 512 levels and 511 trace points.
        ASSERT_EQ(result._pTrace->Size(), levels.size() - 1);
        for (size_t k = 1; k < levels.size(); ++k) {
            EXPECT_EQ(result._pTrace->Frequencies()[k - 1], analyser.BinFrequency(uint32_t(k)));
            // Half of the last decimal: the CSV rounds levels to two places.
            EXPECT_NEAR(result._pTrace->Levels()[k - 1], levels[k], 0.005);
        }
    }
}

// One input and its expected outcome. The text is a std::string because some cases contain NUL
// bytes, which would end a C string early.
struct BadCase {
    const char* what;
    // Cases with a NUL inside need the s suffix on the literal, which keeps the full length.
    std::string text;
    size_t points;       // 0: refused
    const char* message; // the error when refused, else the note
};

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, RefusedOrSkippedWithLineAndReason) {
    const BadCase& c = GetParam();
    const TraceReader::Result result = TraceReader::Parse(c.text, {});
    if (c.points == 0) {
        EXPECT_FALSE(result._pTrace);
        EXPECT_EQ(result._sError, c.message);
    } else {
        ASSERT_TRUE(result._pTrace) << result._sError;
        EXPECT_EQ(result._pTrace->Size(), c.points);
        EXPECT_EQ(result._sNote, c.message);
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    TraceFile, BadFiles,
    ::testing::Values(
        BadCase{"Empty", "", 0, "empty file"},
        BadCase{"OnlyComments", "* nothing here\n\n", 0, "no points in 2 lines"},
        BadCase{"NothingReadable", "Freq dB\nxyz 1\n", 0,
                "no points: 1 line skipped (line 2: frequency \"xyz\" is not a number)"},
        BadCase{"NotANumber", "100 -3\n200 abc\n300 -5\n", 2,
                "1 line skipped (line 2: level \"abc\" is not a number)"},
        BadCase{"NotFinite", "nan -3\n100 -3\n200 inf\n300 -1e999\n400 -1\n", 2,
                "3 lines skipped (first: line 1: frequency \"nan\" is not a number)"},
        BadCase{"FrequencyOutOfRange", "-5 -3\n100 -2\n2000000 -1\n", 1,
                "2 lines skipped (first: line 1: frequency -5 Hz is outside 0 to 1 MHz)"},
        BadCase{"LevelOutOfRange", "100 5000\n200 1\n", 1,
                "1 line skipped (line 1: level 5000 dB is beyond 1000 dB)"},
        BadCase{"TooFewFields", "100\n200 -3\n", 1, "1 line skipped (line 1: too few fields)"},
        BadCase{"BadFact", "# rate_hz: fast\n100 -3\n", 1,
                "1 line skipped (line 1: rate_hz \"fast\" is not a rate in hertz)"},
        BadCase{"TimeBeyondTheClock", "# created: 6026-12-17T13:45:02Z\n100 -3\n", 1,
                "1 line skipped (line 1: created \"6026-12-17T13:45:02Z\" is not a time like "
                "2026-12-17T13:45:02Z)"},
        BadCase{"PhaseMissing", "Freq SPL Phase\n100 -3 10\n200 -4\n", 2,
                "phase dropped: line 3 has none"},
        BadCase{"Descending", "100 -3\n\n50 -4\n", 0,
                "line 3: frequency 50 Hz does not rise above 100 Hz of line 1 (frequencies must "
                "rise)"},
        BadCase{"Repeated", "100 -3\n100 -4\n", 0,
                "line 2: frequency 100 Hz does not rise above 100 Hz of line 1 (frequencies must "
                "rise)"},
        BadCase{"Nul", "100 -3\n200 -4\0\n"s, 0, "line 2: not text (a NUL byte)"},
        BadCase{"InvalidUtf8", "100 -3\n\xC3\x28 1\n", 0, "line 2: not text (invalid UTF-8)"},
        BadCase{"ControlCharacter", "100 -3\x01\n", 0, "line 1: not text (control character 0x01)"},
        BadCase{"Utf16",
                "\xFF\xFE"
                "1\0"
                "0\0"s,
                0, "line 1: UTF-16 text; save the file as UTF-8"},
        BadCase{"NoLevelColumn", "frequency_hz,peak_dbfs\n100,-3\n", 0,
                "line 1: no level_db or level_dbfs column"},
        BadCase{"LongLine", "100 -3\n" + std::string(5000, '1'), 0,
                "line 2: longer than 4096 bytes; not a trace file"},
        BadCase{"GoodWithBomCrLfAndDc",
                "\xEF\xBB\xBF# name: x\r\nfrequency_hz,level_db\r\n0,-1\r\n"
                "10,-2\r\n",
                1, ""}),
    [](const auto& info) { return std::string(info.param.what); });

namespace {

// Ten million lines made as they are read: "<k/2> -3" (points) or "* comment k" (comments).
class LineSource : public std::streambuf {
public:
    explicit LineSource(bool bPoints) : _bPoints(bPoints) {}
    size_t LinesMade() const { return _nLine; }

protected:
    // Called by the stream when its buffer is used up, so one call makes one line and memory stays
    // small. It returns the first character without consuming it, as streambuf requires.
    int_type underflow() override {
        if (_nLine == 10'000'000)
            return traits_type::eof();
        ++_nLine;
        _sLine = (_bPoints ? std::to_string(0.5 * double(_nLine)) + " -3"
                           : "* comment " + std::to_string(_nLine));
        _sLine += '\n';
        setg(_sLine.data(), _sLine.data(), _sLine.data() + _sLine.size());
        return traits_type::to_int_type(_sLine[0]);
    }

private:
    bool _bPoints;
    size_t _nLine = 0;
    // Backs the stream's read area, so it must stay unchanged until the next underflow.
    std::string _sLine;
};

} // namespace

// A file of ten million lines is refused at the line that passes the limit, without being read to
// its end.
TEST(TraceFile, TenMillionLinesStopAtTheLimit) {
    for (const bool points : {true, false}) {
        LineSource source(points);
        std::istream in(&source);
        const TraceReader::Result result = TraceReader::Read(in, {});
        EXPECT_FALSE(result._pTrace);
        // Comment lines add no points, so that run passes the point limit and meets the line limit
        // instead.
        EXPECT_EQ(result._sError, points ? "line 1000001: more than 1000000 points"
                                         : "line 2000001: more than 2000000 lines");
        EXPECT_LT(source.LinesMade(), 2'100'000u);
    }
}

TEST(TraceFile, LoadNamesTheFile) {
    const std::filesystem::path missing = ::testing::TempDir() + Unique("no-such-trace.txt");
    EXPECT_EQ(TraceReader::Load(missing)._sError,
              missing.string() + ": cannot be read (No such file or directory)");
    const std::filesystem::path bad = ::testing::TempDir() + Unique("bad-trace.txt");
    {
        std::FILE* file = std::fopen(bad.c_str(), "w");
        std::fputs("100 -3\n50 -3\n", file);
        // Closing flushes the text to disk before Load opens the file.
        std::fclose(file);
    }
    const TraceReader::Result result = TraceReader::Load(bad);
    // rfind with position 0 tests for a prefix: the path comes first, then the parser's own
    // message with its line number.
    EXPECT_EQ(result._sError.rfind(bad.string() + ": line 2: ", 0), 0u) << result._sError;
    std::filesystem::remove(bad);
}
