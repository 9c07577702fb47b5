#include "shell/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <utility>

#ifndef ORVANE_VERSION
#error "ORVANE_VERSION (the project's version) must be defined by the build"
#endif

namespace {

const QString kProgram = QStringLiteral("orvane");

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kListDevices = QStringLiteral("list-devices");
const QString kDevice = QStringLiteral("device");
const QString kExportCsv = QStringLiteral("export-csv");
const QString kSavePicture = QStringLiteral("save-picture");
const QString kSeconds = QStringLiteral("seconds");

// Shown after the options; help2man turns each "Heading:" line into a section of the manual page.
const char* const kEpilogue = R"(
Keyboard shortcuts:
  Space                     Start or stop capture.
  F5                        Refresh the device list.
  Ctrl+1, Ctrl+2, Ctrl+3    Show the spectrum, the waveform, the waterfall.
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
  1                         The program failed, for example when its window could not be created.
  2                         The command line is wrong: an unknown option, a missing or bad value,
                            or an argument that is no option.
)";

// The options QGuiApplication and QApplication take from argv themselves (Qt's documented list for
// X11 and Wayland). They pass through unchecked so that "orvane -platform offscreen" works as it
// did before the program had options of its own.
void AddToolkitOptions(QCommandLineParser& parser) {
    static const char* const withValue[] = {
        "platform",        "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
        "display",         "geometry",           "style",         "stylesheet",
    };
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

void BuildParser(QCommandLineParser& parser) {
    // Qt's own options are single-dash words ("-platform"); read every single-dash word as one
    // option rather than as a bundle of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Real-time audio spectrum analyser: shows the sound of a recording device live as a "
        "spectrum with a frequency axis and markers, a waveform, or a waterfall."));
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
                      QStringLiteral("Record for the time given by --seconds, write the spectrum "
                                     "to <file> as comma-separated values and exit. Needs no "
                                     "display with QT_QPA_PLATFORM=offscreen."),
                      QStringLiteral("file")});
    parser.addOption({kSavePicture,
                      QStringLiteral("Record for the time given by --seconds, save a picture of "
                                     "the active display to <file> and exit. Needs no display "
                                     "with QT_QPA_PLATFORM=offscreen."),
                      QStringLiteral("file")});
    parser.addOption(
        {kSeconds,
         QStringLiteral("How long --export-csv and --save-picture record, in seconds: more than "
                        "0, at most %1.")
             .arg(CommandLine::kMaxSeconds),
         QStringLiteral("s")});
    AddToolkitOptions(parser);
}

CommandLine::Result Failure(const QString& message) {
    return {
        CommandLine::Outcome::Error,
        {},
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kProgram, message)};
}

} // namespace

CommandLine::Result CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    BuildParser(parser);
    if (!parser.parse(arguments))
        return Failure(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Failure(QStringLiteral("unexpected argument '%1' (options start with --).")
                           .arg(parser.positionalArguments().constFirst()));

    Result result;
    StartOptions& options = result.options;
    options.listDevices = parser.isSet(kListDevices);
    for (auto [name, field] :
         {std::pair{kDevice, &options.device}, std::pair{kExportCsv, &options.exportCsv},
          std::pair{kSavePicture, &options.savePicture}}) {
        if (!parser.isSet(name))
            continue;
        *field = parser.value(name);
        if (field->isEmpty())
            return Failure(QStringLiteral("--%1 needs a value that is not empty.").arg(name));
    }
    if (parser.isSet(kSeconds)) {
        const QString text = parser.value(kSeconds);
        bool ok = false;
        const double seconds = text.toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxSeconds)
            return Failure(QStringLiteral("--seconds needs a number of seconds above 0 and at most "
                                          "%1, not '%2'.")
                               .arg(kMaxSeconds)
                               .arg(text));
        options.seconds = seconds;
    }
    if (parser.isSet(kHelp))
        return {Outcome::Help, {}, HelpText()};
    if (parser.isSet(kVersion))
        return {Outcome::Version, {}, VersionText()};
    return result;
}

QStringList CommandLine::FromArgv(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int CommandLine::Report(const Result& result) {
    switch (result.outcome) {
    case Outcome::Start:
        return 0;
    case Outcome::Help:
    case Outcome::Version:
        std::fputs(result.text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    case Outcome::Error:
        std::fputs(result.text.toLocal8Bit().constData(), stderr);
        return kUsageError;
    }
    return kUsageError;
}

QString CommandLine::VersionText() {
    return QStringLiteral("%1 %2\n"
                          "Copyright (C) 2026 QorSoft\n"
                          "License GPLv3+: GNU GPL version 3 or later "
                          "<https://gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(kProgram, QStringLiteral(ORVANE_VERSION));
}

QString CommandLine::HelpText() {
    QCommandLineParser parser;
    BuildParser(parser);
    // The parser names the program after argv[0] (a full path under help2man) or a placeholder;
    // the usage line names the command a user types.
    QString text = parser.helpText();
    text.remove(0, text.indexOf(u'\n'));
    return QStringLiteral("Usage: %1 [options]").arg(kProgram) + text +
           QString::fromUtf8(kEpilogue);
}
