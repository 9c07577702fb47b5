/*
 * Builds the main window and ties the capture session to the displays, the ribbon and the status
 * bar. Commands arrive through the router at OnCmdMsg, which either reports a command's state or
 * runs it; the option handlers change a copy, hand it to the session or the displays, and store it
 * in the profile. The worker's results go to one target, the active display, chosen by
 * TargetActiveDisplay. The source is either a device or an audio file: the session owns it, and
 * _pAudioFile is a borrowed pointer that is null unless a file is open. OnStartStop is a toggle,
 * so its callers check IsRecording first. The worker must have ended before the child frames go.
 */
#include "shell/MainFrame.h"

#include "capture/AudioFileSource.h"
#include "capture/BlockRecorder.h"
#include "capture/DeviceDiscovery.h"
#include "capture/JackSource.h"
#include "capture/ScopeTarget.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/ViewScopeFrame.h"
#include "dsp/ChannelChoice.h"
#include "platform/audio/AudioEndpoints.h"
#include "platform/core/DebugTrace.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/AnalysisSettings.h"
#include "shell/DisplaySettings.h"
#include "shell/DisplayTable.h"
#include "shell/FileTransport.h"
#include "shell/KeyboardShortcuts.h"
#include "shell/LookTable.h"
#include "shell/MarkerEditor.h"
#include "shell/MeasureTab.h"
#include "shell/MetersPanel.h"
#include "shell/OrvaneApp.h"
#include "shell/RangeDialog.h"
#include "shell/ReplayLengthDialog.h"
#include "shell/WebAddresses.h"
#include "shell/WindowListDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// LoadWorkspace and SaveWorkspace share these keys. Qt's binary geometry and state are stored as
// Base64, since the profile entry is a string.
constexpr const char* kWindowGeometry = "WindowGeometry";
constexpr const char* kWindowState = "WindowState";

// The child frame's own interfaces, whether the frame is the sub-window or its content.
template <typename T> T* FrameInterface(QMdiSubWindow* pWindow) {
    // T may be an interface unrelated to QMdiSubWindow, such as CommandTarget or ScopeTarget;
    // dynamic_cast finds it from the object's real type. The result is null for no window, or when
    // neither the window nor its content has the interface.
    if (!pWindow)
        return nullptr;
    if (T* pSelf = dynamic_cast<T*>(pWindow))
        return pSelf;
    return dynamic_cast<T*>(pWindow->widget());
}

} // namespace

CMainFrame::CMainFrame(COrvaneApp& app)
    : _app(app), _audio(AudioBackend::Create()), _SoundCard(_audio->WaveIn()), _router([this] {
          // The targets are worked out when the router calls this, not once here, because the
          // active display changes and _pMeasure is only made in Create. The order is the command
          // route: active display, this frame, Measure tab, application. Entries can be null.
          QMdiSubWindow* active = _pMdiArea ? _pMdiArea->activeSubWindow() : nullptr;
          return std::vector<CommandTarget*>{FrameInterface<CommandTarget>(active), this,
                                             _pMeasure.get(), &_app};
      }) {
    // Only read here; Create applies it through SelectLook, which needs the ribbon.
    _app._iAppLook = Profile::Get(Settings::ApplicationLook);
    _SoundCard.SetErrorReporter(
        [](const QString& text) { AppMessageBox().Show(text, MessageBoxLayer::Icon::Error); });
    // News from the device's thread reaches the window through its event queue.
    _SoundCard.SetDeviceEventHandler([this](CaptureSession::DeviceEvent event) {
        // With this object as context, a queued event still waiting when the frame is destroyed is
        // dropped by Qt instead of running on a dead object.
        QMetaObject::invokeMethod(
            this, [this, event] { OnDeviceEvent(event); }, Qt::QueuedConnection);
    });
}

CMainFrame::~CMainFrame() {
    // First of all, because the worker may still be drawing into a child frame that is deleted
    // below.
    StopCapture();
    _tap.StopRecording(); // closed by its destructor; a failure was said when it happened
    // The ribbon and the child frames go while this object is still whole: tearing down the MDI
    // area reports activation changes, which must not reach a half-destroyed frame.
    if (_pMdiArea)
        disconnect(_pMdiArea, nullptr, this, nullptr);
    // Deletes the ribbon and the MDI area with its frames, all descendants of the central widget.
    // The pointers are cleared next, since several methods test them for null.
    delete takeCentralWidget();
    _pMdiArea = nullptr;
    _wndRibbonBar = nullptr;
    // Frames hidden by SetDisplayShown were taken out of the MDI area and so are not deleted with
    // it; this list owns them.
    _vHiddenFrames.clear();
}

// Builds from the inside out: first the widgets, then the look, then the displays, and only then
// the options, which are handed to the frames that exist. The block sinks are in place before the
// device is opened, and the saved device is opened before the device list is filled.
bool CMainFrame::Create() {
    setWindowTitle(QStringLiteral("Orvane"));

    // Ribbon on top of the tabbed document area; both share the central widget so that the
    // ribbon spans the whole width like a menu bar would.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _wndRibbonBar = new RibbonBar(central);
    _wndRibbonBar->setObjectName(QStringLiteral("RibbonBar"));
    _wndRibbonBar->LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource));
    _wndRibbonBar->SetCommandTarget(&_router);
    layout->addWidget(_wndRibbonBar);

    _pMdiArea = new QMdiArea(central);
    _pMdiArea->setObjectName(QStringLiteral("MdiArea"));
    _pMdiArea->setViewMode(QMdiArea::TabbedView);
    _pMdiArea->setTabPosition(QTabWidget::North);
    _pMdiArea->setTabShape(QTabWidget::Rounded);
    _pMdiArea->setTabsClosable(false);
    // Since the user can drag tabs into another order, ShowDisplay looks for a title and
    // ActivateFirstTab goes by creation order, not by tab position.
    _pMdiArea->setTabsMovable(true);
    _pMdiArea->setDocumentMode(true);
    layout->addWidget(_pMdiArea, 1);
    _pTransport = new FileTransport(central);
    _pTransport->hide();
    layout->addWidget(_pTransport);
    // Play/Pause runs the same toggle as the ribbon's Start button, so both stay in step.
    connect(_pTransport, &FileTransport::PlayPauseClicked, this, &CMainFrame::OnStartStop);
    connect(_pTransport, &FileTransport::SeekRequested, this, &CMainFrame::SeekAudioFile);
    connect(_pTransport, &FileTransport::LoopToggled, this, &CMainFrame::SetAudioFileLoop);
    connect(_pTransport, &FileTransport::PlayToOutputToggled, this,
            &CMainFrame::SetAudioFilePlayToOutput);
    _pTransportTimer = new QTimer(this);
    // Ten updates a second match the tenths in the time text. The timer runs only while a file is
    // the source: PlayAudioFile starts it and CheckDevice stops it.
    _pTransportTimer->setInterval(100);
    connect(_pTransportTimer, &QTimer::timeout, this, &CMainFrame::UpdateTransport);
    setCentralWidget(central);

    // Status bar: "Pane 1" as the main element on the left, the element prompt beside it, and
    // "Pane 2" in the right-hand area. The pane texts never change.
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto* pane1 = new QLabel(QStringLiteral("Pane 1"), bar);
    pane1->setObjectName(QStringLiteral("Pane1"));
    _pPrompt = new QLabel(QStringLiteral("Ready"), bar);
    _pPrompt->setObjectName(QStringLiteral("Prompt"));
    auto* pane2 = new QLabel(QStringLiteral("Pane 2"), bar);
    pane2->setObjectName(QStringLiteral("Pane2"));
    // The cursor readout's pane, beside "Pane 2"; it shows only while a display sends a
    // readout (Display options: cursor readout), so the bar is as always otherwise.
    _pReadout = new QLabel(bar);
    _pReadout->setObjectName(QStringLiteral("Readout"));
    _pReadout->hide();
    bar->addWidget(pane1);
    bar->addWidget(_pPrompt, 1);
    bar->addPermanentWidget(_pReadout);
    _pFileInfo = new QLabel(bar);
    _pFileInfo->setObjectName(QStringLiteral("FileInfo"));
    _pFileInfo->hide();
    bar->addPermanentWidget(_pFileInfo);
    _pRecording = new QLabel(bar);
    _pRecording->setObjectName(QStringLiteral("Recording"));
    _pRecording->hide();
    bar->addPermanentWidget(_pRecording);
    _pRecordingTimer = new QTimer(this);
    _pRecordingTimer->setInterval(500);
    connect(_pRecordingTimer, &QTimer::timeout, this, &CMainFrame::UpdateRecordingPane);
    setAcceptDrops(true);
    bar->addPermanentWidget(pane2);
    if (Profile::Get(Settings::StatusBarShown) == 0)
        bar->hide();
    connect(_wndRibbonBar, &RibbonBar::PromptChanged, this, [this](const QString& prompt) {
        _pPrompt->setText(prompt.isEmpty() ? QStringLiteral("Ready") : prompt);
    });

    SelectLook(_app._iAppLook);

    connect(_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    // A display whose setting is 0 is not even constructed here; SetDisplayShown makes it the
    // first time the user turns it on.
    for (const DisplayRow& display : DisplayTable())
        if (!display.shownBy || Profile::Get(*display.shownBy) != 0)
            AddChildFrame(new ViewScopeFrame(display.make(_wndRibbonBar),
                                             QString::fromLatin1(display.title)));
    SetAnalysisOptions(AnalysisSettings::Load());
    // The channel analysed: the mix unless the command line chose another for this run.
    const QString channel =
        Profile::Get(Settings::Channel, QString::fromLatin1(Settings::kChannelDefault));
    // Text that does not parse as a channel choice falls back to the default choice instead of
    // failing the start.
    _SoundCard.SetChannel(ChannelChoice::Parse(channel.toStdString()).value_or(ChannelChoice{}));
    SetDisplayOptions(DisplaySettings::Load());
    _pMeasure = std::make_unique<MeasureTab>(*this);
    ActivateFirstTab();
    InstallShortcuts();
    // Every block passes the tap on its way to the analysis (the replay buffer keeps it, a
    // recording writes it), then the Measure tab's recorder (a calibration listens to it).
    _blockSinks.Add(&_tap);
    _blockSinks.Add(&_pMeasure->Recorder());
    _blockSinks.Add(&_meters); // looks at one flag per block while the meters are off
    _SoundCard.SetBlockSink(&_blockSinks);
    if (Profile::Get(Settings::MetersShown) != 0)
        SetMetersShown(true);
    // The button names the number of seconds kept, so its text has to be set from the setting here
    // and again in OnReplayLength.
    SetButtonsText(Cmd::ID_SAVE_REPLAY, SaveReplayText(Profile::Get(Settings::ReplaySeconds)));

    CheckDevice(Profile::Get(Settings::SoundCard,
                             QString::fromLatin1(Settings::kSoundCardDefaultForCheck)));
    OnRefresh();
    return true;
}

