// The whole program with real capture on the private sound server: a tone played into a device
// shows up where it belongs on the spectrum, Start/Stop never runs two workers, closing and a
// device change while capturing are safe, an analysis choice reaches the running worker, and
// Refresh follows an unplugged device and lists a JACK server's clients after the devices.
#include "capture/ScopeTarget.h"
#include "display/ViewOScopeCtrl.h"
#include "display/ViewScopeFrame.h"
#include "dsp/SpectrumRecord.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/MainFrame.h"
#include "shell/OrvaneApp.h"
#include "tests/support/PrivateDevice.h"
#include "tests/support/TestMain.h"
#include "tests/support/ToneClient.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

namespace {

constexpr int kRate = 11025; // the capture rate of a fresh profile

// Stands between the worker and a child frame: counts results and the most calls ever inside
// UpdateScope at the same time (two workers would show as 2), and notes the last result's size
// and window.
class WatchingTarget final : public ScopeTarget {
public:
    explicit WatchingTarget(ScopeTarget* inner) : _pInner(inner) {}
    void UpdateScope(const SpectrumRecord& record) override {
        const int inside = _nInside.fetch_add(1) + 1;
        int most = _nMostInside.load();
        while (inside > most && !_nMostInside.compare_exchange_weak(most, inside)) {
        }
        _nLastPoints.store(record._nPoints);
        _iLastWindow.store(int(record._window));
        _pInner->UpdateScope(record);
        _nInside.fetch_sub(1);
        _nResults.fetch_add(1);
    }
    std::optional<Clock::time_point> FlushScope(Clock::time_point now) override {
        return _pInner->FlushScope(now);
    }
    uint64_t Results() const { return _nResults.load(); }
    int MostInside() const { return _nMostInside.load(); }
    // The number of points and the window of the last result (0 points before the first).
    uint32_t LastPoints() const { return _nLastPoints.load(); }
    WindowKind LastWindow() const { return WindowKind(_iLastWindow.load()); }
    bool LastIsClassic() const {
        return LastPoints() == 512 && LastWindow() == WindowKind::Rectangular;
    }

private:
    ScopeTarget* _pInner;
    std::atomic<int> _nInside{0};
    std::atomic<int> _nMostInside{0};
    std::atomic<uint64_t> _nResults{0};
    std::atomic<uint32_t> _nLastPoints{0};
    std::atomic<int> _iLastWindow{0};
};

class QuietMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon) override { shown.append(text); }
    QStringList shown;
};

std::vector<int16_t> Tone(double frequency, double amplitude, double seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kRate));
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * n / kRate)));
    return samples;
}

// The x of the spectrum's highest amber point: the middle of the columns whose amber reaches
// highest. -1 when no amber is seen.
double PeakX(const QImage& picture) {
    const QColor amber = ViewOScopeCtrl::kBrushFill;
    auto isAmber = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - amber.red()) < 8 &&
               std::abs(qGreen(pixel) - amber.green()) < 8 &&
               std::abs(qBlue(pixel) - amber.blue()) < 8;
    };
    int highest = picture.height();
    double sum = 0;
    int count = 0;
    for (int x = 0; x < picture.width(); ++x) {
        int top = picture.height();
        for (int y = 0; y < picture.height(); ++y) {
            if (isAmber(picture.pixel(x, y))) {
                top = y;
                break;
            }
        }
        if (top < highest) {
            highest = top;
            sum = 0;
            count = 0;
        }
        if (top == highest && top < picture.height()) {
            sum += x;
            ++count;
        }
    }
    return count ? sum / count : -1;
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private:
    CMainFrame& Frame() { return *_app->MainFrame(); }
    QList<QMdiSubWindow*> Windows() {
        return Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
    }
    bool Command(int id) { return Frame().Router().OnCmdMsg(id, nullptr); }
    RibbonComboBox* DeviceList() { return Frame().DeviceBoxes().value(0); }
    // Picks the device as a user does: Refresh, select its entry, the combo box's command.
    bool ChooseDevice(const QString& description) {
        Command(Cmd::ID_REFRESH);
        RibbonComboBox* list = DeviceList();
        const int index = list ? list->FindItem(description) : -1;
        return index >= 0 && list->SelectItem(index) && Command(Cmd::ID_CB_SCIN);
    }
    // Results handed to the active window so far.
    uint64_t Results() {
        uint64_t total = 0;
        for (const auto& [frame, watcher] : _watchers)
            total += watcher->Results();
        return total;
    }
    int MostInside() {
        int most = 0;
        for (const auto& [frame, watcher] : _watchers)
            most = std::max(most, watcher->MostInside());
        return most;
    }
    bool WaitForResults(uint64_t beyond) {
        return QTest::qWaitFor([&] { return Results() > beyond; }, 10000);
    }

    QTemporaryDir _profileDir;
    QuietMessageBox _messages;
    std::unique_ptr<COrvaneApp> _app;
    std::map<ScopeTarget*, std::unique_ptr<WatchingTarget>> _watchers;

