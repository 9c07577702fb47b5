#include "shell/ReferenceEditor.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/geometry/Contrast.h"
#include "dsp/TraceReader.h"
#include "dsp/TraceStore.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/ReferenceDialog.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kPoints = 4096;

// The message box layer, recording what it would have shown.
class RecordingMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon icon) override { shown.emplace_back(text, icon); }
    std::vector<std::pair<QString, Icon>> shown;
};

// The record's magnitudes of a Hann-windowed sine of amplitude (16-bit scale) at hz, its frame
// beginning at sample start: |X[k]| / (0.5 * sqrt(N)) by a direct DFT (0.5: the window's coherent
// gain), so that a bin-centred sine of amplitude A reads 20 * log10(A / 32767) dBFS.
std::vector<double> HannTone(double hz, double amplitude, size_t start) {
    std::vector<double> x(kPoints), cosine(kPoints), sine(kPoints);
    for (size_t n = 0; n < kPoints; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(n) / kPoints);
        x[n] =
            amplitude * std::sin(2.0 * std::numbers::pi * hz * double(start + n) / kRate) * window;
        cosine[n] = std::cos(2.0 * std::numbers::pi * double(n) / kPoints);
        sine[n] = std::sin(2.0 * std::numbers::pi * double(n) / kPoints);
    }
    std::vector<double> magnitudes(kPoints / 2);
    for (size_t k = 0; k < magnitudes.size(); ++k) {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < kPoints; ++n) {
            const size_t i = (k * n) % kPoints;
            re += x[n] * cosine[i];
            im -= x[n] * sine[i];
        }
        magnitudes[k] = std::hypot(re, im) / (0.5 * std::sqrt(double(kPoints)));
    }
    return magnitudes;
}

// dBFS of a magnitude as the record's scale defines it (full scale 32767), floored at -200 dB.
double Dbfs(double magnitude) {
    if (!(magnitude > 0.0))
        return -200.0;
    return std::max(-200.0,
                    20.0 * std::log10(2.0 * magnitude / (std::sqrt(double(kPoints)) * 32767.0)));
}

struct Spectrum : DisplayHarness<ViewOScopeCtrlFreq> {
    Spectrum() : DisplayHarness(QSize(800, 300), nullptr) {
        record._nPoints = kPoints;
        record._iSampleRate = kRate;
        record._vMagnitude = HannTone(2000.0, 16000.0, 0);
    }
};

QColor ReferenceColour(int index) {
    const Rgb rgb = Contrast::kReferenceColours[index];
    return QColor(rgb.r, rgb.g, rgb.b);
}

bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                return true;
    return false;
}

} // namespace