// Makes a window-wide QShortcut for each row that may act whatever has the focus. Such a shortcut
// gets the key before the focused control does, which would stop Space from pressing a button or
// typing into a field; rows that yield are left to keyPressEvent.
void CMainFrame::InstallShortcuts() {
    for (const ShortcutRow& row : ShortcutTable()) {
        if (row.yieldsToFocus)
            continue; // keyPressEvent: the key reaches the window only when no control took it
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(row.keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The captured reference points at the row in the static shortcut table, not at a loop
        // copy, so it stays valid after this method returns.
        connect(shortcut, &QShortcut::activated, this, [this, &row] { RunShortcut(row); });
    }
}

bool CMainFrame::RunShortcut(const ShortcutRow& row) {
    // Display rows carry command 0 and skip the command route.
    if (row.command <= 0)
        return ShowDisplay(row.display);
    // Asks the route for the state first and runs the command only if a target answers and leaves
    // it enabled. A key can therefore do no more than the matching ribbon button, and false tells
    // the caller that nothing ran.
    CmdUI state(row.command);
    if (!_router.OnCmdMsg(row.command, &state) || !state.IsEnabled())
        return false;
    _router.OnCmdMsg(row.command, nullptr);
    return true;
}

bool CMainFrame::ShowDisplay(int index) {
    const std::span<const DisplayRow> displays = DisplayTable();
    // The index comes from a shortcut row, so it is checked against the table instead of trusted.
    if (index < 0 || index >= static_cast<int>(displays.size()))
        return false;
    const QString title = QString::fromLatin1(displays[index].title);
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        if (window->windowTitle() == title) {
            _pMdiArea->setActiveSubWindow(window);
            return true;
        }
    }
    // The display has no tab now: Ctrl+4 ends here while Bands is turned off.
    return false;
}

