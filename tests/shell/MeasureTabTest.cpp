// The Measure tab in the window: each device's calibration (a microphone file, Calibrate through
// the running capture, Clear) and what the user reads afterwards, on the scripted device.

#include "shell/MeasureTab.h"

#include "display/SpectrumRenderer.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/MainFrame.h"
#include "shell/OrvaneApp.h"
#include "tests/support/FakeAudioBackend.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

class RecordingMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon) override { shown.append(text); }
    QStringList shown;
};

} // namespace

class MeasureTabTest : public QObject {
    Q_OBJECT

private:
    CMainFrame& Frame() { return *_app->MainFrame(); }
    MeasureTab& Measure() { return *Frame().Measure(); }
    QString Write(const char* name, const char* text) {
        const QString path = _dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text);
        return path;
    }
    QString Stored(const char* key) {
        return Profile::GetProfileString(Settings::kCalibrationSection,
                                         (QByteArray("Test%20Mic/") + key).constData(),
                                         QStringLiteral("(absent)"));
    }

    QTemporaryDir _dir;
    RecordingMessageBox _messages;
    std::unique_ptr<COrvaneApp> _app;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
        SetAppMessageBox(&_messages);
        FakeAudioBackend::Install({QStringLiteral("Test Mic")});
    }
    void cleanupTestCase() {
        FakeAudioBackend::Uninstall();
        SetAppMessageBox(nullptr);
    }
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        Profile::Set(Settings::SoundCard, QStringLiteral("Test Mic"));
        _messages.shown.clear();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
    }
    void cleanup() { _app.reset(); }

    // Nothing of a calibration: the analysis has none and no pane shows; the window is as ever.
    void anUncalibratedDeviceChangesNothing() {
        QVERIFY(!Measure().Calibration());
        QVERIFY(!Frame().GetAnalysisOptions()._pCalibration);
        QVERIFY(Measure().UnitPane()->isHidden());
    }

    // A good file is kept for the device (the levels stay dBFS until it is calibrated); a bad one
    // is refused with its line and reason in one message, and the good one stays.
    void aCalibrationFileThatCannotBeReadIsRefusedAndTheOldOneKept() {
        const QString good = Write("good.txt", "* mic\n20 -1.0\n1000 0.5\n10000 2.0\n");
        QVERIFY(Measure().LoadCalibrationFile(good));
        QCOMPARE(Stored(Settings::kCalibrationFileKey), good);
        const auto loaded = Measure().Calibration();
        QVERIFY(loaded && loaded->File() && !loaded->IsCalibrated());
        QCOMPARE(Measure().UnitPane()->text(), QStringLiteral("Levels: dBFS (not calibrated)"));

        const QString bad = Write("bad.txt", "20 -1.0\n1000 0.5\n500 2.0\n");
        QVERIFY(!Measure().LoadCalibrationFile(bad));
        QCOMPARE(_messages.shown.size(), 1);
        QVERIFY2(_messages.shown[0].contains(bad + QStringLiteral(": line 3")),
                 qPrintable(_messages.shown[0]));
        QVERIFY(_messages.shown[0].contains(QStringLiteral("keeps its calibration")));
        QCOMPARE(Measure().Calibration(), loaded);
        QCOMPARE(Frame().GetAnalysisOptions()._pCalibration, loaded);
        QCOMPARE(Stored(Settings::kCalibrationFileKey), good);
    }

    // Calibrate while nothing records: it fails at once and says why.
    void calibrateNeedsRunningCapture() {
        QSignalSpy finished(&Measure(), &MeasureTab::CalibrationFinished);
        QVERIFY(!Measure().StartCalibration(94.0));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(_messages.shown.value(0).contains(QStringLiteral("capture is not running")));
        QVERIFY(!Measure().Calibration());
    }

    // A calibrator's tone of amplitude 0.1 (-20 dBFS) at 1 kHz for 94 dB SPL: the offset is
    // 94 + 20 = 114 dB, stored for the device and applied; after a restart the device reads
    // dB SPL still; Clear takes it back to dBFS. A tone far from 1 kHz is refused.
    void calibrateTakesTheOffsetFromTheCalibratorsTone_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1 kHz") << 1000.0 << true;
        QTest::newRow("1.03 kHz") << 1030.0 << true;
        QTest::newRow("1.2 kHz") << 1200.0 << false;
    }
    void calibrateTakesTheOffsetFromTheCalibratorsTone() {
        QFETCH(double, hz);
        QFETCH(bool, accepted);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QSignalSpy finished(&Measure(), &MeasureTab::CalibrationFinished);
        Measure().SetReferenceChooser([] { return std::optional<double>(94.0); });
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_CALIBRATE, nullptr));
        QVERIFY(Measure().IsCalibrating());

        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        const double rate = Frame().SoundCard().SampleRate();
        std::vector<int16_t> block(1024);
        size_t n = 0;
        const auto needed = size_t(MeasureTab::kCalibrationSeconds * rate) + block.size();
        while (n < needed) {
            for (int16_t& sample : block) {
                sample = int16_t(
                    std::lround(3276.7 * std::sin(2 * std::numbers::pi * hz * double(n++) / rate)));
            }
            QVERIFY(fake.DeliverFull(block.data()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished[0][0].toBool(), accepted);
        if (!accepted) {
            QVERIFY(_messages.shown.value(0).contains(QStringLiteral("not at 1 kHz")));
            QVERIFY(!Measure().Calibration());
            QCOMPARE(Stored(Settings::kCalibrationOffsetKey), QStringLiteral("(absent)"));
            return;
        }
        const auto calibration = Measure().Calibration();
        QVERIFY(calibration && calibration->Offset());
        // 16-bit rounding of the tone moves its level by far less than this.
        QVERIFY2(std::abs(*calibration->Offset() - 114.0) < 0.01,
                 qPrintable(QString::number(*calibration->Offset())));
        QCOMPARE(Frame().GetAnalysisOptions()._pCalibration, calibration);
        QCOMPARE(Measure().UnitPane()->text(), QStringLiteral("Levels: dB SPL (calibrated)"));
        QVERIFY(std::abs(Stored(Settings::kCalibrationOffsetKey).toDouble() - 114.0) < 0.01);

        Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr); // stop
        _app.reset();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
        QVERIFY(Measure().Calibration() && Measure().Calibration()->IsCalibrated());
        QVERIFY(std::abs(*Measure().Calibration()->Offset() - 114.0) < 0.01);

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_CLEAR_CALIBRATION, nullptr));
        QVERIFY(!Frame().GetAnalysisOptions()._pCalibration->IsCalibrated());
        QCOMPARE(Measure().UnitPane()->text(), QStringLiteral("Levels: dBFS (not calibrated)"));
        QCOMPARE(Stored(Settings::kCalibrationOffsetKey), QString());
    }

    // An audio file reads dBFS; with Calibrate Files it reads by the stored calibration of the
    // device in the Device box, which the pane names, and again dBFS when turned off. Kept.
    void calibrateFilesAppliesTheChosenDevicesCalibration() {
        Profile::WriteProfileString(Settings::kCalibrationSection, "Test%20Mic/OFFSET",
                                    QStringLiteral("114"));
        const QString path = _dir.filePath(QStringLiteral("quiet.wav"));
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        QVERIFY(file);
        const std::vector<float> silence(48000, 0.0f);
        QCOMPARE(sf_writef_float(file, silence.data(), sf_count_t(silence.size())),
                 sf_count_t(silence.size()));
        QCOMPARE(sf_close(file), 0);

        QVERIFY(Frame().PlayAudioFile(path));
        QVERIFY(!Measure().Calibration());
        QVERIFY(Measure().UnitPane()->isHidden());
        CmdUI off(Cmd::ID_MEASURE_FILE_CALIBRATION);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_FILE_CALIBRATION, &off) &&
                !off.IsChecked());

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_FILE_CALIBRATION, nullptr));
        QCOMPARE(Profile::Get(Settings::FileCalibration), 1);
        const auto calibration = Measure().Calibration();
        QVERIFY(calibration && calibration->IsCalibrated());
        QCOMPARE(*calibration->Offset(), 114.0);
        QCOMPARE(Frame().GetAnalysisOptions()._pCalibration, calibration);
        QCOMPARE(Measure().UnitPane()->text(),
                 QStringLiteral("Levels: dB SPL (calibration of \"Test Mic\")"));
        CmdUI on(Cmd::ID_MEASURE_FILE_CALIBRATION);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_FILE_CALIBRATION, &on) && on.IsChecked());

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_FILE_CALIBRATION, nullptr));
        QCOMPARE(Profile::Get(Settings::FileCalibration), 0);
        QVERIFY(!Measure().Calibration());
        QVERIFY(!Frame().GetAnalysisOptions()._pCalibration);
    }

    // The readouts name a calibrated level in dB SPL, weighted dB(A) or dB(C); uncalibrated in
    // dBFS as ever.
    void levelsReadDbSplOnceCalibrated() {
        const struct {
            double db;
            WeightingKind weighting;
            std::optional<double> offset;
            const char* text;
        } cases[] = {
            {-20.0, WeightingKind::Z, 114.0, "94.0 dB SPL"},
            {-20.0, WeightingKind::A, 114.0, "94.0 dB(A)"},
            {-30.26, WeightingKind::C, 100.5, "70.2 dB(C)"},
            {-20.0, WeightingKind::A, std::nullopt, "\u221220.0 dBFS(A)"},
        };
        for (const auto& c : cases)
            QCOMPARE(SpectrumRenderer::LevelText(c.db, c.weighting, c.offset)
                         .replace(QChar(0x00A0), QLatin1Char(' ')),
                     QString::fromUtf8(c.text));
    }

    // The Distortion box has the analysis read the strongest tone's distortion, and is kept; the
    // readout writes its figures as the user reads them.
    void distortionBoxTurnsTheReadoutOn() {
        QVERIFY(!Frame().GetAnalysisOptions()._bDistortion);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_DISTORTION, nullptr));
        QVERIFY(Frame().GetAnalysisOptions()._bDistortion);
        QCOMPARE(Profile::Get(Settings::DistortionReadout), 1);
        CmdUI ui(Cmd::ID_MEASURE_DISTORTION);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_DISTORTION, &ui) && ui.IsChecked());

        DistortionReading reading;
        reading._bValid = true;
        reading._dThdDb = -40.0;
        reading._dThdPercent = 1.0;
        reading._dThdNDb = -39.5;
        reading._dSnrDb = 60.04;
        reading._dSinadDb = 39.5;
        QCOMPARE(SpectrumRenderer::DistortionText(reading).replace(QChar(0x00A0), QLatin1Char(' ')),
                 QStringLiteral("THD 1 % (\u221240.0 dB)  THD+N \u221239.5 dB  SNR 60.0 dB  "
                                "SINAD 39.5 dB"));
        QCOMPARE(SpectrumRenderer::DistortionText(DistortionReading{}),
                 QStringLiteral("THD: no tone"));
    }

    // The A4 box sets the pitch the peak readout names notes by, and keeps it.
    void pitchBoxSetsA4() {
        QList<RibbonComboBox*> boxes;
        for (RibbonElement* element : Frame().GetRibbonBar()->FindByID(Cmd::ID_MEASURE_A4))
            if (auto* combo = dynamic_cast<RibbonComboBox*>(element))
                boxes.append(combo);
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes[0]->GetEditText(), QStringLiteral("440 Hz"));
        QCOMPARE(boxes[0]->GetCount(), 466 - 415 + 1);
        QVERIFY(boxes[0]->SelectItem(boxes[0]->FindItem(QStringLiteral("415 Hz"))));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_MEASURE_A4, nullptr));
        QCOMPARE(Frame().GetDisplayOptions()._dA4, 415.0);
        QCOMPARE(Profile::Get(Settings::PitchA4), 415);
    }
};

ORVANE_QTEST_MAIN(MeasureTabTest)
#include "MeasureTabTest.moc"
