// Drives the real main window of the analyser without a user: picks a capture device through the
// Device combo box command, presses Start through its command, shows each tab for a while, saves a
// picture of the whole main window per tab, then presses Stop and closes the window. Used by
// scripts/demo.sh and scripts/measure.sh.
//
//   orvane_driver --device NAME [--seconds S] [--out DIR] [--size WxH] [--tabs spectrum,...]
//
// With ORVANE_MEASURE=1 in the environment (read once, here) it also prints, for the time the
// tabs ran: the process's CPU share of one core, its peak resident memory, and the time from a
// result reaching the active display to that display's first paint that shows it (p50, p99, max).
#include "capture/ScopeTarget.h"
#include "display/ViewOScopeCtrl.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/OrvaneApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts the results handed to a display and, when measuring, notes when the oldest result not
// yet on screen reached it and which frame of the display's surface will show it. Wraps the child
// frame the main window hands the worker.
//
// The surface numbers its frames, and each paint records the frame it showed, so a result counts
// as on screen exactly when a paint has shown its frame or a later one. Deciding from what this
// wrapper knows when a paint begins would not do: the surface asks for the repaint before the
// inner UpdateScope returns, so the paint can begin, and show the new frame, before the wrapper
// has noted that the frame exists; that result would then wait for the next block's paint.
class CountingTarget final : public ScopeTarget {
public:
    // surface: where the inner target draws its results; not owned, may be null (nothing timed).
    CountingTarget(ScopeTarget* inner, const DrawSurface* surface)
        : _pInner(inner), _pSurface(surface) {}
    void UpdateScope(SpectrumTransform* pTransform) override {
        if (_pSurface) {
            // Only this thread publishes frames, so the result's frame is the next one.
            const uint64_t frame = _pSurface->PublishedFrames() + 1;
            const int64_t arrived = NowNs();
            std::lock_guard<std::mutex> lock(_csTiming);
            if (_iPendingSince == 0) {
                _iPendingSince = arrived;
                _nPendingFrame = frame;
            }
        }
        _pInner->UpdateScope(pTransform);
        _nResults.fetch_add(1);
    }
    // UI thread, once a paint of the display has finished: the pending result is on screen when
    // that paint showed its frame or a later one.
    void Shown(std::vector<int64_t>& latencies) {
        if (!_pSurface)
            return;
        const uint64_t painted = _pSurface->PaintedFrame();
        std::lock_guard<std::mutex> lock(_csTiming);
        if (_iPendingSince != 0 && painted >= _nPendingFrame) {
            latencies.push_back(NowNs() - _iPendingSince);
            _iPendingSince = 0;
        }
    }
    uint64_t Results() const { return _nResults.load(); }

private:
    ScopeTarget* _pInner;
    const DrawSurface* _pSurface; // not owned
    std::atomic<uint64_t> _nResults{0};
    std::mutex _csTiming;        // guards the two timing fields below
    int64_t _iPendingSince = 0;  // steady-clock ns when the oldest unshown result arrived
    uint64_t _nPendingFrame = 0; // the surface frame that shows it
};

// Lets the display paint and then records whether its pending result is on screen.
class PaintWatcher final : public QObject {
public:
    PaintWatcher(CountingTarget& target, std::vector<int64_t>& latencies, bool& bMeasuring)
        : _target(target), _latencies(latencies), _bMeasuring(bMeasuring) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !_bMeasuring || _bInside)
            return false;
        _bInside = true;
        static_cast<QObject*>(watched)->event(event); // the display's own paint, then the time
        _bInside = false;
        _target.Shown(_latencies);
        return true;
    }

private:
    CountingTarget& _target;
    std::vector<int64_t>& _latencies;
    bool& _bMeasuring;
    bool _bInside = false;
};

void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int Fail(const QString& message) {
    std::fprintf(stderr, "orvane_driver: %s\n", qPrintable(message));
    return 1;
}

