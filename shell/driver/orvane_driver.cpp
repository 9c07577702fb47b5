// Drives the real main window of the analyser without a user: picks a capture device through the
// Device combo box command, presses Start through its command, shows each tab for a while, saves a
// picture of the whole main window per tab, then presses Stop and closes the window. Used by
// scripts/demo.sh and scripts/measure.sh.
//
//   orvane_driver --device NAME [--seconds S] [--out DIR] [--size WxH] [--tabs spectrum,...]
//
// With ORVANE_MEASURE=1 in the environment (read once, here) it also prints, as "key value" lines,
// for the time the tabs ran:
// - the CPU share of one core of this process and of the processes named in ORVANE_MEASURE_PIDS
//   ("name:pid,name:pid"; read from /proc/<pid>/stat), as cpu_percent_self, cpu_percent_<name>;
// - its peak resident memory (peak_rss_mb);
// - frames shown and results analysed per second, and how often each of its threads woke up a
//   second and its CPU share (wakeups_per_second_<thread name>, from the thread's voluntary
//   context switches, and cpu_percent_thread_<thread name>);
// - the latency of every analysed block: from the moment its samples reached the program (the
//   capture queued the block) to the end of the repaint that shows it on screen, painted and
//   handed to the display server (latency_*_ms); and end to end (e2e_*_ms), from the capture of
//   the block's last sample as the sound server reports it (e2e_source server), or, when the
//   sound layer gave no capture times, estimated from the capture of the block's first sample as
//   its arrival minus its duration (e2e_source estimate). With capture times it also prints the
//   part from the capture to the block's arrival alone (capture_to_arrival_*_ms: what the sound
//   server adds), and the estimate beside them (e2e_estimate_*_ms);
// - launch -> window shown (when ORVANE_LAUNCH_NS holds the CLOCK_REALTIME nanoseconds of the
//   launch), how long the Start command itself took (device open, stream connected and started,
//   worker started), Start -> first block from the sound layer, Start -> first frame drawn
//   (published by the worker) and Start -> first frame on screen.
#include "capture/ScopeTarget.h"
#include "display/ViewOScopeCtrl.h"
#include "dsp/SpectrumRecord.h"
#include "platform/ribbon/RibbonElement.h"
#include "res/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/OrvaneApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

int64_t RealtimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// User and system CPU seconds of a process so far, from /proc/<pid>/stat; nothing when it cannot
// be read.
std::optional<double> CpuSeconds(const QString& pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The name in parentheses may hold spaces: the fields after it are counted from its end.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // Fields 14 and 15 of the line (utime, stime) are 11 and 12 after the name.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Per thread name (threads of one name added up): how often each of this process's threads has
// gone to sleep so far (voluntary context switches; each is followed by a wake-up), and its CPU
// seconds so far.
struct ThreadCounts {
    long long sleeps = 0;
    double cpu = 0;
};
std::map<QString, ThreadCounts> CountsByThread() {
    std::map<QString, ThreadCounts> counts;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        QString name = QString::fromUtf8(comm.readAll()).trimmed();
        for (QChar& c : name)
            if (!c.isLetterOrNumber() && c != u'-')
                c = u'_';
        ThreadCounts& count = counts[name];
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                count.sleeps += line.mid(24).trimmed().toLongLong();
        count.cpu += CpuSeconds(QStringLiteral("self/task/") + tid).value_or(0);
    }
    return counts;
}

double PeakRssMb() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// When a block reached the program (queued), and when its last sample was captured as the sound
// layer reports it (epoch 0: it could not tell).
struct BlockTimes {
    Clock::time_point queued;
    Clock::time_point captured;
};

// The latencies of the blocks, gathered on two threads: on the UI thread once a repaint is on
// screen, and on the worker once a frame that changed no pixel (and so needs no repaint) is done.
struct Latencies {
    std::atomic<bool> active{false}; // inside the measured time
    Clock::duration blockDuration{}; // of one captured block; set before Start
    std::mutex csValues;             // guards the lists
    std::vector<double> queued;      // ms, queued -> on screen
    std::vector<double> estimated;   // ms, first sample captured (estimated) -> on screen
    std::vector<double> endToEnd;    // ms, last sample captured -> on screen (known ones)
    std::vector<double> toArrival;   // ms, last sample captured -> queued (known ones)