class TestReferenceEditor : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        _messages.shown.clear();
        SetAppMessageBox(&_messages);
        QVERIFY(_folder.isValid());
        QDir(_folder.path()).removeRecursively();
        QDir().mkpath(_folder.path());
    }
    void cleanup() { SetAppMessageBox(nullptr); }

    void storedTraceReloadsWithTheRecordsLevels_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("live") << 0;
        QTest::newRow("average") << 1;
        QTest::newRow("peak") << 2;
    }
    // Stored, then read back by a store that starts afresh: the level at every bin's frequency is
    // the record's to 0.01 dB.
    void storedTraceReloadsWithTheRecordsLevels() {
        QFETCH(int, kind);
        Profile::Set(Settings::StoreKind, kind);
        Spectrum spectrum;
        std::vector<double> expected(kPoints / 2);
        for (size_t k = 0; k < expected.size(); ++k)
            expected[k] = Dbfs(spectrum.record._vMagnitude[k]);
        if (kind == 1) {
            for (size_t k = 0; k < expected.size(); ++k)
                expected[k] = -60.0 + 20.0 * std::sin(double(k) / 37.0);
            spectrum.record._vAverageLevel = expected;
        } else if (kind == 2) {
            for (size_t k = 0; k < expected.size(); ++k)
                expected[k] = -0.5 * double(k % 97) - 1.0 / 3.0;
            spectrum.record._vPeakLevel = expected;
        }
        QVERIFY(spectrum.Create());
        ReferenceEditor editor(Folder());
        editor.Load(spectrum.ctrl);
        spectrum.Frame();
        QVERIFY(editor.StoreTrace() != 0);
        QVERIFY(_messages.shown.empty());

        TraceStore reloaded(Folder());
        QVERIFY(reloaded.Load().empty());
        QCOMPARE(reloaded.Entries().size(), size_t(1));
        const Trace& trace = *reloaded.Entries()[0]._pTrace;
        QCOMPARE(trace.Size(), size_t(kPoints / 2 - 1)); // every bin but DC
        QCOMPARE(trace.Facts()._dSampleRate, double(kRate));
        QCOMPARE(trace.Facts()._nPoints, kPoints);
        for (size_t k = 1; k < expected.size(); ++k) {
            const double hz = double(k) * kRate / kPoints;
            QVERIFY2(std::abs(trace.LevelAt(hz) - expected[k]) <= 0.01,
                     qPrintable(QStringLiteral("bin %1: %2 against %3")
                                    .arg(k)
                                    .arg(trace.LevelAt(hz))
                                    .arg(expected[k])));
        }
    }

    // A steady tone against its own stored trace: the same tone a frame later (another phase)
    // differs by no more than 0.1 dB wherever it stands within 60 dB of its peak, and the
    // difference view draws it at 0 dB, half way down its area.
    void steadyToneAgainstItsOwnTraceDiffersByATenthAtMost() {
        Spectrum spectrum;
        QVERIFY(spectrum.Create());
        ReferenceEditor editor(Folder());
        editor.Load(spectrum.ctrl);
        spectrum.Frame();
        QVERIFY(editor.StoreTrace() != 0);
        editor.OnCmdMsg(Cmd::ID_COMPARE_DIFFERENCE_10, nullptr, nullptr);

        spectrum.record._vMagnitude = HannTone(2000.0, 16000.0, 1234);
        const QImage picture = spectrum.Frame();
        const std::vector<double> difference = spectrum.ctrl.LastDifference();
        QCOMPARE(difference.size(), size_t(kPoints / 2));
        QVERIFY(std::isnan(difference[0])); // DC: the trace has no level there
        double peak = -200.0;
        for (const double m : spectrum.record._vMagnitude)
            peak = std::max(peak, Dbfs(m));
        int compared = 0;
        for (size_t k = 1; k < difference.size(); ++k) {
            if (Dbfs(spectrum.record._vMagnitude[k]) < peak - 60.0)
                continue;
            ++compared;
            QVERIFY2(std::abs(difference[k]) <= 0.1,
                     qPrintable(QStringLiteral("bin %1: %2 dB").arg(k).arg(difference[k])));
        }
        QVERIFY(compared >= 5); // the tone's main lobe and its nearest side lobes
        // The tone's column (2 kHz of 24 kHz across 800 pixels) shows the trace at half the
        // area's height (the area ends 10 pixels above the bottom).
        const int x = int(2000.0 / 24000.0 * 800.0);
        const int half = (300 - 10) / 2;
        bool onZero = false;
        for (int y = half - 1; y <= half + 1; ++y)
            onZero = onZero || QColor(picture.pixel(x, y)) == ReferenceColour(0);
        QVERIFY(onZero);
    }

    void badFileIsRefusedInOneMessageWithItsLine_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("out of order") << QByteArray("100 -3\n200 -4\n150 -5\n") << "line 3";
        QTest::newRow("not text") << QByteArray("100 -3\n\x01\x02\x03\n", 11) << "line 2";
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe"
                                              "1\x00",
                                              4)
                                << "line 1";
    }
    // Refused as a whole: one error naming the file and the line; what was stored stays.
    void badFileIsRefusedInOneMessageWithItsLine() {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        ReferenceEditor editor(Folder());
        Spectrum spectrum;
        QVERIFY(spectrum.Create());
        editor.Load(spectrum.ctrl);
        const QString good = Write("good.txt", "100 -3\n1000 -6\n");
        QVERIFY(editor.LoadTrace(good) != 0);
        const QString bad = Write("bad.frd", content);
        QCOMPARE(editor.LoadTrace(bad), uint64_t(0));
        QCOMPARE(_messages.shown.size(), size_t(1));
        QCOMPARE(_messages.shown[0].second, MessageBoxLayer::Icon::Error);
        QVERIFY2(_messages.shown[0].first.contains(bad), qPrintable(_messages.shown[0].first));
        QVERIFY2(_messages.shown[0].first.contains(line), qPrintable(_messages.shown[0].first));
        TraceStore reloaded(Folder());
        reloaded.Load();
        QCOMPARE(reloaded.Entries().size(), size_t(1));
    }

    // Bad lines among good ones: the trace loads without them, and one note counts them and
    // names the first.
    void badLinesAreSkippedAndCountedInOneNote() {
        ReferenceEditor editor(Folder());
        Spectrum spectrum;
        QVERIFY(spectrum.Create());
        editor.Load(spectrum.ctrl);
        const QString path =
            Write("room.txt", "* room\n100 -3\n200 abc\n300 -4\n400 inf\n500 -5\n");
        const uint64_t id = editor.LoadTrace(path);
        QVERIFY(id != 0);
        QCOMPARE(_messages.shown.size(), size_t(1));
        QCOMPARE(_messages.shown[0].second, MessageBoxLayer::Icon::Information);
        QVERIFY2(_messages.shown[0].first.contains("2 lines skipped"),
                 qPrintable(_messages.shown[0].first));
        QVERIFY2(_messages.shown[0].first.contains("line 3"), qPrintable(_messages.shown[0].first));
        const Trace& trace = *editor.Store().Find(id)->_pTrace;
        QCOMPARE(std::vector<double>(trace.Frequencies().begin(), trace.Frequencies().end()),
                 (std::vector<double>{100, 300, 500}));
    }

    // Store, hide and delete through the References dialog: the spectrum shows the reference in
    // its colour while it is shown, and its file leaves the folder when it is deleted.
    void storeShowAndDeleteThroughTheDialog() {
        Spectrum spectrum;
        QVERIFY(spectrum.Create());
        ReferenceEditor editor(Folder());
        editor.Load(spectrum.ctrl);
        QVERIFY(!HasColour(spectrum.Frame(), ReferenceColour(0)));
        const uint64_t id = editor.StoreTrace();
        QVERIFY(id != 0);
        QVERIFY(HasColour(spectrum.Frame(), ReferenceColour(0)));
        const std::filesystem::path file = editor.Store().Find(id)->_file;
        QVERIFY(std::filesystem::exists(file));

        ReferenceDialog dialog(nullptr, editor);
        QCOMPARE(dialog.List()->count(), 1);
        dialog.List()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!editor.Store().Find(id)->_bShown);
        QVERIFY(!HasColour(spectrum.Frame(), ReferenceColour(0)));
        TraceStore reloaded(Folder()); // hidden also after a restart
        reloaded.Load();
        QVERIFY(!reloaded.Entries().at(0)._bShown);

        dialog.List()->item(0)->setCheckState(Qt::Checked);
        QVERIFY(HasColour(spectrum.Frame(), ReferenceColour(0)));
        dialog.NameEdit()->setText(QStringLiteral("Before EQ"));
        dialog.RenameButton()->click();
        QCOMPARE(editor.Store().Find(id)->_pTrace->Name(), std::string("Before EQ"));
        AnswerQuestion(QMessageBox::Yes);
        dialog.DeleteButton()->click();
        QCOMPARE(dialog.List()->count(), 0);
        QVERIFY(editor.Store().Entries().empty());
        QVERIFY(!std::filesystem::exists(file));
        QVERIFY(!HasColour(spectrum.Frame(), ReferenceColour(0)));
        QVERIFY(_messages.shown.empty());
    }

    // Delete asks first, naming the reference: No keeps it (in the list, the store and its
    // file), Yes removes it.
    void deleteAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps it") << false;
        QTest::newRow("Yes deletes it") << true;
    }
    void deleteAsksFirst() {
        QFETCH(bool, yes);
        Spectrum spectrum;
        QVERIFY(spectrum.Create());
        ReferenceEditor editor(Folder());
        editor.Load(spectrum.ctrl);
        spectrum.Frame();
        const uint64_t id = editor.StoreTrace();
        QVERIFY(id != 0);
        editor.Rename(id, QStringLiteral("Room 1"));
        const std::filesystem::path file = editor.Store().Find(id)->_file;
        ReferenceDialog dialog(nullptr, editor);
        AnswerQuestion(yes ? QMessageBox::Yes : QMessageBox::No);
        dialog.DeleteButton()->click();
        QVERIFY2(_question.contains(QStringLiteral("\u201CRoom 1\u201D")), qPrintable(_question));
        QCOMPARE(editor.Store().Find(id) == nullptr, yes);
        QCOMPARE(std::filesystem::exists(file), !yes);
        QCOMPARE(dialog.List()->count(), yes ? 0 : 1);
        QVERIFY(_messages.shown.empty());
    }

private:
    // The next question box (opened by the next click) is answered with button; its text is
    // kept in _question.
    void AnswerQuestion(QMessageBox::StandardButton button) {
        _question.clear();
        QTimer::singleShot(0, this, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            _question = box->text();
            box->button(button)->click();
        });
    }

    std::filesystem::path Folder() const { return _folder.filePath("traces").toStdString(); }
    QString Write(const QString& name, const QByteArray& content) const {
        const QString path = _folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }

    QTemporaryDir _folder;
    RecordingMessageBox _messages;
    QString _question;
};

ORVANE_QTEST_MAIN(TestReferenceEditor)

#include "ReferenceEditorTest.moc"
