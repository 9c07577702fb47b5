#include "display/ViewOScopeCtrlFreq.h"
#include "res/CommandIds.h"
#include "tests/support/TestRecord.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The analysis worker draws frames while the UI thread edits the markers, clears the screen and
// resizes the window. (The slider commands are left out: they write the profile, and QSettings
// posts events as the surface's repaint request does, through Qt's event queue, whose lock the
// sanitizer cannot see. Their effect on frames is one atomic store.) Run under ThreadSanitizer,
// this shows that the display shares nothing without a lock or an atomic.
TEST(SpectrumThreads, WorkerDrawsWhileTheUiThreadEdits) {
    QWidget host;
    host.resize(640, 240);
    ViewOScopeCtrlFreq ctrl(nullptr);
    ASSERT_TRUE(ctrl.Create(&host));
    host.show();
    QCoreApplication::processEvents();

    TestRecord transform;
    transform.Init(11025);
    for (size_t i = 0; i < 256; ++i)
        transform._vMagnitude[i] = double(i * 50 % 9000);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread worker([&] {
        while (!stop.load()) {
            ctrl.DrawScope(transform);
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
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A few frames after the last resize, so the picture has taken the new size.
    const int seen = frames.load();
    while (frames.load() < seen + 3)
        std::this_thread::yield();
    stop = true;
    worker.join();
    // The surface's queued repaint requests run here, after the worker has ended: Qt's event
    // queue is not instrumented, so the sanitizer could not see that hand-over as ordered.
    QCoreApplication::processEvents();

    const QImage image = ctrl.Surface().Snapshot();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), ctrl.contentsRect().size());
}

} // namespace
