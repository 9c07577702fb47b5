#pragma once

#include "display/ScopeRenderer.h"
#include "display/geometry/DisplayOptions.h"
#include "display/geometry/FramePacer.h"
#include "platform/draw/DrawSurface.h"
#include "platform/ribbon/CommandTarget.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class RibbonBar;
class RibbonSlider;
struct IntSetting;
struct SpectrumRecord;

// Common base of the three display controls (spectrum, waveform, waterfall). A control is a child
// window that fills its scope child frame: background RGB(0, 0, 64), a sunken client edge, no
// other border. It never draws data in answer to a paint request: the analysis worker draws whole
// frames on the control's DrawSurface, and the window shows the last finished frame.
//
// Three parts, on two threads. The widget (this class and each display's, the UI thread):
// creation, events, commands, the sliders, the cursor readout. The renderer (ScopeRenderer, one
// class per display, owned by its control, on the analysis worker): keeps the display's per-frame
// state and draws a picture from the data it took into the surface's back buffer; the surface
// asks the UI thread to repaint with a queued call, so the worker never calls a widget. The pacer
// (FramePacer): decides when the results taken are drawn.
//
// Two-phase creation: construction makes the object and its drawing resources; Create puts it into
// its frame and runs OnCreate, where a display loads its settings and positions its ribbon
// sliders. A control whose Create never ran loads no settings and draws nothing.
//
// Idle frames: when what the picture's fixed parts depend on changes (size, display options,
// markers, Clear Screen) the UI thread draws the picture anew at once (Redraw): the display's
// backdrop and whatever data it keeps that is still valid at the current size. The worker's next
// frame continues from that picture, so every published frame is one consistent picture, also
// before capture starts and while it is stopped.
//
// Threads: TakeScope, FlushScope, DrawScope and what they call run on the analysis worker (one
// thread at a time); everything else on the UI thread. Shared with the worker: _fWidth, _fHeight,
// the frame interval (atomics), the display options (under their own lock; the renderer gets a
// copy with each call), each renderer's settings (atomics, or under a lock the renderer names),
// the surface (which keeps its own lock) and the renderer's per-frame state, which the worker's
// frames and the UI thread's idle frames touch only under _mxFrame.
class ViewOScopeCtrl : public QFrame, public CommandTarget {
    Q_OBJECT
public:
    ~ViewOScopeCtrl() override;

    // Makes the control the content of parentFrame (the frame's widget when it is a QMdiSubWindow,
    // else a child filling it; null leaves it a top-level window) and runs OnCreate. Returns false,
    // leaving the control uncreated, when OnCreate fails. A second call does nothing and returns
    // true. UI thread.
    bool Create(QWidget* parentFrame);
    bool IsCreated() const { return _bCreated.load(std::memory_order_acquire); }

    using Clock = FramePacer::Clock;

    // Takes what the display shows from one transform result (worker thread; the transform is
    // valid only during the call); it is drawn with the next frame. Does nothing while the control
    // is not created.
    void TakeScope(const SpectrumRecord& record);
    // Draws the results taken so far as one frame when the frame is due at now: in a refresh
    // period (FrameInterval long, counted from the clock's epoch) after that of the last frame
    // (now = Clock::time_point::max(): at once). Returns when it is due while results wait,
    // nothing when none wait (worker thread).
    std::optional<Clock::time_point> FlushScope(Clock::time_point now);
    // Takes the transform and draws one complete frame at once (worker thread).
    void DrawScope(const SpectrumRecord& record);

    // What the picture's fixed parts depend on changed (size, display options, markers, Clear
    // Screen): draws the picture anew at once on the calling thread as an idle frame
    // (ScopeRenderer::DrawIdleFrame), which publishes one frame; the worker's next frame continues
    // from it. Does nothing before Create or while the control has no area; a control out of sight
    // draws it when it shows or its tab comes to the front. UI thread; waits at most for the
    // worker's frame in progress.
    void Redraw();
    // The display's tab came to the front: draws the idle frame that waited while it was behind
    // another. UI thread.
    void OnBroughtToFront();

    // The shortest time between two frames: one refresh of the window's screen, and at least
    // 1/60 s. Any thread.
    Clock::duration FrameInterval() const;

    // The rate of the capture whose results this display will show, for the labels of its
    // picture before the first result (a result then brings its own rate). The default capture
    // rate until called. UI thread; waits at most for the worker's frame in progress.
    void SetSampleRate(uint32_t hertz);

