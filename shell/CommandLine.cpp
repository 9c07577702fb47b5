/*
 * Turns the program's arguments into a Result holding start options, a text to print or an error.
 * BuildParser declares the accepted options, and Parse reads the general ones itself, then calls
 * ReadRunOptions and TakeAudioFileOptions, which fill the same StartOptions and stop at the first
 * bad value. That order matters, because later checks look at fields filled earlier. Report prints
 * the outcome and gives the exit code. Ranges come from the settings table where a setting exists,
 * so the help and the checks share their limits.
 */
#include "shell/CommandLine.h"

#include "dsp/ChannelChoice.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/OctaveBands.h"
#include "settings/Settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#ifndef ORVANE_VERSION
#error "ORVANE_VERSION (the project's version) must be defined by the build"
#endif

namespace {

// Used in the usage, version and error texts, so they read the same whatever path the program was
// started by.
const QString kProgram = QStringLiteral("orvane");

// The option names are shared by the code that declares an option and the code that queries it.
// QCommandLineParser treats a name it does not know as not set and merely prints a warning, so two
// differing spellings would make an option seem absent.
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kListDevices = QStringLiteral("list-devices");
const QString kDevice = QStringLiteral("device");
const QString kExportCsv = QStringLiteral("export-csv");
const QString kSavePicture = QStringLiteral("save-picture");
const QString kView = QStringLiteral("view");
const QString kSeconds = QStringLiteral("seconds");

// Shown after the options; help2man turns each "Heading:" line into a section of the manual page.
const char* const kEpilogue = R"(
Keyboard shortcuts:
  Space                     Start or stop capture.
  Ctrl+O                    Open an audio file and analyse it.
  Ctrl+R                    Record what is analysed, or stop recording.
  Ctrl+Shift+S              Save the last seconds of input.
  Left                      Audio file: go back 1 s.
  Right                     Audio file: go forward 1 s.
  Shift+Left                Audio file: go back 10 s.
  Shift+Right               Audio file: go forward 10 s.
  F5                        Refresh the device list.
  Ctrl+1, Ctrl+2, Ctrl+3    Show the spectrum, the waveform, the waterfall.
  Ctrl+4                    Show the bands, once the Bands display is on.
  Ctrl+F                    Freeze or release the picture (capture goes on).
  Ctrl+S                    Save a picture of the active display.
  Ctrl+C                    Copy a picture of the active display.
  F1                        Open the help page.
  Ctrl+Q                    Exit.

Qt options:
  The toolkit's own options are accepted as well, for example -platform offscreen, -style Fusion
  or -reverse.

Exit status:
  0                         The program ended normally, or printed its help or version.
  1                         The program failed, for example when its window could not be created,
                            an audio file could not be read or a file could not be written.
  2                         The command line is wrong: an unknown option, a missing or bad value,
                            or more than one audio file.
)";

// --- How this run records and analyses (--rate, --window, --fft-size, --average-ms, --peak-hold,
// --channel). Checked here, once, against the ranges of their settings; applied by the
// application object for this run only.

const QString kRate = QStringLiteral("rate");
const QString kWindow = QStringLiteral("window");
const QString kFftSize = QStringLiteral("fft-size");
const QString kAverageMs = QStringLiteral("average-ms");
const QString kPeakHold = QStringLiteral("peak-hold");
const QString kChannel = QStringLiteral("channel");
const QString kWeighting = QStringLiteral("weighting");
const QString kBands = QStringLiteral("bands");
const QString kReport = QStringLiteral("report");
const QString kReference = QStringLiteral("reference");
const QString kCalibration = QStringLiteral("calibration");
const QString kSensitivity = QStringLiteral("sensitivity");

// The --window words and the codes Settings::AnalysisWindow stores for them.
struct WindowWord {
    const char* word;
    int code;
};
// The code is written out because the order here is not the stored order: rect comes second but is
// 0. The words must agree with those in the help text and in the error message of ReadRunOptions.
constexpr std::array<WindowWord, 4> kWindowWords{{
    {"hann", 1},
    {"rect", 0},
    {"blackman-harris", 2},
    {"flattop", 3},
}};

