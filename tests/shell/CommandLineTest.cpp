// The command line without any application object: what each option yields, which command lines
// are refused, and what --help and --version print.
#include "shell/CommandLine.h"

#include "settings/Settings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs tables of command lines through CommandLine::Parse and compares the returned Result: the
// options of a start, the message of a refusal, the text of help and version. This helper puts a
// program path in front, as argv[0] would be, so the tables hold only what a user types after the
// program's name. The table tests assert the outcome first, because options and text are worth
// comparing only when it is the expected one. CommandLine::Report then turns a start into exit
// code 0 and a refusal into 2. Rows are independent, and SCOPED_TRACE names the one that fails.
CommandLine::Result Parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("/usr/bin/orvane"));
    // The qualified name is needed: a plain Parse would call this helper again without end.
    return CommandLine::Parse(arguments);
}

// One row per command line: the options the application object must get.
struct StartCase {
    QStringList arguments;
    bool listDevices;
    // Empty means not given, here and for the two files below. The error table shows that
    // --device= and an empty --export-csv are refused, so an empty text cannot also be a given
    // value.
    QString device;
    QString exportCsv;
    QString savePicture;
    std::optional<double> seconds;
};

TEST(CommandLine, StartsWithTheOptionsGiven) {
    const std::nullopt_t none = std::nullopt;
    // A value may follow as the next argument or after an equals sign, a repeated option keeps its
    // last value, and blanks around a number are dropped. The limit of 86400 seconds is itself
    // allowed. Qt options with a separate value must take it along: left over, offscreen, 1234_5
    // and 800x600 would count as several audio files, which the parser refuses.
    const StartCase cases[] = {
        {{}, false, "", "", "", none},
        {{"--list-devices"}, true, "", "", "", none},
        {{"--device", "USB Audio Device"}, false, "USB Audio Device", "", "", none},
        {{"--device=Monitor of Built-in Audio"}, false, "Monitor of Built-in Audio", "", "", none},
        {{"--device", "A", "--device", "B"}, false, "B", "", "", none},
        {{"--export-csv", "out.csv", "--seconds", "2.5", "--device", "Mic"},
         false,
         "Mic",
         "out.csv",
         "",
         2.5},
        {{"--save-picture", "/tmp/a b.png", "--seconds=86400"},
         false,
         "",
         "",
         "/tmp/a b.png",
         86400},
        {{"--seconds", " 0.001 "}, false, "", "", "", 0.001},
        // Qt's own options are left for QApplication.
        {{"-platform", "offscreen", "-style=Fusion", "-reverse", "--device", "Mic"},
         false,
         "Mic",
         "",
         "",
         none},
        {{"--platform", "offscreen", "-session", "1234_5", "-qwindowgeometry", "800x600"},
         false,
         "",
         "",
         "",
         none},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(c.arguments);
        // The message is streamed so that an unexpected refusal shows its reason in the test log.
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Start) << result.text.toStdString();
        EXPECT_TRUE(result.text.isEmpty());
        EXPECT_EQ(CommandLine::Report(result), 0);
        EXPECT_EQ(result.options.listDevices, c.listDevices);
        EXPECT_EQ(result.options.device, c.device);
        EXPECT_EQ(result.options.exportCsv, c.exportCsv);
        EXPECT_EQ(result.options.savePicture, c.savePicture);
        // Two optionals are equal when both are empty or both hold equal values, so an option not
        // given must stay empty and not turn into 0.
        EXPECT_EQ(result.options.seconds, c.seconds);
    }
}

// This run's recording and analysis: each value as the settings store it.
struct RunCase {
    QStringList arguments;
    std::optional<int> rate;
    std::optional<int> window; // Settings::AnalysisWindow's code
    std::optional<int> fftSize;
    std::optional<int> averageMs;
    // A plain switch: it takes no value, and --peak-hold=yes is refused.
    bool peakHold;
    // Text and not a number, because mix, all, mid and side stand beside the channels 1 to 8. It
    // comes back in lower case: ALL gives all.
    QString channel;
};

