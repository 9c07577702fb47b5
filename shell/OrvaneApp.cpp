#include "shell/OrvaneApp.h"

#include "platform/core/Profile.h"
#include "platform/ribbon/ImageStrip.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#include "shell/UnattendedRun.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusBar>

#include <utility>

namespace {
COrvaneApp* g_pApp = nullptr;
}

#ifndef ORVANE_APP_ID
#error "ORVANE_APP_ID (the desktop entry's name without .desktop) must be defined by the build"
#endif

COrvaneApp::COrvaneApp(StartOptions options) : _options(std::move(options)) {
    g_pApp = this;
    QCoreApplication::setOrganizationName(QStringLiteral("QorSoft"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    // The desktop finds the installed entry (res/orvane.desktop, installed under this name) by
    // the window's application id on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
}

COrvaneApp::~COrvaneApp() {
    _pMainFrame.reset();
    if (g_pApp == this)
        g_pApp = nullptr;
}

COrvaneApp* COrvaneApp::Instance() {
    return g_pApp;
}

// The start-up of the desktop program this replaces also registered control classes, started
// OLE and ActiveX hosting, the restart manager, taskbar thumbnails and keyboard and tooltip
// managers. Qt needs none of that: widgets register nothing, there is no OLE to fail, and
// shortcuts and tooltips work without a manager. What is left keeps its order: names (done by
// the constructor), context menus, main frame, saved workspace, show.
bool COrvaneApp::InitInstance() {
    _pMainFrame = std::make_unique<CMainFrame>(*this);
    if (!_pMainFrame->Create()) {
        _pMainFrame.reset();
        return false;
    }
    PreLoadState();
    _pMainFrame->LoadWorkspace();
    _pMainFrame->show();
    _pMainFrame->repaint();
    return true;
}

int COrvaneApp::Run() {
    if (_options.listDevices)
        return UnattendedRun::ListDevices();
    // A run that measures by itself leaves the user's settings as they were, whatever it changes.
    const bool unattended = UnattendedRun::IsUnattended(_options);
    if (unattended)
        Profile::KeepChangesInMemory();
    if (!_options.device.isEmpty() && !UnattendedRun::ChooseDevice(_options.device))
        return 1;
    UnattendedRun::ApplyRunOptions(_options);
    if (unattended)
        UnattendedRun::QuietMessages();
    if (!InitInstance())
        return 1;
    if (unattended)
        UnattendedRun::Begin(*_pMainFrame, _options);
    else if (!_options.audioFile.isEmpty())
        _pMainFrame->PlayAudioFile(_options.audioFile);
    return QApplication::exec();
}

int COrvaneApp::ExitInstance(int result) {
    return result;
}

void COrvaneApp::PreLoadState() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Edit"));
    menu->addAction(QStringLiteral("Cu&t\tCtrl+X"))->setData(57635);
    menu->addAction(QStringLiteral("&Copy\tCtrl+C"))->setData(57634);
    menu->addAction(QStringLiteral("&Paste\tCtrl+V"))->setData(57637);
    _contextMenus[QStringLiteral("Edit")] = std::move(menu);
}

void COrvaneApp::ShowAbout() {
    CAboutDlg dialog(_pMainFrame.get());
    dialog.exec();
}

QMenu* COrvaneApp::GetContextMenu(const QString& name) const {
    const auto found = _contextMenus.find(name);
    return found == _contextMenus.end() ? nullptr : found->second.get();
}

bool COrvaneApp::OnCmdMsg(int id, CmdUI* pCmdUI) {
    switch (id) {
    case Cmd::ID_APP_ABOUT:
        if (!pCmdUI)
            ShowAbout();
        return true;
    case Cmd::ID_APP_EXIT:
        if (!pCmdUI && _pMainFrame)
            _pMainFrame->close();
        return true;
    case Cmd::ID_VIEW_STATUS_BAR: {
        if (!_pMainFrame)
            return false;
        QStatusBar* bar = _pMainFrame->statusBar();
        const bool shown = bar->isVisibleTo(_pMainFrame.get());
        if (pCmdUI) {
            pCmdUI->SetCheck(shown);
        } else {
            bar->setVisible(!shown);
            Profile::Set(Settings::StatusBarShown, shown ? 0 : 1);
        }
        return true;
    }
    default:
        // New Window (57648) stays unhandled, hence disabled: a window here shows one live
        // display and a second copy of it would get no results.
        return false;
    }
}