// Declares the options that ReadRunOptions later reads. The last string of an entry names its
// value in the help, and its presence is what makes the parser expect a value. The limits are
// filled in from the same constants the checks use, so changing a range changes the help with it.
void AddRunOptions(QCommandLineParser& parser) {
    parser.addOption({kRate,
                      QStringLiteral("Record at this sample rate in hertz (%1 to %2; the Rate box "
                                     "offers 8000 to 192000) in this run only.")
                          .arg(Settings::SampleRate.minValue)
                          .arg(Settings::SampleRate.maxValue),
                      QStringLiteral("hz")});
    parser.addOption({kWindow,
                      QStringLiteral("Analyse with this window in this run only: hann, rect, "
                                     "blackman-harris or flattop."),
                      QStringLiteral("name")});
    parser.addOption({kFftSize,
                      QStringLiteral("Transform size in points in this run only: a power of two "
                                     "from %1 to %2.")
                          .arg(Settings::FftSize.minValue)
                          .arg(Settings::FftSize.maxValue),
                      QStringLiteral("n")});
    parser.addOption({kAverageMs,
                      QStringLiteral("Average the power exponentially with this time constant in "
                                     "milliseconds (%1 to %2) in this run only.")
                          .arg(Settings::AverageTimeMs.minValue)
                          .arg(Settings::AverageTimeMs.maxValue),
                      QStringLiteral("ms")});
    // Has no value name and is therefore a plain switch: a word after it is not taken as its value
    // but read as the audio file.
    parser.addOption({kPeakHold, QStringLiteral("Hold the peaks of the spectrum (until the run "
                                                "ends, or Clear Screen) in this run only.")});
    parser.addOption(
        {kChannel,
         QStringLiteral("Analyse this channel in this run only: mix (the mean of all "
                        "channels), 1 to %1, all (each analysed on its own), mid or side.")
             .arg(ChannelChoice::kMaxChannel),
         QStringLiteral("which")});
    parser.addOption({kWeighting,
                      QStringLiteral("Weight every level with the A, C or Z (none) frequency "
                                     "weighting of IEC 61672-1 in this run only: a, c or z."),
                      QStringLiteral("letter")});
    parser.addOption({kBands,
                      QStringLiteral("With --export-csv, write the spectrum as 1/N-octave bands "
                                     "(N: 1, 3, 6, 12 or 24) instead of its bins."),
                      QStringLiteral("n")});
    parser.addOption({kReport,
                      QStringLiteral("Record for the time given by --seconds (or analyse the "
                                     "audio file), write the measurement to <file> as JSON "
                                     "(peak, THD, THD+N, SNR, SINAD, Leq, integrated loudness) "
                                     "and exit."),
                      QStringLiteral("file")});
    parser.addOption({kReference,
                      QStringLiteral("With --export-csv, add a reference trace's level "
                                     "(reference_db) and the spectrum's difference from it "
                                     "(difference_db) to every row: our CSV, or text lines of "
                                     "frequency and level (.txt, .frd)."),
                      QStringLiteral("file")});
    parser.addOption({kCalibration,
                      QStringLiteral("Correct every level by this microphone calibration file "
                                     "(lines of frequency and dB) in this run only; the levels "
                                     "read dB SPL by --sensitivity or the device's calibration."),
                      QStringLiteral("file")});
    parser.addOption({kSensitivity,
                      QStringLiteral("Read levels in dB SPL in this run only: <db> is the dB SPL "
                                     "of a full-scale sine (0 dBFS), the offset Calibrate stores "
                                     "(%1 to %2).")
                          .arg(CommandLine::kMinSensitivity)
                          .arg(CommandLine::kMaxSensitivity),
                      QStringLiteral("db")});
}

