/*
 * Turns the newest analysis result into a waveform frame. TakeResult copies samples and
 * sensitivity into the taken slot, and DrawFrame or SkipFrame moves them into the shown slot,
 * which DrawTrace reads. DrawTrace lets the picture write pixels directly when the surface allows
 * it and otherwise repeats the same layers with drawing calls. Idle frames redraw the shown slot,
 * so it has to stay filled between results.
 */
#include "display/WaveformRenderer.h"

#include "display/geometry/GridGeometry.h"
#include "display/geometry/WaveformGeometry.h"
#include "dsp/SpectrumRecord.h"

#include <utility>

WaveformRenderer::WaveformRenderer(DrawSurface& surface)
    : ScopeRenderer(surface), _picture({kClearColour, kBrushFill, kBrushGrid}) {}

WaveformRenderer::~WaveformRenderer() = default;

void WaveformRenderer::TakeResult(const SpectrumRecord& record, const DisplayOptions&) {
    // Each frame replaces the whole picture: only the newest result shows.
    // The trace is the first 512 samples of the block, whatever the transform's size; a shorter
    // block shows none.
    constexpr uint32_t kTrace = 512;
    const uint32_t n = record._nSamples >= kTrace ? kTrace : 0;
    // With n = 0 this empties the samples, so a short block clears the trace instead of leaving
    // the previous one.
    _vSamples.assign(record._pSamples, record._pSamples + n);
    // Kept with the samples, so that a later idle redraw scales them as they were taken.
    _iTakenSensitivity = _iSensitivity.load();
    _bTaken = true;
}

void WaveformRenderer::DrawFrame(const DisplayOptions&) {
    // Without a new result no frame is opened and the surface keeps its picture.
    if (!std::exchange(_bTaken, false))
        return;
    // The taken samples become the shown ones; the next TakeResult overwrites the old storage.
    std::swap(_vShown, _vSamples);
    _iShownSensitivity = _iTakenSensitivity;
    // The swap above has already happened, so a result whose frame fails to open still shows in
    // the next idle frame.
    if (_surface.BeginDraw())
        DrawTrace();
    _surface.EndDraw();
}

// Hands the result over as DrawFrame does but draws nothing, so that the next idle frame shows it.
void WaveformRenderer::SkipFrame(const DisplayOptions&) {
    if (std::exchange(_bTaken, false)) {
        std::swap(_vShown, _vSamples);
        _iShownSensitivity = _iTakenSensitivity;
    }
}

// Opens and closes no frame itself, unlike DrawFrame, so one must already be open.
void WaveformRenderer::DrawIdleFrame(const DisplayOptions&) {
    DrawTrace();
}

void WaveformRenderer::DrawTrace() {
    const float width = _surface.Width();
    const float height = _surface.Height();
    const auto n = uint32_t(_vShown.size());
    // Grows only, so the vector may be longer than the trace: the first 512 samples give 522
    // points. Loops must stop at n, not at its size.
    if (_pPoints.size() < size_t(n))
        _pPoints.assign(size_t(n) + 10, ScopePoint{});
    if (n > 0) {
        WaveformGeometry::Points(_vShown.data(), n, width, height, _iShownSensitivity,
                                 _pPoints.data());
    }
    bool written = false;
    if (_surface.CanWritePixels()) {
        _figures.width = int(width);
        _figures.height = int(height);
        _figures.gridColumns = GridGeometry::VerticalLines(width);
        _figures.gridRows = GridGeometry::HorizontalFromMiddle(height);
        _vTrace.clear();
        for (uint32_t i = 0; i < n; ++i)
            _vTrace.emplace_back(_pPoints[i].x, _pPoints[i].y);
        written = _picture.Draw(_surface, _figures, _vTrace.data(), int(n));
    }
    // Drawing calls change pixels the picture does not track, so it must forget them first. The
    // grid goes last to lie over the trace, as in the direct path.
    if (!written) {
        _picture.Forget();
        _surface.Clear(kClearColour);
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const ScopePoint& a = _pPoints[i];
            const ScopePoint& b = _pPoints[i + 1];
            _surface.DrawLine(QPointF(a.x, a.y), QPointF(b.x, b.y), kBrushFill, 1.0f);
        }
        DrawGrid();
    }
}

void WaveformRenderer::DrawGrid() {
    const float width = _surface.Width();
    const float height = _surface.Height();
    _vGridColumns = GridGeometry::VerticalLines(width);
    for (int x : _vGridColumns)
        _surface.DrawVLine(float(x), 0.0f, height, kBrushGrid);
    _vGridRows = GridGeometry::HorizontalFromMiddle(height);
    for (int y : _vGridRows)
        _surface.DrawHLine(0.0f, width, float(y), kBrushGrid);
}