TEST(CommandLine, RunOptionsGiveTheValuesTheSettingsStore) {
    const std::nullopt_t none = std::nullopt;
    // Window names become the stored codes without regard to case: rect 0, hann 1, Blackman-Harris
    // 2, flattop 3. The rows also hold accepted end values whose neighbours the error table
    // refuses, such as 384000 against 384001 for the rate and 100 against 99 for the averaging
    // time. The last row gives all the options at once, to show that none disturbs another.
    const RunCase cases[] = {
        {{}, none, none, none, none, false, ""},
        {{"--rate", "48000"}, 48000, none, none, none, false, ""},
        {{"--rate=8000"}, 8000, none, none, none, false, ""},
        {{"--rate", "384000"}, 384000, none, none, none, false, ""},
        {{"--window", "hann"}, none, 1, none, none, false, ""},
        {{"--window", "rect"}, none, 0, none, none, false, ""},
        {{"--window", "Blackman-Harris"}, none, 2, none, none, false, ""},
        {{"--window", "flattop"}, none, 3, none, none, false, ""},
        {{"--fft-size", "512"}, none, none, 512, none, false, ""},
        {{"--fft-size", "65536"}, none, none, 65536, none, false, ""},
        {{"--average-ms", "100"}, none, none, none, 100, false, ""},
        {{"--average-ms", "10000"}, none, none, none, 10000, false, ""},
        {{"--peak-hold"}, none, none, none, none, true, ""},
        {{"--channel", "mix"}, none, none, none, none, false, "mix"},
        {{"--channel", "1"}, none, none, none, none, false, "1"},
        {{"--channel", "8"}, none, none, none, none, false, "8"},
        {{"--channel", "ALL"}, none, none, none, none, false, "all"},
        {{"--channel", "mid"}, none, none, none, none, false, "mid"},
        {{"--channel", "side"}, none, none, none, none, false, "side"},
        {{"--export-csv", "a.csv", "--rate", "96000", "--window", "flattop", "--fft-size", "4096",
          "--average-ms", "500", "--peak-hold", "--channel", "2"},
         96000,
         3,
         4096,
         500,
         true,
         "2"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(c.arguments);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Start) << result.text.toStdString();
        // The whole set is compared for each row, so an option that also changed another one's
        // value would fail.
        EXPECT_EQ(result.options.rate, c.rate);
        EXPECT_EQ(result.options.window, c.window);
        EXPECT_EQ(result.options.fftSize, c.fftSize);
        EXPECT_EQ(result.options.averageMs, c.averageMs);
        EXPECT_EQ(result.options.peakHold, c.peakHold);
        EXPECT_EQ(result.options.channel, c.channel);
    }
}