    void Add(Clock::time_point shown, const std::vector<BlockTimes>& blocks) {
        if (!active.load() || blocks.empty())
            return;
        std::lock_guard<std::mutex> lock(csValues);
        for (const BlockTimes& b : blocks) {
            queued.push_back(Ms(shown - b.queued));
            estimated.push_back(Ms(shown - b.queued + blockDuration));
            if (b.captured != Clock::time_point{}) {
                endToEnd.push_back(Ms(shown - b.captured));
                toArrival.push_back(Ms(b.queued - b.captured));
            }
        }
    }
};

// Stands between the worker and a child frame: counts the results and, when measuring, notes
// for each when its block was queued and which frame of the display's surface shows it. Frames
// are published only on the worker thread, in FlushScope or UpdateScope of the inner target, so
// a result is shown by the frame published next after it was handed over.
class CountingTarget final : public ScopeTarget {
public:
    struct Waiting {
        BlockTimes times;
        uint64_t frame;
    };
    // surface: where the inner target draws its results, latencies: where the times go; neither
    // owned, surface may be null (nothing timed).
    CountingTarget(ScopeTarget* inner, const DrawSurface* surface, Latencies& latencies)
        : _pInner(inner), _pSurface(surface), _latencies(latencies) {}
    void UpdateScope(const SpectrumRecord& record) override {
        if (_pSurface) {
            const uint64_t frame = _pSurface->PublishedFrames() + 1;
            std::lock_guard<std::mutex> lock(_csWaiting);
            _dqWaiting.push_back({{record._stQueued, record._stCaptured}, frame});
            if (!_stFirstBlock)
                _stFirstBlock = record._stQueued;
        }
        _pInner->UpdateScope(record);
        _nResults.fetch_add(1);
    }
    std::optional<Clock::time_point> FlushScope(Clock::time_point now) override {
        const std::optional<Clock::time_point> due = _pInner->FlushScope(now);
        const Clock::time_point flushed = Clock::now();
        if (_pSurface && _pSurface->PublishedFrames() > 0) {
            std::lock_guard<std::mutex> lock(_csWaiting);
            if (!_stFirstDrawn)
                _stFirstDrawn = flushed;
        }
        Collect(flushed); // a frame that changed nothing is on screen already
        return due;
    }
    // Any thread: takes the results whose frame the window now shows, as shown at `shown`;
    // returns how many.
    size_t Collect(Clock::time_point shown) {
        if (!_pSurface)
            return 0;
        const uint64_t painted = _pSurface->PaintedFrame();
        std::vector<BlockTimes> blocks;
        {
            std::lock_guard<std::mutex> lock(_csWaiting);
            while (!_dqWaiting.empty() && _dqWaiting.front().frame <= painted) {
                blocks.push_back(_dqWaiting.front().times);
                _dqWaiting.pop_front();
            }
        }
        _latencies.Add(shown, blocks);
        return blocks.size();
    }
    uint64_t Results() const { return _nResults.load(); }
    // When the first block handed to this target was queued, and when the first frame of its
    // surface had been drawn (published).
    std::optional<Clock::time_point> FirstBlock() {
        std::lock_guard<std::mutex> lock(_csWaiting);
        return _stFirstBlock;
    }
    std::optional<Clock::time_point> FirstDrawn() {
        std::lock_guard<std::mutex> lock(_csWaiting);
        return _stFirstDrawn;
    }

private:
    ScopeTarget* _pInner;
    const DrawSurface* _pSurface; // not owned
    Latencies& _latencies;
    std::atomic<uint64_t> _nResults{0};
    std::mutex _csWaiting; // guards _dqWaiting, _stFirstBlock and _stFirstDrawn
    std::deque<Waiting> _dqWaiting;
    std::optional<Clock::time_point> _stFirstBlock;
    std::optional<Clock::time_point> _stFirstDrawn;
};

// What the measurement gathers (on the UI thread, but for the latencies).
struct Measurement {
    Latencies latencies;
    uint64_t framesShown = 0;                    // repaints that showed a new frame
    std::optional<Clock::time_point> started;    // Start was pressed
    std::optional<Clock::time_point> firstFrame; // the first frame after Start was on screen
    std::optional<int64_t> shownNs;              // CLOCK_REALTIME of the window's first exposure
};

