#include "display/ViewOScopeCtrlWater.h"
#include "display/ViewOscopeCtrlSineWave.h"
#include "display/ViewScopeFrame.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "tests/support/TestRecord.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The analysis worker's part: results handed to a frame on a thread of its own until stopped.
class Worker {
public:
    explicit Worker(ScopeTarget& target) : _target(target) {
        _transform.Init(11025);
        _samples.resize(512);
        _thread = std::thread([this] { Run(); });
    }
    ~Worker() { Stop(); }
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
            for (size_t i = 0; i < _samples.size(); ++i)
                _samples[i] = int16_t(((int(i) * 37 + turn * 11) % 2000 - 1000) * 16);
            _transform.Transform(_samples.data());
            _target.UpdateScope(_transform);
            _target.FlushScope(ScopeTarget::Clock::now()); // the queue is always empty here
            ++turn;
            _nFrames.fetch_add(1);
        }
    }

    ScopeTarget& _target;
    TestRecord _transform;         // the worker's alone
    std::vector<int16_t> _samples; // the worker's alone
    std::atomic<bool> _bStop{false};
    std::atomic<int> _nFrames{0};
    std::thread _thread;
};

// The worker draws while the UI thread resizes, paints and changes the sensitivity; every
// published frame is whole and has one of the sizes the window had. (A GoogleTest binary: QtTest's
// watchdog thread would itself trip the thread checker at exit.)
class DisplayThreads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
    }
};

TEST_P(DisplayThreads, DrawingWhileResizingAndPainting) {
    const bool water = GetParam();
    RibbonBar ribbon;
    QMdiArea area;
    std::unique_ptr<ViewOScopeCtrl> control;
    if (water)
        control = std::make_unique<ViewOScopeCtrlWater>(&ribbon);
    else
        control = std::make_unique<ViewOscopeCtrlSineWave>(&ribbon);
    auto frame = std::make_unique<ViewScopeFrame>(std::move(control), QStringLiteral("display"));
    area.addSubWindow(frame.get());
    ASSERT_TRUE(frame->Create());
    frame->showMaximized();
    area.resize(400, 300);
    area.show();
    QCoreApplication::processEvents();
    ViewOScopeCtrl& ctrl = frame->HostedControl();
    const QSize sizes[] = {QSize(400, 300), QSize(250, 180), QSize(520, 90), QSize(60, 40)};
    std::vector<QSize> clientSizes{ctrl.contentsRect().size()};

    Worker worker(*frame);
    for (int step = 0; step < 40; ++step) {
        area.resize(sizes[step % 4]);
        QCoreApplication::processEvents();
        clientSizes.push_back(ctrl.contentsRect().size());
        ctrl.repaint();
        const QImage shown = ctrl.Surface().Snapshot();
        if (!shown.isNull()) {
            EXPECT_NE(std::find(clientSizes.begin(), clientSizes.end(), shown.size()),
                      clientSizes.end());
        }
        frame->OnCmdMsg(Cmd::ID_SLD_SENSITIVITY, nullptr);
        const int before = worker.Frames();
        while (worker.Frames() < before + 2)
            std::this_thread::yield();
    }
    worker.Stop();
    EXPECT_GE(worker.Frames(), 80);

    // After the worker is gone, one more result shows at the final size.
    TestRecord transform;
    transform.Init(11025);
    const std::vector<int16_t> silence(512, 0);
    transform.Transform(silence.data());
    frame->UpdateScope(transform);
    frame->FlushScope(ScopeTarget::Clock::time_point::max());
    const QImage last = ctrl.Surface().Snapshot();
    EXPECT_EQ(last.size(), ctrl.contentsRect().size());
    QCoreApplication::processEvents();
    const QImage shown = ctrl.grab().toImage();
    const QPoint origin = ctrl.contentsRect().topLeft();
    EXPECT_EQ(shown.pixel(origin + QPoint(1, 1)), last.pixel(1, 1));
    area.removeSubWindow(frame.get());
}

// Every frame first fills the picture with a colour no finished frame shows, then covers it with
// its own colour. While it draws, the UI side resizes, paints and takes snapshots: each picture
// it sees must be one finished frame, of one colour and one of the sizes asked for.
TEST(DrawSurfaceThreads, NoHalfDrawnFrameIsShown) {
    const QColor unfinished(Qt::red);
    const QSize sizes[] = {QSize(40, 30), QSize(64, 20), QSize(17, 45)};
    DrawSurface surface(nullptr, Qt::black);
    surface.Resize(sizes[0], 1.0);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread drawer([&] {
        for (int k = 0; !stop.load(); ++k) {
            if (surface.BeginDraw()) {
                surface.Clear(unfinished);
                const QPointF top[2] = {QPointF(0, 0), QPointF(surface.Width(), 0)};
                surface.FillAreaUnderPolyline(top, 2, surface.Height(),
                                              QColor::fromRgb(0x102030 + (k % 200)));
            }
            surface.EndDraw();
            frames.fetch_add(1);
        }
    });
    const auto whole = [&](const QImage& image, int step) {
        const QRgb first = image.pixel(0, 0);
        EXPECT_NE(QColor(first), unfinished) << "step " << step;
        EXPECT_NE(std::find(std::begin(sizes), std::end(sizes), image.size()), std::end(sizes))
            << "step " << step;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first) {
                    ADD_FAILURE() << "step " << step << ": pixel " << x << "," << y;
                    return;
                }
    };
    for (int step = 0; step < 300; ++step) {
        const int before = frames.load();
        while (frames.load() < before + 1)
            std::this_thread::yield();
        if (step % 10 == 0)
            surface.Resize(sizes[(step / 10) % 3], 1.0);
        const QImage shown = surface.Snapshot();
        if (!shown.isNull())
            whole(shown, step);
        QImage painted(80, 50, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            if (!surface.Paint(painter, QPointF(0, 0)))
                continue;
        }
        QSize size(1, 1);
        while (size.width() < painted.width() && qAlpha(painted.pixel(size.width(), 0)) != 0)
            size.rwidth()++;
        while (size.height() < painted.height() && qAlpha(painted.pixel(0, size.height())) != 0)
            size.rheight()++;
        whole(painted.copy(QRect(QPoint(0, 0), size)), step);
    }
    stop.store(true);
    drawer.join();
    EXPECT_GE(frames.load(), 300);
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayThreads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Waterfall" : "Waveform");
                         });

} // namespace
