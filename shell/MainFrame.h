#pragma once

#include "capture/CaptureSession.h"
#include "capture/InputTap.h"
#include "capture/MeasurementSink.h"
#include "capture/MetersSink.h"
#include "display/geometry/DisplayOptions.h"
#include "dsp/AnalysisOptions.h"
#include "platform/audio/AudioBackend.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/CommandTarget.h"
#include "shell/MarkerEditor.h"
#include "shell/ReferenceEditor.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class AudioFileSource;
class COrvaneApp;
class FileTransport;
class MeasureTab;
class QDockWidget;
class QLabel;
class QTimer;
class QMdiArea;
class QMdiSubWindow;
class RangeDialog;
class ReplayLengthDialog;
class RibbonBar;
class RibbonComboBox;
class ScopeTarget;
class ViewScopeFrame;
class ViewOScopeCtrlFreq;
struct ShortcutRow;

// The main window: the ribbon at the top, the three scope child frames as tabs of an MDI area
// (spectrum "Orvane", waveform "SineWave", waterfall "WaterFall"; the fractional-octave bands
// "Bands" fourth while the user has it on), and a status bar with the
// panes "Pane 1" and "Pane 2" and the prompt of the ribbon element under the pointer ("Ready"
// otherwise). It owns the capture object and the analysis worker for its whole life, and handles
// the capture, device, web, look, window and analysis (the Analysis tab's) commands itself; every
// other command goes to the active child frame and then to the application object.
//
// Keyboard: the shortcuts of shell/KeyboardShortcuts.h; the window opens with the focus on the
// active display, so that Space reaches the window rather than a ribbon control.
//
// Threads: UI thread only. The capture's worker reaches the active child frame through
// CaptureSession::SetTarget, which the frame updates whenever another tab becomes active.
// Lifetime: capture is stopped and the worker joined when the window is closed (closeEvent) and
// again, if needed, when the object is destroyed, before any child frame goes.
class CMainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // Loads the application look from the profile into app._iAppLook. app must outlive the frame.
    explicit CMainFrame(COrvaneApp& app);
    ~CMainFrame() override;

    // Builds the window: ribbon, status bar, MDI tabs, the saved look, the three child frames
    // with the spectrum active, the device check and the device list. False when the window
    // cannot be built.
    bool Create();

    // Window placement and state under the profile's "Workspace" section ("WindowGeometry",
    // "WindowState"); saved by closeEvent, restored by the application before the first show.
    void LoadWorkspace();
    void SaveWorkspace();

    // The frame's own commands: 131, 205..220, 32771..32773, 32779..32783, 57670, Open Audio File
    // (33080), Record (33081), Save Last (33082), the file's seek keys (33084..33087), the Compare
    // tab's 33150..33199 (ReferenceEditor), and the Analysis tab's 33001..33069 and 33250..33255:
    // a choice is applied at once
    // (SetAnalysisOptions, SetDisplayOptions), stored in the profile, and its menu item is the
    // one checked.
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    // Where the ribbon sends commands: active child frame, this frame, the application object.
    CommandTarget& Router() { return _router; }

    void OnStartStop();
    void OnDeviceSelected();
    // The Rate box's choice: stored, applied at once (capture restarts when it runs).
    void OnRateSelected();
    void OnRefresh();
    void OnLiveUpdate();
    void OnTechnicalSupport();
    void OnWebLocation();
    void OnHelpPage();
    void OnSendErrorReport();
    void SelectLook(int id);
    // Freeze: the displays keep their picture while capture, analysis, averaging and peak hold
    // go on; again to show live results.
    void OnFreeze();
    bool IsFrozen() const { return _bFrozen; }
    // The active display's last picture saved as PNG (to a file the user chooses) or copied to
    // the clipboard.
    void OnSavePicture();
    void OnCopyPicture();
    // Where Save Picture writes: asks the user by default; empty means cancelled. For tests.
    void SetPicturePathChooser(std::function<QString(const QString& suggested)> choose) {
        _choosePicturePath = std::move(choose);
    }
    // The analysis's options, handed to the worker (from its next block on).
    void SetAnalysisOptions(const AnalysisOptions& options);
    const AnalysisOptions& GetAnalysisOptions() const { return _analysisOptions; }
    // How the displays draw (the Analysis tab's Display panel), handed to every display.
    void SetDisplayOptions(const DisplayOptions& options);
    const DisplayOptions& GetDisplayOptions() const { return _displayOptions; }
    // The spectrum was zoomed or panned (or a range typed): every display shows these views,
    // which are kept in the profile.
    void ApplyView(const FrequencyView& frequency, const LevelView& level);
    // Range... (the typed ranges); Reset (ID_DISPLAY_RANGE_WHOLE) is ApplyView({}, {}).
    void OnRange();
    // Where Range... gets its answer: a dialog by default; tests answer it themselves (false:
    // cancelled).
    void SetRangeChooser(std::function<bool(RangeDialog&)> choose) {
        _chooseRange = std::move(choose);
    }
    void UpdateLookRadio(CmdUI* pCmdUI) const;
    void OpenWindowListDialog();
    // Does what a row of the shortcut table says. Returns false, doing nothing, when the route
    // leaves its command disabled or its display is not there.
    bool RunShortcut(const ShortcutRow& row);
    // Makes the display of row index of DisplayTable() the active tab; false when it is missing.
    bool ShowDisplay(int index);
    // Puts the tab of row index of DisplayTable() (a display the user turns on) there or takes
    // it away, as shown says, without touching the setting; a tab put there comes to the front.
    // A display taken away keeps its picture and comes back as it was.
    void SetDisplayShown(int index, bool shown);

    RibbonBar* GetRibbonBar() const { return _wndRibbonBar; }
    // The ribbon's Device boxes (the recording device's list), in ribbon order: what the device
    // commands read and fill. Empty before Create or with a ribbon that has none.
    QList<RibbonComboBox*> DeviceBoxes() const;
    // The ribbon's Rate boxes: the rates offered, the device's own marked "(device's own)", the
    // rate recorded at selected. Refilled by every device check.
    QList<RibbonComboBox*> RateBoxes() const;
    // A Rate box entry: "48000 Hz", or "48000 Hz (device's own)" for the device's own rate; and
    // the rate an entry names (0 for none).
    static QString RateText(int rate, bool native);
    static int RateOfText(const QString& text);
    QMdiArea* MdiArea() const { return _pMdiArea; }
    CaptureSession& SoundCard() { return _SoundCard; }
    // The status bar's prompt pane ("Ready" while no element is under the pointer).
    QLabel* PromptPane() const { return _pPrompt; }
    // The status bar's cursor readout pane: the readout a display last sent, hidden while empty.
    QLabel* ReadoutPane() const { return _pReadout; }
    // The Compare tab's references, target and difference view on the spectrum.
    ReferenceEditor& References() { return _referenceEditor; }
    // The Measure tab's commands and each device's calibration (there after Create).
    MeasureTab* Measure() const { return _pMeasure.get(); }
    // The meters panel (Measure > Meters) at the right of the displays, or none: made when first
    // shown, hidden again when turned off; its meters measure only while it is on. The setting
    // is the caller's to store.
    void SetMetersShown(bool shown);
    bool MetersShown() const { return _meters.IsEnabled(); }
    // The panel's dock; null until it is first shown.
    QDockWidget* MetersDock() const { return _pMetersDock; }
    MetersSink& Meters() { return _meters; }

    // For measurement drivers: wraps every target handed to the worker from now on (the
    // decorator returns the target to use; it must stay valid until the next activation change
    // and the worker's join). Empty by default, then the child frame itself is the target.
    using TargetDecorator = std::function<ScopeTarget*(ScopeTarget*)>;
    void SetTargetDecorator(TargetDecorator decorator);

    // Makes source (an open file) what capture records, stopping a capture that runs, and tells
    // the displays its rate. The frame keeps a view of it (AudioFile) until a device check makes
    // the device the source again. When the file ends, capture stops once every block is
    // analysed; a file cut short, or a read that fails, is said once with the file's name.
    void OpenAudioFile(std::unique_ptr<AudioFileSource> source);
    // The file capture records, owned by the session; nullptr while a device is the source.
    AudioFileSource* AudioFile() const { return _pAudioFile; }
    // Opens path and plays it as the source, in real time, from its start; its name, rate,
    // channels and length go to the status bar. A file that cannot be read is said once, naming
    // it and the reason, and the source stays as it was. True when it plays.
    bool PlayAudioFile(const QString& path);
    // File > Open Audio File (Ctrl+O): asks for a file and plays it.
    void OnOpenAudioFile();
    // Where Open Audio File reads: asks the user by default; empty means cancelled. For tests.
    void SetAudioFileChooser(std::function<QString()> choose) {
        _chooseAudioFile = std::move(choose);
    }
    // The file's transport under the displays, shown while a file is the source: Play/Pause (as
    // Start and Space, which pause and go on where the file was), position, Loop.
    FileTransport* Transport() const { return _pTransport; }
    // Moves the file to seconds from its start (held to the file), or by seconds from where it
    // is; the displays' averages and held peaks start anew, as after Clear Screen. Nothing while
    // a device is the source.
    void SeekAudioFile(double seconds);
    void SeekAudioFileBy(double seconds);
    // Plays the file again from its start at its end (also files opened later).
    void SetAudioFileLoop(bool loop);
    // Play to Output (the transport's box): the file is heard on the default output from now on
    // (a playing file goes on where it was, now heard), or no longer.
    void SetAudioFilePlayToOutput(bool play);

    // Record (Ctrl+R): asks for a file ("Orvane yyyy-MM-dd HH.mm.ss.wav" in the folder recorded
    // in last, at first the Music folder; WAV or FLAC by the name's extension) and records what
    // is analysed, every channel as received, starting capture if it is stopped; again to stop.
    // The status bar shows the file, the time and the size meanwhile. A recording that cannot
    // go on (full disk, removed drive) stops with one message naming the file and the reason and
    // keeps what was written.
    void OnRecord();
    bool IsRecordingToFile() const { return _tap.IsRecording(); }
    // Ends the recording; a failure is said once, naming the file and the reason.
    void StopRecording();
    // Save Last (Ctrl+Shift+S): the last seconds of input (profile key SOUNDCARD/REPLAYSECONDS)
    // as they are now, to a file asked for as Record does.
    void OnSaveReplay();
    // Replay Length... (File menu): the seconds Save Last keeps, with the memory they take at the
    // source's rate and channels; a new length keeps the newest input that fits.
    void OnReplayLength();
    // Answers the Replay Length dialog in place of the user (true: OK). For tests.
    void SetReplayLengthChooser(std::function<bool(ReplayLengthDialog&)> choose) {
        _chooseReplayLength = std::move(choose);
    }
    // Where Record and Save Last write: asks the user by default; empty means cancelled. For tests.
    void SetRecordingPathChooser(std::function<QString(const QString& suggested)> choose) {
        _chooseRecordingPath = std::move(choose);
    }
    // The status bar's pane of the recording (hidden while none runs).
    QLabel* RecordingPane() const { return _pRecording; }
    // The replay buffer's text: "Save Last 30 s..." for the seconds kept.
    static QString SaveReplayText(int seconds);

