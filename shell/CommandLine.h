#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the user asked for on the command line, for the application object to act on. A field
// left at its default means the option was not given; with every field at its default the program
// starts as it does without arguments.
struct StartOptions {
    bool listDevices = false; // --list-devices: print the recording devices' names and exit
    QString device;           // --device: friendly name of the device to record from; never empty
                              // when given, empty when not (the saved device is used)
    QString exportCsv;        // --export-csv: file for the spectrum as CSV; empty when not given
    QString savePicture;      // --save-picture: file for a picture of the active display
    // --view: the display --save-picture saves, "spectrum", "waveform" or "waterfall" (the
    // waterfall of an audio file: its whole spectrogram); empty when not given (the spectrum).
    QString view;
    std::optional<double> seconds; // --seconds: recording time in seconds, finite, in
                                   // (0, CommandLine::kMaxSeconds]

    // How this run records and analyses. Each value is checked here against the range of its
    // setting (settings/Settings.h) and applies to this run only; the stored settings stay the
    // user's.
    std::optional<int> rate;      // --rate: hertz, in the range of Settings::SampleRate
    std::optional<int> window;    // --window: the code Settings::AnalysisWindow stores
    std::optional<int> fftSize;   // --fft-size: a power of two in the range of Settings::FftSize
    std::optional<int> averageMs; // --average-ms: exponential averaging with this time constant
                                  // in milliseconds, in the range of Settings::AverageTimeMs
    bool peakHold = false;        // --peak-hold: peaks held until the run ends
    QString channel; // --channel: "mix", "1".."8", "all", "mid" or "side" as Settings::Channel
                     // stores it; empty when not given
    std::optional<int> weighting; // --weighting: the code Settings::Weighting stores
    // What a headless run writes besides: bands, --bands: the CSV holds 1/bands-octave bands
    // (1, 3, 6, 12 or 24; 0: the bins), only with --export-csv; report, --report: the JSON of
    // the measurement (MeasurementReport) to this file, empty when not given.
    int bands = 0;
    QString report;
    // reference: --reference, a trace file (our CSV, or frequency/level text) whose level and
    // each channel's difference from it the CSV adds; only with --export-csv, not with --bands.
    QString reference;
    // calibration, --calibration: a microphone calibration file that corrects every level;
    // sensitivity, --sensitivity: the offset to dB SPL (the dB SPL of a full-scale sine). Both
    // for this run only, never stored; without --sensitivity the device's stored offset counts.
    QString calibration;
    std::optional<double> sensitivity;
    // Audio files. audioFile: the file argument, to analyse instead of a device (empty when not
    // given). from/to: the span of it to analyse, in seconds from its start: finite, from >= 0,
    // to > from (to past the file's end means up to the end); only with an audio file.
    // record: --record, the file (".wav" or ".flac") that keeps every channel a device run
    // receives; not with an audio file.
    QString audioFile;
    std::optional<double> from;
    std::optional<double> to;
    QString record;
};

// The program's command line: the options it understands, their help text (which is also the
// manual page: help2man makes it from --help and --version at build time) and the checks of their
// values. Qt's own options (-platform, -style, -reverse, ...) are accepted and left for
// QApplication, which takes them from argv itself.
//
// Needs no QCoreApplication and no display, so that --help, --version and a wrong command line
// are answered before any GUI exists. No state; any thread.
class CommandLine {
public:
    enum class Outcome {
        Start,   // start the program with the parsed options
        Help,    // print the help text on stdout and exit with 0
        Version, // print the version text on stdout and exit with 0
        Error,   // print the message on stderr and exit with kUsageError
    };

    // Exit code of a wrong command line (an unknown option, a missing or bad value, an argument
    // that is no option).
    static constexpr int kUsageError = 2;
    // Longest accepted --seconds: a day. Keeps any conversion to milliseconds far from overflow;
    // the runs it times last seconds to minutes.
    static constexpr double kMaxSeconds = 86400.0;
    // The range of --sensitivity in dB (dB SPL of a full-scale sine).
    static constexpr double kMinSensitivity = 0.0;
    static constexpr double kMaxSensitivity = 250.0;

    struct Result {
        Outcome outcome = Outcome::Start;
        StartOptions options; // meaningful for Start only
        QString text;         // help, version or error text ending in a line break; empty for Start
    };

    // arguments: as argv, the program's path first. --help wins over --version; both need a
    // command line without errors.
    static Result Parse(const QStringList& arguments);
    // argv as Qt reads it (local 8-bit, that is UTF-8), for Parse before any application object.
    static QStringList FromArgv(int argc, const char* const* argv);
    // Prints result.text where its outcome says and returns the process's exit code: 0 for Start,
    // Help and Version, kUsageError for Error.
    static int Report(const Result& result);

    // "orvane VERSION" followed by the copyright and licence lines, as GNU programs print them.
    static QString VersionText();
    // The usage line, a description, the options, the keyboard shortcuts and the exit status.
    static QString HelpText();
};
