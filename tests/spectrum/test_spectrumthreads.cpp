#include "display/ViewOScopeCtrlFreq.h"
#include "dsp/SpectrumTransform.h"
#include "res/CommandIds.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

// The analysis worker draws frames while the UI thread edits the markers, clears the screen and
// resizes the window. Run under ThreadSanitizer, this shows that the display shares nothing
// without a lock or an atomic.
class TestSpectrumThreads : public QObject {
    Q_OBJECT
private slots:
    void workerDrawsWhileTheUiThreadEdits() {
        QWidget host;
        host.resize(640, 240);
        ViewOScopeCtrlFreq ctrl(nullptr);
        QVERIFY(ctrl.Create(&host));
        host.show();
        QCoreApplication::processEvents();

        SpectrumTransform transform;
        transform.Init(11025);
        for (size_t i = 0; i < 256; ++i)
            transform._vMagnitude[i] = double(i * 50 % 9000);

        std::atomic<bool> stop{false};
        std::atomic<int> frames{0};
        std::thread worker([&] {
            while (!stop.load()) {
                ctrl.DrawScope(&transform);
                frames.fetch_add(1);
            }
        });

        for (int round = 0; round < 200; ++round) {
            ctrl.Markers().AddUnique(100 * round);
            if (round % 3 == 0)
                ctrl.Markers().RemoveAll(100 * (round / 2));
            if (round % 10 == 0)
                ctrl.OnCmdMsg(Cmd::ID_CLS, nullptr);
            if (round % 25 == 0)
                ctrl.resize(600 + round, 240 + round / 4);
            QCoreApplication::processEvents();
        }
        // A few frames after the last resize, so the picture has taken the new size.
        const int seen = frames.load();
        while (frames.load() < seen + 3)
            QCoreApplication::processEvents();
        stop = true;
        worker.join();
        QCoreApplication::processEvents();

        const QImage image = ctrl.Surface().Snapshot();
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), ctrl.contentsRect().size());
    }
};

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QApplication app(argc, argv);
    TestSpectrumThreads test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_spectrumthreads.moc"