double Percentile(std::vector<int64_t> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[index] / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("device"), QStringLiteral("Device combo box entry to pick."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds per tab (default 3)."),
                      QStringLiteral("s"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("out"),
                      QStringLiteral("Folder for the pictures (default demo-out)."),
                      QStringLiteral("dir"), QStringLiteral("demo-out")});
    parser.addOption({QStringLiteral("size"),
                      QStringLiteral("Main window size (default 1280x800)."), QStringLiteral("WxH"),
                      QStringLiteral("1280x800")});
    parser.addOption({QStringLiteral("tabs"), QStringLiteral("Tabs to show, in order."),
                      QStringLiteral("list"), QStringLiteral("spectrum,waveform,waterfall")});
    parser.process(qapp);

    const bool measure = qEnvironmentVariable("ORVANE_MEASURE") == QLatin1String("1");
    bool ok = false;
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble(&ok);
    if (!ok || seconds <= 0)
        return Fail(QStringLiteral("--seconds needs a positive number"));
    const QStringList size = parser.value(QStringLiteral("size")).split(u'x');
    if (size.size() != 2 || size[0].toInt() <= 0 || size[1].toInt() <= 0)
        return Fail(QStringLiteral("--size needs WIDTHxHEIGHT"));
    const QDir out(parser.value(QStringLiteral("out")));
    if (!out.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("cannot create %1").arg(out.absolutePath()));

    COrvaneApp app;
    if (!app.InitInstance())
        return Fail(QStringLiteral("the main window could not be created"));
    CMainFrame& frame = *app.MainFrame();
    frame.resize(size[0].toInt(), size[1].toInt());

    std::vector<int64_t> latencies;
    bool bMeasuring = false;
    std::map<ScopeTarget*, std::unique_ptr<CountingTarget>> counters;
    std::vector<std::unique_ptr<PaintWatcher>> watchers;
    for (QMdiSubWindow* window : frame.MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* target = dynamic_cast<ScopeTarget*>(window->widget());
        if (!target)
            target = dynamic_cast<ScopeTarget*>(window);
        if (!target)
            continue;
        // The frame's created control is the one its results are drawn on (a derived frame also
        // carries an uncreated spectrum control).
        ViewOScopeCtrl* shown = nullptr;
        for (ViewOScopeCtrl* control : window->findChildren<ViewOScopeCtrl*>()) {
            if (control->IsCreated())
                shown = control;
        }
        auto counter =
            std::make_unique<CountingTarget>(target, shown ? &shown->Surface() : nullptr);
        if (shown) {
            watchers.push_back(std::make_unique<PaintWatcher>(*counter, latencies, bMeasuring));
            shown->installEventFilter(watchers.back().get());
        }
        counters[target] = std::move(counter);
    }
    frame.SetTargetDecorator([&counters](ScopeTarget* target) -> ScopeTarget* {
        const auto found = counters.find(target);
        return found == counters.end() ? target : found->second.get();
    });
    RunFor(200);

    // The device, as a user would pick it: select the entry, then the combo box's command.
    if (parser.isSet(QStringLiteral("device"))) {
        const QString device = parser.value(QStringLiteral("device"));
        const QList<RibbonElement*> combos = frame.GetRibbonBar()->FindByID(Cmd::ID_CB_SCIN);
        auto* combo = combos.isEmpty() ? nullptr : dynamic_cast<RibbonComboBox*>(combos.first());
        if (!combo)
            return Fail(QStringLiteral("the ribbon has no Device combo box"));
        const int index = combo->FindItem(device);
        if (index < 0) {
            QStringList listed;
            for (int i = 0; i < combo->GetCount(); ++i)
                listed << QLatin1Char('"') + combo->GetItem(i) + QLatin1Char('"');
            return Fail(
                QStringLiteral("device \"%1\" is not in the Device list (listed: %2)")
                    .arg(device, listed.isEmpty() ? QStringLiteral("none") : listed.join(u',')));
        }
        combo->SelectItem(index);
        frame.Router().OnCmdMsg(Cmd::ID_CB_SCIN, nullptr);
    }

    frame.Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr);
    if (!frame.SoundCard()._bRecording.load() || !frame.Worker().IsRunning())
        return Fail(QStringLiteral("Start did not start capture"));

    const std::map<QString, int> tabIndex{{QStringLiteral("spectrum"), 0},
                                          {QStringLiteral("waveform"), 1},
                                          {QStringLiteral("waterfall"), 2}};
    const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (const QString& tab : parser.value(QStringLiteral("tabs")).split(u',')) {
        const auto found = tabIndex.find(tab);
        if (found == tabIndex.end() || found->second >= windows.size())
            return Fail(QStringLiteral("no tab \"%1\"").arg(tab));
        QMdiSubWindow* window = windows[found->second];
        frame.MdiArea()->setActiveSubWindow(window);
        auto* target = dynamic_cast<ScopeTarget*>(window->widget());
        if (!target)
            target = dynamic_cast<ScopeTarget*>(window);
        CountingTarget* counter = counters.count(target) ? counters[target].get() : nullptr;
        const uint64_t before = counter ? counter->Results() : 0;
        bMeasuring = measure;
        RunFor(static_cast<int>(seconds * 1000));
        bMeasuring = false;
        if (counter && counter->Results() == before)
            return Fail(
                QStringLiteral("no sound reached the %1 tab in %2 s").arg(tab).arg(seconds));
        const QString file = out.filePath(tab + QStringLiteral(".png"));
        if (!frame.grab().save(file))
            return Fail(QStringLiteral("cannot write %1").arg(file));
        std::printf("%s\n", qPrintable(file));
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;

    frame.Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr);
    if (frame.SoundCard()._bRecording.load())
        return Fail(QStringLiteral("Stop did not stop capture"));
    frame.close();

    if (measure) {
        std::printf("cpu_percent_of_one_core %.2f\n", 100.0 * cpu / elapsed);
        std::printf("peak_rss_mb %.1f\n", PeakRssKb() / 1024.0);
        std::printf("latency_samples %zu\n", latencies.size());
        std::printf("latency_p50_ms %.3f\n", Percentile(latencies, 0.50));
        std::printf("latency_p99_ms %.3f\n", Percentile(latencies, 0.99));
        std::printf("latency_max_ms %.3f\n", Percentile(latencies, 1.0));
    }
    return app.ExitInstance(0);
}