// The integer in [min, max] that text reads as, or nullopt.
std::optional<int> IntIn(const QString& text, int min, int max) {
    // toInt reports failure for empty text, for a fraction such as 44.1 and for a number too large
    // for int, so those end as nullopt just like a value outside the range. Spaces around the
    // number are accepted.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// The run options of parser into options; the message for the first bad value, else empty.
QString ReadRunOptions(const QCommandLineParser& parser, StartOptions& options) {
    if (parser.isSet(kRate)) {
        const QString text = parser.value(kRate);
        // Out of range is an error here and is not corrected as a stored value would be: a stored
        // rate of 0 gives the default 11025, while --rate 0 stops with a message.
        options.rate = IntIn(text, Settings::SampleRate.minValue, Settings::SampleRate.maxValue);
        // The user's text is filled in last. With chained arg() calls, a %1 typed by the user
        // would otherwise be replaced by a later argument.
        if (!options.rate)
            return QStringLiteral("--rate needs a sample rate in hertz from %1 to %2, not '%3'.")
                .arg(Settings::SampleRate.minValue)
                .arg(Settings::SampleRate.maxValue)
                .arg(text);
    }
    if (parser.isSet(kWindow)) {
        const QString text = parser.value(kWindow);
        // The field stays unset when no word matches, and the test after the loop relies on that.
        // Case is ignored, so Hann and HANN both give 1.
        for (const WindowWord& w : kWindowWords)
            if (text.compare(QLatin1String(w.word), Qt::CaseInsensitive) == 0)
                options.window = w.code;
        if (!options.window)
            return QStringLiteral("--window needs hann, rect, blackman-harris or flattop, not "
                                  "'%1'.")
                .arg(text);
    }
    if (parser.isSet(kFftSize)) {
        const QString text = parser.value(kFftSize);
        options.fftSize = IntIn(text, Settings::FftSize.minValue, Settings::FftSize.maxValue);
        // A power of two has a single bit set, so it shares no bit with the number below it: 1024
        // & 1023 is 0, but 1000 & 999 is 992 and 1000 is refused. The test for a missing value
        // must come first, because the optional is read right after it.
        if (!options.fftSize || (*options.fftSize & (*options.fftSize - 1)) != 0) {
            // IntIn has already stored a number such as 1000, so it is taken out again before the
            // failure is reported.
            options.fftSize.reset();
            return QStringLiteral("--fft-size needs a power of two from %1 to %2, not '%3'.")
                .arg(Settings::FftSize.minValue)
                .arg(Settings::FftSize.maxValue)
                .arg(text);
        }
    }
    if (parser.isSet(kAverageMs)) {
        const QString text = parser.value(kAverageMs);
        // Only the time constant is stored here. Choosing exponential averaging to go with it is
        // left to the code that applies the options.
        options.averageMs =
            IntIn(text, Settings::AverageTimeMs.minValue, Settings::AverageTimeMs.maxValue);
        if (!options.averageMs)
            return QStringLiteral("--average-ms needs milliseconds from %1 to %2, not '%3'.")
                .arg(Settings::AverageTimeMs.minValue)
                .arg(Settings::AverageTimeMs.maxValue)
                .arg(text);
    }
    options.peakHold = parser.isSet(kPeakHold);
    if (parser.isSet(kChannel)) {
        // Lower case lets MIX and Mid pass as well. The message below quotes the argument as it
        // was typed.
        const QString text = parser.value(kChannel).trimmed().toLower();
        const std::optional<ChannelChoice> choice = ChannelChoice::Parse(text.toStdString());
        if (!choice)
            return QStringLiteral("--channel needs mix, 1 to %1, all, mid or side, not '%2'.")
                .arg(ChannelChoice::kMaxChannel)
                .arg(parser.value(kChannel));
        // Keeps the text of the parsed choice rather than the user's own, so what follows sees one
        // spelling for each choice.
        options.channel = QString::fromStdString(choice->Text());
    }
    if (parser.isSet(kWeighting)) {
        const QString text = parser.value(kWeighting).trimmed();
        WeightingKind kind = WeightingKind::Z;
        if (!FrequencyWeighting::FromLetter(text.toStdString(), &kind))
            return QStringLiteral("--weighting needs a, c or z, not '%1'.").arg(text);
        options.weighting = static_cast<int>(kind);
    }
    if (parser.isSet(kBands)) {
        const QString text = parser.value(kBands);
        // The range is a first sieve that also rejects text that is no number. IsValidFraction
        // then decides among the numbers left, so 5 passes here and is refused on the next line.
        const std::optional<int> bands = IntIn(text, 1, 24);
        if (!bands || !OctaveBands::IsValidFraction(*bands))
            return QStringLiteral("--bands needs 1, 3, 6, 12 or 24, not '%1'.").arg(text);
        // This literal, used again in the checks below, must stay the same as kExportCsv.
        if (!parser.isSet(QStringLiteral("export-csv")))
            return QStringLiteral("--bands needs --export-csv: it says how the CSV holds the "
                                  "spectrum.");
        options.bands = *bands;
    }
    if (parser.isSet(kReference)) {
        options.reference = parser.value(kReference);
        if (options.reference.isEmpty())
            return QStringLiteral("--reference needs a value that is not empty.");
        // Reads options.bands, so the --bands block has to run before this one. Bands and
        // reference exclude each other because the reference columns belong to rows of single
        // bins.
        if (!parser.isSet(QStringLiteral("export-csv")) || options.bands > 0)
            return QStringLiteral("--reference needs --export-csv (without --bands): the CSV's "
                                  "rows carry its levels.");
    }
    if (parser.isSet(kReport)) {
        options.report = parser.value(kReport);
        if (options.report.isEmpty())
            return QStringLiteral("--report needs a value that is not empty.");
    }
    if (parser.isSet(kCalibration)) {
        options.calibration = parser.value(kCalibration);
        if (options.calibration.isEmpty())
            return QStringLiteral("--calibration needs a value that is not empty.");
    }
    if (parser.isSet(kSensitivity)) {
        const QString text = parser.value(kSensitivity);
        bool ok = false;
        const double db = text.trimmed().toDouble(&ok);
        if (!ok || !(db >= CommandLine::kMinSensitivity && db <= CommandLine::kMaxSensitivity))
            return QStringLiteral("--sensitivity needs a number of dB from %1 to %2, not '%3'.")
                .arg(CommandLine::kMinSensitivity)
                .arg(CommandLine::kMaxSensitivity)
                .arg(text);
        options.sensitivity = db;
    }
    // Looks at what was given on the command line, not at the stored fields, and comes last so
    // that a bad value is reported before a missing companion option.
    if ((parser.isSet(kCalibration) || parser.isSet(kSensitivity)) &&
        !parser.isSet(QStringLiteral("export-csv")) && !parser.isSet(kReport) &&
        !parser.isSet(QStringLiteral("save-picture")))
        return QStringLiteral("--calibration and --sensitivity need --export-csv, --report or "
                              "--save-picture: they apply to a run that measures by itself.");
    // The empty string means success; Parse tests for it with isEmpty, so each failure above has
    // to return some text.
    return QString();
}

// --- end of the run options.

// The options QGuiApplication and QApplication take from argv themselves (Qt's documented list for
// X11 and Wayland). They pass through unchecked so that "orvane -platform offscreen" works as it
// did before the program had options of its own.
void AddToolkitOptions(QCommandLineParser& parser) {
    // These must be declared as taking a value. Otherwise "-platform offscreen" would leave
    // "offscreen" behind as a positional argument, and it would be taken for the audio file. The
    // values are not looked at here.
    static const char* const withValue[] = {
        "platform",        "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
        "display",         "geometry",           "style",         "stylesheet",
    };
    // These take no value, so the word after them stays an argument of its own.
    static const char* const switches[] = {"reverse", "widgetcount"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : switches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The audio file argument and the options that go with it (--from, --to) or with a device run
// (--record), kept together.
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kRecord = QStringLiteral("record");

void AddAudioFileOptions(QCommandLineParser& parser) {
    // This declaration serves the help text. The parser does not limit how many positional
    // arguments it accepts, so TakeAudioFileOptions counts them.
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral(
            "An audio file to analyse instead of a recording device: WAV (8/16/24/32-bit "
            "integer, 32/64-bit float, WAVE_FORMAT_EXTENSIBLE), RF64, W64, AIFF, "
            "FLAC, Ogg Vorbis, Opus, MP3 and the other formats libsndfile reads. "
            "With --export-csv or --save-picture it is analysed whole (or from "
            "--from to --to) as fast as the machine allows, and the spectrum "
            "averaged over it (mean power of every frame) is written with the "
            "peaks held over it; without them it plays in the window as if live."),
        QStringLiteral("[file]"));
    parser.addOption({kFrom,
                      QStringLiteral("Analyse the audio file from this many seconds after its "
                                     "start (default 0)."),
                      QStringLiteral("s")});
    parser.addOption({kTo,
                      QStringLiteral("Analyse the audio file up to this many seconds after its "
                                     "start (default: its end)."),
                      QStringLiteral("s")});
    parser.addOption(
        {kRecord,
         QStringLiteral("While a device run with --export-csv or --save-picture lasts (or for "
                        "--seconds on its own), record every channel received to <file>: WAV "
                        "(RF64 past 4 GB) for .wav, FLAC for .flac."),
         QStringLiteral("file")});
}

// Checks and keeps the file argument, --from, --to and --record; the failure's text if they are
// wrong.
std::optional<QString> TakeAudioFileOptions(const QCommandLineParser& parser,
                                            StartOptions& options) {
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return QStringLiteral("one audio file at a time, not '%1' and '%2'.")
            .arg(files[0], files[1]);
    if (!files.isEmpty()) {
        // The parser hands over such an argument when it follows a bare "--" or is a lone "-". It
        // is refused because it is more likely a mistyped option; ./-take.wav still names the
        // file.
        if (files[0].startsWith(u'-'))
            return QStringLiteral("unexpected argument '%1' (options start with --; a file "
                                  "whose name starts with - is ./%1).")
                .arg(files[0]);
        // An empty name has to fail here, since an empty audioFile is how the checks below
        // recognise a run without a file.
        if (files[0].isEmpty())
            return QStringLiteral("the audio file's name is empty.");
        options.audioFile = files[0];
    }
    // Both times go through the same checks, and the pointer in each pair says which field
    // receives the number. A time that is not given leaves its optional empty, which stands for
    // the file's start or end.
    for (auto [name, field] : {std::pair{kFrom, &options.from}, std::pair{kTo, &options.to}}) {
        if (!parser.isSet(name))
            continue;
        if (options.audioFile.isEmpty())
            return QStringLiteral("--%1 needs an audio file to analyse.").arg(name);
        const QString text = parser.value(name);
        bool ok = false;
        const double seconds = text.toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0)
            return QStringLiteral("--%1 needs a number of seconds, 0 or more, not '%2'.")
                .arg(name, text);
        *field = seconds;
    }
    // Equal times are refused too, because they would leave nothing to analyse. With one of the
    // two missing there is nothing to compare; the file's length is not known here.
    if (options.from && options.to && *options.to <= *options.from)
        return QStringLiteral("--to (%1) must come after --from (%2).")
            .arg(*options.to)
            .arg(*options.from);
    // Relies on Parse having read --seconds before calling this function.
    if (!options.audioFile.isEmpty() && options.seconds)
        return QStringLiteral("--seconds times a device run; an audio file is analysed whole or "
                              "from --from to --to.");
    if (parser.isSet(kRecord)) {
        options.record = parser.value(kRecord);
        if (options.record.isEmpty())
            return QStringLiteral("--record needs a value that is not empty.");
        if (!options.audioFile.isEmpty())
            return QStringLiteral("--record records a device; it does not go with an audio file.");
        // Takes what follows the last dot, so "take.2.WAV" gives "wav". For a name without a dot,
        // section returns the whole name, which is why the next line also asks for a dot: a file
        // called just "wav" is refused.
        const QString suffix = options.record.section(u'.', -1).toLower();
        if (!options.record.contains(u'.') || (suffix != u"wav" && suffix != u"flac"))
            return QStringLiteral("--record needs a file ending in .wav or .flac, not '%1'.")
                .arg(options.record);
    }
    // No text means success here, unlike ReadRunOptions, which returns an empty string for it.
    return std::nullopt;
}

// Used both for parsing and for the help text, so an option added here or in the three helpers at
// the end appears in both. The help lists options in the order they are added. An option declared
// here has no effect until Parse or one of its two readers queries it.
void BuildParser(QCommandLineParser& parser) {
    // Qt's own options are single-dash words ("-platform"); read every single-dash word as one
    // option rather than as a bundle of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Real-time audio spectrum analyser: shows the sound of a recording device live as a "
        "spectrum with a frequency axis and markers, a waveform, or a waterfall."));
    // A plain option of our own: Parse turns it into an outcome, and the caller decides when to
    // print and exit.
    parser.addOption({{QStringLiteral("h"), kHelp}, QStringLiteral("Show this help and exit.")});
    parser.addOption(
        {{QStringLiteral("v"), kVersion}, QStringLiteral("Show the version and exit.")});
    parser.addOption({kListDevices, QStringLiteral("Print the friendly names of the recording "
                                                   "devices, one per line, and exit.")});
    parser.addOption({kDevice,
                      QStringLiteral("Record from the device with this friendly name, as "
                                     "--list-devices prints it, instead of the saved one."),
                      QStringLiteral("name")});
    parser.addOption({kExportCsv,
                      QStringLiteral("Record for the time given by --seconds (or analyse the "
                                     "audio file), write the spectrum to <file> as "
                                     "comma-separated values and exit. Needs no display with "
                                     "QT_QPA_PLATFORM=offscreen."),
                      QStringLiteral("file")});
    parser.addOption({kSavePicture,
                      QStringLiteral("Record for the time given by --seconds (or analyse the "
                                     "audio file), save a picture of the active display to "
                                     "<file> and exit. Needs no display with "
                                     "QT_QPA_PLATFORM=offscreen."),
                      QStringLiteral("file")});
    parser.addOption({kView,
                      QStringLiteral("The display --save-picture saves: spectrum (the default), "
                                     "waveform or waterfall. The waterfall of an audio file is "
                                     "its spectrogram, the whole file (or from --from to --to) "
                                     "with a time axis in seconds."),
                      QStringLiteral("name")});
    parser.addOption(
        {kSeconds,
         QStringLiteral("How long --export-csv and --save-picture record, in seconds: more than "
                        "0, at most %1.")
             .arg(CommandLine::kMaxSeconds),
         QStringLiteral("s")});
    AddRunOptions(parser);
    AddAudioFileOptions(parser);
    AddToolkitOptions(parser);
}

