/*
 * Drives a scope frame from two threads at once: a worker hands it transform results while the
 * main thread resizes, repaints, sends a command and takes snapshots of the drawn image. The
 * worker's frame counter is what ties the two together, since each step on the main thread waits
 * for it to move on. Once the worker has been joined, one last result is drawn on the main thread,
 * so its size and a pixel can be checked exactly.
 */
#include "display/ViewScopeFrameSinewave.h"
#include "display/ViewScopeFrameWater.h"
#include "dsp/SpectrumTransform.h"
#include "platform/Profile.h"
#include "platform/Ribbon.h"
#include "res/CommandIds.h"

#include <QApplication>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QColor kClear(0, 0, 64);

// The analysis worker's part: results handed to a frame on a thread of its own until stopped.
class Worker {
public:
    explicit Worker(ScopeTarget& target) : _target(target) {
        _transform.Init(11025);
        _samples.resize(512);
        // Started last, because Run uses the transform and the samples as soon as it begins.
        _thread = std::thread([this] { Run(); });
    }
    ~Worker() { Stop(); }
    // May be called twice: the test stops the worker itself and the destructor stops it again,
    // when joinable() is false.
    void Stop() {
        _bStop.store(true);
        if (_thread.joinable())
            _thread.join();
    }
    int Frames() const { return _nFrames.load(); }

private:
    void Run() {
        int turn = 0;
        while (!_bStop.load()) {
            // A sawtooth from -16000 to 15984, which fits int16_t; turn shifts it by 11 steps so
            // that successive frames differ.
            for (size_t i = 0; i < _samples.size(); ++i)
                _samples[i] = int16_t(((int(i) * 37 + turn * 11) % 2000 - 1000) * 16);
            _transform.Transform(_samples.data());
            _target.UpdateScope(&_transform);
            ++turn;
            _nFrames.fetch_add(1);
        }
    }

    ScopeTarget& _target;
    SpectrumTransform _transform;     // the worker's alone
    std::vector<int16_t> _samples;    // the worker's alone
    std::atomic<bool> _bStop{false};
    std::atomic<int> _nFrames{0};
    std::thread _thread;
};

} // namespace

class TestDisplayThreads : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row, so settings stored by one row don't reach the next.
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
    }

    // The worker draws while the UI thread resizes, paints and changes the sensitivity; every
    // published frame is whole and has one of the sizes the window had.
    void drawingWhileResizingAndPainting_data() {
        QTest::addColumn<bool>("water");
        QTest::newRow("waveform") << false;
        QTest::newRow("waterfall") << true;
    }
    void drawingWhileResizingAndPainting() {
        QFETCH(bool, water);
        RibbonBar ribbon;
        QMdiArea area;
        std::unique_ptr<ViewScopeFrame> frame;
        if (water)
            frame = std::make_unique<ViewScopeFrameWater>(&ribbon);
        else
            frame = std::make_unique<ViewScopeFrameSinewave>(&ribbon);
        area.addSubWindow(frame.get());
        QVERIFY(frame->Create());
        frame->showMaximized();
        area.resize(400, 300);
        area.show();
        QCoreApplication::processEvents();
        ViewOScopeCtrl& ctrl = frame->HostedControl();
        const QSize sizes[] = {QSize(400, 300), QSize(250, 180), QSize(520, 90), QSize(60, 40)};
        std::vector<QSize> clientSizes{ctrl.contentsRect().size()};

        // Declared after the frame, so a failed QVERIFY that returns early joins the thread before
        // the frame it draws into is destroyed.
        Worker worker(*frame);
        for (int step = 0; step < 40; ++step) {
            area.resize(sizes[step % 4]);
            QCoreApplication::processEvents();
            clientSizes.push_back(ctrl.contentsRect().size());
            ctrl.repaint();
            // The picture may lag behind the latest resize, so any size seen so far is accepted.
            const QImage shown = ctrl.Surface().Snapshot();
            if (!shown.isNull())
                QVERIFY(std::find(clientSizes.begin(), clientSizes.end(), shown.size()) !=
                        clientSizes.end());
            frame->OnCmdMsg(Cmd::ID_SLD_SENSITIVITY, nullptr);
            // The first new count may belong to a frame already under way; the second is of one
            // begun after the resize and the command. No events run during this wait, so
            // UpdateScope must not depend on the UI thread.
            const int before = worker.Frames();
            while (worker.Frames() < before + 2)
                std::this_thread::yield();
        }
        worker.Stop();
        // 40 steps of at least two frames each.
        QVERIFY(worker.Frames() >= 80);

        // After the worker is gone, one more result shows at the final size.
        SpectrumTransform transform;
        transform.Init(11025);
        const std::vector<int16_t> silence(512, 0);
        transform.Transform(silence.data());
        frame->UpdateScope(&transform);
        const QImage last = ctrl.Surface().Snapshot();
        QCOMPARE(last.size(), ctrl.contentsRect().size());
        QCoreApplication::processEvents();
        const QImage shown = ctrl.grab().toImage();
        const QPoint origin = ctrl.contentsRect().topLeft();
        QCOMPARE(QColor(shown.pixel(origin + QPoint(1, 1))), QColor(last.pixel(1, 1)));
        area.removeSubWindow(frame.get());
    }
};

int main(int argc, char** argv) {
    // Set before any QSettings is used, so that on Linux init() clears settings in the temporary
    // directory and not the user's own.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QApplication app(argc, argv);
    TestDisplayThreads test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_displaythreads.moc"
