#pragma once

#include "display/geometry/DisplayOptions.h"
#include "platform/draw/DrawSurface.h"

#include <QColor>

#include <cstdint>

struct SpectrumRecord;

// What draws a display's picture: one per display control, owned by it, drawing on the control's
// DrawSurface. The control (the widget) keeps events, commands, sliders and the cursor readout's
// box; the renderer keeps the display's per-frame state and draws frames from the results it
// took. It never calls a QWidget or QObject method: it draws into the surface's back buffer, and
// the surface asks the UI thread to repaint with a queued call.
//
// Threads and locks (the control enforces them):
//  - TakeResult: the analysis worker, outside the control's frame lock (it must not touch what
//    an idle frame uses);
//  - DrawFrame: the analysis worker, under the frame lock: draws everything taken since the last
//    frame as one frame and forgets it;
//  - DrawIdleFrame, SetSampleRate: the UI thread, under the frame lock;
//  - the display options arrive as an argument, copied by the control under its own lock (the
//    copy DrawFrame gets is handed over under the frame lock).
// Each renderer names what else it shares with the UI thread (its settings as atomics, the
// cursor readout's data under a lock of its own).
class ScopeRenderer {
public:
    // Drawing resources common to the displays.
    static inline const QColor kBrushWhite{255, 255, 255};
    static inline const QColor kBrushFill{255, 201, 14};
    static inline const QColor kBrushGrid{100, 100, 100};
    static inline const QColor kClearColour{0, 0, 64}; // also the window background
    static constexpr LabelFormat kLabelFormatBottom{LabelFormat::Paragraph::Far};
    static constexpr LabelFormat kLabelFormatTop{LabelFormat::Paragraph::Near};

    // surface: the control's, outliving the renderer.
    explicit ScopeRenderer(DrawSurface& surface) : _surface(surface) {}
    virtual ~ScopeRenderer() = default;
    ScopeRenderer(const ScopeRenderer&) = delete;
    ScopeRenderer& operator=(const ScopeRenderer&) = delete;

    // Keeps what the display needs of one result (the record is valid only during the call); it
    // is drawn with the next frame.
    virtual void TakeResult(const SpectrumRecord& record, const DisplayOptions& options) = 0;
    // Draws the results taken since the last frame as one frame (opening and publishing the
    // surface's frame itself); nothing when none were taken.
    virtual void DrawFrame(const DisplayOptions& options) = 0;
    // The same frame when nobody can see the window: what was taken becomes the display's state
    // without a picture being drawn, where the next frame shows it whole. The default draws it,
    // as a display whose picture is a history (the waterfall's rows) must.
    virtual void SkipFrame(const DisplayOptions& options) { DrawFrame(options); }
    // The idle frame: the picture as it stands without a new result, drawn anew at the surface's
    // current size (the backdrop, and the data kept that is still valid at that size). Called
    // with the surface open for drawing (between BeginDraw, which returned true, and EndDraw).
    virtual void DrawIdleFrame(const DisplayOptions& options) = 0;
    // The rate of the capture whose results will come, for the labels before the first result.
    // The default draws nothing that depends on the rate.
    virtual void SetSampleRate(uint32_t hertz) { (void)hertz; }

protected:
    DrawSurface& _surface;
};