// Builds the result for a wrong command line. The options are returned empty, so fields filled
// before the failure do not reach the caller. Both texts go into one arg() call, which replaces in
// a single pass; a %1 or %2 inside a quoted user argument is left as it is.
CommandLine::Result Failure(const QString& message) {
    return {
        CommandLine::Outcome::Error,
        {},
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kProgram, message)};
}

} // namespace

// Has no side effects beyond its result: it neither prints nor exits, which is left to Report and
// the caller. The general options are checked first, then the run options, then the audio file and
// what goes with it; the first failure ends the parsing.
CommandLine::Result CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    BuildParser(parser);
    // parse() rather than process(), which would print the error and end the program itself. The
    // first element of arguments is skipped as the program's name, so it must be there.
    if (!parser.parse(arguments))
        return Failure(parser.errorText());

    Result result;
    StartOptions& options = result.options;
    options.listDevices = parser.isSet(kListDevices);
    // The three options that need no more than a value. An empty one, as in --device "", is
    // refused because an empty field stands for "not given" in checks such as the one for --view.
    for (auto [name, field] :
         {std::pair{kDevice, &options.device}, std::pair{kExportCsv, &options.exportCsv},
          std::pair{kSavePicture, &options.savePicture}}) {
        if (!parser.isSet(name))
            continue;
        *field = parser.value(name);
        if (field->isEmpty())
            return Failure(QStringLiteral("--%1 needs a value that is not empty.").arg(name));
    }
    if (parser.isSet(kView)) {
        // Kept in lower case, so Waterfall is accepted and later comparisons need one spelling.
        // The message quotes the argument as typed.
        options.view = parser.value(kView).toLower();
        if (options.view != u"spectrum" && options.view != u"waveform" &&
            options.view != u"waterfall")
            return Failure(QStringLiteral("--view needs spectrum, waveform or waterfall, not '%1'.")
                               .arg(parser.value(kView)));
        // Works because the loop above has already filled savePicture.
        if (options.savePicture.isEmpty())
            return Failure(QStringLiteral("--view chooses the display --save-picture saves; "
                                          "give --save-picture FILE with it."));
    }
    if (parser.isSet(kSeconds)) {
        const QString text = parser.value(kSeconds);
        bool ok = false;
        const double seconds = text.toDouble(&ok);
        // isfinite is needed for "nan", which is neither at or below 0 nor above the limit and
        // would pass the other tests.
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxSeconds)
            return Failure(QStringLiteral("--seconds needs a number of seconds above 0 and at most "
                                          "%1, not '%2'.")
                               .arg(kMaxSeconds)
                               .arg(text));
        options.seconds = seconds;
    }
    if (const QString wrong = ReadRunOptions(parser, options); !wrong.isEmpty())
        return Failure(wrong);
    if (const std::optional<QString> wrong = TakeAudioFileOptions(parser, options))
        return Failure(*wrong);
    // Help wins when both are asked for. Either way the options are returned empty, as nothing is
    // to be started.
    if (parser.isSet(kHelp))
        return {Outcome::Help, {}, HelpText()};
    if (parser.isSet(kVersion))
        return {Outcome::Version, {}, VersionText()};
    return result;
}

