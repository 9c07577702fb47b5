// The meters panel in the window: off and absent by default; turned on, it shows what a stereo
// tone of known amplitudes fed through the scripted device measures, against the closed forms of
// a steady sine, in dBFS and on a calibrated device in dB SPL; the clip indicator and Clear
// Screen.

#include "shell/MetersPanel.h"

#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/MainFrame.h"
#include "shell/OrvaneApp.h"
#include "tests/support/FakeAudioBackend.h"
#include "tests/support/TestMain.h"

#include <QDockWidget>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double kHz = 1000.0;
constexpr double kLeft = 16000.0; // amplitudes in 16-bit steps
constexpr double kRight = 1600.0;

// "−12.3 dBFS(A)" as the number and its unit; nothing for "–".
std::optional<std::pair<double, QString>> Parse(QString text) {
    text.replace(QChar(0x2212), QLatin1Char('-')).replace(QChar(0x00A0), QLatin1Char(' '));
    bool ok = false;
    const double value = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair{value, text.section(QLatin1Char(' '), 1)};
}

} // namespace

class MetersPanelTest : public QObject {
    Q_OBJECT

private:
    CMainFrame& Frame() { return *_app->MainFrame(); }
    MetersPanel* Panel() {
        QDockWidget* dock = Frame().MetersDock();
        return dock ? qobject_cast<MetersPanel*>(dock->widget()) : nullptr;
    }
    QString Shown(const char* name) {
        auto* label = Panel()->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("(absent)");
    }
    bool Lit(const char* name) {
        return Panel()->findChild<QLabel*>(QLatin1String(name))->property("lit").toBool();
    }
    bool MetersChecked() {
        CmdUI ui(Cmd::ID_MEASURE_METERS);
        return Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_METERS, &ui) && ui.IsChecked();
    }
    // Delivers seconds of the stereo tone (and the sample at `full` of its first block set to
    // full scale on the left), continuing its phase.
    void Deliver(double seconds, bool full = false) {
        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        const double rate = Frame().SoundCard().SampleRate();
        std::vector<int16_t> block(2 * 1024);
        for (double done = 0; done < seconds; done += 1024 / rate) {
            for (size_t f = 0; f < 1024; ++f, ++_nPhase) {
                const double s = std::sin(2 * std::numbers::pi * kHz * double(_nPhase) / rate);
                block[2 * f] = int16_t(std::lround(kLeft * s));
                block[2 * f + 1] = int16_t(std::lround(kRight * s));
                _nLeftPeak = std::max(_nLeftPeak, std::abs(int(block[2 * f])));
                _nRightPeak = std::max(_nRightPeak, std::abs(int(block[2 * f + 1])));
            }
            if (full) {
                block[0] = 32767;
                full = false;
            }
            QVERIFY(fake.DeliverFull(block.data()));
            _nDelivered += 1024;
        }
    }
    // Waits until the meters have measured every frame delivered since their last clear, then
    // has them read the loudness with one more block and shows that reading.
    void WaitForAll() {
        auto& meters = Frame().Meters();
        QTRY_COMPARE_WITH_TIMEOUT(meters.Reading().frames, _nDelivered, 20000);
        meters.RequestReading(); // nothing is queued now: the next block reads it
        Deliver(0.001);
        QTRY_COMPARE_WITH_TIMEOUT(meters.Reading().frames, _nDelivered, 20000);
        Panel()->ShowReading();
    }

    QTemporaryDir _dir;
    std::unique_ptr<COrvaneApp> _app;
    size_t _nPhase = 0;
    int _nLeftPeak = 0, _nRightPeak = 0;
    uint64_t _nDelivered = 0; // frames since the meters' last clear

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
        FakeAudioBackend::Install({QStringLiteral("Test Mic")});
    }
    void cleanupTestCase() { FakeAudioBackend::Uninstall(); }
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        Profile::Set(Settings::SoundCard, QStringLiteral("Test Mic"));
        _nPhase = 0;
        _nLeftPeak = _nRightPeak = 0;
        _nDelivered = 0;
    }
    void cleanup() { _app.reset(); }

    // By default there is no panel and nothing measures; the check box puts it beside the
    // displays, keeps that in the profile for the next start, and takes it away again.
    void offByDefaultAndKeptInTheProfile() {
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
        QVERIFY(!Frame().MetersDock());
        QVERIFY(!Frame().findChild<QDockWidget*>());
        QVERIFY(!Frame().Meters().IsEnabled());
        QVERIFY(!MetersChecked());

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_METERS, nullptr));
        QVERIFY(MetersChecked());
        QVERIFY(Panel() && Panel()->isVisible());
        QCOMPARE(Frame().dockWidgetArea(Frame().MetersDock()), Qt::RightDockWidgetArea);
        QCOMPARE(Profile::Get(Settings::MetersShown), 1);
        // Nothing measured yet: every value reads a dash.
        for (const char* name : {"Fast1", "Slow1", "Leq1", "Max1", "Peak1", "Integrated"})
            QCOMPARE(Shown(name), QStringLiteral("\u2013"));

        _app.reset();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
        QVERIFY(Panel() && Panel()->isVisible() && Frame().Meters().IsEnabled());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_METERS, nullptr));
        QVERIFY(!Panel()->isVisible());
        QVERIFY(!Frame().Meters().IsEnabled());
        QCOMPARE(Profile::Get(Settings::MetersShown), 0);
    }

    // A steady sine of amplitude A reads 20*log10(A) dBFS for RMS Fast, Slow, Leq and maximum
    // (its RMS A/sqrt(2), on the scale where a full-scale sine is 0 dBFS, as the spectrum
    // shows it) and 20*log10(max |x|) for its peak; BS.1770 loudness of sines at 1 kHz in two
    // channels is 10*log10(AL^2 + AR^2) - 3.01 LUFS. After 8 s Slow stands within 0.002 dB of
    // its steady value. On a calibrated device every level is the offset higher, in dB SPL, and
    // A weighting is 0 dB at 1 kHz.
    void aToneReadsItsClosedForms_data() {
        QTest::addColumn<int>("weighting");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("unit");
        QTest::newRow("dBFS") << 0 << 0.0 << QStringLiteral("dBFS");
        QTest::newRow("dBFS(C)") << 2 << 0.0 << QStringLiteral("dBFS(C)");
        QTest::newRow("dB SPL, A") << 1 << 114.0 << QStringLiteral("dB(A)");
    }
    void aToneReadsItsClosedForms() {
        QFETCH(int, weighting);
        QFETCH(double, offset);
        QFETCH(QString, unit);
        Profile::Set(Settings::MetersShown, 1);
        Profile::Set(Settings::Weighting, weighting);
        if (offset != 0.0)
            Profile::WriteProfileString(Settings::kCalibrationSection, "Test%20Mic/OFFSET",
                                        QString::number(offset));
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
        FakeAudioBackend::Newest()->Fake().SetChannelPositions(
            {QStringLiteral("Left"), QStringLiteral("Right")});
        Frame().SoundCard().CheckDevice(QStringLiteral("Test Mic"),
                                        Profile::Get(Settings::SampleRate));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QCOMPARE(Frame().SoundCard().Format()._nChannels, 2);
        Deliver(8.0);
        WaitForAll();

        QCOMPARE(Shown("Channel1"), QStringLiteral("1 Left"));
        QCOMPARE(Shown("Channel2"), QStringLiteral("2 Right"));
        const struct {
            const char* name;
            double expected;
        } rows[] = {
            {"Fast1", 20 * std::log10(kLeft / 32767)},
            {"Slow1", 20 * std::log10(kLeft / 32767)},
            {"Leq1", 20 * std::log10(kLeft / 32767)},
            {"Max1", 20 * std::log10(kLeft / 32767)},
            {"Peak1", 20 * std::log10(_nLeftPeak / 32767.0)},
            {"Fast2", 20 * std::log10(kRight / 32767)},
            {"Slow2", 20 * std::log10(kRight / 32767)},
            {"Leq2", 20 * std::log10(kRight / 32767)},
            {"Peak2", 20 * std::log10(_nRightPeak / 32767.0)},
        };
        for (const auto& row : rows) {
            const auto shown = Parse(Shown(row.name));
            QVERIFY2(shown, row.name);
            QVERIFY2(std::abs(shown->first - (row.expected + offset)) <= 0.1 + 1e-9,
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(QLatin1String(row.name), Shown(row.name))
                                    .arg(row.expected + offset)));
            QCOMPARE(shown->second, unit);
        }
        const double lufs =
            10 * std::log10(std::pow(kLeft / 32767, 2) + std::pow(kRight / 32767, 2)) - 3.01;
        for (const char* name : {"Momentary", "ShortTerm", "Integrated"}) {
            const auto shown = Parse(Shown(name));
            QVERIFY2(shown, name);
            QVERIFY2(std::abs(shown->first - lufs) <= 0.1, qPrintable(Shown(name)));
            QCOMPARE(shown->second, QStringLiteral("LUFS"));
        }
        QVERIFY(!Lit("Clip1") && !Lit("Clip2"));
        Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr); // stop
    }

    // A full-scale sample lights its channel's clip indicator, which stays lit until Clear
    // Screen; Clear Screen also empties Leq, maximum, peak and the integrated loudness, which
    // then measure from the blocks after it alone.
    void clipHoldsUntilClearScreen() {
        Profile::Set(Settings::MetersShown, 1);
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
        FakeAudioBackend::Newest()->Fake().SetChannelPositions(
            {QStringLiteral("Left"), QStringLiteral("Right")});
        Frame().SoundCard().CheckDevice(QStringLiteral("Test Mic"),
                                        Profile::Get(Settings::SampleRate));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        Deliver(0.5, true);
        Deliver(0.5);
        WaitForAll();
        QVERIFY(Lit("Clip1"));
        QVERIFY(!Lit("Clip2"));
        QCOMPARE(Parse(Shown("Peak1"))->first, 0.0);

        QVERIFY(Frame().ShowDisplay(0)); // Clear Screen is the spectrum's
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_CLS, nullptr));
        Panel()->ShowReading();
        QVERIFY(!Lit("Clip1"));
        for (const char* name : {"Leq1", "Max1", "Peak1", "Integrated"})
            QCOMPARE(Shown(name), QStringLiteral("\u2013"));

        _nLeftPeak = 0;
        _nDelivered = 0;
        Deliver(0.5);
        WaitForAll();
        QVERIFY(!Lit("Clip1"));
        const auto peak = Parse(Shown("Peak1"));
        QVERIFY(peak);
        QVERIFY(std::abs(peak->first - 20 * std::log10(_nLeftPeak / 32767.0)) <= 0.05);
        Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr); // stop
    }
};

ORVANE_QTEST_MAIN(MetersPanelTest)
#include "MetersPanelTest.moc"