    // The base handles no command.
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // Puts the ribbon's sliders where this display's own values stand: at creation, and
    // whenever its tab becomes active, so that a slider never shows another display's value.
    // UI thread. The base has no sliders.
    virtual void ShowSliders() const {}

    // How the display draws (axes, what goes over the data). UI thread; the worker reads a copy at
    // the start of each frame (Options()). Redraws the picture at once (Redraw).
    void SetDisplayOptions(const DisplayOptions& options);
    // Any thread.
    DisplayOptions Options() const;

    // True once a frame of results has been published (idle frames do not count): the picture
    // shows data. Any thread.
    bool HasShownResults() const { return _bShownResults.load(std::memory_order_acquire); }

    // The control's surface (tests and benchmarks read its published frames through it).
    DrawSurface& Surface() { return _surface; }

    // Common drawing resources of the displays (the renderers').
    static inline const QColor kBrushWhite = ScopeRenderer::kBrushWhite;
    static inline const QColor kBrushFill = ScopeRenderer::kBrushFill;
    static inline const QColor kBrushGrid = ScopeRenderer::kBrushGrid;
    static inline const QColor kClearColour = ScopeRenderer::kClearColour;
    static constexpr LabelFormat kLabelFormatBottom = ScopeRenderer::kLabelFormatBottom;
    static constexpr LabelFormat kLabelFormatTop = ScopeRenderer::kLabelFormatTop;

protected:
    // pRibbon: where the sliders are looked up by id; not owned, may be null (then no slider is
    // read or positioned). A display constructs its renderer on Surface() and hands it to Attach
    // before the control is created.
    explicit ViewOScopeCtrl(RibbonBar* pRibbon, QWidget* parent = nullptr);
    // The display's renderer: a member of the display, living as long as the control. Once, in
    // the display's constructor.
    void Attach(ScopeRenderer& renderer) { _pRenderer = &renderer; }

    // Runs once, inside Create (UI thread): loads the display's settings and positions its ribbon
    // sliders. Returns false when creation must fail. The base does nothing and succeeds.
    virtual bool OnCreate();

    // The frame lock, for a display that reads its renderer's frame state on the UI thread
    // (held for one call; never inside the surface's lock).
    std::unique_lock<std::mutex> LockFrame() { return std::unique_lock(_mxFrame); }

    // The ribbon's sliders with this id, in ribbon order (empty without a ribbon).
    QList<RibbonSlider*> Sliders(int id) const;
    // Sets every slider with this id to pos (the ribbon clamps it into the slider's range).
    void PositionSliders(int id, int pos) const;
    // The position of the last slider with this id; false (and *pPos untouched) when there is
    // none.
    bool LastSliderPos(int id, int* pPos) const;

    // For a display whose divisor is the Sensitivity slider's position used unchanged (waveform,
    // waterfall); store hands the value to the renderer. Creation: the stored value as it is, and
    // every Sensitivity slider on it.
    void LoadPlainSensitivity(const std::function<void(int)>& store,
                              const IntSetting& setting) const;
    // The command: the last Sensitivity slider's position (without one: where current stands), at
    // least 1, handed to store and saved.
    void TakePlainSensitivity(int current, const std::function<void(int)>& store,
                              const IntSetting& setting) const;
    // Routing of a display that answers Sensitivity alone: an update request leaves it enabled,
    // the command runs onSensitivity; any other id goes to the base.
    bool RouteSensitivityOnly(int id, CmdUI* pCmdUI, const std::function<void()>& onSensitivity);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Watches the top-level window's exposure (minimised, on another workspace, covered whole).
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Client size in logical pixels from the last resize; written by the UI thread, read by the
    // worker at the start of each frame.
    std::atomic<float> _fWidth{0.0f};
    std::atomic<float> _fHeight{0.0f};