signals:
    // Capture has stopped by itself: the file ended (every block analysed) or the source or the
    // server went away. The reason has been shown.
    void CaptureEnded(CaptureSession::DeviceEvent event);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A file dropped onto the window is played (the first one, when several are dropped).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* pWindow);
    // Hands the worker the active display's frame (none while frozen).
    void TargetActiveDisplay();
    // The active display's last finished picture; null when it has none yet.
    QImage ActivePicture() const;
    // Takes the frame (created here; deleted when its control cannot be created).
    void AddChildFrame(ViewScopeFrame* pFrame);
    void InstallShortcuts();
    QWidget* NextInTabOrder(QWidget* from, bool forward);
    void ActivateFirstTab();
    void SetStartButtons(const QString& text, int smallImage, int largeImage);
    void SetButtonsText(int id, const QString& text);
    void StopCapture();
    // The device's news, on the UI thread: a server or source gone stops capture and says so
    // once; a recording moved to another source shows that source's name.
    void OnDeviceEvent(CaptureSession::DeviceEvent event);
    // The device check with the device given (the saved one when the frame is created), and the
    // saved rate as it stands now; the displays learn the rate for their pictures before data,
    // the Rate boxes the rates. A saved device that is not connected is named in the status bar
    // and in one message.
    void CheckDevice(const QString& device);
    // Restarts capture when it runs, around a device check of device (a new device or rate
    // chosen).
    void RecheckDevice(const QString& device);
    void FillRateBoxes();
    QList<RibbonComboBox*> ComboBoxes(int id) const;
    // The spectrum display; null before its frame is added.
    ViewOScopeCtrlFreq* Spectrum() const;
    // The file has ended: stops capture once the blocks still queued are analysed.
    void FinishAudioFile();
    // The transport shows where the file is (a timer calls it while a file is the source).
    void UpdateTransport();
    // What Clear Screen clears, on every display.
    void ClearDisplays();
    // The status bar's recording pane, and the header of a paused recording brought up to date.
    void UpdateRecordingPane();
    // Where Record and Save Last write, suggested name "Orvane <date> <time>.wav"; empty: none.
    QString ChooseRecordingPath(const QString& title);
    // The replay buffer's length and format follow the setting and the source, before a Start.
    void PrepareReplay();

    COrvaneApp& _app;
    RibbonBar* _wndRibbonBar = nullptr; // child widget
    QMdiArea* _pMdiArea = nullptr;      // central widget
    QLabel* _pPrompt = nullptr;         // status bar pane
    QLabel* _pReadout = nullptr;        // status bar pane
    InputTap _tap;                      // recording, replay buffer
    MetersSink _meters;                 // the meters panel's levels and loudness
    BlockSinks _blockSinks; // the session's block sink: the tap, then the Measure tab's recorder
    std::unique_ptr<AudioBackend> _audio; // the sound server's input devices; outlives _SoundCard
    CaptureSession _SoundCard;            // the capture; stopped before the child frames go
    CommandRouter _router;
    TargetDecorator _decorator;
    MarkerEditor _markerEditor; // the spectrum's markers: the marker file and Add Marker
    std::function<bool(RangeDialog&)> _chooseRange; // empty: the dialog asks the user
    ReferenceEditor _referenceEditor; // the Compare tab: stored references, target, difference
    bool _bShown = false;             // the first show has activated the spectrum tab
    AnalysisOptions _analysisOptions; // as last handed to the worker
    DisplayOptions _displayOptions;   // as last handed to the displays
    bool _bFrozen = false;            // OnFreeze
    std::function<QString(const QString&)> _choosePicturePath;
    AudioFileSource* _pAudioFile = nullptr; // the session's source while it is a file
    std::function<QString()> _chooseAudioFile;
    QLabel* _pFileInfo = nullptr;         // status bar pane: the file played; hidden while none
    FileTransport* _pTransport = nullptr; // under the displays; hidden while no file is the source
    QTimer* _pTransportTimer = nullptr;   // runs while a file is the source
    std::function<QString(const QString&)> _chooseRecordingPath;
    std::function<bool(ReplayLengthDialog&)> _chooseReplayLength; // empty: the dialog asks
    QLabel* _pRecording = nullptr;         // status bar pane: the recording; hidden while none
    QTimer* _pRecordingTimer = nullptr;    // runs while recording
    QString _recordingPath;                // the file recorded to, while recording
    std::unique_ptr<MeasureTab> _pMeasure; // the Measure tab; its recorder is the worker's sink
    QDockWidget* _pMetersDock = nullptr;   // the meters panel; none until first shown
    // The frames of displays the user turned off: out of the MDI area, kept (the worker may still
    // hold one as its target until it is joined) until they are shown again or the frame goes.
    std::vector<std::unique_ptr<ViewScopeFrame>> _vHiddenFrames;
};