// Adds or removes a display's tab while the window runs. A removed frame is kept in
// _vHiddenFrames, not deleted, because the session was given a plain pointer to the active display
// and because the same frame, with its state, returns when shown again. Showing a display that is
// already there only brings it to the front.
void CMainFrame::SetDisplayShown(int index, bool shown) {
    const std::span<const DisplayRow> displays = DisplayTable();
    if (index < 0 || index >= static_cast<int>(displays.size()))
        return;
    const QString title = QString::fromLatin1(displays[index].title);
    QMdiSubWindow* present = nullptr;
    for (QMdiSubWindow* window : _pMdiArea->subWindowList())
        if (window->windowTitle() == title)
            present = window;
    if (!shown) {
        auto* frame = qobject_cast<ViewScopeFrame*>(present);
        if (!frame)
            return;
        // Has to be read before removeSubWindow, after which the frame can no longer be the active
        // one.
        const bool wasActive = _pMdiArea->activeSubWindow() == frame;
        _pMdiArea->removeSubWindow(frame);
        frame->hide();
        _vHiddenFrames.emplace_back(frame);
        if (wasActive || !_pMdiArea->activeSubWindow()) {
            ActivateFirstTab();
            // The removed display may have held the focus. Giving it to the new active display
            // keeps Space and the arrows from landing on a ribbon control.
            if (QMdiSubWindow* active = _pMdiArea->activeSubWindow())
                active->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (present) {
        _pMdiArea->setActiveSubWindow(present);
        return;
    }
    const auto hidden =
        std::find_if(_vHiddenFrames.begin(), _vHiddenFrames.end(),
                     [&](const auto& frame) { return frame->windowTitle() == title; });
    if (hidden != _vHiddenFrames.end()) {
        // Ownership is released before the erase, which would otherwise delete the frame;
        // addSubWindow then makes the MDI area its owner.
        ViewScopeFrame* frame = hidden->release();
        _vHiddenFrames.erase(hidden);
        _pMdiArea->addSubWindow(frame);
        frame->showMaximized();
    } else {
        AddChildFrame(new ViewScopeFrame(displays[index].make(_wndRibbonBar), title));
    }
    // SetDisplayOptions and CheckDevice reach only frames in the MDI area, so a frame that was
    // hidden may hold old options and an old rate, and a new one has none yet. Both are brought up
    // to date before the display is activated.
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        auto* frame = FrameInterface<ViewScopeFrame>(window);
        if (frame && window->windowTitle() == title) {
            frame->HostedControl().SetDisplayOptions(_displayOptions);
            frame->HostedControl().SetSampleRate(_SoundCard.SampleRate());
            _pMdiArea->setActiveSubWindow(window);
        }
    }
}

// Key events that no control took on their way up from the focused widget end here.
void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // Key and modifiers are compared together, so Left and Shift+Left find different rows.
    const QKeySequence pressed(event->keyCombination());
    for (const ShortcutRow& row : ShortcutTable()) {
        if (!row.yieldsToFocus || QKeySequence(QString::fromLatin1(row.keys)) != pressed)
            continue;
        // Holding the key down starts or stops once, and seeks on.
        if (!event->isAutoRepeat() || row.command != Cmd::ID_STARTSOUND)
            RunShortcut(row);
        // The key counts as used even when the command was disabled or a repeat was ignored, so
        // QMainWindow does not handle it a second way.
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Takes ownership of pFrame: it is deleted if its control cannot be created, otherwise it goes to
// the MDI area. The spectrum gets extra wiring: its markers are loaded before Create and its
// references after it, and its Clear Screen and zoom are connected to the rest of the window.
void CMainFrame::AddChildFrame(ViewScopeFrame* pFrame) {
    auto* spectrum = dynamic_cast<ViewOScopeCtrlFreq*>(&pFrame->HostedControl());
    // The spectrum's first picture already shows the user's markers.
    if (spectrum)
        _markerEditor.Load(*spectrum);
    // A frame whose control cannot be created is left out; the others still open.
    if (!pFrame->Create()) {
        // Nothing has been connected or added yet, so deleting the frame is all the cleanup
        // needed.
        delete pFrame;
        return;
    }
    if (spectrum)
        _referenceEditor.Load(*spectrum);
    // Clear Screen also forgets the analysis's held peaks and averages.
    if (spectrum)
        spectrum->SetClearScreenHook([this] {
            _SoundCard.RequestClear();
            _meters.Clear();
        });
    // The spectrum's zoom is every display's.
    if (spectrum)
        connect(spectrum, &ViewOScopeCtrlFreq::ViewChanged, this, &CMainFrame::ApplyView);
    // All displays share the one readout pane; an empty text hides it.
    connect(&pFrame->HostedControl(), &ViewOScopeCtrl::ReadoutChanged, this,
            [this](const QString& text) {
                _pReadout->setText(text);
                _pReadout->setVisible(!text.isEmpty());
            });
    QMdiSubWindow* window = _pMdiArea->addSubWindow(pFrame);
    // The three displays live as long as the main window: their tabs have no close button, and
    // the keyboard's close-window shortcut must not take one away either.
    window->installEventFilter(this);
    // Qt keeps Tab inside a sub-window, which holds nothing but the display: Tab and Shift+Tab
    // go on through the window's own order instead (eventFilter, focusNextPrevChild).
    for (QWidget* inside : window->findChildren<QWidget*>())
        inside->installEventFilter(this);
    if (window->windowIcon().isNull())
        window->setWindowIcon(QApplication::windowIcon());
    window->showMaximized();
}

// Tab and Shift+Tab go round the ribbon's controls, the display tabs and the active display
// only: the other displays are stacked out of sight behind it. The walk follows the window's
// focus chain; a sub-window stands in it with its control as focus proxy (the control itself may
// be missing from the chain), so a walk from inside a display starts at its sub-window.
QWidget* CMainFrame::NextInTabOrder(QWidget* from, bool forward) {
    // Walks the focus chain from the widget in focus to the next one that accepts Tab, or returns
    // null after a full round. From inside a display the walk begins at its sub-window, so one Tab
    // leaves the display.
    const QList<QMdiSubWindow*> windows = _pMdiArea->subWindowList();
    QMdiSubWindow* active = _pMdiArea->activeSubWindow();
    QWidget* start = from ? from : this;
    for (QMdiSubWindow* window : windows)
        if (window == from || window->isAncestorOf(from))
            start = window;
    // Tells whether w belongs to a display Tab must skip: any display that is not active, and also
    // the one the walk started from, whose inner widgets would otherwise catch the focus again.
    auto hidden = [&](const QWidget* w) {
        for (QMdiSubWindow* window : windows)
            if ((window == w || window->isAncestorOf(w)) && (window != active || window == start))
                return true;
        return false;
    };
    // The chain is a ring, so coming back to start means nothing suitable was found.
    for (QWidget* w = forward ? start->nextInFocusChain() : start->previousInFocusChain();
         w && w != start; w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // isVisibleTo asks whether the widget would show if this window did, so the walk also
        // works before the window is shown. The window() test leaves out dialogs and popups, which
        // can stand in the same chain.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() &&
            w->window() == this && !hidden(w))
            return w;
    }
    return nullptr;
}

// Serves Tab from the ribbon through Qt's own handling and Tab from a display through eventFilter.
// QMainWindow's order is the fallback when the walk finds nothing.
bool CMainFrame::focusNextPrevChild(bool next) {
    if (QWidget* target = NextInTabOrder(QApplication::focusWidget(), next)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

// The MDI area activates nothing while it is hidden and activates its newest window when it is
// first shown, so the spectrum is made active at creation and again at the first show.
void CMainFrame::ActivateFirstTab() {
    // CreationOrder gives the display made first even after the user has dragged the tabs around.
    const QList<QMdiSubWindow*> windows = _pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (!windows.isEmpty())
        _pMdiArea->setActiveSubWindow(windows.first());
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show chooses a tab; showing the window again later leaves the user's tab
    // alone.
    if (!_bShown) {
        _bShown = true;
        ActivateFirstTab();
        // Without a focus widget the window would give the focus to the first control that
        // takes it by Tab, a ribbon button, which would then take Space for itself.
        if (QMdiSubWindow* active = _pMdiArea->activeSubWindow())
            active->setFocus(Qt::OtherFocusReason); // its focus proxy: the display control
    }
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* pWindow) {
    // An activation that leaves no window active (the main window losing focus) keeps the
    // worker's target; only another tab replaces it.
    if (!pWindow)
        return;
    // The sliders show the values of the display now in front.
    if (auto* frame = FrameInterface<ViewScopeFrame>(pWindow)) {
        frame->HostedControl().ShowSliders();
        frame->HostedControl().OnBroughtToFront();
    }
    // The worker's target changes along with the tab, so only the display in front receives
    // results.
    TargetActiveDisplay();
    setWindowTitle(pWindow->windowTitle() + QStringLiteral(" - Orvane"));
    // Some commands depend on the active display, such as the marker editor and Save Picture, so
    // the ribbon asks for their states again.
    _wndRibbonBar->UpdateCommandUI();
}

// Gives the worker the active display, or null while frozen or when no display is active.
// Activation, freezing and a new decorator all come through here, so the freeze also holds when
// the user changes tabs.
void CMainFrame::TargetActiveDisplay() {
    QMdiSubWindow* active = _pMdiArea ? _pMdiArea->activeSubWindow() : nullptr;
    ScopeTarget* target = _bFrozen ? nullptr : FrameInterface<ScopeTarget>(active);
    // The decorator can put another target in front of the display; it is not called when there is
    // no target.
    if (target && _decorator)
        target = _decorator(target);
    _SoundCard.SetTarget(target);
}

void CMainFrame::OnFreeze() {
    _bFrozen = !_bFrozen;
    // Frozen, the worker still takes and analyses every block but shows none of them.
    TargetActiveDisplay();
    if (_bFrozen)
        statusBar()->showMessage(QStringLiteral("Frozen: the picture holds while capture goes on"));
    else
        statusBar()->clearMessage();
}

QImage CMainFrame::ActivePicture() const {
    QMdiSubWindow* active = _pMdiArea ? _pMdiArea->activeSubWindow() : nullptr;
    auto* frame = FrameInterface<ViewScopeFrame>(active);
    // Null until the display shows data: its backdrop alone is not worth saving.
    return frame && frame->HostedControl().HasShownResults()
               ? frame->HostedControl().Surface().Snapshot()
               : QImage();
}

// Saves the active display as PNG, or as SVG if the chosen name ends in .svg. The snapshot is
// taken before the dialog opens, so a PNG shows the moment of the command even if capture goes on
// while the user picks a name.
void CMainFrame::OnSavePicture() {
    const QImage picture = ActivePicture();
    if (picture.isNull())
        return; // the command is disabled until the display shows data
    // "Orvane spectrum 2026-12-17 13.45.02.png" in the folder saved in last, else in Pictures.
    const QString title = _pMdiArea->activeSubWindow()->windowTitle();
    QString folder = Profile::Get(Settings::PictureFolder, QString());
    // A remembered folder may have been deleted or sit on a drive that is gone, so it must still
    // exist to be suggested.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("Orvane %1 %2.png")
            .arg(title.toLower(),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))));
    // When _choosePicturePath is set it answers in place of the file dialog; an empty path means
    // cancelled either way.
    const QString path = _choosePicturePath
                             ? _choosePicturePath(suggested)
                             : QFileDialog::getSaveFileName(
                                   this, QStringLiteral("Save Picture"), suggested,
                                   QStringLiteral("PNG images (*.png);;SVG drawings (*.svg)"));
    if (path.isEmpty())
        return;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        // The spectrum as vector drawing (traces, axes, labels); another display as its picture.
        auto* frame = FrameInterface<ViewScopeFrame>(_pMdiArea->activeSubWindow());
        auto* spectrum =
            frame ? dynamic_cast<ViewOScopeCtrlFreq*>(&frame->HostedControl()) : nullptr;
        const QSize size = frame ? frame->HostedControl().contentsRect().size() : picture.size();
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Orvane %1").arg(title.toLower()));
        QPainter painter;
        // Beginning to paint opens the file, so a path that cannot be written shows up here.
        if (!painter.begin(&svg)) {
            AppMessageBox().Show(QStringLiteral("The picture could not be saved to %1.").arg(path),
                                 MessageBoxLayer::Icon::Error);
            return;
        }
        // Only the spectrum can draw itself as vectors; for another display the snapshot is scaled
        // into the same rectangle.
        if (spectrum)
            spectrum->PaintVector(painter, QSizeF(size));
        else
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture);
        painter.end();
        Profile::Set(Settings::PictureFolder, QFileInfo(path).absolutePath());
        return;
    }
    // The format is fixed to PNG whatever the extension: a name ending in .jpg still gets PNG
    // data. The folder is remembered only after a successful save.
    if (!picture.save(path, "PNG")) {
        AppMessageBox().Show(QStringLiteral("The picture could not be saved to %1.").arg(path),
                             MessageBoxLayer::Icon::Error);
        return;
    }
    Profile::Set(Settings::PictureFolder, QFileInfo(path).absolutePath());
}