// Keeps argv[0], which Parse expects as the first element. The bytes are decoded in the local
// 8-bit encoding, the one Report uses for its output.
QStringList CommandLine::FromArgv(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Prints nothing for Start, where 0 means that the program can go on. Help and version also return
// 0, so the caller must look at the outcome, not at this number, to know whether to start.
int CommandLine::Report(const Result& result) {
    switch (result.outcome) {
    case Outcome::Start:
        return 0;
    case Outcome::Help:
    case Outcome::Version:
        // Help and version are requested output and go to stdout, where they can be piped; errors
        // go to stderr. The flush makes sure the text is out before the caller ends the program.
        std::fputs(result.text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    case Outcome::Error:
        std::fputs(result.text.toLocal8Bit().constData(), stderr);
        return kUsageError;
    }
    // Reached for no named outcome. The switch has no default, which lets a compiler warn when a
    // new outcome is not handled.
    return kUsageError;
}

QString CommandLine::VersionText() {
    // ORVANE_VERSION has to be a quoted string literal, because QStringLiteral works on the
    // literal itself at compile time.
    return QStringLiteral("%1 %2\n"
                          "Copyright (C) 2026 QorSoft\n"
                          "License GPLv3+: GNU GPL version 3 or later "
                          "<https://gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(kProgram, QStringLiteral(ORVANE_VERSION));
}

QString CommandLine::HelpText() {
    // A fresh parser that is filled but not given any arguments, so the help does not depend on
    // the command line.
    QCommandLineParser parser;
    BuildParser(parser);
    // The parser names the program after argv[0] (a full path under help2man) or a placeholder;
    // the usage line names the command a user types.
    QString text = parser.helpText();
    // Cuts the parser's own usage line up to its line break. The break itself stays and ends the
    // usage line put in front below.
    text.remove(0, text.indexOf(u'\n'));
    return QStringLiteral("Usage: %1 [options] [file]").arg(kProgram) + text +
           QString::fromUtf8(kEpilogue);
}
