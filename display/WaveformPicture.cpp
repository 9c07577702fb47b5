/*
 * Draws the waveform frame straight into the surface's pixels, touching as few as it can. Draw
 * first works out everything that can fail, the new trace's pixels and, when the figures changed,
 * a new grid backdrop, and only then writes. While _bKnown holds, the surface equals _backdrop
 * with _vTrace over it, so a frame needs only to erase _vTrace and write the new pixels. Forget
 * ends that state, and the next successful Draw writes the whole picture.
 */
#include "display/WaveformPicture.h"

#include "platform/draw/DrawSurface.h"

#include <algorithm>

namespace {

enum Code : uint8_t { kNone, kGrid };
constexpr int kTileShift = 4; // 16 columns: one cache line of pixels

} // namespace

void WaveformPicture::Forget() {
    _figures = Figures{};
    _bKnown = false;
}

bool WaveformPicture::Draw(DrawSurface& surface, const Figures& figures, const QPointF* points,
                           int n) {
    if (!surface.CanWritePixels() || figures.width != int(surface.Width()) ||
        figures.height != int(surface.Height()))
        return false;
    const int w = figures.width, h = figures.height;
    _vNew.clear();
    for (int i = 0; i + 1 < n; ++i)
        if (!DrawSurface::LinePixels(points[i], points[i + 1], w, h, _vNew))
            return false;
    if (!(figures == _figures) || _backdrop.Width() != w || _backdrop.Height() != h) {
        // Built in a local, so that a grid line without pixels returns false with _backdrop and
        // _figures still matching each other.
        ScopeBackdrop backdrop;
        backdrop.Reset(w, h);
        for (const int x : figures.gridColumns) {
            const std::optional<QRect> line = DrawSurface::VLinePixels(float(x), 0, float(h), w, h);
            if (!line)
                return false;
            backdrop.Mark(*line, kGrid);
        }
        for (const int y : figures.gridRows) {
            const std::optional<QRect> line = DrawSurface::HLinePixels(0, float(w), float(y), w, h);
            if (!line)
                return false;
            backdrop.Mark(*line, kGrid);
        }
        _backdrop = std::move(backdrop);
        _figures = figures;
        _bKnown = false;
    }

    const QRgb clear = _colours.clear.rgba();
    const QRgb trace = _colours.trace.rgba();
    if (!_bKnown) {
        const QRgb grid = _colours.grid.rgba();
        for (int y = 0; y < h; ++y) {
            QRgb* row = surface.PixelRow(y);
            const uint8_t* codes = _backdrop.Row(y);
            for (int x = 0; x < w; ++x)
                row[x] = codes[x] == kNone ? clear : grid;
        }
        surface.MarkWritten(QRect(0, 0, w, h));
        // The full write has already covered the old trace, and its points may lie outside a
        // picture that has shrunk.
        _vTrace.clear();
    }

    // The rows each tile of columns changes, for the repaint.
    const size_t tiles = size_t((w >> kTileShift) + 1);
    // An untouched tile keeps top h and end 0, so the top < end test below skips it.
    _vTileTop.assign(tiles, h);
    _vTileEnd.assign(tiles, 0);
    const auto touch = [&](QPoint p) {
        const size_t t = size_t(p.x() >> kTileShift);
        _vTileTop[t] = std::min(_vTileTop[t], p.y());
        _vTileEnd[t] = std::max(_vTileEnd[t], p.y() + 1);
    };
    // Erasing comes before writing, because a pixel in both traces must end in the trace colour.
    // The clear colour is the right one to put back, since _vTrace never holds a grid pixel.
    for (const QPoint p : _vTrace) {
        surface.PixelRow(p.y())[p.x()] = clear;
        touch(p);
    }
    _vTrace.clear();
    for (const QPoint p : _vNew) {
        if (_backdrop.Row(p.y())[p.x()] != kNone)
            continue; // the grid lies over the trace
        surface.PixelRow(p.y())[p.x()] = trace;
        _vTrace.push_back(p);
        touch(p);
    }
    // A full write has already marked the whole picture.
    if (_bKnown) {
        for (size_t t = 0; t < tiles; ++t)
            if (_vTileTop[t] < _vTileEnd[t])
                surface.MarkWritten(QRect(int(t) << kTileShift, _vTileTop[t], 1 << kTileShift,
                                          _vTileEnd[t] - _vTileTop[t]));
    }
    _bKnown = true;
    return true;
}