void CMainFrame::OnCopyPicture() {
    const QImage picture = ActivePicture();
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

// Goes through OnSubWindowActivated so that the active display is wrapped at once. With no active
// window that call returns early, and the decorator takes effect at the next activation.
void CMainFrame::SetTargetDecorator(TargetDecorator decorator) {
    _decorator = std::move(decorator);
    OnSubWindowActivated(_pMdiArea ? _pMdiArea->activeSubWindow() : nullptr);
}

void CMainFrame::LoadWorkspace() {
    const QString geometry =
        Profile::GetProfileString(Profile::kWorkspace, kWindowGeometry, QString());
    const QString state = Profile::GetProfileString(Profile::kWorkspace, kWindowState, QString());
    if (!geometry.isEmpty())
        restoreGeometry(QByteArray::fromBase64(geometry.toLatin1()));
    // restoreState recognises dock widgets by object name, which is why SetMetersShown names the
    // dock. A dock that has not been created yet is not placed by it.
    if (!state.isEmpty())
        restoreState(QByteArray::fromBase64(state.toLatin1()));
    // The meters panel shows as its setting says, whatever the saved state held.
    if (_pMetersDock)
        _pMetersDock->setVisible(_meters.IsEnabled());
}

// Creates the panel the first time it is shown and keeps it afterwards, only hiding it. The meters
// themselves are switched off with it, so the worker's blocks cost them next to nothing while the
// panel is hidden.
void CMainFrame::SetMetersShown(bool shown) {
    if (shown && !_pMetersDock) {
        _pMetersDock = new QDockWidget(QStringLiteral("Meters"), this);
        _pMetersDock->setObjectName(QStringLiteral("Meters"));
        // The Meters check box is the one way to close it.
        _pMetersDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        _pMetersDock->setWidget(new MetersPanel(
            _meters,
            [this] {
                // Collected anew each time the panel calls this, so it sees the current source's
                // channel names, weighting and calibration without being told of changes. Without
                // a calibration, splOffset keeps its default.
                MetersPanel::Context context;
                context.channelNames = _SoundCard.Format()._vChannelNames;
                context.weighting = _analysisOptions._weighting;
                if (const auto& calibration = _analysisOptions._pCalibration)
                    context.splOffset = calibration->Offset();
                return context;
            },
            _pMetersDock));
        addDockWidget(Qt::RightDockWidgetArea, _pMetersDock);
    }
    _meters.SetEnabled(shown);
    if (_pMetersDock)
        _pMetersDock->setVisible(shown);
}

void CMainFrame::SaveWorkspace() {
    Profile::WriteProfileString(Profile::kWorkspace, kWindowGeometry,
                                QString::fromLatin1(saveGeometry().toBase64()));
    Profile::WriteProfileString(Profile::kWorkspace, kWindowState,
                                QString::fromLatin1(saveState().toBase64()));
}

// Answers both questions the command route asks. With pCmdUI it only reports whether the command
// is enabled or checked and must change nothing; with null it runs the command. True means the id
// was handled here, false lets the route try its next target.
bool CMainFrame::OnCmdMsg(int id, CmdUI* pCmdUI) {
    // ApplyCommand changes this copy. If the copy still equals the options in force, the command
    // would change nothing, and so its item is the checked one.
    AnalysisOptions chosen = _analysisOptions;
    if (AnalysisSettings::ApplyCommand(id, chosen)) {
        if (pCmdUI) {
            pCmdUI->SetCheck(chosen == _analysisOptions);
        } else {
            SetAnalysisOptions(chosen);
            AnalysisSettings::Save(chosen);
        }
        return true;
    }
    if (const DisplaySettings::Choice choice = DisplaySettings::ApplyCommand(id, _displayOptions);
        choice.handled) {
        if (pCmdUI) {
            // A disabled choice still counts as handled but is not applied, even when the command
            // arrives without a state query first.
            pCmdUI->Enable(choice.enabled);
            pCmdUI->SetCheck(choice.checked);
        } else if (choice.enabled) {
            SetDisplayOptions(choice.options);
            DisplaySettings::Save(choice.options);
        }
        return true;
    }
    if (_referenceEditor.OnCmdMsg(id, pCmdUI, this))
        return true;
    if (id >= Cmd::ID_FILE_SEEK_BACK && id <= Cmd::ID_FILE_SEEK_FORWARD_10) {
        if (pCmdUI) {
            pCmdUI->Enable(_pAudioFile != nullptr);
        } else {
            // Indexed by distance from the first id, so the four seek ids must stay consecutive in
            // this order: back 1 s, forward 1 s, back 10 s, forward 10 s. ID_FILE_SEEK_FORWARD_10
            // gives index 3 and a step of +10.
            const double steps[] = {-1.0, 1.0, -10.0, 10.0};
            SeekAudioFileBy(steps[id - Cmd::ID_FILE_SEEK_BACK]);
        }
        return true;
    }
    if (id == Cmd::ID_DISPLAY_RANGE || id == Cmd::ID_DISPLAY_RANGE_WHOLE) {
        // Going back to the whole range is offered only while at least one axis is zoomed.
        const bool whole = _displayOptions._view.IsWhole() && _displayOptions._level.IsWhole();
        if (pCmdUI)
            pCmdUI->Enable(id == Cmd::ID_DISPLAY_RANGE ? Spectrum() != nullptr : !whole);
        else if (id == Cmd::ID_DISPLAY_RANGE)
            OnRange();
        else
            ApplyView({}, {});
        return true;
    }
    if (id == Cmd::ID_DISPLAY_BANDS_SHOW) {
        const std::span<const DisplayRow> displays = DisplayTable();
        // The row is found by the address of its setting, not by title or position, so the table
        // can be reordered without touching this code.
        const auto row = std::find_if(displays.begin(), displays.end(), [](const DisplayRow& d) {
            return d.shownBy == &Settings::BandsShown;
        });
        const bool shown = Profile::Get(Settings::BandsShown) != 0;
        if (pCmdUI) {
            pCmdUI->SetCheck(shown);
        } else if (row != displays.end()) {
            // shown is the state before the command: when it is true, 0 is stored and the tab is
            // removed, and the other way round.
            Profile::Set(Settings::BandsShown, shown ? 0 : 1);
            SetDisplayShown(static_cast<int>(row - displays.begin()), !shown);
        }
        return true;
    }
    if (id == Cmd::ID_FREEZE) {
        if (pCmdUI)
            pCmdUI->SetCheck(_bFrozen);
        else
            OnFreeze();
        return true;
    }
    if (id == Cmd::ID_SAVE_PICTURE || id == Cmd::ID_COPY_PICTURE) {
        if (pCmdUI) {
            // Enabled once the active display shows data (its backdrop alone is not worth saving).
            QMdiSubWindow* active = _pMdiArea ? _pMdiArea->activeSubWindow() : nullptr;
            auto* frame = FrameInterface<ViewScopeFrame>(active);
            pCmdUI->Enable(frame && frame->HostedControl().HasShownResults());
        } else if (id == Cmd::ID_SAVE_PICTURE) {
            OnSavePicture();
        } else {
            OnCopyPicture();
        }
        return true;
    }
    if (id == Cmd::ID_ADDFRQMARKER) {
        // The markers are drawn on the spectrum: the command is there while it is in front.
        auto* frame =
            FrameInterface<ViewScopeFrame>(_pMdiArea ? _pMdiArea->activeSubWindow() : nullptr);
        auto* spectrum =
            frame ? dynamic_cast<ViewOScopeCtrlFreq*>(&frame->HostedControl()) : nullptr;
        // Returning false leaves the command to the rest of the route instead of claiming it while
        // another display is in front.
        if (!spectrum)
            return false;
        if (!pCmdUI)
            _markerEditor.Edit(*spectrum);
        return true;
    }
    // Covers the whole range 205..220, including the ids without a row of their own, for which
    // LookForId finds a substitute.
    if (id >= Cmd::ID_VIEW_APPLOOK_WIN_2000 && id <= Cmd::ID_VIEW_APPLOOK_SYSTEM) {
        if (pCmdUI)
            UpdateLookRadio(pCmdUI);
        else
            SelectLook(id);
        return true;
    }
    // The switch only picks a method, so one list of ids serves the query and the command; the
    // method runs at the end, and only if pCmdUI is null.
    void (CMainFrame::*handler)() = nullptr;
    switch (id) {
    case Cmd::ID_WINDOW_MANAGER:
        handler = &CMainFrame::OpenWindowListDialog;
        break;
    case Cmd::ID_CB_SCIN:
        handler = &CMainFrame::OnDeviceSelected;
        break;
    case Cmd::ID_CB_RATE:
        handler = &CMainFrame::OnRateSelected;
        break;
    case Cmd::ID_STARTSOUND:
        handler = &CMainFrame::OnStartStop;
        break;
    case Cmd::ID_REFRESH:
        handler = &CMainFrame::OnRefresh;
        break;
    case Cmd::ID_WEB_LOCATION:
        handler = &CMainFrame::OnWebLocation;
        break;
    case Cmd::ID_LIVEUPDATE:
        handler = &CMainFrame::OnLiveUpdate;
        break;
    case Cmd::ID_TECHNICAL_SUPPORT:
        handler = &CMainFrame::OnTechnicalSupport;
        break;
    case Cmd::ID_SENDERROR_REPORT:
        handler = &CMainFrame::OnSendErrorReport;
        break;
    case Cmd::ID_HELP:
        handler = &CMainFrame::OnHelpPage;
        break;
    case Cmd::ID_OPEN_AUDIO_FILE:
        handler = &CMainFrame::OnOpenAudioFile;
        break;
    case Cmd::ID_RECORD:
        if (pCmdUI)
            pCmdUI->SetCheck(_tap.IsRecording());
        handler = &CMainFrame::OnRecord;
        break;
    case Cmd::ID_SAVE_REPLAY:
        handler = &CMainFrame::OnSaveReplay;
        break;
    case Cmd::ID_REPLAY_LENGTH:
        handler = &CMainFrame::OnReplayLength;
        break;
    default:
        return false;
    }
    if (!pCmdUI)
        (this->*handler)();
    return true;
}

// More than one ribbon element can carry the Start command, and all of them must agree, so each
// button found gets the same text and images. The callers pass 9 and 5 with "Start" and 10 and 4
// with "Stop".
void CMainFrame::SetStartButtons(const QString& text, int smallImage, int largeImage) {
    const QList<RibbonElement*> elements = _wndRibbonBar->FindByID(Cmd::ID_STARTSOUND);
    DebugTrace(L"FOUND %d", static_cast<int>(elements.size()));
    for (RibbonElement* element : elements) {
        if (auto* button = dynamic_cast<RibbonButton*>(element)) {
            button->SetText(text);
            button->SetImageIndex(smallImage, largeImage);
        }
    }
    _wndRibbonBar->update();
}

void CMainFrame::SetButtonsText(int id, const QString& text) {
    for (RibbonElement* element : _wndRibbonBar->FindByID(id))
        if (auto* button = dynamic_cast<RibbonButton*>(element))
            button->SetText(text);
}

// Toggles capture of whatever the source is. Starting first gives a missing device another chance,
// then prepares the replay buffer and starts the session; the buttons change to Stop only once
// that has worked.
void CMainFrame::OnStartStop() {
    if (!_SoundCard.IsRecording()) {
        DebugTrace(L"START");
        // A file needs no device, so the check for a missing one is skipped while a file is open.
        if (const QString missing = _pAudioFile ? QString() : _SoundCard.MissingDevice();
            !missing.isEmpty()) {
            // The saved device may be back since the last check; if not, no other device
            // records in its place: the user chooses one.
            _SoundCard.CheckDevice(missing, Profile::Get(Settings::SampleRate));
            if (!_SoundCard.MissingDevice().isEmpty()) {
                statusBar()->showMessage(QStringLiteral("Stopped: choose a recording device"));
                AppMessageBox().Show(
                    QStringLiteral("Choose a recording device in the Device box: the saved "
                                   "device \"%1\" is not connected.")
                        .arg(missing),
                    MessageBoxLayer::Icon::Error);
                return;
            }
            // The device is back: the list is filled again so that the Device box offers it.
            OnRefresh();
        }
        // Comes before Start because blocks reach the tap as soon as the worker runs.
        PrepareReplay();
        // A device's Leq and loudness start with its capture; a file paused goes on measuring.
        if (_pAudioFile == nullptr)
            _meters.Clear();
        if (!_SoundCard.Start()) {
            // The capture object has said why; the window shows that nothing records.
            statusBar()->showMessage(QStringLiteral("Stopped: recording could not start"));
            SetStartButtons(QStringLiteral("Start"), 9, 5);
            return;
        }
        statusBar()->clearMessage();
        SetStartButtons(QStringLiteral("Stop"), 10, 4);
    } else {
        DebugTrace(L"STOP");
        StopCapture();
        SetStartButtons(QStringLiteral("Start"), 9, 5);
    }
    // The transport's button reads Play or Pause by whether the session is recording, which has
    // just changed.
    if (_pAudioFile != nullptr)
        UpdateTransport();
}

void CMainFrame::PrepareReplay() {
    const SourceFormat format = _SoundCard.Format();
    const int seconds = Profile::Get(Settings::ReplaySeconds);
    // A source whose format is not known yet can report 0 here; at least 1 Hz and one channel keep
    // the buffer's dimensions valid.
    const int rate = std::max<int>(int(format._iSampleRate), 1);
    const int channels = std::max(format._nChannels, 1);
    // The same length and format keep what was kept: a pause loses nothing of the last seconds.
    _tap.PrepareReplay(seconds, rate, channels);
}

QString CMainFrame::SaveReplayText(int seconds) {
    return QStringLiteral("Save Last %1 s...").arg(seconds);
}

// Shared by Record and Save Last Seconds. Unlike the picture folder, the recording folder is
// remembered as soon as a path is chosen. An empty result means cancelled.
QString CMainFrame::ChooseRecordingPath(const QString& title) {
    QString folder = Profile::Get(Settings::RecordingFolder, QString());
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("Orvane %1.wav")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))));
    const QString path =
        _chooseRecordingPath
            ? _chooseRecordingPath(suggested)
            : QFileDialog::getSaveFileName(
                  this, title, suggested, QStringLiteral("WAV files (*.wav);;FLAC files (*.flac)"));
    if (!path.isEmpty())
        Profile::Set(Settings::RecordingFolder, QFileInfo(path).absolutePath());
    return path;
}