// Watches the displays: once the main window's repaint that painted one of them has been handed
// to the display server, it takes the results that this repaint showed. The repaint is the main
// window's update request: its widgets paint into the backing store, which is then flushed to the
// display server.
class PaintWatcher final : public QObject {
public:
    PaintWatcher(Measurement& m, QWidget* window) : _m(m), _pWindow(window) {
        window->installEventFilter(this);
    }
    void Watch(QWidget* display, CountingTarget& target) {
        _vDisplays.push_back({display, &target, false});
        display->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != _pWindow) {
            if (event->type() != QEvent::Paint)
                return false;
            for (Display& d : _vDisplays) {
                if (d.widget != watched)
                    continue;
                if (_bInside) {
                    d.painted = true; // done once the window's repaint has been handed on
                    return false;
                }
                // A paint outside the window's update request: the paint itself, then the time.
                static_cast<QObject*>(watched)->event(event);
                Done(*d.target);
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::UpdateRequest || _bInside)
            return false;
        // The window's repaint: its widgets paint, then the result goes to the display server.
        _bInside = true;
        static_cast<QObject*>(_pWindow)->event(event);
        _bInside = false;
        for (Display& d : _vDisplays)
            if (std::exchange(d.painted, false))
                Done(*d.target);
        return true;
    }

private:
    struct Display {
        QWidget* widget;
        CountingTarget* target;
        bool painted;
    };

    void Done(CountingTarget& target) {
        const Clock::time_point now = Clock::now();
        if (target.Collect(now) == 0)
            return;
        if (_m.started && !_m.firstFrame)
            _m.firstFrame = now;
        if (_m.latencies.active.load())
            ++_m.framesShown;
    }

    Measurement& _m;
    QWidget* _pWindow;
    std::vector<Display> _vDisplays;
    bool _bInside = false;
};

// Notes the first exposure of a window (the main window is the program's first). Watches the
// whole application from before the window exists, so that no exposure can come first.
class ExposeWatcher final : public QObject {
public:
    explicit ExposeWatcher(Measurement& m) : _m(m) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !_m.shownNs) {
            const auto* window = qobject_cast<const QWindow*>(watched);
            if (window && window->isExposed())
                _m.shownNs = RealtimeNs();
        }
        return false;
    }

