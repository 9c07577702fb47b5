#pragma once

#include "display/SpectrumRenderer.h"
#include "display/ViewOScopeCtrl.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>

// The spectrum display. Each transform result draws the magnitude spectrum as an amber area
// resting 10 pixels above the bottom edge, a grey 100-pixel grid over it, frequency labels every
// 100 pixels and a maroon 3-pixel line at each frequency marker. Spectra pile up until the picture
// is wiped (see SpectrumClearSchedule): at refresh interval 0 every frame wipes; at R seconds the
// spectra of one R-second span form an envelope. Frames that wiped get white labels at the top
// and bottom, the others a maroon label at the bottom. Whether a result wipes is decided for each
// result, with the clock read when it was taken, also when several are drawn as one frame
// (SpectrumRenderer draws them).
//
// The idle frame (Redraw: a resize, new display options, Clear Screen, markers changed by the
// dialog) is the picture a clearing frame without a spectrum leaves: white labels at the top and
// the bottom, the grid and the marker lines, no amber; the pile starts again from it (the span of
// the refresh interval goes on).
//
// Commands (routed by the spectrum's frame): Sensitivity (ID_SLD_SENSITIVITY), Refresh Interval
// (ID_SD_REFRESHINTERVAL), Clear Screen (ID_CLS: redraws at once, and the next frame wipes too).
// Settings live in the profile (Settings::Sensitivity, Settings::RefreshInterval). The markers
// are the list the display is given (Markers()); the shell loads, edits and saves them, and calls
// Redraw when they changed.
//
// Zoom and pan (UI thread): the mouse wheel zooms the frequency axis about the pointer (on the
// axis's own scale, linear or logarithmic), Ctrl+wheel the dBFS scale about the pointer's level;
// dragging with the left button pans both (a press without moving stays a click), Shift+drag
// draws a box and zooms to it; a double click or Home shows the whole axes again. Each change is
// drawn at once and goes out as ViewChanged (the shell hands it to the other displays and keeps
// it in the profile). The linear amplitude scale has no level zoom: its height is Sensitivity's.
//
// Threads: the renderer's parts on the analysis worker (see SpectrumRenderer); creation, commands
// and the readout on the UI thread.
class ViewOScopeCtrlFreq : public ViewOScopeCtrl {
    Q_OBJECT
public:
    using UtcClock = SpectrumRenderer::UtcClock;

    static inline const QColor kBrushMarker = SpectrumRenderer::kBrushMarker;
    static inline const QColor kBrushAverage = SpectrumRenderer::kBrushAverage;
    static inline const QColor kBrushPeak = SpectrumRenderer::kBrushPeak;
    static constexpr int32_t kDefaultSensitivity = SpectrumRenderer::kDefaultSensitivity;
    static constexpr int32_t kDefaultRefreshInterval = SpectrumRenderer::kDefaultRefreshInterval;

    // clock: empty for the system's UTC clock; tests pass a fake one.
    explicit ViewOScopeCtrlFreq(RibbonBar* pRibbon, QWidget* parent = nullptr, UtcClock clock = {});
    ~ViewOScopeCtrlFreq() override;

    // Handles the three commands above (update requests leave them enabled).
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // UI thread.
    void OnSensitivity();
    void OnRefreshInterval();
    void OnClearScreen();
    // Also called by Clear Screen, after the wipe is requested: what else the program clears
    // with it (held peaks and averages of the analysis). UI thread; empty by default.
    void SetClearScreenHook(std::function<void()> hook) { _onClearScreen = std::move(hook); }

    int32_t Sensitivity() const { return _renderer.Sensitivity(); }
    void ShowSliders() const override;
    int32_t RefreshInterval() const { return _renderer.RefreshInterval(); }
    // Hertz: the sample rate of the last spectrum drawn; before the first, the rate given to
    // SetSampleRate (the default capture rate until then). Any thread.
    uint32_t SampleRate() const { return _renderer.SampleRate(); }
    // What the pointer at clientPos is over, on the axes of the last frame: the frequency of the
    // nearest bin, the trace drawn nearest the pointer there (live, average, peak, a shown
    // reference or the target, by its name) and its level ("1.238 kHz  live -40.2 dBFS"); with
    // every channel drawn on its own, or two or more references and target shown, one such line
    // per trace. In the difference view, the difference drawn at that bin on the view's scale
    // ("1.238 kHz  live - Room 1: +3.2 dB"; one line per channel drawn on its own). Nothing
    // before the first frame or off the picture. UI thread.
    std::optional<QString> ReadoutAt(QPointF clientPos) const override;
    // The markers the display draws (any thread; each frame copies the list once). Whoever
    // changes them calls Redraw, so that the lines of removed markers leave the picture.
    MarkerList& Markers() { return _renderer.Markers(); }
    // The stored references, the target and the difference view drawn over the spectrum (null:
    // none), redrawn at once. UI thread.
    void SetReferences(ReferenceOverlayPtr overlay);
    ReferenceOverlayPtr References() const { return _renderer.References(); }
    // The last result drawn, to be stored as a trace (none before the first). UI thread.
    std::optional<SpectrumRenderer::Levels> LastLevels() const { return _renderer.LastLevels(); }
    bool HasLastLevels() const { return _renderer.HasLastLevels(); }
    // The last frame's difference from the reference, per bin (empty while the view is off).
    std::vector<double> LastDifference() const { return _renderer.LastDifference(); }

    // The axes the spectrum is drawn on now (the last frame's rate and size, the options' zoom),
    // in picture coordinates. UI thread.
    FrequencyAxis CurrentFrequencyAxis() const;
    AmplitudeAxis CurrentAmplitudeAxis() const;
    // The picture as vector drawing (SpectrumRenderer::PaintVector) on painter, size logical
    // pixels. UI thread.
    void PaintVector(QPainter& painter, QSizeF size);
    // Shows these views (drawn at once) and sends ViewChanged when they differ from the options'.
    void SetView(const FrequencyView& frequency, const LevelView& level);
    // Both axes whole again (double click, Home).
    void ResetView() { SetView({}, {}); }
    // Wheel steps (one notch 1, up positive) zoom in by this factor each.
    static constexpr double kZoomPerStep = 0.8;

signals:
    // The user zoomed or panned: the views now shown (whole: {}).
    void ViewChanged(const FrequencyView& frequency, const LevelView& level);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Loads the settings and positions the ribbon sliders.
    bool OnCreate() override;

private:
    // The pointer's place in the picture (widget position less the client's corner).
    QPointF PicturePoint(QPointF widgetPos) const;

    std::function<void()> _onClearScreen; // UI thread
    // A left-button gesture in progress (UI thread): where it began, the views then, and whether
    // it has moved far enough to be a pan, or is a box (Shift).
    struct Gesture {
        QPointF start;
        QPointF now;
        FrequencyView frequency;
        LevelView level;
        bool box = false;
        bool moving = false;
    };
    std::optional<Gesture> _gesture;
    SpectrumRenderer _renderer;
};