// Toggles recording. The recorder is completely set up before the tap takes it over, since from
// then on the worker may write through it.
void CMainFrame::OnRecord() {
    if (_tap.IsRecording()) {
        StopRecording();
        return;
    }
    const QString path = ChooseRecordingPath(QStringLiteral("Record"));
    if (path.isEmpty())
        return;
    auto recorder = std::make_unique<BlockRecorder>();
    recorder->Prepare(path, _SoundCard.SampleRate());
    // A failed write ends the recording on this thread; the worker only passes the news on.
    recorder->SetFailureHandler([this](const QString&) {
        // Queued because closing the file and showing a message belong on the UI thread. The
        // failure text is not passed along: StopRecording asks the recorder for its error.
        QMetaObject::invokeMethod(
            this, [this] { StopRecording(); }, Qt::QueuedConnection);
    });
    _tap.StartRecording(std::move(recorder));
    _recordingPath = path;
    SetButtonsText(Cmd::ID_RECORD, QStringLiteral("Stop Recording"));
    _pRecording->setText(QStringLiteral("Recording \"%1\"").arg(QFileInfo(path).fileName()));
    _pRecording->show();
    _pRecordingTimer->start();
    // Recording a stopped source starts it, and only now that the tap holds the recorder, so the
    // file begins with the first block.
    if (!_SoundCard.IsRecording())
        OnStartStop();
}

void CMainFrame::StopRecording() {
    // Takes the recorder back from the tap. Null means no recording is running, so a queued
    // failure that arrives after a normal stop does nothing, and closeEvent can call this
    // unconditionally.
    std::unique_ptr<BlockRecorder> recorder = _tap.StopRecording();
    if (!recorder)
        return;
    _pRecordingTimer->stop();
    _pRecording->hide();
    SetButtonsText(Cmd::ID_RECORD, QStringLiteral("Record..."));
    const uint32_t rate = recorder->SampleRate();
    // Frames over rate: 96000 frames at 48000 Hz are 2.0 s. A rate of 0 gives 0 s instead of a
    // division by zero.
    const double seconds = rate > 0 ? double(recorder->FramesWritten()) / rate : 0.0;
    // Closing can fail too, for instance on a full disk, so success is reported only after it.
    if (!recorder->Close()) {
        statusBar()->showMessage(QStringLiteral("Recording stopped: %1").arg(recorder->Error()));
        AppMessageBox().Show(recorder->Error(), MessageBoxLayer::Icon::Error);
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("Recorded %1 s to \"%2\"").arg(seconds, 0, 'f', 1).arg(recorder->Path()));
}