// What a measurement run weights and writes: the weighting's stored code, the bands of the CSV,
// the report's file.
TEST(CommandLine, MeasurementOptions) {
    const struct {
        QStringList arguments;
        // Optional because 0 is a real code: --weighting=z gives 0, while no option at all gives
        // an empty value.
        std::optional<int> weighting; // Settings::Weighting's code
        // 0 means that --bands was not given. It cannot be mixed up with a choice: 3 and 24 are
        // accepted here and 2 is refused in the error table.
        int bands;
        QString report;
    } cases[] = {
        {{}, std::nullopt, 0, ""},
        {{"--weighting", "a"}, 1, 0, ""},
        {{"--weighting", "C"}, 2, 0, ""},
        {{"--weighting=z"}, 0, 0, ""},
        {{"--export-csv", "b.csv", "--bands", "3"}, std::nullopt, 3, ""},
        {{"--export-csv", "b.csv", "--bands", "24"}, std::nullopt, 24, ""},
        {{"--report", "r.json", "--weighting", "a"}, 1, 0, "r.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(c.arguments);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Start) << result.text.toStdString();
        EXPECT_EQ(result.options.weighting, c.weighting);
        EXPECT_EQ(result.options.bands, c.bands);
        EXPECT_EQ(result.options.report, c.report);
    }
}

// A command line that must be refused, used by the general error test and again by the audio file
// test.
struct ErrorCase {
    QStringList arguments;
    // Text in single quotes requires the message to repeat the refused value as it was typed. A
    // bare option name is used, for example, where a value is missing or another option is needed.
    QString named; // what the message must name
};

TEST(CommandLine, RefusesAWrongCommandLineWithExitCode2AndSaysWhy) {
    const ErrorCase cases[] = {
        {{"--bogus"}, "bogus"},
        {{"-x"}, "'x'"},
        {{"--list-devices=yes"}, "list-devices"},
        {{"--device"}, "--device"},
        {{"--device="}, "--device"},
        {{"--export-csv", ""}, "--export-csv"},
        {{"--save-picture"}, "--save-picture"},
        {{"--view", "sonogram", "--save-picture", "a.png"}, "'sonogram'"},
        {{"--view", "waterfall"}, "--save-picture"},
        {{"--seconds", "abc"}, "'abc'"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "1,5"}, "'1,5'"},
        {{"--seconds", "inf"}, "'inf'"},
        {{"--seconds", "nan"}, "'nan'"},
        {{"--seconds", "86400.5"}, "'86400.5'"},
        {{"--seconds"}, "--seconds"},
        // This run's values, outside the ranges of their settings or not among the choices.
        {{"--rate", "0"}, "'0'"},
        {{"--rate", "384001"}, "'384001'"},
        {{"--rate", "44.1k"}, "'44.1k'"},
        {{"--rate", "48000.5"}, "'48000.5'"},
        {{"--rate"}, "--rate"},
        {{"--window", "hamming"}, "'hamming'"},
        {{"--window", ""}, "--window"},
        {{"--fft-size", "1000"}, "'1000'"},
        {{"--fft-size", "256"}, "'256'"},
        {{"--fft-size", "131072"}, "'131072'"},
        {{"--average-ms", "99"}, "'99'"},
        {{"--average-ms", "10001"}, "'10001'"},
        {{"--average-ms", "1s"}, "'1s'"},
        {{"--peak-hold=yes"}, "peak-hold"},
        {{"--channel", "0"}, "'0'"},
        {{"--channel", "9"}, "'9'"},
        {{"--channel", "01"}, "'01'"},
        {{"--channel", "left"}, "'left'"},
        {{"--channel", "+1"}, "'+1'"},
        {{"--weighting", "b"}, "'b'"},
        {{"--weighting", "aa"}, "'aa'"},
        {{"--export-csv", "a.csv", "--bands", "2"}, "'2'"},
        {{"--export-csv", "a.csv", "--bands", "third"}, "'third'"},
        {{"--bands", "3"}, "--export-csv"},
        {{"--report="}, "--report"},
        {{"--reference", "r.csv"}, "--export-csv"},
        {{"--export-csv", "a.csv", "--bands", "3", "--reference", "r.csv"}, "--bands"},
        {{"--device", "Mic", "--", "--list-devices"}, "--list-devices"},
        // A wrong command line is reported even when help or the version was asked for.
        {{"--help", "--bogus"}, "bogus"},
        {{"--version", "--seconds", "x"}, "'x'"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(c.arguments);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Error);
        // Every refusal has the same form: the program's name in front, the reason, a pointer to
        // --help and a closing line break, so that whatever is printed next starts on its own
        // line.
        EXPECT_TRUE(result.text.startsWith(QStringLiteral("orvane: ")))
            << result.text.toStdString();
        EXPECT_TRUE(result.text.contains(c.named)) << result.text.toStdString();
        EXPECT_TRUE(result.text.contains(QStringLiteral("orvane --help")));
        EXPECT_TRUE(result.text.endsWith(u'\n'));
        EXPECT_EQ(CommandLine::Report(result), 2);
    }
}

// The audio file argument, its span and the recording of a device run.
struct AudioFileCase {
    QStringList arguments;
    QString audioFile;
    // In seconds. 0 is a valid start, so only an empty optional can mean that the option was not
    // given.
    std::optional<double> from;
    std::optional<double> to;
    // The file's ending decides whether it is accepted, without regard to case: take.WAV and
    // t.flac pass, take.mp3 and take without an ending do not.
    QString record;
};

