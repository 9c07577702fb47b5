// The main window as a whole, without a sound server: start-up layout, command routing, looks,
// the web and message commands, the Start/Stop buttons, the window title, the windows dialog,
// the About box, the context menu and the saved workspace.
#include "shell/MainFrame.h"
#include "capture/AnalysisWorker.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/AboutDlg.h"
#include "shell/LookTable.h"
#include "shell/OrvaneApp.h"
#include "shell/WindowListDialog.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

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
    }
    void cleanupTestCase() {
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
        for (int id : {Cmd::ID_STARTSOUND, Cmd::ID_CB_SCIN, Cmd::ID_REFRESH, Cmd::ID_WINDOW_MANAGER,
                       Cmd::ID_LIVEUPDATE, Cmd::ID_HELP, Cmd::ID_APP_ABOUT, Cmd::ID_APP_EXIT,
                       Cmd::ID_VIEW_STATUS_BAR, 205, 212, 219})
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

    void liveUpdateShowsItsMessageOnly() {
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_LIVEUPDATE, nullptr));
        QCOMPARE(_messages.shown.size(), 1);
        QCOMPARE(_messages.shown[0].first, QStringLiteral("Not Implemented Yet!!!"));
        QCOMPARE(_messages.shown[0].second, MessageBoxLayer::Icon::Error);
        QVERIFY(!Frame().SoundCard()._bRecording.load());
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
            QCOMPARE(Frame().SoundCard()._bRecording.load(), step.recording);
            QCOMPARE(Frame().Worker().IsRunning(), step.recording);
            for (RibbonButton* button : buttons) {
                QCOMPARE(button->GetText(), step.text);
                QCOMPARE(button->GetSmallImageIndex(), step.small);
                QCOMPARE(button->GetLargeImageIndex(), step.large);
            }
        }
    }

    void closingWhileCapturingStopsCaptureAndTheWorker() {
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_STARTSOUND, nullptr));
        QVERIFY(Frame().Worker().IsRunning());
        QVERIFY(Frame().close());
        QVERIFY(!Frame().SoundCard()._bRecording.load());
        QVERIFY(!Frame().Worker().IsRunning());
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
        QVERIFY(!Frame().SoundCard()._bRecording.load());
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