void CMainFrame::UpdateRecordingPane() {
    // A paused capture writes nothing: the file's header says now what it holds.
    if (!_SoundCard.IsAnalysing())
        _tap.UpdateRecordingHeader();
    const uint32_t rate = _tap.RecordedRate();
    const double seconds = rate > 0 ? double(_tap.RecordedFrames()) / rate : 0.0;
    // Made anew at each tick because QFileInfo caches the size it has read.
    const QFileInfo file(_recordingPath);
    // Decimal megabytes: 5,300,000 bytes read as "5.3 MB".
    const double megabytes = double(file.size()) / 1e6;
    _pRecording->setText(QStringLiteral("Recording \"%1\" %2, %3 MB")
                             .arg(file.fileName(), FileTransport::TimeText(seconds))
                             .arg(megabytes, 0, 'f', 1));
}

void CMainFrame::OnSaveReplay() {
    // The last seconds as they are when asked, not when the file is chosen.
    const auto kept = _tap.TakeReplay();
    // Checked before the dialog, so the user is not asked for a file name when there is nothing to
    // write.
    if (kept.Frames() == 0) {
        AppMessageBox().Show(QStringLiteral("Nothing to save yet: the last seconds of input are "
                                            "kept from the moment capture starts."),
                             MessageBoxLayer::Icon::Error);
        return;
    }
    const QString path = ChooseRecordingPath(QStringLiteral("Save Last Seconds"));
    if (path.isEmpty())
        return;
    if (const QString failure = _tap.SaveReplay(kept, path); !failure.isEmpty()) {
        AppMessageBox().Show(failure, MessageBoxLayer::Icon::Error);
        return;
    }
    // The length is what was really kept, which can be shorter than the setting: 240000 frames at
    // 48000 Hz read as 5.0 s.
    statusBar()->showMessage(QStringLiteral("Saved the last %1 s to \"%2\"")
                                 .arg(double(kept.Frames()) / kept.iSampleRate, 0, 'f', 1)
                                 .arg(path));
}

void CMainFrame::OnReplayLength() {
    // The memory is the source's: its rate and channels once known, else the rate chosen.
    const SourceFormat format = _SoundCard.Format();
    const int rate =
        format._iSampleRate > 0 ? int(format._iSampleRate) : Profile::Get(Settings::SampleRate);
    ReplayLengthDialog dialog(Profile::Get(Settings::ReplaySeconds), rate,
                              std::max(format._nChannels, 1), this);
    const bool accepted =
        _chooseReplayLength ? _chooseReplayLength(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    const int seconds = dialog.Seconds();
    Profile::Set(Settings::ReplaySeconds, seconds);
    SetButtonsText(Cmd::ID_SAVE_REPLAY, SaveReplayText(seconds));
    // Applies the new length at once; otherwise it would wait for PrepareReplay at the next start.
    _tap.ResizeReplay(seconds);
}

void CMainFrame::SetAnalysisOptions(const AnalysisOptions& options) {
    _SoundCard.SetOptions(options);
    // Read back from the session, so the check marks in OnCmdMsg compare against the options it
    // holds and not merely those it was asked for.
    _analysisOptions = _SoundCard.Options();
    _meters.SetWeighting(_analysisOptions._weighting); // the meters take it from their next block
}

// Clamps the options, gives them to each display in the MDI area and passes the frame rate to the
// session. It does not store them; a command handler does that itself.
void CMainFrame::SetDisplayOptions(const DisplayOptions& options) {
    _displayOptions = options.Clamped();
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        if (auto* frame = FrameInterface<ViewScopeFrame>(window))
            frame->HostedControl().SetDisplayOptions(_displayOptions);
    }
    _SoundCard.SetFramesPerSecond(_displayOptions._nFrameRate);
}

void CMainFrame::ApplyView(const FrequencyView& frequency, const LevelView& level) {
    DisplayOptions options = _displayOptions;
    // Only the two views are replaced; scale, frame rate and the other options stay as they are.
    options._view = frequency;
    options._level = level;
    _displayOptions = options.Clamped();
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        auto* frame = FrameInterface<ViewScopeFrame>(window);
        // The spectrum that was zoomed already shows it.
        if (frame && frame->HostedControl().Options() != _displayOptions)
            frame->HostedControl().SetDisplayOptions(_displayOptions);
    }
    DisplaySettings::SaveView(_displayOptions);
}

// Finds the spectrum whether or not it is in front. Null if its frame could not be created.
ViewOScopeCtrlFreq* CMainFrame::Spectrum() const {
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        auto* frame = FrameInterface<ViewScopeFrame>(window);
        if (auto* spectrum =
                frame ? dynamic_cast<ViewOScopeCtrlFreq*>(&frame->HostedControl()) : nullptr)
            return spectrum;
    }
    return nullptr;
}

void CMainFrame::OnRange() {
    const ViewOScopeCtrlFreq* spectrum = Spectrum();
    if (!spectrum)
        return;
    RangeDialog dialog(spectrum->CurrentFrequencyAxis(), spectrum->CurrentAmplitudeAxis(), this);
    const bool accepted = _chooseRange ? _chooseRange(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted)
        ApplyView(dialog.Frequency(), dialog.Level());
}

void CMainFrame::OnDeviceEvent(CaptureSession::DeviceEvent event) {
    // Events are queued, so one can arrive after the user has already pressed Stop.
    if (!_SoundCard.IsRecording())
        return; // news of a recording already stopped
    if (event == CaptureSession::DeviceEvent::Moved) {
        // The server records another source now: the Device box shows which, so that it never
        // names one device while another is recorded. The saved choice stays the user's.
        const QString name = _SoundCard.SourceName();
        if (name.isEmpty())
            return;
        for (RibbonComboBox* combo : DeviceBoxes()) {
            // A source the list does not know yet, such as one that appeared since the last
            // refresh, is added so that it can be selected.
            int index = combo->FindItem(name);
            if (index < 0)
                index = combo->AddItem(name, 0);
            combo->SelectItem(index);
        }
        statusBar()->showMessage(
            QStringLiteral("Recording from \"%1\": the sound server moved the recording")
                .arg(name));
        return;
    }
    if (event == CaptureSession::DeviceEvent::EndOfFile) {
        FinishAudioFile();
        return;
    }
    if (event == CaptureSession::DeviceEvent::OutputGone) {
        // The file goes on, unheard, and the box says so (its signal then finds the source
        // already without an output and changes nothing).
        if (_pAudioFile != nullptr)
            _pAudioFile->SetPlayToOutput(false);
        _pTransport->PlayToOutputBox()->setChecked(false);
        const QString name = _pAudioFile != nullptr ? _pAudioFile->Path() : QString();
        statusBar()->showMessage(QStringLiteral("Playing without sound: the output went away"));
        AppMessageBox().Show(
            QStringLiteral("\"%1\" is no longer heard: the output it was played to went away. It "
                           "is analysed without sound; tick Play to Output to hear it again.")
                .arg(name),
            MessageBoxLayer::Icon::Error);
        return;
    }
    // The events handled above return before this point; what remains means the source itself has
    // failed, so capture ends.
    StopCapture();
    SetStartButtons(QStringLiteral("Start"), 9, 5);
    if (_pAudioFile != nullptr) {
        // The file's reader names the file and why it stopped.
        statusBar()->showMessage(QStringLiteral("Stopped: the file could not be read"));
        AppMessageBox().Show(_pAudioFile->Error(), MessageBoxLayer::Icon::Error);
        emit CaptureEnded(event);
        return;
    }
    // Only the wording depends on this: a JACK client is recognised by its name, and its server is
    // a different one from the sound server.
    const bool jack = DeviceDiscovery::JackClientOf(_SoundCard.SourceName()).has_value();
    const QString why = event != CaptureSession::DeviceEvent::ServerGone
                            ? QStringLiteral("the recording device was removed")
                        : jack ? QStringLiteral("the JACK server has gone away")
                               : QStringLiteral("the sound server has gone away");
    statusBar()->showMessage(QStringLiteral("Stopped: ") + why);
    AppMessageBox().Show(
        QStringLiteral("Recording stopped: %1. Press Start again once it is back.").arg(why),
        MessageBoxLayer::Icon::Error);
    emit CaptureEnded(event);
}