private:
    Measurement& _m;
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

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[index];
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
    parser.addOption({QStringLiteral("state"),
                      QStringLiteral("The window while it is measured: shown (default), "
                                     "minimised, or frozen (the Freeze command on)."),
                      QStringLiteral("state"), QStringLiteral("shown")});
    parser.process(qapp);

    const bool measure = qEnvironmentVariable("ORVANE_MEASURE") == QLatin1String("1");
    bool ok = false;
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble(&ok);
    if (!ok || seconds <= 0)
        return Fail(QStringLiteral("--seconds needs a positive number"));
    const QStringList size = parser.value(QStringLiteral("size")).split(u'x');
    if (size.size() != 2 || size[0].toInt() <= 0 || size[1].toInt() <= 0)
        return Fail(QStringLiteral("--size needs WIDTHxHEIGHT"));
    const QString state = parser.value(QStringLiteral("state"));
    if (state != QLatin1String("shown") && state != QLatin1String("minimised") &&
        state != QLatin1String("frozen"))
        return Fail(QStringLiteral("--state needs shown, minimised or frozen"));
    const QDir out(parser.value(QStringLiteral("out")));
    if (!out.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("cannot create %1").arg(out.absolutePath()));
    std::map<QString, QString> watchedPids; // name -> pid
    for (const QString& entry :
         qEnvironmentVariable("ORVANE_MEASURE_PIDS").split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        if (parts.size() != 2)
            return Fail(
                QStringLiteral("ORVANE_MEASURE_PIDS needs name:pid,... (got %1)").arg(entry));
        watchedPids[parts[0]] = parts[1];
    }

    Measurement m;
    ExposeWatcher exposeWatcher(m);
    qapp.installEventFilter(&exposeWatcher);
    COrvaneApp app;
    if (!app.InitInstance())
        return Fail(QStringLiteral("the main window could not be created"));
    CMainFrame& frame = *app.MainFrame();
    frame.resize(size[0].toInt(), size[1].toInt());

    std::map<ScopeTarget*, std::unique_ptr<CountingTarget>> counters;
    PaintWatcher watcher(m, &frame);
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
        auto counter = std::make_unique<CountingTarget>(target, shown ? &shown->Surface() : nullptr,
                                                        m.latencies);
        if (shown)
            watcher.Watch(shown, *counter);
        counters[target] = std::move(counter);
    }
    frame.SetTargetDecorator([&counters](ScopeTarget* target) -> ScopeTarget* {
        const auto found = counters.find(target);
        return found == counters.end() ? target : found->second.get();
    });
    RunFor(200);
    // Nothing can be timed on screen before the window is: wait for its first exposure.
    const auto exposed = [&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); };
    for (int waited = 0; measure && !exposed() && waited < 5000; waited += 50)
        RunFor(50);
    qapp.removeEventFilter(&exposeWatcher);
    if (measure && !exposed())
        return Fail(QStringLiteral("the main window was not shown within 5 s"));

    // The device, as a user would pick it: select the entry, then the combo box's command.
    if (parser.isSet(QStringLiteral("device"))) {
        const QString device = parser.value(QStringLiteral("device"));
        RibbonComboBox* combo = frame.DeviceBoxes().value(0);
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

    m.started = Clock::now();
    frame.Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr);
    const Clock::time_point startReturned = Clock::now();
    if (!frame.SoundCard().IsRecording() || !frame.SoundCard().IsAnalysing())
        return Fail(QStringLiteral("Start did not start capture"));
    const uint32_t rate = frame.SoundCard().SampleRate();
    const int blockSamples = int(QorSoundCard::kFramesPerBuffer);
    m.latencies.blockDuration = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(blockSamples) / std::max<uint32_t>(rate, 1)));

    const std::map<QString, int> tabIndex{{QStringLiteral("spectrum"), 0},
                                          {QStringLiteral("waveform"), 1},
                                          {QStringLiteral("waterfall"), 2}};
    const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    double cpuSelf = 0, elapsed = 0;
    std::map<QString, double> cpuOthers;
    std::map<QString, ThreadCounts> threads; // by thread name, in the measured time
    uint64_t results = 0;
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
        // The tab change repaints the whole window once; the measured time starts after it.
        RunFor(measure ? 1000 : 0);
        if (state == QLatin1String("minimised")) {
            frame.showMinimized();
            RunFor(500);
        } else if (state == QLatin1String("frozen") && !frame.IsFrozen()) {
            frame.Router().OnCmdMsg(Cmd::ID_FREEZE, nullptr);
        }
        const uint64_t before = counter ? counter->Results() : 0;
        std::map<QString, std::optional<double>> othersBefore;
        for (const auto& [name, pid] : watchedPids)
            othersBefore[name] = CpuSeconds(pid);
        const std::optional<double> selfBefore = CpuSeconds(QStringLiteral("self"));
        const std::map<QString, ThreadCounts> threadsBefore = CountsByThread();
        QElapsedTimer wall;
        wall.start();
        m.latencies.active.store(measure);
        RunFor(static_cast<int>(seconds * 1000));
        m.latencies.active.store(false);
        elapsed += wall.elapsed() / 1000.0;
        for (const auto& [name, count] : CountsByThread()) {
            const auto before = threadsBefore.find(name);
            const ThreadCounts earlier =
                before == threadsBefore.end() ? ThreadCounts{} : before->second;
            threads[name].sleeps += count.sleeps - earlier.sleeps;
            threads[name].cpu += count.cpu - earlier.cpu;
        }
        cpuSelf += CpuSeconds(QStringLiteral("self")).value_or(0) - selfBefore.value_or(0);
        for (const auto& [name, pid] : watchedPids) {
            const std::optional<double> after = CpuSeconds(pid);
            if (!after || !othersBefore[name])
                return Fail(
                    QStringLiteral("cannot read the CPU time of %1 (pid %2)").arg(name, pid));
            cpuOthers[name] += *after - *othersBefore[name];
        }
        const uint64_t analysed = counter ? counter->Results() - before : 0;
        results += analysed;
        // A frozen picture takes no results (the analysis goes on behind it).
        if (counter && analysed == 0 && state != QLatin1String("frozen"))
            return Fail(
                QStringLiteral("no sound reached the %1 tab in %2 s").arg(tab).arg(seconds));
        const QString file = out.filePath(tab + QStringLiteral(".png"));
        if (!frame.grab().save(file))
            return Fail(QStringLiteral("cannot write %1").arg(file));
        std::printf("%s\n", qPrintable(file));
    }

    frame.Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr);
    if (frame.SoundCard().IsRecording())
        return Fail(QStringLiteral("Stop did not stop capture"));
    frame.close();

    if (measure) {
        const QString launch = qEnvironmentVariable("ORVANE_LAUNCH_NS");
        if (!launch.isEmpty() && m.shownNs)
            std::printf("window_shown_ms %.1f\n", (*m.shownNs - launch.toLongLong()) / 1e6);
        std::printf("start_command_ms %.1f\n", Ms(startReturned - *m.started));
        if (m.firstFrame)
            std::printf("start_to_first_frame_ms %.1f\n", Ms(*m.firstFrame - *m.started));
        std::optional<Clock::time_point> firstBlock, firstDrawn;
        const auto earliest = [](std::optional<Clock::time_point>& first,
                                 std::optional<Clock::time_point> t) {
            if (t)
                first = first ? std::min(*first, *t) : *t;
        };
        for (const auto& [target, counter] : counters) {
            earliest(firstBlock, counter->FirstBlock());
            earliest(firstDrawn, counter->FirstDrawn());
        }
        if (firstBlock)
            std::printf("start_to_first_block_ms %.1f\n", Ms(*firstBlock - *m.started));
        if (firstDrawn)
            std::printf("start_to_first_drawn_ms %.1f\n", Ms(*firstDrawn - *m.started));
        std::printf("cpu_percent_self %.2f\n", 100.0 * cpuSelf / elapsed);
        for (const auto& [name, cpu] : cpuOthers)
            std::printf("cpu_percent_%s %.2f\n", qPrintable(name), 100.0 * cpu / elapsed);
        std::printf("peak_rss_mb %.1f\n", PeakRssMb());
        std::printf("frames_per_second %.1f\n", m.framesShown / elapsed);
        std::printf("results_per_second %.1f\n", results / elapsed);
        for (const auto& [name, count] : threads) {
            if (count.sleeps > 0)
                std::printf("wakeups_per_second_%s %.1f\n", qPrintable(name),
                            count.sleeps / elapsed);
            if (count.cpu > 0)
                std::printf("cpu_percent_thread_%s %.2f\n", qPrintable(name),
                            100.0 * count.cpu / elapsed);
        }
        std::lock_guard<std::mutex> lock(m.latencies.csValues);
        const std::vector<double>& queued = m.latencies.queued;
        const std::vector<double>& estimated = m.latencies.estimated;
        const std::vector<double>& server = m.latencies.endToEnd;
        std::printf("latency_samples %zu\n", queued.size());
        std::printf("latency_p50_ms %.2f\n", Percentile(queued, 0.50));
        std::printf("latency_p99_ms %.2f\n", Percentile(queued, 0.99));
        std::printf("latency_max_ms %.2f\n", Percentile(queued, 1.0));
        // From the server's capture times when it gave any; blocks without one (before its
        // first timing update) are left out and counted.
        const bool bServer = !server.empty();
        const std::vector<double>& endToEnd = bServer ? server : estimated;
        std::printf("e2e_source %s\n", bServer ? "server" : "estimate");
        std::printf("e2e_p50_ms %.2f\n", Percentile(endToEnd, 0.50));
        std::printf("e2e_p99_ms %.2f\n", Percentile(endToEnd, 0.99));
        std::printf("e2e_max_ms %.2f\n", Percentile(endToEnd, 1.0));
        if (bServer) {
            std::printf("e2e_without_capture_time %zu\n", queued.size() - server.size());
            std::printf("capture_to_arrival_p50_ms %.2f\n",
                        Percentile(m.latencies.toArrival, 0.50));
            std::printf("capture_to_arrival_p99_ms %.2f\n",
                        Percentile(m.latencies.toArrival, 0.99));
            std::printf("e2e_estimate_p50_ms %.2f\n", Percentile(estimated, 0.50));
            std::printf("e2e_estimate_p99_ms %.2f\n", Percentile(estimated, 0.99));
        }
    }
    return app.ExitInstance(0);
}