TEST(CommandLine, TakesAnAudioFileWithItsSpanAndARecording) {
    const std::nullopt_t none = std::nullopt;
    // The file may stand before, between or after the options, and either end of the span may be
    // given alone. A bare -- ends the options, so what follows it is taken as the file.
    const AudioFileCase cases[] = {
        {{"capture.wav"}, "capture.wav", none, none, ""},
        {{"--export-csv", "a.csv", "/tmp/a b.flac", "--from", "1.5", "--to=90"},
         "/tmp/a b.flac",
         1.5,
         90,
         ""},
        {{"--from", "0", "x.ogg"}, "x.ogg", 0, none, ""},
        {{"--to", "0.25", "x.ogg"}, "x.ogg", none, 0.25, ""},
        {{"--", "./-odd name.wav"}, "./-odd name.wav", none, none, ""},
        {{"--record", "take.WAV", "--seconds", "3"}, "", none, none, "take.WAV"},
        {{"--record=/tmp/t.flac", "--export-csv", "a.csv"}, "", none, none, "/tmp/t.flac"},
    };
    for (const AudioFileCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(c.arguments);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Start) << result.text.toStdString();
        EXPECT_EQ(result.options.audioFile, c.audioFile);
        EXPECT_EQ(result.options.from, c.from);
        EXPECT_EQ(result.options.to, c.to);
        EXPECT_EQ(result.options.record, c.record);
    }
    // A span needs a file and must have a length: from 2 to 2 is refused like from 3 to 2, and the
    // message names --to. A file also excludes --seconds and --record, which belong to a device
    // run.
    const ErrorCase wrong[] = {
        {{"a.wav", "b.wav"}, "'b.wav'"},
        {{"--from", "1"}, "--from"},
        {{"--to", "1"}, "--to"},
        {{"a.wav", "--from", "-1"}, "'-1'"},
        {{"a.wav", "--from", "x"}, "'x'"},
        {{"a.wav", "--to", "inf"}, "'inf'"},
        {{"a.wav", "--from", "2", "--to", "2"}, "--to"},
        {{"a.wav", "--from", "3", "--to", "2"}, "--to"},
        {{"a.wav", "--seconds", "2"}, "--seconds"},
        {{"--record", ""}, "--record"},
        {{"--record", "take.mp3"}, "'take.mp3'"},
        {{"--record", "take"}, "'take'"},
        {{"--record", "take.wav", "a.wav"}, "--record"},
    };
    // The message's opening and closing are covered by the general error test, so the named part
    // and the exit code are enough here.
    for (const ErrorCase& c : wrong) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(c.arguments);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Error);
        EXPECT_TRUE(result.text.contains(c.named)) << result.text.toStdString();
        EXPECT_EQ(CommandLine::Report(result), 2);
    }
}

TEST(CommandLine, HelpDocumentsEveryOptionAndShortcut) {
    // Help wins over the version and over valid options, wherever it stands on the line. It does
    // not win over an error: --help with --bogus is refused in the error table.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"-help"},
          QStringList{"--version", "--help"}, QStringList{"--device", "Mic", "-h"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CommandLine::Result result = Parse(arguments);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Help);
        // Each spelling yields exactly HelpText(), so the content needs checking only once below.
        EXPECT_EQ(result.text, CommandLine::HelpText());
    }
    const QString help = CommandLine::HelpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: orvane [options] [file]\n")))
        << help.toStdString();
    // The blank after a key name is part of the check: "F1 " is not satisfied by F10 or F12.
    const char* const documented[] = {
        "-h, --help",
        "-v, --version",
        "--list-devices",
        "--device <name>",
        "--export-csv <file>",
        "--save-picture <file>",
        "--view <name>",
        "--seconds <s>",
        "--rate <hz>",
        "--window <name>",
        "--fft-size <n>",
        "--average-ms <ms>",
        "--peak-hold",
        "--channel <which>",
        "--from <s>",
        "--to <s>",
        "--record <file>",
        "FLAC",
        "Opus",
        "MP3",
        "Keyboard shortcuts:",
        "Space ",
        "F5 ",
        "Ctrl+1, Ctrl+2, Ctrl+3 ",
        "Ctrl+S ",
        "Ctrl+C ",
        "F1 ",
        "Ctrl+Q ",
        "Exit status:",
    };
    for (const char* text : documented)
        EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
    // Qt's options are accepted but not listed one by one.
    EXPECT_FALSE(help.contains(QStringLiteral("--platform")));
}

TEST(CommandLine, VersionNamesTheProjectVersion) {
    for (const char* option : {"--version", "-v"}) {
        const CommandLine::Result result = Parse({QString::fromLatin1(option)});
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Version) << option;
        // section() cuts out the first line, which must hold the name and version and nothing
        // else. Of the text after it only the licence phrase is checked.
        EXPECT_EQ(result.text.section(u'\n', 0, 0).toStdString(),
                  std::string("orvane ") + ORVANE_EXPECTED_VERSION);
        EXPECT_TRUE(result.text.contains(QStringLiteral("GPL version 3 or later")));
    }
}

TEST(CommandLine, ArgvIsReadAsUtf8) {
    // The bytes C3 B3 are the UTF-8 form of U+00F3. The literal is split after them because a hex
    // escape takes in every hex digit that follows, so the f of "fono" would otherwise become part
    // of it.
    const char* const argv[] = {"orvane", "--device",
                                "Micr\xc3\xb3"
                                "fono USB"};
    const QStringList arguments = CommandLine::FromArgv(3, argv);
    ASSERT_EQ(arguments.size(), 3);
    // mid(1) drops the program name, because the helper puts its own in front.
    EXPECT_EQ(Parse(arguments.mid(1)).options.device, QStringLiteral(u"Micr\u00f3fono USB"));
}

} // namespace