// Ends a file once the worker has taken its last blocks. While blocks are queued it calls itself
// again every 2 ms instead of waiting, which keeps the window responsive; stopping at once would
// cut the end of the file from the analysis.
void CMainFrame::FinishAudioFile() {
    // Checked on each call, because the user may stop the file between two of them.
    if (!_SoundCard.IsRecording())
        return;
    if (_SoundCard.QueuedBlocks() > 0) {
        // The worker is still at the file's last blocks; it needs nothing of this thread.
        QTimer::singleShot(2, this, [this] { FinishAudioFile(); });
        return;
    }
    StopCapture();
    SetStartButtons(QStringLiteral("Start"), 9, 5);
    UpdateTransport();
    if (_pAudioFile->EndedEarly()) {
        // One message: what it holds was analysed, or is too little to analyse at all.
        const QString held =
            _SoundCard.Analysis().HasResult()
                ? QStringLiteral("what it holds (%1 s) was analysed.")
                      .arg(double(_pAudioFile->FramesDelivered()) / _SoundCard.SampleRate(), 0, 'f',
                           3)
                : QStringLiteral("the %1 frames it holds are too few for one transform of %2 "
                                 "points.")
                      .arg(_pAudioFile->FramesDelivered())
                      .arg(GetAnalysisOptions()._nPoints);
        const QString text =
            QStringLiteral("\"%1\" ends before its header says: it is damaged or cut short; %2")
                .arg(_pAudioFile->Path(), held);
        statusBar()->showMessage(QStringLiteral("Stopped: the file is cut short"));
        AppMessageBox().Show(text, MessageBoxLayer::Icon::Error);
    } else {
        statusBar()->showMessage(QStringLiteral("End of \"%1\"").arg(_SoundCard.SourceName()));
    }
    emit CaptureEnded(CaptureSession::DeviceEvent::EndOfFile);
}

void CMainFrame::OpenAudioFile(std::unique_ptr<AudioFileSource> source) {
    if (_SoundCard.IsRecording())
        OnStartStop();
    // The raw pointer is taken before the move leaves source empty. The session owns the file from
    // the next line on, so the pointer is good only until another source is opened.
    _pAudioFile = source.get();
    _SoundCard.Open(std::move(source));
    if (_pMeasure)
        _pMeasure->LoadDeviceCalibration(); // a file is no device: its levels read dBFS
    // The file's rate may differ from the previous source's, and the displays need the new one.
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        if (auto* frame = FrameInterface<ViewScopeFrame>(window))
            frame->HostedControl().SetSampleRate(_SoundCard.SampleRate());
    }
}

void CMainFrame::StopCapture() {
    // Returns once the worker has ended: the child frames outlive it.
    _SoundCard.Stop();
}

void CMainFrame::OnDeviceSelected() {
    QString device;
    for (RibbonComboBox* combo : DeviceBoxes()) {
        const QString text = combo->GetEditText();
        DebugTrace(L"Str=%ls", text.toStdWString().c_str());
        // The choice is saved even if the device turns out to be missing, so the next start looks
        // for it again.
        Profile::Set(Settings::SoundCard, text);
        device = text;
    }
    RecheckDevice(device);
}

void CMainFrame::OnRateSelected() {
    int rate = 0;
    for (RibbonComboBox* combo : RateBoxes())
        rate = RateOfText(combo->GetEditText());
    // Text without a leading number gives 0 and changes neither the setting nor the device.
    if (rate <= 0)
        return;
    Profile::Set(Settings::SampleRate, rate);
    RecheckDevice(Profile::Get(Settings::SoundCard,
                               QString::fromLatin1(Settings::kSoundCardDefaultForCheck)));
}

// The source is changed only while stopped. A running capture is therefore stopped, the device
// changed and capture started again, relying on OnStartStop being a toggle; a stopped one stays
// stopped.
void CMainFrame::RecheckDevice(const QString& device) {
    if (_SoundCard.IsRecording()) {
        OnStartStop();
        CheckDevice(device);
        OnStartStop();
    } else {
        CheckDevice(device);
    }
}

bool CMainFrame::PlayAudioFile(const QString& path) {
    auto source = std::make_unique<AudioFileSource>();
    // The new file is opened before the current source is touched, so a file that cannot be read
    // leaves the running capture as it was.
    if (!source->Open(path)) {
        AppMessageBox().Show(source->Error(), MessageBoxLayer::Icon::Error);
        return false;
    }
    source->SetPace(AudioFileSource::Pace::RealTime);
    const SourceFormat format = source->Format();
    const double seconds = source->Seconds();
    // Whole minutes, then the remaining seconds padded to four characters: 65.5 s gives 1 and 5.5,
    // shown as "1:05.5". A negative length means unknown.
    const QString length =
        seconds < 0 ? QStringLiteral("length unknown")
                    : QStringLiteral("%1:%2")
                          .arg(int(seconds) / 60)
                          .arg(seconds - 60 * (int(seconds) / 60), 4, 'f', 1, QChar(u'0'));
    _pFileInfo->setText(QStringLiteral("%1 \u2014 %2 Hz, %3 channel%4, %5")
                            .arg(source->Name())
                            .arg(format._iSampleRate)
                            .arg(source->FileChannels())
                            .arg(source->FileChannels() == 1 ? QString() : QStringLiteral("s"))
                            .arg(length));
    _pFileInfo->show();
    if (!format._strNote.isEmpty())
        statusBar()->showMessage(format._strNote);
    // The boxes keep their state from one file to the next, so a new source is given it before it
    // starts.
    source->SetLoop(_pTransport->LoopBox()->isChecked());
    source->SetPlayToOutput(_pTransport->PlayToOutputBox()->isChecked());
    // The source moves away here, so everything the status pane shows was read from it above.
    OpenAudioFile(std::move(source));
    _pTransport->show();
    _pTransportTimer->start();
    // OpenAudioFile leaves the session stopped, so this toggle always starts it. The return value
    // then tells whether it really runs.
    OnStartStop();
    return _SoundCard.IsRecording();
}

void CMainFrame::UpdateTransport() {
    if (_pAudioFile == nullptr)
        return;
    // Positions are counted in frames, and the transport wants seconds; at least 1 avoids dividing
    // by zero.
    const double rate = std::max<uint32_t>(_pAudioFile->Format()._iSampleRate, 1);
    _pTransport->ShowPosition(double(_pAudioFile->Position()) / rate, _pAudioFile->Seconds(),
                              _SoundCard.IsRecording());
}

void CMainFrame::ClearDisplays() {
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        auto* frame = FrameInterface<ViewScopeFrame>(window);
        if (auto* spectrum =
                frame ? dynamic_cast<ViewOScopeCtrlFreq*>(&frame->HostedControl()) : nullptr)
            spectrum->OnClearScreen();
    }
    // Requested directly as well, so the analysis forgets its held values even if no spectrum
    // exists.
    _SoundCard.RequestClear();
}

void CMainFrame::SeekAudioFile(double seconds) {
    if (_pAudioFile == nullptr)
        return;
    const double rate = _pAudioFile->Format()._iSampleRate;
    // Seconds to frames: 1.5 s at 44100 Hz is frame 66150. Times before the start become 0.
    _pAudioFile->SeekTo(std::llround(std::max(seconds, 0.0) * rate));
    // Peaks and averages held from the old position would otherwise mix with those from the new
    // one.
    ClearDisplays();
    UpdateTransport();
}

void CMainFrame::SeekAudioFileBy(double seconds) {
    if (_pAudioFile == nullptr)
        return;
    const double rate = std::max<uint32_t>(_pAudioFile->Format()._iSampleRate, 1);
    // A step back near the start can go negative: 0.4 s minus 1 s is -0.6 s, which SeekAudioFile
    // turns into 0.
    SeekAudioFile(double(_pAudioFile->Position()) / rate + seconds);
}

void CMainFrame::SetAudioFileLoop(bool loop) {
    // Keeps the box and the file in step whichever changes first. If the box differs, only the box
    // is set; its toggled signal calls this method again, and the second pass, with both equal,
    // reaches the file.
    if (_pTransport->LoopBox()->isChecked() != loop)
        _pTransport->SetLoop(loop); // comes back here through the box's signal
    else if (_pAudioFile != nullptr)
        _pAudioFile->SetLoop(loop);
}