private slots:
    void initTestCase() {
        if (!PrivateDevice::ServerAnswers())
            QFAIL("no private sound server: run through scripts/test.sh (scripts/pulse.sh start)");
        QVERIFY(_profileDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _profileDir.path());
        SetAppMessageBox(&_messages);
    }
    void cleanupTestCase() { SetAppMessageBox(nullptr); }
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        _messages.shown.clear();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
        Frame().resize(1280, 800);
        _watchers.clear();
        for (QMdiSubWindow* window : Windows()) {
            auto* target = dynamic_cast<ScopeTarget*>(window);
            QVERIFY(target);
            _watchers[target] = std::make_unique<WatchingTarget>(target);
        }
        Frame().SetTargetDecorator([this](ScopeTarget* target) -> ScopeTarget* {
            const auto found = _watchers.find(target);
            return found == _watchers.end() ? target : found->second.get();
        });
    }
    void cleanup() {
        _app.reset(); // the frame goes first; it joins the worker before the watchers go
        _watchers.clear();
    }

    void tonePeaksAtItsFrequency_data() {
        QTest::addColumn<int>("bin");
        QTest::addRow("bin 40") << 40;
        QTest::addRow("bin 150") << 150;
    }
    void tonePeaksAtItsFrequency() {
        QFETCH(int, bin);
        PrivateDevice device(QStringLiteral("e2e_tone"));
        QVERIFY(device.IsValid());
        QVERIFY(device.WaitUntilListed(true));
        // A bin-centred tone that rises about 250 pixels at the default sensitivity of 128:
        // |X[k]| / sqrt(512) = amplitude * sqrt(512) / 2.
        const double frequency = bin * double(kRate) / 512;
        QVERIFY(device.Play(Tone(frequency, 250.0 * 128 * 2 / std::sqrt(512.0), 20)));
        QVERIFY(ChooseDevice(device.Description()));
        QCOMPARE(Profile::Get(Settings::SoundCard, QString()), device.Description());

        QVERIFY(Command(Cmd::ID_STARTSOUND));
        ViewOScopeCtrl& spectrum = static_cast<ViewScopeFrame*>(Windows().at(0))->HostedControl();
        const double pixelsPerBin = spectrum.width() / 256.0;
        const double expected = bin * pixelsPerBin;
        // Wait until the tone, not the silence before it, is on the picture.
        double seen = -1;
        const bool found = QTest::qWaitFor(
            [&] {
                seen = PeakX(spectrum.Surface().Snapshot());
                return seen >= 0 && std::abs(seen - expected) <= pixelsPerBin;
            },
            10000);
        QVERIFY2(found,
                 qPrintable(QStringLiteral("peak at x = %1, expected %2").arg(seen).arg(expected)));
        QVERIFY(Command(Cmd::ID_STARTSOUND));
    }

    void startStopTwoHundredTimesNeverRunsTwoWorkers() {
        PrivateDevice device(QStringLiteral("e2e_startstop"));
        QVERIFY(device.IsValid());
        QVERIFY(device.WaitUntilListed(true));
        QVERIFY(device.Play(Tone(1000, 3000, 60)));
        QVERIFY(ChooseDevice(device.Description()));
        for (int i = 0; i < 200; ++i) {
            QVERIFY(Command(Cmd::ID_STARTSOUND));
            QVERIFY(Frame().SoundCard().IsRecording());
            QVERIFY(Frame().SoundCard().IsAnalysing());
            if (i % 20 == 0)
                QVERIFY(WaitForResults(Results())); // now and then let blocks flow
            QVERIFY(Command(Cmd::ID_STARTSOUND));
            QVERIFY(!Frame().SoundCard().IsRecording());
            QVERIFY(!Frame().SoundCard().IsAnalysing());
        }
        QCOMPARE(MostInside(), 1);
        QVERIFY(_messages.shown.isEmpty());
    }

    void closingWhileCapturingStopsFirst() {
        PrivateDevice device(QStringLiteral("e2e_close"));
        QVERIFY(device.IsValid());
        QVERIFY(device.WaitUntilListed(true));
        QVERIFY(device.Play(Tone(700, 3000, 20)));
        QVERIFY(ChooseDevice(device.Description()));
        QVERIFY(Command(Cmd::ID_STARTSOUND));
        QVERIFY(WaitForResults(0));
        QVERIFY(Frame().close());
        QVERIFY(!Frame().SoundCard().IsRecording());
        QVERIFY(!Frame().SoundCard().IsAnalysing());
        // The worker is joined: whatever it asked for is already posted. Deliver all of it.
        const uint64_t after = Results();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(Results(), after); // nothing reaches a window once closing has begun
        _app.reset();
    }

    void deviceChoiceWhileRunningRestartsCaptureOnTheNewDevice() {
        PrivateDevice first(QStringLiteral("e2e_first"));
        PrivateDevice second(QStringLiteral("e2e_second"));
        QVERIFY(first.IsValid() && second.IsValid());
        QVERIFY(first.WaitUntilListed(true) && second.WaitUntilListed(true));
        QVERIFY(second.Play(Tone(100 * double(kRate) / 512, 5000, 20)));
        QVERIFY(ChooseDevice(first.Description()));
        QVERIFY(Command(Cmd::ID_STARTSOUND));

        QVERIFY(ChooseDevice(second.Description()));
        QCOMPARE(Profile::Get(Settings::SoundCard, QString()), second.Description());
        QVERIFY(Frame().SoundCard().IsRecording());
        QVERIFY(Frame().SoundCard().IsAnalysing());
        for (RibbonElement* element : Frame().GetRibbonBar()->FindByID(Cmd::ID_STARTSOUND))
            QCOMPARE(dynamic_cast<RibbonButton*>(element)->GetText(), QStringLiteral("Stop"));
        // The tone exists only on the second device: seeing it proves the restart used it.
        ViewOScopeCtrl& spectrum = static_cast<ViewScopeFrame*>(Windows().at(0))->HostedControl();
        const double pixelsPerBin = spectrum.width() / 256.0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const double x = PeakX(spectrum.Surface().Snapshot());
                return x >= 0 && std::abs(x - 100 * pixelsPerBin) <= pixelsPerBin;
            },
            10000));
        QCOMPARE(MostInside(), 1);
        QVERIFY(Command(Cmd::ID_STARTSOUND));
    }

    // A choice on the Analysis tab while capture runs reaches the worker from its next blocks on:
    // a larger transform is measured and shown at its size, and the classic choices bring back
    // the classic transform. Capture runs on throughout.
    void analysisChoiceWhileCapturingReachesTheWorker() {
        PrivateDevice device(QStringLiteral("e2e_analysis"));
        QVERIFY(device.IsValid());
        QVERIFY(device.WaitUntilListed(true));
        QVERIFY(device.Play(Tone(1000, 3000, 20)));
        QVERIFY(ChooseDevice(device.Description()));
        QVERIFY(Command(Cmd::ID_STARTSOUND));
        WatchingTarget* spectrum = _watchers.at(dynamic_cast<ScopeTarget*>(Windows().at(0))).get();
        QVERIFY(QTest::qWaitFor([&] { return spectrum->LastIsClassic(); }, 10000));
        auto choose = [&](int id) {
            auto* item =
                dynamic_cast<RibbonMenuItem*>(Frame().GetRibbonBar()->FindByID(id).value(0));
            QVERIFY(item);
            item->trigger();
        };

        choose(Cmd::ID_ANALYSIS_SIZE_4096);
        QVERIFY(QTest::qWaitFor([&] { return spectrum->LastPoints() == 4096; }, 10000));
        choose(Cmd::ID_ANALYSIS_WINDOW_HANN);
        choose(Cmd::ID_ANALYSIS_SIZE_512);
        // Hann at 512 points is still measured, not the classic transform.
        const uint64_t seen = Results();
        QVERIFY(QTest::qWaitFor([&] { return Results() > seen + 3; }, 10000));
        QCOMPARE(spectrum->LastWindow(), WindowKind::Hann);
        QCOMPARE(spectrum->LastPoints(), 512u);
        choose(Cmd::ID_ANALYSIS_WINDOW_RECTANGULAR);
        QVERIFY(QTest::qWaitFor([&] { return spectrum->LastIsClassic(); }, 10000));
        QVERIFY(Frame().SoundCard().IsRecording());
        QCOMPARE(MostInside(), 1);
        QVERIFY(_messages.shown.isEmpty());
        QVERIFY(Command(Cmd::ID_STARTSOUND));
    }

    void refreshAfterUnplugDropsTheDevice() {
        PrivateDevice device(QStringLiteral("e2e_unplug"));
        QVERIFY(device.IsValid());
        QVERIFY(device.WaitUntilListed(true));
        QVERIFY(ChooseDevice(device.Description()));
        RibbonComboBox* list = DeviceList();
        QCOMPARE(list->GetEditText(), device.Description());

        device.Unplug();
        QVERIFY(device.WaitUntilListed(false));
        QVERIFY(Command(Cmd::ID_REFRESH));
        QCOMPARE(list->FindItem(device.Description()), -1);
        QVERIFY(list->GetCount() > 0); // the other devices are still listed
        // The saved device is gone: nothing is selected and nothing is shown.
        QCOMPARE(list->GetCurSel(), -1);
        QCOMPARE(list->GetEditText(), QString());
    }

    // With a JACK server running (the private jackd of scripts/test.sh, JACK_DEFAULT_SERVER), the
    // Device box offers its clients with audio outputs after the sound server's devices; our own
    // client, which has inputs only, never lists itself.
    void deviceBoxListsEveryJackClientAfterTheSoundServersDevices() {
        const QString server = qEnvironmentVariable("JACK_DEFAULT_SERVER");
        if (server.isEmpty())
            QFAIL("JACK_DEFAULT_SERVER names no private jackd: run through scripts/test.sh");
        ToneClient tone(server.toStdString(), "orvane-shell-tone", {{1000, 0.5}, {2000, 0.5}});
        QVERIFY(tone.IsValid());
        _messages.shown.clear();
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_REFRESH, nullptr));
        QStringList items;
        for (int i = 0; i < DeviceList()->GetCount(); ++i)
            items.append(DeviceList()->GetItem(i));
        const QString ours = QStringLiteral("JACK: ") + QString::fromStdString(tone.Name());
        const qsizetype system = items.indexOf(QStringLiteral("JACK: system"));
        QVERIFY2(system >= 0, qPrintable(items.join(u',')));
        QCOMPARE(items.indexOf(ours), system + 1);
        for (qsizetype i = 0; i < system; ++i)
            QVERIFY2(!items[i].startsWith(QStringLiteral("JACK: ")), qPrintable(items[i]));
        QVERIFY(!items.contains(QStringLiteral("JACK: orvane")));
        QVERIFY(_messages.shown.isEmpty());
    }
};

ORVANE_QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
