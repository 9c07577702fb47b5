#include "shell/MarkerEditor.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "markers/DlgMarkerManager.h"
#include "markers/DlgNewMarker.h"
#include "markers/MarkerFile.h"
#include "markers/MarkerList.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRecord.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <utility>
#include <vector>

namespace {

// The message box layer, recording what it would have shown.
class RecordingMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon icon) override { shown.emplace_back(text, icon); }
    std::vector<std::pair<QString, Icon>> shown;
};

// A dialog script that adds 2600 Hz and removes 700 Hz, as a user would with the dialog.
void AddAndRemove(QWidget*, MarkerList& markers, uint32_t) {
    markers.RemoveAll(700);
    markers.AddUnique(2600);
}

} // namespace

class TestMarkerEditor : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        QFile::remove(MarkerFilePath());
    }

    void markersAreLoadedAndSavedAfterTheDialog() {
        QVERIFY(SaveMarkers(MarkerFilePath(), {700, 700, 440}));
        const MarkerEditor editor(AddAndRemove);
        QWidget host;
        ViewOScopeCtrlFreq spectrum(nullptr);
        editor.Load(spectrum);
        QVERIFY(spectrum.Create(&host));
        QCOMPARE(spectrum.Markers().Values(), (std::vector<int32_t>{700, 700, 440}));
        editor.Edit(spectrum);
        QCOMPARE(LoadMarkers(MarkerFilePath()), (std::vector<int32_t>{440, 2600}));
    }

    // The lines of changed markers go at once, also while capture is stopped; a dialog that
    // changed nothing leaves the picture alone (but the list is saved all the same).
    void onlyAChangeRedraws_data() {
        QTest::addColumn<std::vector<int32_t>>("before");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("changed") << std::vector<int32_t>{700, 440} << true;
        QTest::newRow("unchanged") << std::vector<int32_t>{440, 2600} << false;
    }
    void onlyAChangeRedraws() {
        QFETCH(std::vector<int32_t>, before);
        QFETCH(bool, redrawn);
        QWidget host;
        host.resize(300, 200);
        ViewOScopeCtrlFreq spectrum(nullptr);
        spectrum.Markers().Assign(before);
        QVERIFY(spectrum.Create(&host));
        host.show();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        const quint64 frames = spectrum.Surface().PublishedFrames();
        MarkerEditor(AddAndRemove).Edit(spectrum);
        QCOMPARE(spectrum.Surface().PublishedFrames(), frames + (redrawn ? 1 : 0));
        QCOMPARE(LoadMarkers(MarkerFilePath()), (std::vector<int32_t>{440, 2600}));
    }

    // As a new user might: the marker file replaced by a folder. The failed save is shown once,
    // as an error naming the file and the reason; the marker stays and the next save writes it.
    void failedSaveIsShownOnceAndTheMarkersWait() {
        RecordingMessageBox box;
        SetAppMessageBox(&box);
        const QString path = MarkerFilePath();
        QVERIFY(QDir().mkpath(path));
        QWidget host;
        ViewOScopeCtrlFreq spectrum(nullptr);
        QVERIFY(spectrum.Create(&host));
        const MarkerEditor editor(AddAndRemove);
        editor.Edit(spectrum);
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].second, MessageBoxLayer::Icon::Error);
        QVERIFY2(box.shown[0].first.contains(path), qPrintable(box.shown[0].first));
        QVERIFY2(box.shown[0].first.contains("folder"), qPrintable(box.shown[0].first));
        QCOMPARE(spectrum.Markers().Values(), (std::vector<int32_t>{2600}));

        QVERIFY(QDir().rmdir(path));
        editor.Edit(spectrum);
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(LoadMarkers(path), (std::vector<int32_t>{2600}));
        SetAppMessageBox(nullptr);
    }

    // The marker dialog takes frequencies up to half the rate of the spectrum on screen: the
    // capture rate the display was given until a spectrum was drawn, then that spectrum's rate.
    void markerDialogUsesTheSampleRateOfTheDisplay() {
        QWidget host;
        host.resize(300, 200);
        ViewOScopeCtrlFreq spectrum(nullptr);
        spectrum.SetSampleRate(8000); // as the main frame hands on the capture's rate
        QVERIFY(spectrum.Create(&host));
        host.show();
        QCoreApplication::processEvents();
        QCOMPARE(spectrum.SampleRate(), 8000u);

        // Typed into the real dialogs: 4001 Hz is refused at 8000 Hz, accepted at 11025 Hz.
        const MarkerEditor editor;
        const auto tryToAdd = [&](const char* frequency) {
            QString reason;
            QTimer::singleShot(0, [&] {
                auto* manager = qobject_cast<DlgMarkerManager*>(QApplication::activeModalWidget());
                QVERIFY(manager != nullptr);
                QTimer::singleShot(0, [&] {
                    auto* ask = qobject_cast<DlgNewMarker*>(QApplication::activeModalWidget());
                    QVERIFY(ask != nullptr);
                    QTest::keyClicks(ask->FrequencyEdit(), frequency);
                    QTest::keyClick(ask->FrequencyEdit(), Qt::Key_Return);
                    reason = ask->ReasonLabel()->text();
                    if (ask->isVisible())
                        ask->reject();
                    manager->accept();
                });
                QTest::mouseClick(manager->AddNewButton(), Qt::LeftButton);
            });
            editor.Edit(spectrum);
            return reason;
        };
        QVERIFY(tryToAdd("4001").contains("4000 Hz"));
        QVERIFY(spectrum.Markers().Values().empty());

        TestRecord record;
        record.Init(11025);
        spectrum.DrawScope(record);
        QCOMPARE(spectrum.SampleRate(), 11025u);
        QVERIFY(tryToAdd("4001").isEmpty());
        QCOMPARE(spectrum.Markers().Values(), (std::vector<int32_t>{4001}));
    }
};

ORVANE_QTEST_MAIN(TestMarkerEditor)

#include "MarkerEditorTest.moc"
