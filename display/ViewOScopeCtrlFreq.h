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
    // What the pointer at clientPos is over, on the axes of the last frame: the frequency and
    // level there, and the nearest bin's level ("1.234 kHz  -42.1 dBFS  (bin 115, 1.238 kHz:
    // -40.2 dBFS)"). Nothing before the first frame or off the picture. UI thread.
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

protected:
    // Loads the settings and positions the ribbon sliders.
    bool OnCreate() override;

private:
    std::function<void()> _onClearScreen; // UI thread
    SpectrumRenderer _renderer;
};
