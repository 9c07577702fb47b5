// The main window as a whole, without a sound server: start-up layout, command routing, looks,
// the analysis choices, the web and message commands, the Start/Stop buttons, the window title,
// the windows dialog, the About box, the context menu, the saved workspace, the keyboard shortcuts
// and the width the window needs.
#include "shell/MainFrame.h"
#include "capture/AnalysisWorker.h"
#include "capture/AudioFileSource.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/ViewScopeFrame.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/AboutDlg.h"
#include "shell/AnalysisSettings.h"
#include "shell/CommandLine.h"
#include "shell/DisplaySettings.h"
#include "shell/DisplayTable.h"
#include "shell/FileTransport.h"
#include "shell/KeyboardShortcuts.h"
#include "shell/LookTable.h"
#include "shell/OrvaneApp.h"
#include "shell/RangeDialog.h"
#include "shell/ReplayLengthDialog.h"
#include "shell/WebAddresses.h"
#include "shell/WindowListDialog.h"
#include "tests/support/FakeAudioBackend.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <sndfile.h>
#include <vector>

#include <memory>

namespace {

class RecordingMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon icon) override { shown.append({text, icon}); }
    QList<QPair<QString, Icon>> shown;
};

class RecordingUrlOpener final : public UrlOpener {
public:
    bool Open(const QString& address) override {
        opened.append(address);
        return opens;
    }
    QStringList opened;
    bool opens = true; // false: as on a desktop without a browser or mail program
};

// Presses keys as the user would: to the widget that has the focus, else to the window.
void Press(CMainFrame& frame, const QString& keys) {
    const QKeyCombination key = QKeySequence(keys)[0];
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
    QTest::keyClick(to, key.key(), key.keyboardModifiers());
}

RibbonMenuItem* MenuItem(CMainFrame& frame, int id) {
    return dynamic_cast<RibbonMenuItem*>(frame.GetRibbonBar()->FindByID(id).value(0));
}

// The ids of the items of the menu that holds item (its radio group).
QList<int> MenuOf(const RibbonMenuItem* item) {
    QList<int> ids;
    if (item && item->actionGroup())
        for (QAction* action : item->actionGroup()->actions())
            if (auto* other = dynamic_cast<RibbonMenuItem*>(action))
                ids.append(other->GetID());
    return ids;
}

// A mono float WAV file whose every sample is its own frame number, so that the position a
// transport reaches reads straight off the samples.
constexpr int kCountRate = 8000;
void WriteCountingFile(const QString& path, int seconds) {
    SF_INFO info{};
    info.samplerate = kCountRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    QVERIFY(file);
    std::vector<float> frames(size_t(seconds) * kCountRate);
    for (size_t n = 0; n < frames.size(); ++n)
        frames[n] = float(n);
    QCOMPARE(sf_writef_float(file, frames.data(), sf_count_t(frames.size())),
             sf_count_t(frames.size()));
    QCOMPARE(sf_close(file), 0);
}

// Every sample of a recorded file, read back through libsndfile; empty when it cannot be read.
std::vector<float> ReadBack(const QString& path, int* rate = nullptr) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<float> samples(size_t(std::max<sf_count_t>(info.frames, 0)));
    const bool whole =
        info.channels == 1 &&
        sf_readf_float(file, samples.data(), sf_count_t(samples.size())) == info.frames;
    sf_close(file);
    if (rate)
        *rate = info.samplerate;
    return whole ? samples : std::vector<float>();
}

// The samples count up by one from their first: nothing skipped, nothing repeated.
bool CountsOn(const std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != samples[0] + float(i))
            return false;
    return !samples.empty();
}

QList<RibbonButton*> StartButtons(CMainFrame& frame) {
    QList<RibbonButton*> buttons;
    for (RibbonElement* element : frame.GetRibbonBar()->FindByID(Cmd::ID_STARTSOUND))
        if (auto* button = dynamic_cast<RibbonButton*>(element))
            buttons.append(button);
    return buttons;
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private:
    CMainFrame& Frame() { return *_app->MainFrame(); }
    void Activate(int index) {
        Frame().MdiArea()->setActiveSubWindow(
            Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder).at(index));
    }
    CmdUI Update(int id) {
        CmdUI ui(id);
        Frame().Router().OnCmdMsg(id, &ui);
        return ui;
    }
    void Restart() {
        _app.reset();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
    }

    QTemporaryDir _profileDir;
    RecordingMessageBox _messages;
    RecordingUrlOpener _urls;
    std::unique_ptr<COrvaneApp> _app;

