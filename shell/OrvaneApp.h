#pragma once

#include "platform/ribbon/CommandTarget.h"
#include "shell/CommandLine.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class CMainFrame;
class QMenu;

// The application object: names the program to the desktop and the profile, brings up what the
// main window needs, creates, restores and shows the main frame, and handles the application-wide
// commands (About, Exit, the status bar toggle, whose choice the profile keeps). Create it after
// the QApplication and before any window; one at a time. UI thread only.
class COrvaneApp : public QObject, public CommandTarget {
    Q_OBJECT
public:
    // Sets the organisation "QorSoft" and the application "Orvane" (the profile's location and
    // the title of every message box), the desktop entry's name and the application's icon, and
    // keeps the command line's options (all at their defaults: start as without arguments).
    explicit COrvaneApp(StartOptions options = {});
    // Destroys the main frame (which has stopped capture when it was closed).
    ~COrvaneApp() override;
    COrvaneApp(const COrvaneApp&) = delete;
    COrvaneApp& operator=(const COrvaneApp&) = delete;

    // The application object of this process, or nullptr when none exists.
    static COrvaneApp* Instance();

    // Start-up: creates the main frame, registers the context menus, restores the saved window
    // placement and state, and shows the frame. False when the frame could not be created; the
    // program then ends.
    bool InitInstance();
    // End of the program: returns result unchanged (nothing to shut down beyond the frame).
    int ExitInstance(int result);
    // The whole run after the application object exists: what the command line asks for (list
    // the devices, choose one, record unattended; UnattendedRun), else InitInstance and the event
    // loop. Returns the exit code: 0, or 1 when the program could not do what it was asked.
    int Run();
    // Registers the "Edit" context menu. Called by InitInstance before the workspace is restored.
    void PreLoadState();
    // Runs the About box modally.
    void ShowAbout();

    // About (57664), Exit (57665) and the status bar toggle (59393); everything else is unhandled.
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // A context menu registered under name, or nullptr. Owned by the application object.
    QMenu* GetContextMenu(const QString& name) const;
    // What the command line asked for.
    const StartOptions& Options() const { return _options; }
    // The main frame after InitInstance; nullptr before or when creation failed.
    CMainFrame* MainFrame() const { return _pMainFrame.get(); }

    // Command id of the current application look (205..220 or a stored other value). The main
    // frame loads it from the profile when it is constructed; its look command sets it.
    int _iAppLook = 219;

private:
    StartOptions _options;
    std::map<QString, std::unique_ptr<QMenu>> _contextMenus;
    std::unique_ptr<CMainFrame> _pMainFrame; // owned; destroyed before the context menus
};