void CMainFrame::SetAudioFilePlayToOutput(bool play) {
    // Also ends the call that OnDeviceEvent causes by unticking the box after an output was lost,
    // so the file is not paused for a change already made.
    if (_pAudioFile == nullptr || _pAudioFile->PlaysToOutput() == play)
        return;
    // The source takes it while stopped: a playing file pauses for the change and goes on.
    const bool playing = _SoundCard.IsRecording();
    if (playing)
        OnStartStop();
    _pAudioFile->SetPlayToOutput(play);
    if (playing)
        OnStartStop();
}

void CMainFrame::OnOpenAudioFile() {
    const QString path =
        _chooseAudioFile
            ? _chooseAudioFile()
            : QFileDialog::getOpenFileName(
                  this, QStringLiteral("Open Audio File"),
                  QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
                  QStringLiteral("Audio files (*.wav *.rf64 *.w64 *.flac *.ogg *.oga *.opus "
                                 "*.mp3 *.aif *.aiff *.caf);;All files (*)"));
    if (!path.isEmpty())
        PlayAudioFile(path);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only the first URL counts, here and in dropEvent: dropping several files plays the first.
    // Anything that is not a local file is refused while still being dragged.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().constFirst().isLocalFile())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    PlayAudioFile(urls.constFirst().toLocalFile());
}

// Makes a device the source, at start or after a choice of device or rate. Any open file is given
// up here, along with its transport and status pane, so choosing a rate while a file is open
// returns to the saved device.
void CMainFrame::CheckDevice(const QString& device) {
    // Cleared before the session replaces its source, because the file this points to belongs to
    // that session.
    _pAudioFile = nullptr; // a device is the source again
    if (_pFileInfo)
        _pFileInfo->hide();
    if (_pTransport) {
        _pTransportTimer->stop();
        _pTransport->hide();
    }
    // The device name's kind picks the source: a JACK client by its prefix, else the sound
    // server's device.
    if (const std::optional<QString> client = DeviceDiscovery::JackClientOf(device))
        _SoundCard.Open(std::make_unique<JackSource>(*client));
    else
        _SoundCard.CheckDevice(device, Profile::Get(Settings::SampleRate));
    for (QMdiSubWindow* window : _pMdiArea->subWindowList()) {
        if (auto* frame = FrameInterface<ViewScopeFrame>(window))
            frame->HostedControl().SetSampleRate(_SoundCard.SampleRate());
    }
    FillRateBoxes();
    if (_pMeasure)
        _pMeasure->LoadDeviceCalibration();
    // Reported here and not replaced by another device; OnStartStop will check again before it
    // starts.
    if (const QString missing = _SoundCard.MissingDevice(); !missing.isEmpty()) {
        statusBar()->showMessage(
            QStringLiteral("Saved device \"%1\" is not connected").arg(missing));
        AppMessageBox().Show(QStringLiteral("Saved device \"%1\" is not connected. Choose a "
                                            "recording device in the Device box.")
                                 .arg(missing),
                             MessageBoxLayer::Icon::Error);
    }
}

void CMainFrame::FillRateBoxes() {
    const auto current = static_cast<int>(_SoundCard.SampleRate());
    const auto native = static_cast<int>(_SoundCard.NativeRate());
    // The list holds the offered rates plus the current and the device's own. With 44100 and 48000
    // offered, 48000 current and 192000 native, it becomes 44100, 48000, 192000.
    std::vector<int> rates(std::begin(Settings::kOfferedRates), std::end(Settings::kOfferedRates));
    rates.push_back(current);
    if (native > 0)
        rates.push_back(native);
    // std::unique removes only neighbours that are equal, so the rates have to be sorted first.
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    for (RibbonComboBox* combo : RateBoxes()) {
        combo->RemoveAllItems();
        for (int rate : rates) {
            const int index = combo->AddItem(RateText(rate, rate == native));
            if (rate == current)
                combo->SelectItem(index);
        }
    }
}

QString CMainFrame::RateText(int rate, bool native) {
    return native ? QStringLiteral("%1 Hz (device's own)").arg(rate)
                  : QStringLiteral("%1 Hz").arg(rate);
}

int CMainFrame::RateOfText(const QString& text) {
    bool ok = false;
    // Reads up to the first space, so it undoes both forms RateText makes: "48000 Hz (device's
    // own)" gives 48000. Text that is no number gives 0.
    const int rate = text.section(u' ', 0, 0).toInt(&ok);
    return ok ? rate : 0;
}

QList<RibbonComboBox*> CMainFrame::DeviceBoxes() const {
    return ComboBoxes(Cmd::ID_CB_SCIN);
}

QList<RibbonComboBox*> CMainFrame::RateBoxes() const {
    return ComboBoxes(Cmd::ID_CB_RATE);
}

QList<RibbonComboBox*> CMainFrame::ComboBoxes(int id) const {
    QList<RibbonComboBox*> boxes;
    // Empty both before Create has made the ribbon and after the destructor has deleted it.
    if (!_wndRibbonBar)
        return boxes;
    for (RibbonElement* element : _wndRibbonBar->FindByID(id))
        if (auto* combo = dynamic_cast<RibbonComboBox*>(element))
            boxes.append(combo);
    return boxes;
}

void CMainFrame::OnRefresh() {
    // value(0) gives null for an empty list, where at(0) or first() would assert.
    RibbonComboBox* list = DeviceBoxes().value(0);
    const std::optional<DeviceDiscovery::DeviceList> devices =
        DeviceDiscovery::ListDevices(_audio->Endpoints(), DeviceDiscovery::JackClients());
    // If the devices cannot be listed, the box keeps its old entries instead of being emptied.
    if (!list || !devices)
        return;
    list->RemoveAllItems();
    for (const QString& name : devices->names)
        list->AddItem(name, 0);
    if (devices->selected >= 0)
        list->SelectItem(devices->selected);
    FillRateBoxes(); // the device's own rate may have changed with it
}

void CMainFrame::OnLiveUpdate() {
    AppMessageBox().Show(QStringLiteral("Not Implemented Yet!!!"), MessageBoxLayer::Icon::Error);
}

void CMainFrame::OnTechnicalSupport() {
    WebAddresses::Open(QString::fromLatin1(WebAddresses::SupportGroupUrl));
}

void CMainFrame::OnWebLocation() {
    WebAddresses::Open(QString::fromLatin1(WebAddresses::HomePageUrl));
}

void CMainFrame::OnHelpPage() {
    WebAddresses::Open(QString::fromLatin1(WebAddresses::HelpPageUrl));
}

void CMainFrame::OnSendErrorReport() {
    WebAddresses::Open(WebAddresses::ErrorReportAddress());
}

void CMainFrame::SelectLook(int id) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _app._iAppLook = id;
    const Look look = LookForId(id);
    // Comes before the ribbon is coloured: for the System look the ribbon takes its colours from
    // the application palette, which this call has just put back.
    ApplyLook(*qApp, look);
    if (look.followsDesktop)
        _wndRibbonBar->FollowPalette();
    else
        _wndRibbonBar->SetColors(look.ribbon);
    _wndRibbonBar->SetWindows7Look(look.windows7Ribbon);
    repaint();
    // Saved on every selection, including the one Create makes with the value it has just read.
    Profile::Set(Settings::ApplicationLook, id);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::UpdateLookRadio(CmdUI* pCmdUI) const {
    pCmdUI->SetCheck(pCmdUI->Id() == _app._iAppLook);
}

void CMainFrame::OpenWindowListDialog() {
    WindowListDialog dialog(_pMdiArea, this);
    dialog.exec();
}

// Watches each sub-window and the widgets inside it. It refuses to close a display, lets the
// arrows seek in an open file and takes over Tab, all before the MDI area sees the event.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && qobject_cast<QMdiSubWindow*>(watched)) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // In a display, the arrows seek in the file (while one is the source); they reach
        // nothing else there, and the MDI area would scroll with them.
        if (_pAudioFile != nullptr) {
            const QKeySequence pressed(key->keyCombination());
            // The seek keys are matched through the shortcut table, so their keys are defined in
            // one place. The event is swallowed only if the command ran.
            for (const ShortcutRow& row : ShortcutTable())
                if (row.command >= Cmd::ID_FILE_SEEK_BACK &&
                    row.command <= Cmd::ID_FILE_SEEK_FORWARD_10 &&
                    QKeySequence(QString::fromLatin1(row.keys)) == pressed)
                    return RunShortcut(row);
        }
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Ctrl+Tab stays the MDI area's: it switches between the displays.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with the Shift modifier is
            // treated the same.
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(!back);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Capture stops before the recording is closed, so the blocks that have passed the tap are in
    // the file and no new ones arrive while it closes.
    StopCapture();
    StopRecording();
    SaveWorkspace();
    event->accept();
}