    QWindow* _pWatchedWindow = nullptr; // the top-level window whose exposure is watched
    bool _bEverSeen = false;            // that window has been on screen
    RibbonBar* _pRibbon;                // not owned
    DrawSurface _surface;
    ScopeRenderer* _pRenderer = nullptr; // Attach; the display owns it

private:
    // UI thread: reads the refresh rate of the window's screen.
    void UpdateFrameInterval();
    // UI thread: tells the surface whether the picture can be seen (its top-level window exposed
    // and not minimised).
    void UpdateOnScreen();
    // Draws the results waiting as the frame of the period that holds now (the time the caller
    // decided to draw: the drawing itself may take it into the next period).
    void DrawWaiting(Clock::time_point now);
    // Applies the window's client size and pixel ratio to the surface and redraws (UI thread).
    void ResizeSurface();
    // Redraw's body; the caller holds _mxFrame. settled: called from the event loop, so the
    // display's first picture may be drawn now.
    void DrawIdleLocked(bool settled = false);
    // Whether anyone can see the display: shown, not covered, not a tab behind the front one.
    bool InSight() const;

    qreal _dPaintedDpr = 1.0;           // UI thread: the pixel ratio last told to the surface
    bool _bIdleDrawn = false;           // UI thread: the first idle frame has been drawn
    bool _bIdlePosted = false;          // UI thread: the first one waits in the event loop
    bool _bIdlePending = false;         // UI thread: an idle frame waits for the display to show
    std::atomic<bool> _bCreated{false}; // set by Create on the UI thread, read by the worker
    std::atomic<bool> _bShownResults{false}; // HasShownResults(); set by the worker
    mutable std::mutex _csOptions;           // guards _options
    // The frame lock: held by the worker around each frame (ScopeRenderer::DrawFrame) and by the UI
    // thread around each idle frame (with the surface's resize before it), so that the two never
    // draw or touch the renderer's per-frame state at once. Held for one frame at most; taken
    // before the surface's own lock, never inside it.
    std::mutex _mxFrame;
    DisplayOptions _options;
    // Its interval written by the UI thread; the rest the worker's alone.
    FramePacer _pacer;

    // ---- Cursor readout ----
    // While DisplayOptions::_bCursorReadout is on, the control follows the pointer over its
    // picture and asks ReadoutAt what lies under it. The answer shows in a small box beside the
    // pointer, painted by paintEvent over the copied picture and never into the surface's frames
    // (Snapshot and the exports hold the picture alone), and goes out as ReadoutChanged.
public:
    // What the pointer is over, as text ("1.234 kHz  live -42.1 dBFS"; several traces read give a
    // line each, which ReadoutChanged joins with "; "); nothing shows no box and an empty
    // readout. The base has nothing; a display overrides it.
    //
    // Contract for a display: UI thread only. clientPos is in the picture's logical pixels (origin
    // its top-left corner, the coordinates frames are drawn in; the pixel (c, r) spans
    // [c, c + 1) x [r, r + 1)). It runs on every pointer move and about every
    // kReadoutIntervalMs while the pointer rests (so that arriving frames show), so it must be
    // cheap; whatever it reads of the worker's data it reads under a lock the display names. It
    // runs only while the option is on, so a display may keep what it needs for it only then.
    virtual std::optional<QString> ReadoutAt(QPointF clientPos) const;
    // The readout the box shows now (empty: none). UI thread.
    QString Readout() const { return _sReadout; }
    // Where the box lies, in widget coordinates; empty while none shows. UI thread.
    QRect ReadoutBox() const { return _rcReadout; }
    // The readout is asked again this often while the pointer rests on the picture, and
    // ReadoutChanged goes out at most about this often while the text changes with the frames.
    static constexpr int kReadoutIntervalMs = 100;

signals:
    // The readout's text when it changes (throttled as above; a pointer move updates the box at
    // once); empty when the pointer leaves the picture or the option goes off. UI thread.
    void ReadoutChanged(const QString& text);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // SetDisplayOptions: starts or stops following the pointer.
    void ApplyReadoutOption(bool on);
    // Asks ReadoutAt again for the pointer's place, moves the box and sends the text when due
    // (at once when force).
    void UpdateReadout(bool force);
    void PaintReadout(QPainter& painter, const QRegion& exposed) const;
    void OnReadoutTimer();

    // All UI thread.
    bool _bReadoutOn = false;
    std::optional<QPointF> _ptPointer; // picture coordinates while the pointer is over it
    QString _sReadout;                 // what the box shows
    QString _sReadoutSent;             // what ReadoutChanged last said
    QRect _rcReadout;                  // the box, widget coordinates
    Clock::time_point _stReadoutSent{};
    QTimer _tmReadout; // runs while the pointer is over the picture with the option on
};