private slots:
    void initTestCase() {
        QVERIFY(_profileDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _profileDir.path());
        SetAppMessageBox(&_messages);
        SetAppUrlOpener(&_urls);
        // Capture records from a scripted device: these tests need no sound server.
        FakeAudioBackend::Install({QStringLiteral("Test Mic")});
    }
    void cleanupTestCase() {
        FakeAudioBackend::Uninstall();
        SetAppMessageBox(nullptr);
        SetAppUrlOpener(nullptr);
    }
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        _messages.shown.clear();
        _urls.opened.clear();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
    }
    void cleanup() { _app.reset(); }

    // The definition is the one list of command ids: every id in it has a handler on the route
    // (with one display or another active), and nothing on the route handles an id it lacks.
    // New Window alone is defined but left unhandled: a second copy of a display would never
    // receive results.
    void everyDefinedCommandHasAHandlerAndNoOtherIsHandled() {
        QFile file(QString::fromLatin1(RibbonBar::kDefinitionResource));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<RibbonDefinition> def =
            ParseRibbonDefinition(QString::fromUtf8(file.readAll()), nullptr);
        QVERIFY(def);
        QSet<int> defined(def->commands.keyBegin(), def->commands.keyEnd());
        for (int id = 1; id <= 0xFFFF; ++id)
            if (!def->FindAll(id).isEmpty())
                defined.insert(id);
        defined.remove(Cmd::ID_WINDOW_NEW);

        QSet<int> handled;
        for (int tab = 0; tab < 3; ++tab) {
            Activate(tab);
            for (int id = 1; id <= 0xFFFF; ++id) {
                CmdUI ui(id);
                if (Frame().Router().OnCmdMsg(id, &ui))
                    handled.insert(id);
            }
        }
        QCOMPARE(handled, defined);
    }

    void firstStartShowsThreeMaximisedTabsWithTheSpectrumActive() {
        QMdiArea* area = Frame().MdiArea();
        const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 3);
        const QStringList titles{"Orvane", "SineWave", "WaterFall"};
        QCOMPARE(area->activeSubWindow(), windows[0]);
        QCOMPARE(Frame().windowTitle(), QStringLiteral("Orvane - Orvane"));
        // The tabbed area shows the active window maximised, whichever it is.
        for (int i : {0, 1, 2, 0}) {
            Activate(i);
            QCOMPARE(windows[i]->windowTitle(), titles[i]);
            QVERIFY(windows[i]->isMaximized());
            QVERIFY(!windows[i]->windowIcon().isNull());
        }
        QCOMPARE(area->viewMode(), QMdiArea::TabbedView);
        QCOMPARE(area->tabPosition(), QTabWidget::North);
        auto* tabs = area->findChild<QTabBar*>();
        QVERIFY(tabs);
        QVERIFY(tabs->isMovable());
        QVERIFY(!tabs->tabsClosable());
        QCOMPARE(_app->_iAppLook, 219);
    }

    void childWindowsCannotBeClosed() {
        const QList<QMdiSubWindow*> windows =
            Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow* window : windows)
            QVERIFY(!window->close());
        QCOMPARE(Frame().MdiArea()->subWindowList().size(), 3);
        QCOMPARE(Frame().MdiArea()->activeSubWindow(), windows[0]);
    }

    void statusBarShowsBothPanesAndThePrompt() {
        QStatusBar* bar = Frame().statusBar();
        QCOMPARE(bar->findChild<QLabel*>("Pane1")->text(), QStringLiteral("Pane 1"));
        QCOMPARE(bar->findChild<QLabel*>("Pane2")->text(), QStringLiteral("Pane 2"));
        QCOMPARE(Frame().PromptPane()->text(), QStringLiteral("Ready"));
        emit Frame().GetRibbonBar()->PromptChanged(
            QStringLiteral("Scan for new Devices (Soundcard)"));
        QCOMPARE(Frame().PromptPane()->text(), QStringLiteral("Scan for new Devices (Soundcard)"));
        emit Frame().GetRibbonBar()->PromptChanged(QString());
        QCOMPARE(Frame().PromptPane()->text(), QStringLiteral("Ready"));
        QCOMPARE(bar->findChild<QLabel*>("Pane1")->text(), QStringLiteral("Pane 1"));
    }

    // A display's cursor readout shows in its own pane, which is hidden while there is none.
    void statusBarShowsTheCursorReadout() {
        QStatusBar* bar = Frame().statusBar();
        QLabel* pane = bar->findChild<QLabel*>("Readout");
        QVERIFY(pane);
        QCOMPARE(pane, Frame().ReadoutPane());
        QVERIFY(pane->isHidden());
        auto* display = dynamic_cast<ViewScopeFrame*>(
            Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder).at(2));
        QVERIFY(display);
        emit display->HostedControl().ReadoutChanged(QStringLiteral("1.034 kHz  -42.1 dBFS"));
        QCOMPARE(pane->text(), QStringLiteral("1.034 kHz  -42.1 dBFS"));
        QVERIFY(!pane->isHidden());
        emit display->HostedControl().ReadoutChanged(QString());
        QVERIFY(pane->isHidden());
        QCOMPARE(Frame().PromptPane()->text(), QStringLiteral("Ready"));
    }

    void routing_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("enabled");
        const int display[] = {Cmd::ID_SLD_SENSITIVITY, Cmd::ID_SD_REFRESHINTERVAL, Cmd::ID_CLS,
                               Cmd::ID_ADDFRQMARKER};
        for (int id : display)
            QTest::addRow("spectrum %d", id) << 0 << id << true;
        for (int tab : {1, 2}) {
            for (int id : display)
                QTest::addRow("tab %d, %d", tab, id)
                    << tab << id << (id == Cmd::ID_SLD_SENSITIVITY);
        }
        // The frame's and the application's own commands are there whatever tab is active.
        for (int id : {Cmd::ID_STARTSOUND, Cmd::ID_CB_SCIN, Cmd::ID_CB_RATE, Cmd::ID_REFRESH,
                       Cmd::ID_WINDOW_MANAGER, Cmd::ID_LIVEUPDATE, Cmd::ID_HELP, Cmd::ID_APP_ABOUT,
                       Cmd::ID_APP_EXIT, Cmd::ID_VIEW_STATUS_BAR, 205, 212, 219})
            QTest::addRow("frame or application %d", id) << 1 << id << true;
        QTest::addRow("new window") << 0 << Cmd::ID_WINDOW_NEW << false;
    }
    void routing() {
        QFETCH(int, tab);
        QFETCH(int, id);
        QFETCH(bool, enabled);
        Activate(tab);
        QCOMPARE(Update(id).IsEnabled(), enabled);
    }

    void windowTitleFollowsTheActiveTab() {
        const QStringList expected{"Orvane - Orvane", "SineWave - Orvane", "WaterFall - Orvane"};
        for (int tab : {1, 2, 0}) {
            Activate(tab);
            QCOMPARE(Frame().windowTitle(), expected[tab]);
        }
    }

    void lookCommandAppliesStoresAndMarksTheLook_data() {
        QTest::addColumn<int>("id");
        for (int id : {205, 207, 212, 217, 219, 220})
            QTest::addRow("%d", id) << id;
    }
    void lookCommandAppliesStoresAndMarksTheLook() {
        QFETCH(int, id);
        QVERIFY(Frame().Router().OnCmdMsg(id, nullptr));
        QCOMPARE(_app->_iAppLook, id);
        QCOMPARE(Profile::GetInt("ApplicationLook", -1), id);
        QCOMPARE(QApplication::style()->name().toLower(), LookForId(id).styleName.toLower());
        for (int other : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219, 220})
            QCOMPARE(Update(other).IsChecked(), other == id);
        Restart();
        QCOMPARE(_app->_iAppLook, id);
        QVERIFY(Update(id).IsChecked());
    }

    // A fresh profile marks the classic analysis in every menu of the Analysis tab, and the
    // worker runs the classic transform.
    void freshProfileMarksTheClassicAnalysis() {
        QVERIFY(Frame().GetAnalysisOptions() == AnalysisOptions{});
        QVERIFY(!AnalysisSettings::IsMeasuring(Frame().GetAnalysisOptions()));
        Frame().GetRibbonBar()->UpdateCommandUI();
        for (int id : {Cmd::ID_ANALYSIS_WINDOW_RECTANGULAR, Cmd::ID_ANALYSIS_SIZE_512,
                       Cmd::ID_ANALYSIS_AVERAGING_OFF, Cmd::ID_ANALYSIS_PEAK_OFF}) {
            const RibbonMenuItem* item = MenuItem(Frame(), id);
            QVERIFY(item);
            const QList<int> menu = MenuOf(item);
            QVERIFY(menu.size() >= 3);
            for (int other : menu)
                QCOMPARE(MenuItem(Frame(), other)->isChecked(), other == id);
        }
    }

    // Each choice of the Analysis tab, made from its menu after another choice of the same menu:
    // the options change as the row says and reach the worker at once, the worker measures exactly
    // when the row says, the item is the one marked in its menu, and the profile keeps the choice
    // for the next start.
    void analysisChoiceIsAppliedMarkedAndKept_data() {
        QTest::addColumn<int>("from"); // chosen first, from the same menu
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("window"); // WindowKind
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("averaging"); // AveragingMode
        QTest::addColumn<int>("peakHold");  // PeakHoldMode
        QTest::addColumn<bool>("measuring");
        const int rect = Cmd::ID_ANALYSIS_WINDOW_RECTANGULAR;
        const int size512 = Cmd::ID_ANALYSIS_SIZE_512;
        const int averagingOff = Cmd::ID_ANALYSIS_AVERAGING_OFF;
        const int peakOff = Cmd::ID_ANALYSIS_PEAK_OFF;
        QTest::addRow("rectangular")
            << Cmd::ID_ANALYSIS_WINDOW_HANN << rect << 0 << 512 << 0 << 0 << false;
        QTest::addRow("Hann") << rect << Cmd::ID_ANALYSIS_WINDOW_HANN << 1 << 512 << 0 << 0 << true;
        QTest::addRow("Blackman-Harris")
            << rect << Cmd::ID_ANALYSIS_WINDOW_BLACKMAN_HARRIS << 2 << 512 << 0 << 0 << true;
        QTest::addRow("flat-top") << rect << Cmd::ID_ANALYSIS_WINDOW_FLATTOP << 3 << 512 << 0 << 0
                                  << true;
        QTest::addRow("512 points")
            << Cmd::ID_ANALYSIS_SIZE_1024 << size512 << 0 << 512 << 0 << 0 << false;
        const int sizes[] = {Cmd::ID_ANALYSIS_SIZE_1024,  Cmd::ID_ANALYSIS_SIZE_2048,
                             Cmd::ID_ANALYSIS_SIZE_4096,  Cmd::ID_ANALYSIS_SIZE_8192,
                             Cmd::ID_ANALYSIS_SIZE_16384, Cmd::ID_ANALYSIS_SIZE_32768,
                             Cmd::ID_ANALYSIS_SIZE_65536};
        const int points[] = {1024, 2048, 4096, 8192, 16384, 32768, 65536};
        for (size_t i = 0; i < std::size(sizes); ++i)
            QTest::addRow("%d points", points[i])
                << size512 << sizes[i] << 0 << points[i] << 0 << 0 << true;
        QTest::addRow("no averaging") << Cmd::ID_ANALYSIS_AVERAGING_EXPONENTIAL << averagingOff << 0
                                      << 512 << 0 << 0 << false;
        QTest::addRow("exponential averaging")
            << averagingOff << Cmd::ID_ANALYSIS_AVERAGING_EXPONENTIAL << 0 << 512 << 1 << 0 << true;
        QTest::addRow("linear averaging")
            << averagingOff << Cmd::ID_ANALYSIS_AVERAGING_LINEAR << 0 << 512 << 2 << 0 << true;
        QTest::addRow("no peak hold")
            << Cmd::ID_ANALYSIS_PEAK_DECAY << peakOff << 0 << 512 << 0 << 0 << false;
        QTest::addRow("falling peaks")
            << peakOff << Cmd::ID_ANALYSIS_PEAK_DECAY << 0 << 512 << 0 << 1 << true;
        QTest::addRow("peaks held")
            << peakOff << Cmd::ID_ANALYSIS_PEAK_INFINITE << 0 << 512 << 0 << 2 << true;
    }
    void analysisChoiceIsAppliedMarkedAndKept() {
        QFETCH(int, from);
        QFETCH(int, id);
        QFETCH(int, window);
        QFETCH(int, points);
        QFETCH(int, averaging);
        QFETCH(int, peakHold);
        QFETCH(bool, measuring);
        AnalysisOptions expected;
        expected._window = static_cast<WindowKind>(window);
        expected._nPoints = static_cast<uint32_t>(points);
        expected._averaging = static_cast<AveragingMode>(averaging);
        expected._peakHold = static_cast<PeakHoldMode>(peakHold);

        RibbonMenuItem* item = MenuItem(Frame(), id);
        QVERIFY(item);
        const QList<int> menu = MenuOf(item);
        QVERIFY(menu.contains(from) && menu.contains(id));
        // Chosen as the user does, from the ribbon's menu.
        MenuItem(Frame(), from)->trigger();
        QVERIFY(Frame().GetAnalysisOptions() != expected);
        QVERIFY(!Update(id).IsChecked());
        item->trigger();

        auto expectChosen = [&] {
            QVERIFY(Frame().GetAnalysisOptions() == expected);
            QVERIFY(Frame().SoundCard().Options() == expected);
            QCOMPARE(AnalysisSettings::IsMeasuring(Frame().GetAnalysisOptions()), measuring);
            Frame().GetRibbonBar()->UpdateCommandUI();
            for (int other : menu) {
                QCOMPARE(Update(other).IsChecked(), other == id);
                QCOMPARE(MenuItem(Frame(), other)->isChecked(), other == id);
            }
        };
        expectChosen();
        if (QTest::currentTestFailed())
            return;
        Restart();
        QVERIFY(AnalysisSettings::Load() == expected);
        expectChosen();
    }

    // Each choice of the Display panel, made as the user makes it: the options change as the row
    // says and reach every display, the panel marks the choice, the worker measures for the peak
    // readout, and the profile keeps the choice for the next start.
    void displayChoiceIsAppliedMarkedAndKept_data() {
        QTest::addColumn<QList<int>>("ids"); // run in this order
        QTest::addColumn<int>("amplitude");  // AmplitudeScale
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("range");
        QTest::addColumn<int>("frequency"); // FrequencyScale
        QTest::addColumn<int>("flags");     // round ticks 1, marker labels 2, cursor 4, peak 8
        QTest::addColumn<int>("rate");      // frames a second at most, 0 the screen's
        using L = QList<int>;
        QTest::addRow("dBFS, 60 dB")
            << L{Cmd::ID_DISPLAY_AMPLITUDE_DB60} << 1 << 0.0 << 60.0 << 0 << 0 << 0;
        QTest::addRow("dBFS, 120 dB, then linear")
            << L{Cmd::ID_DISPLAY_AMPLITUDE_DB120, Cmd::ID_DISPLAY_AMPLITUDE_LINEAR} << 0 << 0.0
            << 120.0 << 0 << 0 << 0;
        QTest::addRow("top -30 dBFS") << L{Cmd::ID_DISPLAY_AMPLITUDE_DB90, Cmd::ID_DISPLAY_TOP_30}
                                      << 1 << -30.0 << 90.0 << 0 << 0 << 0;
        QTest::addRow("logarithmic")
            << L{Cmd::ID_DISPLAY_FREQUENCY_LOG} << 0 << 0.0 << 90.0 << 1 << 0 << 0;
        QTest::addRow("logarithmic, then linear")
            << L{Cmd::ID_DISPLAY_FREQUENCY_LOG, Cmd::ID_DISPLAY_FREQUENCY_LINEAR} << 0 << 0.0
            << 90.0 << 0 << 0 << 0;
        QTest::addRow("round ticks")
            << L{Cmd::ID_DISPLAY_ROUND_TICKS} << 0 << 0.0 << 90.0 << 0 << 1 << 0;
        QTest::addRow("round ticks, off again")
            << L{Cmd::ID_DISPLAY_ROUND_TICKS, Cmd::ID_DISPLAY_ROUND_TICKS} << 0 << 0.0 << 90.0 << 0
            << 0 << 0;
        QTest::addRow("marker labels")
            << L{Cmd::ID_DISPLAY_MARKER_LABELS} << 0 << 0.0 << 90.0 << 0 << 2 << 0;
        QTest::addRow("cursor readout")
            << L{Cmd::ID_DISPLAY_CURSOR_READOUT} << 0 << 0.0 << 90.0 << 0 << 4 << 0;
        QTest::addRow("peak readout")
            << L{Cmd::ID_DISPLAY_PEAK_READOUT} << 0 << 0.0 << 90.0 << 0 << 8 << 0;
        QTest::addRow("10 frames a second")
            << L{Cmd::ID_DISPLAY_FRAMES_10} << 0 << 0.0 << 90.0 << 0 << 0 << 10;
        QTest::addRow("30 frames a second, then the screen's")
            << L{Cmd::ID_DISPLAY_FRAMES_30, Cmd::ID_DISPLAY_FRAMES_SCREEN} << 0 << 0.0 << 90.0 << 0
            << 0 << 0;
    }
    void displayChoiceIsAppliedMarkedAndKept() {
        QFETCH(QList<int>, ids);
        QFETCH(int, amplitude);
        QFETCH(double, top);
        QFETCH(double, range);
        QFETCH(int, frequency);
        QFETCH(int, flags);
        QFETCH(int, rate);
        DisplayOptions expected;
        expected._amplitude = static_cast<AmplitudeScale>(amplitude);
        expected._dTopDb = top;
        expected._dRangeDb = range;
        expected._frequency = static_cast<FrequencyScale>(frequency);
        expected._bRoundTicks = flags & 1;
        expected._bMarkerLabels = flags & 2;
        expected._bCursorReadout = flags & 4;
        expected._bPeakReadout = flags & 8;
        expected._nFrameRate = rate;

        QVERIFY(Frame().GetDisplayOptions().IsClassic());
        // The Top items apply to the dBFS scale only.
        QVERIFY(!Update(Cmd::ID_DISPLAY_TOP_20).IsEnabled());
        for (const int id : ids)
            QVERIFY(Frame().Router().OnCmdMsg(id, nullptr));

        auto expectChosen = [&] {
            QVERIFY(Frame().GetDisplayOptions() == expected);
            for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
                const ViewOScopeCtrl& ctrl = dynamic_cast<ViewScopeFrame*>(window)->HostedControl();
                QVERIFY(ctrl.Options() == expected);
                if (rate > 0)
                    QCOMPARE(ctrl.FrameInterval(),
                             ViewOScopeCtrl::Clock::duration(std::chrono::seconds(1)) / rate);
            }
            QCOMPARE(Update(Cmd::ID_DISPLAY_TOP_20).IsEnabled(), amplitude == 1);
            QVERIFY(Update(Cmd::ID_DISPLAY_AMPLITUDE_LINEAR).IsChecked() == (amplitude == 0));
            QCOMPARE(Update(Cmd::ID_DISPLAY_AMPLITUDE_DB120).IsChecked(),
                     amplitude == 1 && range == 120.0);
            QCOMPARE(Update(Cmd::ID_DISPLAY_TOP_30).IsChecked(), top == -30.0);
            QCOMPARE(Update(Cmd::ID_DISPLAY_FREQUENCY_LOG).IsChecked(), frequency == 1);
            const int boxes[] = {Cmd::ID_DISPLAY_ROUND_TICKS, Cmd::ID_DISPLAY_MARKER_LABELS,
                                 Cmd::ID_DISPLAY_CURSOR_READOUT, Cmd::ID_DISPLAY_PEAK_READOUT};
            for (int i = 0; i < 4; ++i)
                QCOMPARE(Update(boxes[i]).IsChecked(), bool(flags & (1 << i)));
            QCOMPARE(Update(Cmd::ID_DISPLAY_FRAMES_15).IsChecked(), rate == 15);
            QCOMPARE(Update(Cmd::ID_DISPLAY_FRAMES_10).IsChecked(), rate == 10);
            QCOMPARE(Update(Cmd::ID_DISPLAY_FRAMES_SCREEN).IsChecked(), rate == 0);
        };
        expectChosen();
        if (QTest::currentTestFailed())
            return;
        Restart();
        QVERIFY(DisplaySettings::Load() == expected);
        expectChosen();
    }

    // A typed range and the waterfall's colours and pace reach every display, stay across a
    // restart, and Whole Range undoes the zoom.
    void rangeAndWaterfallChoicesReachEveryDisplayAndSurviveARestart() {
        Frame().SetRangeChooser([](RangeDialog& dialog) {
            dialog.LowBox()->setValue(500.0);
            dialog.HighBox()->setValue(2000.0);
            return true;
        });
        QVERIFY(!Update(Cmd::ID_DISPLAY_RANGE_WHOLE).IsEnabled());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_DISPLAY_RANGE, nullptr));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_WATERFALL_COLOURS_MAGMA, nullptr));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_WATERFALL_SPEED_25, nullptr));
        DisplayOptions expected;
        expected._view = {500.0, 2000.0};
        expected._colourMap = ColourMap::Magma;
        expected._nWaterfallRows = 25;
        auto expectChosen = [&] {
            QVERIFY(Frame().GetDisplayOptions() == expected);
            for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList())
                QVERIFY(dynamic_cast<ViewScopeFrame*>(window)->HostedControl().Options() ==
                        expected);
            QVERIFY(Update(Cmd::ID_WATERFALL_COLOURS_MAGMA).IsChecked());
            QVERIFY(Update(Cmd::ID_WATERFALL_SPEED_25).IsChecked());
            QVERIFY(!Update(Cmd::ID_WATERFALL_SPEED_BLOCK).IsChecked());
            QCOMPARE(Update(Cmd::ID_DISPLAY_RANGE_WHOLE).IsEnabled(), !expected._view.IsWhole());
        };
        expectChosen();
        if (QTest::currentTestFailed())
            return;
        Restart();
        QVERIFY(DisplaySettings::Load() == expected);
        expectChosen();
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_DISPLAY_RANGE_WHOLE, nullptr));
        expected._view = {};
        expectChosen();
    }

    void liveUpdateShowsItsMessageOnly() {
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_LIVEUPDATE, nullptr));
        QCOMPARE(_messages.shown.size(), 1);
        QCOMPARE(_messages.shown[0].first, QStringLiteral("Not Implemented Yet!!!"));
        QCOMPARE(_messages.shown[0].second, MessageBoxLayer::Icon::Error);
        QVERIFY(!Frame().SoundCard().IsRecording());
        QVERIFY(_urls.opened.isEmpty());
    }

    void webCommandsOpenTheirAddresses_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("address");
        QTest::addRow("technical support")
            << Cmd::ID_TECHNICAL_SUPPORT << "https://www.example.com/support/orvane";
        QTest::addRow("web location") << Cmd::ID_WEB_LOCATION << "https://www.example.com/";
        QTest::addRow("help") << Cmd::ID_HELP
                              << "https://www.example.com/ZavarOdiruzar/helpOrvane.html";
        QTest::addRow("error report") << Cmd::ID_SENDERROR_REPORT
                                      << "mailto:support@example.com?subject=Orvane Error Report"
                                         "&body=Describe here the problem you have.%0d%0a%0d%0a";
    }
    void webCommandsOpenTheirAddresses() {
        QFETCH(int, id);
        QFETCH(QString, address);
        QVERIFY(Frame().Router().OnCmdMsg(id, nullptr));
        QCOMPARE(_urls.opened, QStringList{address});
        QVERIFY(_messages.shown.isEmpty());
    }

    void startStopChangesBothButtonsTogether() {
        QList<RibbonButton*> buttons = StartButtons(Frame());
        QVERIFY(buttons.size() >= 2); // the panel's button and its quick access copy
        struct Expected {
            QString text;
            int small;
            int large;
            bool recording;
        };
        const Expected steps[] = {{"Stop", 10, 4, true},
                                  {"Start", 9, 5, false},
                                  {"Stop", 10, 4, true},
                                  {"Start", 9, 5, false}};
        for (const Expected& step : steps) {
            QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
            QCOMPARE(Frame().SoundCard().IsRecording(), step.recording);
            QCOMPARE(Frame().SoundCard().IsAnalysing(), step.recording);
            for (RibbonButton* button : buttons) {
                QCOMPARE(button->GetText(), step.text);
                QCOMPARE(button->GetSmallImageIndex(), step.small);
                QCOMPARE(button->GetLargeImageIndex(), step.large);
            }
        }
    }

    // A Start that cannot record says so once, names the device and the cause, and leaves the
    // window stopped: the buttons offer Start, no worker runs, the status bar says it.
    // With no sound server there is no device to name: the server's own reason is shown instead.
    void failedStartIsShownAsStopped_data() {
        QTest::addColumn<uint>("result");
        QTest::addColumn<QString>("message");
        const QString start = QStringLiteral("Recording could not start on \"Test Mic\": ");
        QTest::newRow("device gone") << uint(WaveInResult::MMSYSERR_BADDEVICEID)
                                     << start + QStringLiteral("Bad SoundCard Device");
        QTest::newRow("no sound server")
            << uint(WaveInResult::MMSYSERR_NODRIVER)
            << QStringLiteral("No sound server answers (PulseAudio or PipeWire): Connection "
                              "refused");
        QTest::newRow("device busy")
            << uint(WaveInResult::MMSYSERR_ALLOCATED)
            << start + QStringLiteral("Your SoundCard is Already in use By Another Program !");
    }
    void failedStartIsShownAsStopped() {
        QFETCH(uint, result);
        QFETCH(QString, message);
        QVERIFY(FakeAudioBackend::Newest());
        FakeAudioBackend::Newest()->Fake().ScriptOpenResults({result});
        FakeAudioBackend::Newest()->Fake().SetNoDriverReason(QStringLiteral("Connection refused"));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QCOMPARE(_messages.shown.size(), 1);
        QCOMPARE(_messages.shown[0].first, message);
        QCOMPARE(_messages.shown[0].second, MessageBoxLayer::Icon::Error);
        QVERIFY(!Frame().SoundCard().IsRecording());
        QVERIFY(!Frame().SoundCard().IsAnalysing());
        for (RibbonButton* button : StartButtons(Frame()))
            QCOMPARE(button->GetText(), QStringLiteral("Start"));
        QVERIFY(Frame().statusBar()->currentMessage().startsWith(QStringLiteral("Stopped")));

        // The cause gone, the next Start records and the status bar no longer says stopped.
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(Frame().SoundCard().IsRecording());
        QVERIFY(Frame().statusBar()->currentMessage().isEmpty());
        QCOMPARE(_messages.shown.size(), 1);
    }

    // The device reports that the server or the source went away: capture stops at once, the
    // window says so once (message box and status bar) and offers Start again.
    void goneDeviceStopsCaptureAndSaysSoOnce_data() {
        QTest::addColumn<uint>("why");
        QTest::addColumn<QString>("text");
        QTest::newRow("server") << uint(WaveIn::kServerGone)
                                << QStringLiteral("the sound server has gone away");
        QTest::newRow("source") << uint(WaveIn::kSourceGone)
                                << QStringLiteral("the recording device was removed");
    }
    void goneDeviceStopsCaptureAndSaysSoOnce() {
        QFETCH(uint, why);
        QFETCH(QString, text);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(FakeAudioBackend::Newest()->Fake().Notify(WaveIn::WIM_GONE, why));
        QTRY_VERIFY(!Frame().SoundCard().IsRecording());
        QVERIFY(!Frame().SoundCard().IsAnalysing());
        QCOMPARE(_messages.shown.size(), 1);
        QVERIFY(_messages.shown[0].first.contains(text));
        QCOMPARE(Frame().statusBar()->currentMessage(), QStringLiteral("Stopped: ") + text);
        for (RibbonButton* button : StartButtons(Frame()))
            QCOMPARE(button->GetText(), QStringLiteral("Start"));
        // Once back, Start records again.
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(Frame().SoundCard().IsRecording());
        QCOMPARE(_messages.shown.size(), 1);
    }

    // The server moved the recording to another source: the Device box names what is recorded.
    void movedRecordingShowsItsNewSource() {
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        fake.SetSourceName(QStringLiteral("Other Mic"));
        QVERIFY(fake.Notify(WaveIn::WIM_MOVED));
        auto* combo = dynamic_cast<RibbonComboBox*>(
            Frame().GetRibbonBar()->FindByID(Cmd::ID_CB_SCIN).first());
        QVERIFY(combo);
        QTRY_COMPARE(combo->GetEditText(), QStringLiteral("Other Mic"));
        QVERIFY(Frame().SoundCard().IsRecording());
        QVERIFY(Frame().statusBar()->currentMessage().contains(QStringLiteral("Other Mic")));
        QVERIFY(_messages.shown.isEmpty());
    }

    // A saved device that is gone: the Device box lists what is there with nothing selected,
    // the status bar names it, one message says so at start, and Start asks for a device instead
    // of opening any. Chosen from the box, a device that is there records.
    void savedDeviceThatIsGoneIsReportedAndNotReplaced() {
        Profile::Set(Settings::SoundCard, QStringLiteral("Unplugged Mic"));
        _messages.shown.clear();
        Restart();
        QCOMPARE(_messages.shown.size(), 1);
        QCOMPARE(_messages.shown[0].first,
                 QStringLiteral("Saved device \"Unplugged Mic\" is not connected. Choose a "
                                "recording device in the Device box."));
        QCOMPARE(Frame().statusBar()->currentMessage(),
                 QStringLiteral("Saved device \"Unplugged Mic\" is not connected"));
        RibbonComboBox* box = Frame().DeviceBoxes().value(0);
        QVERIFY(box);
        // What is there (a JACK server's clients may follow the sound server's devices).
        QCOMPARE(box->GetItem(0), QStringLiteral("Test Mic"));
        QCOMPARE(box->FindItem(QStringLiteral("Unplugged Mic")), -1);
        QCOMPARE(box->GetCurSel(), -1);
        QVERIFY(box->GetEditText().isEmpty());

        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        const int opens = fake.Count("Open");
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(!Frame().SoundCard().IsRecording());
        QCOMPARE(fake.Count("Open"), opens); // no device stood in for the missing one
        QCOMPARE(_messages.shown.size(), 2);
        QCOMPARE(_messages.shown[1].first,
                 QStringLiteral("Choose a recording device in the Device box: the saved device "
                                "\"Unplugged Mic\" is not connected."));
        QVERIFY(Frame().statusBar()->currentMessage().startsWith(QStringLiteral("Stopped")));
        for (RibbonButton* button : StartButtons(Frame()))
            QCOMPARE(button->GetText(), QStringLiteral("Start"));

        QVERIFY(box->SelectItem(0));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_CB_SCIN, nullptr));
        QVERIFY(Frame().SoundCard().MissingDevice().isEmpty());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(Frame().SoundCard().IsRecording());
        QCOMPARE(_messages.shown.size(), 2);
    }

    // Each rate of the Rate box, chosen while capture runs: capture restarts at once at that rate
    // (the device is opened with it), the spectrum and the box show it, the profile keeps it, and
    // the device's own rate is marked as such. A fresh profile records at 11025 Hz.
    void rateChoiceIsAppliedAtOnceAndKept_data() {
        QTest::addColumn<int>("rate");
        for (int rate : Settings::kOfferedRates)
            QTest::addRow("%d Hz", rate) << rate;
    }
    void rateChoiceIsAppliedAtOnceAndKept() {
        QFETCH(int, rate);
        FakeAudioBackend::Newest()->Fake().SetNativeRate(48000);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_REFRESH, nullptr));
        RibbonComboBox* box = Frame().RateBoxes().value(0);
        QVERIFY(box);
        QCOMPARE(Frame().SoundCard().SampleRate(), 11025u);
        QCOMPARE(box->GetEditText(), QStringLiteral("11025 Hz"));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        const int starts = fake.Count("Start");

        const QString text = rate == 48000 ? QStringLiteral("48000 Hz (device's own)")
                                           : QStringLiteral("%1 Hz").arg(rate);
        const int index = box->FindItem(text);
        QVERIFY2(index >= 0, qPrintable(text));
        QVERIFY(box->SelectItem(index));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_CB_RATE, nullptr));

        auto expectRate = [&](const QString& shown) {
            QCOMPARE(Frame().SoundCard().SampleRate(), uint32_t(rate));
            QCOMPARE(Profile::Get(Settings::SampleRate), rate);
            QCOMPARE(Frame().RateBoxes().value(0)->GetEditText(), shown);
            auto* spectrum = dynamic_cast<ViewOScopeCtrlFreq*>(
                &dynamic_cast<ViewScopeFrame*>(
                     Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder).at(0))
                     ->HostedControl());
            QVERIFY(spectrum);
            QCOMPARE(spectrum->SampleRate(), uint32_t(rate));
        };
        expectRate(text);
        QVERIFY(Frame().SoundCard().IsRecording());
        QCOMPARE(fake.Count("Start"), starts + 1); // capture restarted
        QCOMPARE(fake.Opens().back().format.nSamplesPerSec, uint32_t(rate));
        QCOMPARE(fake.Opens().back().format.nAvgBytesPerSec, 2u * uint32_t(rate));
        QVERIFY(_messages.shown.isEmpty());
        if (QTest::currentTestFailed())
            return;
        Restart(); // a device that cannot tell its own rate: no entry is marked
        expectRate(QStringLiteral("%1 Hz").arg(rate));
    }

    // The Sensitivity slider shows the active display's own value whenever the tab changes, and
    // moving it up makes the divisor smaller (the picture bigger) on every display.
    void sensitivitySliderFollowsTheActiveTab() {
        Profile::Set(Settings::Sensitivity, 100);
        Profile::Set(Settings::SensitivityWave, 250);
        Profile::Set(Settings::SensitivityWater, 50);
        Restart();
        const QList<RibbonElement*> found =
            Frame().GetRibbonBar()->FindByID(Cmd::ID_SLD_SENSITIVITY);
        QVERIFY(!found.isEmpty());
        auto* slider = dynamic_cast<RibbonSlider*>(found.last());
        QVERIFY(slider);
        const struct {
            int tab;
            const IntSetting& setting;
            int divisor;
        } tabs[] = {{2, Settings::SensitivityWater, 50},
                    {0, Settings::Sensitivity, 100},
                    {1, Settings::SensitivityWave, 250}};
        for (const auto& t : tabs) {
            Activate(t.tab);
            QCOMPARE(slider->GetPos(), 512 - t.divisor);
            slider->SetPos(slider->GetPos() + 10);
            QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SLD_SENSITIVITY, nullptr));
            QCOMPARE(Profile::Get(t.setting), t.divisor - 10);
        }
    }

    void closingWhileCapturingStopsCaptureAndTheWorker() {
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(Frame().SoundCard().IsAnalysing());
        QVERIFY(Frame().close());
        QVERIFY(!Frame().SoundCard().IsRecording());
        QVERIFY(!Frame().SoundCard().IsAnalysing());
    }

    void deviceChoiceStoresTheShownText() {
        const QList<RibbonElement*> combos = Frame().GetRibbonBar()->FindByID(Cmd::ID_CB_SCIN);
        QVERIFY(!combos.isEmpty());
        auto* combo = dynamic_cast<RibbonComboBox*>(combos.first());
        QVERIFY(combo);
        const int index = combo->AddItem(QStringLiteral("Line In (Test Card)"));
        QVERIFY(combo->SelectItem(index));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_CB_SCIN, nullptr));
        QCOMPARE(Profile::Get(Settings::SoundCard, QString()),
                 QStringLiteral("Line In (Test Card)"));
        QVERIFY(!Frame().SoundCard().IsRecording());
        QCOMPARE(StartButtons(Frame()).first()->GetText(), QStringLiteral("Start"));
    }

    void windowsDialogActivatesTheChosenWindow() {
        WindowListDialog dialog(Frame().MdiArea());
        QListWidget* list = dialog.List();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->text(), QStringLiteral("SineWave"));
        QCOMPARE(list->currentRow(), 0);
        list->setCurrentRow(2);
        dialog.ActivateSelected();
        QCOMPARE(Frame().MdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("WaterFall"));
        QCOMPARE(Frame().windowTitle(), QStringLiteral("WaterFall - Orvane"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aboutBoxShowsTheProgramAndItsLinkOpensTheHomePage() {
        CAboutDlg about(&Frame());
        QCOMPARE(about.windowTitle(), QStringLiteral("About Orvane"));
        QCOMPARE(about.findChild<QLabel*>("Version")->text(),
                 QStringLiteral("Orvane, Version 1.0"));
        QVERIFY(about.Link()->text().contains(QStringLiteral("Web Location")));
        emit about.Link()->linkActivated(QStringLiteral("ignored"));
        QCOMPARE(_urls.opened, QStringList{"https://www.example.com/"});
    }

    void editContextMenuIsRegistered() {
        QMenu* menu = _app->GetContextMenu(QStringLiteral("Edit"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
        QVERIFY(_app->GetContextMenu(QStringLiteral("Other")) == nullptr);
    }

    void statusBarCommandTogglesTheBar() {
        QVERIFY(Update(Cmd::ID_VIEW_STATUS_BAR).IsChecked());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_STATUS_BAR, nullptr));
        QVERIFY(!Frame().statusBar()->isVisibleTo(&Frame()));
        QVERIFY(!Update(Cmd::ID_VIEW_STATUS_BAR).IsChecked());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_STATUS_BAR, nullptr));
        QVERIFY(Frame().statusBar()->isVisibleTo(&Frame()));
    }

    // After the Black look, System gives the window back the desktop's palette and the ribbon
    // colours made from it, and keeps following the desktop when it turns dark.
    void systemLookFollowsTheDesktop() {
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_APPLOOK_OFF_2007_BLACK, nullptr));
        const Look system = LookForId(Cmd::ID_VIEW_APPLOOK_SYSTEM);
        QVERIFY(QApplication::palette().color(QPalette::Window) !=
                system.palette.color(QPalette::Window));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_APPLOOK_SYSTEM, nullptr));
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 system.palette.color(QPalette::Window));
        QCOMPARE(Frame().GetRibbonBar()->Colors().tabRow, system.palette.color(QPalette::Window));

        QPalette dark(QColor(0x31, 0x36, 0x3B), QColor(0x20, 0x23, 0x26));
        QApplication::setPalette(dark); // what the desktop's theme does when it turns dark
        QCOMPARE(Frame().GetRibbonBar()->Colors().tabRow, QColor(0x20, 0x23, 0x26));
        QCOMPARE(Frame().GetRibbonBar()->Colors().panel, QColor(0x31, 0x36, 0x3B));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_APPLOOK_WINDOWS_7, nullptr));
        QCOMPARE(Frame().GetRibbonBar()->Colors().tabRow,
                 LookForId(Cmd::ID_VIEW_APPLOOK_WINDOWS_7).ribbon.tabRow);
        QApplication::setPalette(system.palette);
    }

    // Freeze holds the picture while the worker goes on taking blocks; Save Picture and Copy
    // Picture give the picture the active display shows.
    void freezeHoldsThePictureAndThePictureCanBeSavedAndCopied() {
        Activate(1); // the waveform: every block draws a frame
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        std::vector<int16_t> block(1024);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = int16_t(8000.0 * std::sin(0.3 * double(i)));
        auto* display = dynamic_cast<ViewScopeFrame*>(Frame().MdiArea()->activeSubWindow());
        QVERIFY(display);
        DrawSurface& surface = display->HostedControl().Surface();
        auto deliver = [&](int n) {
            for (int i = 0; i < n; ++i)
                QVERIFY(fake.DeliverFull(block.data()));
        };
        auto drained = [&] { return Frame().SoundCard().QueuedBlocks() == 0; };
        deliver(3);
        QTRY_VERIFY(display->HostedControl().HasShownResults()); // not just the backdrop

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_FREEZE, nullptr));
        QTRY_VERIFY(drained());
        const quint64 frozenAt = surface.PublishedFrames();
        const QImage held = surface.Snapshot();
        deliver(5);
        QTRY_VERIFY(drained()); // the blocks are still taken
        QCOMPARE(surface.PublishedFrames(), frozenAt);
        QCOMPARE(surface.Snapshot(), held);
        QVERIFY(Frame().statusBar()->currentMessage().startsWith(QStringLiteral("Frozen")));

        // Suggested: the display and the time in the Pictures folder, then the folder saved in.
        const QDir folder(_profileDir.filePath(QStringLiteral("shots")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("picture.png"));
        QStringList suggestions;
        Frame().SetPicturePathChooser([&](const QString& suggested) {
            suggestions << suggested;
            return suggestions.size() == 1 ? path : QString();
        });
        CmdUI save(Cmd::ID_SAVE_PICTURE);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SAVE_PICTURE, &save) && save.IsEnabled());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SAVE_PICTURE, nullptr));
        QCOMPARE(QImage(path).convertToFormat(held.format()), held);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SAVE_PICTURE, nullptr));
        QCOMPARE(suggestions.size(), 2);
        const QRegularExpression name(QStringLiteral(
            "/Orvane sinewave \\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}\\.\\d{2}\\.png$"));
        QVERIFY2(suggestions[0].contains(name), qPrintable(suggestions[0]));
        QCOMPARE(QFileInfo(suggestions[0]).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QCOMPARE(QFileInfo(suggestions[1]).absolutePath(), folder.absolutePath());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_COPY_PICTURE, nullptr));
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(held.format()), held);

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_FREEZE, nullptr));
        deliver(2);
        QTRY_VERIFY(surface.PublishedFrames() > frozenAt);
        QVERIFY(_messages.shown.isEmpty());
    }

    // A file as the source brings its transport: Play/Pause (and Start) pause and go on where the
    // file was, a click on the slider goes to the point clicked, Loop reaches the file, the time
    // is shown; a device as the source again hides it all.
    void fileTransportPausesSeeksAndLoops() {
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("counting.wav"));
        WriteCountingFile(path, 4);
        FileTransport* transport = Frame().Transport();
        QVERIFY(transport && transport->isHidden());
        QVERIFY(Frame().PlayAudioFile(path));
        QVERIFY(transport->isVisible());
        QTRY_VERIFY(Frame().AudioFile()->Position() > 0);
        transport->PlayButton()->click(); // pause
        QVERIFY(!Frame().SoundCard().IsRecording());
        QCOMPARE(transport->PlayButton()->text(), QStringLiteral("Play"));
        const int64_t paused = Frame().AudioFile()->Position();
        QVERIFY(paused > 0 && paused < 4 * kCountRate);
        QCOMPARE(transport->TimeLabel()->text(),
                 FileTransport::TimeText(double(paused) / kCountRate) +
                     QStringLiteral(" / 0:04.0"));

        // A click three quarters along the groove: about 3 s (within the handle's width).
        QSlider* slider = transport->Slider();
        QStyleOptionSlider option;
        option.initFrom(slider);
        const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider);
        QTest::mouseClick(
            slider, Qt::LeftButton, {},
            QPoint(handle / 2 + (slider->width() - handle) * 3 / 4, slider->height() / 2));
        const double seconds = double(Frame().AudioFile()->Position()) / kCountRate;
        QVERIFY2(std::abs(seconds - 3.0) < 4.0 * handle / slider->width() + 0.01,
                 qPrintable(QString::number(seconds)));
        QVERIFY(!Frame().SoundCard().IsRecording()); // a seek does not start it

        // Start goes on from there; with Loop the file keeps playing past its end.
        const int64_t from = Frame().AudioFile()->Position();
        transport->LoopBox()->click();
        QVERIFY(Frame().AudioFile()->Loops());
        Frame().OnStartStop();
        QCOMPARE(transport->PlayButton()->text(), QStringLiteral("Pause"));
        QTRY_VERIFY(Frame().AudioFile()->Position() > from);
        QTRY_VERIFY_WITH_TIMEOUT(Frame().AudioFile()->Position() < from, 10000); // looped
        QVERIFY(Frame().SoundCard().IsRecording());
        Frame().OnStartStop();

        Frame().OnDeviceSelected();
        QVERIFY(Frame().AudioFile() == nullptr);
        QVERIFY(transport->isHidden());
        QVERIFY(_messages.shown.isEmpty());
    }

    // Record writes what is analysed, every sample in order, to the file chosen (suggested in the
    // Music folder with the date and time); the status bar shows it meanwhile; while capture is
    // paused the file's header already says all it holds. A file that cannot be made is said
    // once, naming it, and the recording stops.
    void recordWritesWhatIsAnalysed() {
        QTemporaryDir files;
        const QString counting = files.filePath(QStringLiteral("counting.wav"));
        WriteCountingFile(counting, 30);
        const QString recorded = files.filePath(QStringLiteral("recorded.wav"));
        QStringList suggestions;
        QString answer = recorded;
        Frame().SetRecordingPathChooser([&](const QString& suggested) {
            suggestions << suggested;
            return answer;
        });
        QVERIFY(Frame().PlayAudioFile(counting));
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_RECORD, nullptr));
        QVERIFY(Frame().IsRecordingToFile());
        QCOMPARE(suggestions.size(), 1);
        QVERIFY2(suggestions[0].contains(QRegularExpression(QStringLiteral(
                     "/Orvane \\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}\\.\\d{2}\\.wav$"))),
                 qPrintable(suggestions[0]));
        QCOMPARE(QFileInfo(suggestions[0]).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
        QVERIFY(Frame().RecordingPane()->isVisible());
        QTRY_VERIFY(Frame().RecordingPane()->text().contains(QStringLiteral("recorded.wav")) &&
                    Frame().RecordingPane()->text().contains(QStringLiteral(" MB")));

        QTRY_VERIFY(Frame().AudioFile()->Position() > 2 * kCountRate);
        Frame().OnStartStop(); // paused: the header catches up with every frame written
        const float last = float(Frame().AudioFile()->Position() - 1);
        QTRY_VERIFY_WITH_TIMEOUT(!ReadBack(recorded).empty() && ReadBack(recorded).back() == last,
                                 5000);
        QVERIFY(Frame().IsRecordingToFile());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_RECORD, nullptr)); // stop
        QVERIFY(!Frame().IsRecordingToFile());
        QVERIFY(Frame().RecordingPane()->isHidden());
        int rate = 0;
        const std::vector<float> samples = ReadBack(recorded, &rate);
        QCOMPARE(rate, kCountRate);
        QVERIFY(CountsOn(samples));
        QCOMPARE(samples.back(), last);
        QVERIFY(samples.size() >= size_t(kCountRate) / 2);
        QVERIFY(_messages.shown.isEmpty());
        QCOMPARE(Profile::Get(Settings::RecordingFolder, QString()), files.path());

        // The next suggestion is in the folder recorded in last; a file that cannot be made
        // stops the recording with one message naming it.
        answer = files.filePath(QStringLiteral("gone/recorded.wav"));
        Frame().OnStartStop();
        Frame().OnRecord();
        QCOMPARE(QFileInfo(suggestions[1]).absolutePath(), files.path());
        QTRY_VERIFY(!Frame().IsRecordingToFile());
        QCOMPARE(_messages.shown.size(), 1);
        QVERIFY2(_messages.shown[0].first.contains(answer), qPrintable(_messages.shown[0].first));
        QTest::qWait(100); // no second message comes
        QCOMPARE(_messages.shown.size(), 1);
        Frame().OnStartStop();
    }

    // Save Last writes the last seconds of input (REPLAYSECONDS, named in the command's text), in
    // order, to the file chosen; before any input there is nothing to save, and it says so.
    void saveLastWritesTheLastSeconds() {
        Profile::Set(Settings::ReplaySeconds, 5);
        Restart();
        auto* item = dynamic_cast<RibbonButton*>(
            Frame().GetRibbonBar()->FindByID(Cmd::ID_SAVE_REPLAY).value(0));
        QVERIFY(item);
        QCOMPARE(item->GetText(), QStringLiteral("Save Last 5 s..."));
        QTemporaryDir files;
        const QString saved = files.filePath(QStringLiteral("last.wav"));
        int asked = 0;
        Frame().SetRecordingPathChooser([&](const QString&) {
            ++asked;
            return saved;
        });
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SAVE_REPLAY, nullptr));
        QCOMPARE(asked, 0);
        QCOMPARE(_messages.shown.size(), 1);
        _messages.shown.clear();

        // 7 s of a file, as fast as the analysis takes it: the last 5 s are frames 16000..55999.
        const QString counting = files.filePath(QStringLiteral("counting.wav"));
        WriteCountingFile(counting, 7);
        auto source = std::make_unique<AudioFileSource>();
        QVERIFY(source->Open(counting));
        source->SetPace(AudioFileSource::Pace::FlatOut, 1000);
        Frame().OpenAudioFile(std::move(source));
        QSignalSpy ended(&Frame(), &CMainFrame::CaptureEnded);
        Frame().OnStartStop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SAVE_REPLAY, nullptr));
        QCOMPARE(asked, 1);
        int rate = 0;
        const std::vector<float> samples = ReadBack(saved, &rate);
        QCOMPARE(rate, kCountRate);
        QCOMPARE(samples.size(), size_t(5 * kCountRate));
        QVERIFY(CountsOn(samples));
        QCOMPARE(samples.front(), float(2 * kCountRate));
        QVERIFY(_messages.shown.isEmpty());
    }

    // Replay Length shows beside the choice the memory it takes at the source's rate and channels
    // (seconds * rate * channels * 4 bytes), keeps the choice across a restart and names it in
    // Save Last; a stored length out of range is held to 5..300 s, an absent one is 30 s.
    void replayLengthShowsItsMemoryAndIsKept() {
        struct Case {
            int rate, channels;
            const char* memory; // for 120 s
        };
        const Case cases[] = {
            {8000, 1, "3.8 MB at 8000 Hz, 1 channel"},     // 120 * 8000 * 1 * 4 = 3 840 000
            {44100, 2, "42.3 MB at 44100 Hz, 2 channels"}, // 120 * 44100 * 2 * 4 = 42 336 000
        };
        QTemporaryDir files;
        for (const Case& c : cases) {
            const QString path = files.filePath(QStringLiteral("%1.wav").arg(c.rate));
            SF_INFO info{};
            info.samplerate = c.rate;
            info.channels = c.channels;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
            QVERIFY(file);
            const std::vector<short> silence(size_t(c.rate * c.channels));
            QCOMPARE(sf_writef_short(file, silence.data(), c.rate), sf_count_t(c.rate));
            QCOMPARE(sf_close(file), 0);
            auto source = std::make_unique<AudioFileSource>();
            QVERIFY(source->Open(path));
            Frame().OpenAudioFile(std::move(source));
            QString shown;
            Frame().SetReplayLengthChooser([&shown](ReplayLengthDialog& dialog) {
                dialog.SecondsBox()->setValue(120);
                shown = dialog.MemoryLabel()->text();
                return true;
            });
            QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_REPLAY_LENGTH, nullptr));
            QCOMPARE(shown, QString::fromLatin1(c.memory));
        }
        auto saveLastText = [this] {
            auto* item = dynamic_cast<RibbonButton*>(
                Frame().GetRibbonBar()->FindByID(Cmd::ID_SAVE_REPLAY).value(0));
            return item ? item->GetText() : QString();
        };
        QCOMPARE(saveLastText(), QStringLiteral("Save Last 120 s..."));
        Restart();
        QCOMPARE(saveLastText(), QStringLiteral("Save Last 120 s..."));

        struct Stored {
            int value; // -1: absent
            int held;
        };
        for (const Stored stored : {Stored{1000, 300}, Stored{2, 5}, Stored{-1, 30}}) {
            if (stored.value < 0)
                QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                          Profile::kApplication)
                    .remove(QStringLiteral("SOUNDCARD/REPLAYSECONDS"));
            else
                Profile::WriteProfileInt("SOUNDCARD", "REPLAYSECONDS", stored.value);
            Restart();
            QCOMPARE(saveLastText(), QStringLiteral("Save Last %1 s...").arg(stored.held));
            int opened = 0;
            Frame().SetReplayLengthChooser([&opened](ReplayLengthDialog& dialog) {
                opened = dialog.Seconds();
                return false;
            });
            QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_REPLAY_LENGTH, nullptr));
            QCOMPARE(opened, stored.held);
        }
    }

    void transportTimeText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00.0";
        QTest::newRow("rounded") << 65.25 << "1:05.3";
        QTest::newRow("carry") << 59.96 << "1:00.0";
        QTest::newRow("long") << 3725.0 << "62:05.0";
    }
    void transportTimeText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(FileTransport::TimeText(seconds), text);
    }

    // Save Picture to a .svg name writes the spectrum as vector drawing.
    void spectrumSavesAsVectorDrawing() {
        Activate(0);
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        WaveInFake& fake = FakeAudioBackend::Newest()->Fake();
        std::vector<int16_t> block(1024);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = int16_t(8000.0 * std::sin(0.3 * double(i)));
        auto* display = dynamic_cast<ViewScopeFrame*>(Frame().MdiArea()->activeSubWindow());
        QVERIFY(display);
        for (int i = 0; i < 3; ++i)
            QVERIFY(fake.DeliverFull(block.data()));
        QTRY_VERIFY(display->HostedControl().HasShownResults());
        const QDir folder(_profileDir.filePath(QStringLiteral("shots")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("spectrum.svg"));
        Frame().SetPicturePathChooser([&](const QString&) { return path; });
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_SAVE_PICTURE, nullptr));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray svg = file.readAll();
        QVERIFY(svg.startsWith("<?xml"));
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("<path")); // the area and the lines, not a picture of pixels
        QVERIFY(!svg.contains("<image"));
        QVERIFY(_messages.shown.isEmpty());
    }

    // Each shortcut of the table does what its row says, through the command route.
    void shortcutsRunTheirCommands() {
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QCOMPARE(ShortcutTable().size(), size_t(18));
        QTemporaryDir files;
        const QString counting = files.filePath(QStringLiteral("counting.wav"));
        WriteCountingFile(counting, 40);
        int chosen = 0; // Save Picture asks for a file only once a display has a picture
        Frame().SetPicturePathChooser([&chosen](const QString&) {
            ++chosen;
            return QString();
        });
        for (const ShortcutRow& row : ShortcutTable()) {
            const QString keys = QString::fromLatin1(row.keys);
            _urls.opened.clear();
            if (row.display >= 0) {
                Activate(row.display == 0 ? 2 : 0);
                const QString before = Frame().MdiArea()->activeSubWindow()->windowTitle();
                Press(Frame(), keys);
                // A display the user has not turned on is not there to be shown.
                const DisplayRow& display = DisplayTable()[row.display];
                const bool there = !display.shownBy || Profile::Get(*display.shownBy) != 0;
                QCOMPARE(Frame().MdiArea()->activeSubWindow()->windowTitle(),
                         there ? QString::fromLatin1(display.title) : before);
                continue;
            }
            switch (row.command) {
            case Cmd::ID_STARTSOUND:
                Press(Frame(), keys);
                QVERIFY(Frame().SoundCard().IsRecording());
                Press(Frame(), keys);
                QVERIFY(!Frame().SoundCard().IsRecording());
                break;
            case Cmd::ID_REFRESH: {
                Frame().DeviceBoxes().value(0)->AddItem(QStringLiteral("Unplugged long ago"));
                Press(Frame(), keys);
                QCOMPARE(
                    Frame().DeviceBoxes().value(0)->FindItem(QStringLiteral("Unplugged long ago")),
                    -1);
                break;
            }
            case Cmd::ID_HELP:
                Press(Frame(), keys);
                QCOMPARE(_urls.opened, QStringList{QString::fromLatin1(WebAddresses::HelpPageUrl)});
                break;
            case Cmd::ID_FREEZE:
                Press(Frame(), keys);
                QVERIFY(Frame().IsFrozen());
                Press(Frame(), keys);
                QVERIFY(!Frame().IsFrozen());
                break;
            case Cmd::ID_SAVE_PICTURE:
            case Cmd::ID_COPY_PICTURE:
                // Nothing drawn yet: the commands are disabled and the keys do nothing.
                QGuiApplication::clipboard()->clear();
                Press(Frame(), keys);
                QCOMPARE(chosen, 0);
                QVERIFY(QGuiApplication::clipboard()->image().isNull());
                break;
            case Cmd::ID_OPEN_AUDIO_FILE: {
                // A file that is not audio: one message naming it, and the device stays the
                // source.
                QTemporaryFile notAudio;
                QVERIFY(notAudio.open());
                notAudio.write("not audio");
                notAudio.flush();
                Frame().SetAudioFileChooser([&notAudio] { return notAudio.fileName(); });
                _messages.shown.clear();
                Press(Frame(), keys);
                QCOMPARE(_messages.shown.size(), 1);
                QVERIFY(_messages.shown[0].first.contains(notAudio.fileName()));
                QVERIFY(Frame().AudioFile() == nullptr);
                QVERIFY(!Frame().SoundCard().IsRecording());
                _messages.shown.clear();
                break;
            }
            case Cmd::ID_RECORD: {
                // Asks for a file; cancelled, nothing records.
                int asked = 0;
                Frame().SetRecordingPathChooser([&asked](const QString&) {
                    ++asked;
                    return QString();
                });
                Press(Frame(), keys);
                QCOMPARE(asked, 1);
                QVERIFY(!Frame().IsRecordingToFile());
                break;
            }
            case Cmd::ID_SAVE_REPLAY: {
                // Asks for a file (cancelled here), or says once that nothing is kept yet.
                int asked = 0;
                Frame().SetRecordingPathChooser([&asked](const QString&) {
                    ++asked;
                    return QString();
                });
                _messages.shown.clear();
                Press(Frame(), keys);
                QCOMPARE(_messages.shown.size() + asked, 1);
                _messages.shown.clear();
                break;
            }
            case Cmd::ID_FILE_SEEK_BACK:
            case Cmd::ID_FILE_SEEK_FORWARD:
            case Cmd::ID_FILE_SEEK_BACK_10:
            case Cmd::ID_FILE_SEEK_FORWARD_10: {
                // No file: the keys do nothing. A file (stopped, at 30 s): they move it.
                if (Frame().AudioFile() == nullptr) {
                    QVERIFY(!Update(row.command).IsEnabled());
                    auto source = std::make_unique<AudioFileSource>();
                    QVERIFY(source->Open(counting));
                    source->SeekTo(30 * kCountRate);
                    Frame().OpenAudioFile(std::move(source));
                }
                const int64_t before = Frame().AudioFile()->Position();
                const int64_t steps[] = {-1, 1, -10, 10};
                Press(Frame(), keys);
                QCOMPARE(Frame().AudioFile()->Position(),
                         before + steps[row.command - Cmd::ID_FILE_SEEK_BACK] * kCountRate);
                if (row.command == Cmd::ID_FILE_SEEK_FORWARD_10)
                    Frame().OnDeviceSelected(); // the device again, for the rows after
                break;
            }
            case Cmd::ID_APP_EXIT:
                Press(Frame(), keys);
                QVERIFY(!Frame().isVisible());
                Frame().show(); // for the rows after it
                break;
            default:
                QFAIL(qPrintable(QStringLiteral("no check for %1").arg(keys)));
            }
        }
    }

    // The window opens with the focus on the spectrum, where Space starts capture. A focused
    // button, list or text field keeps Space for itself.
    void spaceLeavesFocusedControlsAlone() {
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QWidget* start = QApplication::focusWidget();
        QVERIFY(start);
        QVERIFY(!Frame().GetRibbonBar()->isAncestorOf(start));
        QVERIFY(Frame().MdiArea()->isAncestorOf(start));

        auto* refresh =
            dynamic_cast<QWidget*>(Frame().GetRibbonBar()->FindByID(Cmd::ID_REFRESH).value(0));
        refresh->setFocus(Qt::TabFocusReason);
        Frame().DeviceBoxes().value(0)->AddItem(QStringLiteral("Unplugged long ago"));
        Press(Frame(), QStringLiteral("Space"));
        QCOMPARE(Frame().DeviceBoxes().value(0)->FindItem(QStringLiteral("Unplugged long ago")),
                 -1);
        QVERIFY(!Frame().SoundCard().IsRecording());

        auto* field = new QLineEdit(Frame().centralWidget());
        Frame().centralWidget()->layout()->addWidget(field);
        field->show();
        field->setFocus();
        QVERIFY(field->hasFocus());
        Press(Frame(), QStringLiteral("Space"));
        QCOMPARE(field->text(), QStringLiteral(" "));
        QVERIFY(!Frame().SoundCard().IsRecording());
        delete field;

        start->setFocus();
        Press(Frame(), QStringLiteral("Space"));
        QVERIFY(Frame().SoundCard().IsRecording());
        // Holding the key down repeats it; capture stays started.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                         true);
        QApplication::sendEvent(start, &repeat);
        QVERIFY(Frame().SoundCard().IsRecording());
        Press(Frame(), QStringLiteral("Space"));
        QVERIFY(!Frame().SoundCard().IsRecording());
    }

    // From the display, Tab goes on into the ribbon (not round the display alone), and
    // Shift+Tab comes back the same way.
    void tabLeadsFromTheDisplayIntoTheRibbonAndBack() {
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QWidget* display = QApplication::focusWidget();
        QVERIFY(display && Frame().MdiArea()->isAncestorOf(display));
        QList<QWidget*> path{display};
        for (int step = 0; step < 4 && !Frame().GetRibbonBar()->isAncestorOf(path.last()); ++step) {
            QTest::keyClick(path.last(), Qt::Key_Tab);
            path.append(QApplication::focusWidget());
        }
        QVERIFY2(Frame().GetRibbonBar()->isAncestorOf(path.last()),
                 qPrintable(QString::fromLatin1(path.last()->metaObject()->className())));
        for (qsizetype i = path.size() - 1; i > 0; --i) {
            QTest::keyClick(path[i], Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), path[i - 1]);
        }
    }

    // The Bands display is a fourth tab only while the user has it on: the choice puts the tab
    // there (in front) and Ctrl+4 brings it forward; off again, the tab goes and Ctrl+4 does
    // nothing; the choice and the bands' width are kept for the next start.
    void bandsDisplayComesAndGoesWithItsChoice() {
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QMdiArea* area = Frame().MdiArea();
        const auto titles = [this] {
            QStringList list;
            for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder))
                list << window->windowTitle();
            return list;
        };
        const QStringList three{"Orvane", "SineWave", "WaterFall"};
        QCOMPARE(titles(), three);
        QVERIFY(!Update(Cmd::ID_DISPLAY_BANDS_SHOW).IsChecked());
        QVERIFY(Update(Cmd::ID_DISPLAY_BANDS_3).IsChecked());

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_DISPLAY_BANDS_SHOW, nullptr));
        QCOMPARE(titles(), three + QStringList{"Bands"});
        QCOMPARE(area->activeSubWindow()->windowTitle(), QStringLiteral("Bands"));
        QVERIFY(Update(Cmd::ID_DISPLAY_BANDS_SHOW).IsChecked());
        Activate(0);
        Press(Frame(), QStringLiteral("Ctrl+4"));
        QCOMPARE(area->activeSubWindow()->windowTitle(), QStringLiteral("Bands"));

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_DISPLAY_BANDS_12, nullptr));
        auto* bands = qobject_cast<ViewScopeFrame*>(area->activeSubWindow());
        QVERIFY(bands);
        QCOMPARE(bands->HostedControl().Options()._iBandFraction, 12);
        QVERIFY(Update(Cmd::ID_DISPLAY_BANDS_12).IsChecked());

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_DISPLAY_BANDS_SHOW, nullptr));
        QCOMPARE(titles(), three);
        QCOMPARE(area->activeSubWindow()->windowTitle(), QStringLiteral("Orvane"));
        Press(Frame(), QStringLiteral("Ctrl+4"));
        QCOMPARE(area->activeSubWindow()->windowTitle(), QStringLiteral("Orvane"));

        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_DISPLAY_BANDS_SHOW, nullptr));
        QCOMPARE(titles(), three + QStringList{"Bands"});
        Restart();
        QCOMPARE(titles(), three + QStringList{"Bands"});
        QCOMPARE(Frame().GetDisplayOptions()._iBandFraction, 12);
    }

    void shortcutsAreListedInTheAboutBoxAndTheHelp() {
        CAboutDlg about(&Frame());
        const QString list = about.findChild<QLabel*>("Shortcuts")->text();
        const QString help = CommandLine::HelpText();
        for (const ShortcutRow& row : ShortcutTable()) {
            const QString keys = QString::fromLatin1(row.keys);
            QVERIFY2(list.contains(keys) && list.contains(QString::fromUtf8(row.description)),
                     row.keys);
            QVERIFY2(help.contains(keys), row.keys);
        }
        QVERIFY(list.contains(QStringLiteral("Alt")));
        QVERIFY(about.findChild<QLabel*>("Shortcuts")->geometry().bottom() <
                about.findChild<QPushButton*>("OK")->geometry().top());
        QVERIFY(about.findChild<QPushButton*>("OK")->geometry().bottom() < about.height());
    }

    void narrowWindowKeepsEveryCommandOnScreen() {
        QVERIFY2(Frame().GetRibbonBar()->minimumSizeHint().width() <= 640,
                 qPrintable(QString::number(Frame().GetRibbonBar()->minimumSizeHint().width())));
        QVERIFY2(Frame().minimumSizeHint().width() <= 640,
                 qPrintable(QString::number(Frame().minimumSizeHint().width())));
        Frame().resize(Frame().minimumSizeHint().width(), 500);
        QCoreApplication::processEvents();
        auto* about =
            dynamic_cast<QWidget*>(Frame().GetRibbonBar()->FindByID(Cmd::ID_APP_ABOUT).value(0));
        QVERIFY(about->isVisible());
        const QRect shown(about->mapTo(&Frame(), QPoint()), about->size());
        QVERIFY(Frame().rect().contains(shown));
    }

    // At scale factor 2 a 1600-pixel screen is 800 pixels wide for the program: the window must
    // open inside it. Qt reads the scale factor once, at start, so a process of its own checks it.
    void fitsA1600PixelScreenAtScaleFactorTwo() {
        if (qEnvironmentVariableIsEmpty("ORVANE_SCALED_CHILD")) {
            QTemporaryDir dir;
            const QString config = dir.filePath(QStringLiteral("screen.json"));
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600,
                "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            file.close();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORVANE_SCALED_CHILD"), QStringLiteral("1"));
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("fitsA1600PixelScreenAtScaleFactorTwo")});
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     child.readAll().constData());
            return;
        }
        const QScreen* screen = Frame().screen();
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        QCOMPARE(screen->geometry().width(), 800);
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QVERIFY2(Frame().frameGeometry().width() <= screen->availableGeometry().width(),
                 qPrintable(QString::number(Frame().frameGeometry().width())));
        auto* about =
            dynamic_cast<QWidget*>(Frame().GetRibbonBar()->FindByID(Cmd::ID_APP_ABOUT).value(0));
        const QRect shown(about->mapTo(&Frame(), QPoint()), about->size());
        QVERIFY(Frame().rect().contains(shown));
    }

    void statusBarVisibilitySurvivesARestart() {
        QCOMPARE(Profile::Get(Settings::StatusBarShown), 1); // shown on a first start
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_STATUS_BAR, nullptr));
        QVERIFY(Frame().close());
        Restart();
        QVERIFY(!Frame().statusBar()->isVisibleTo(&Frame()));
        QVERIFY(!Update(Cmd::ID_VIEW_STATUS_BAR).IsChecked());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_VIEW_STATUS_BAR, nullptr));
        Restart();
        QVERIFY(Frame().statusBar()->isVisibleTo(&Frame()));
    }

    // Without a browser or mail program the user is told which page or address to use instead.
    void addressThatCannotBeOpenedIsReported_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("named");
        QTest::addRow("web location") << Cmd::ID_WEB_LOCATION << "https://www.example.com/";
        QTest::addRow("technical support")
            << Cmd::ID_TECHNICAL_SUPPORT << "https://www.example.com/support/orvane";
        QTest::addRow("help") << Cmd::ID_HELP << "helpOrvane.html";
        QTest::addRow("error report") << Cmd::ID_SENDERROR_REPORT << "support@example.com";
        QTest::addRow("about box link") << 0 << "https://www.example.com/";
    }
    void addressThatCannotBeOpenedIsReported() {
        QFETCH(int, id);
        QFETCH(QString, named);
        _urls.opens = false;
        if (id > 0) {
            QVERIFY(Frame().Router().OnCmdMsg(id, nullptr));
        } else {
            CAboutDlg about(&Frame());
            emit about.Link()->linkActivated(QStringLiteral("ignored"));
        }
        _urls.opens = true;
        QCOMPARE(_urls.opened.size(), 1);
        QCOMPARE(_messages.shown.size(), 1);
        QVERIFY2(_messages.shown[0].first.contains(named), qPrintable(_messages.shown[0].first));
        QCOMPARE(_messages.shown[0].second, MessageBoxLayer::Icon::Error);
    }

    void windowPlacementSurvivesARestart() {
        Frame().resize(917, 613);
        QVERIFY(Frame().close());
        Restart();
        QCOMPARE(Frame().size(), QSize(917, 613));
    }
};

ORVANE_QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
