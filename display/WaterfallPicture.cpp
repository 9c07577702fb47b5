/*
 * Keeps a map with one code per pixel for the fixed figures and uses it to write wipes and data
 * rows directly into the surface's pixels. A frame runs Begin, then Clear when the picture is
 * wiped, WriteRow for its rows, and End. Begin rebuilds the map when the figures changed, Clear
 * paints the map through the palette, WriteRow fills only pixels coded kNone, and End paints new
 * figures that no Clear has drawn yet. _bKnown, _bStamp and _iDataEnd carry the picture's state
 * from frame to frame.
 */
#include "display/WaterfallPicture.h"

#include "platform/draw/DrawSurface.h"

#include <algorithm>

namespace {

// Indexes into _vPalette. kSwatch stays last because swatch i has code kSwatch + i: 64 swatches
// take codes 4 to 67 of the 68 entries. kPanel has the clear colour but its own code, so data rows
// skip it.
enum Code : uint8_t { kNone, kGrid, kLabel, kPanel, kSwatch };

} // namespace

void WaterfallPicture::Forget() {
    // Width 0 equals no real picture's figures, so the next successful Begin builds the map again
    // and sets _bStamp.
    _figures = Figures{};
    _bKnown = false;
}

bool WaterfallPicture::Begin(DrawSurface& surface, const Figures& figures) {
    if (!surface.CanWritePixels() || figures.width != int(surface.Width()) ||
        figures.height != int(surface.Height()))
        return false;
    _vPalette[kNone] = _colours.clear.rgba();
    _vPalette[kGrid] = _colours.grid.rgba();
    _vPalette[kLabel] = _colours.label.rgba();
    _vPalette[kPanel] = _colours.clear.rgba();
    if (figures.legendColours.size() > size_t(kMostSwatches) ||
        figures.legendColours.size() != figures.legendSwatches.size())
        return false;
    for (size_t i = 0; i < figures.legendColours.size(); ++i)
        _vPalette[kSwatch + i] = figures.legendColours[i];
    if (figures == _figures && _backdrop.Width() == figures.width &&
        _backdrop.Height() == figures.height)
        return true;

    const int w = figures.width, h = figures.height;
    // Built aside and moved in at the end, so that a failure on the way leaves the old map and
    // _figures matching each other.
    ScopeBackdrop backdrop;
    backdrop.Reset(w, h);
    for (const int x : figures.gridColumns) {
        const std::optional<QRect> line = DrawSurface::VLinePixels(float(x), 0.0f, float(h), w, h);
        if (!line)
            return false;
        backdrop.Mark(*line, kGrid);
    }
    for (const int y : figures.gridRows) {
        const std::optional<QRect> line = DrawSurface::HLinePixels(0.0f, float(w), float(y), w, h);
        if (!line)
            return false;
        backdrop.Mark(*line, kGrid);
    }
    for (size_t i = 0; i < figures.labelTexts.size(); ++i) {
        const std::optional<std::vector<QRect>> runs = surface.TextPixels(
            figures.labelTexts[i], figures.labelBoxes[i], LabelFormat{LabelFormat::Paragraph::Far});
        if (!runs)
            return false;
        for (const QRect& run : *runs)
            backdrop.Mark(run, kLabel);
    }
    if (!figures.legendPanel.isEmpty()) {
        backdrop.Mark(figures.legendPanel, kPanel);
        for (size_t i = 0; i < figures.legendSwatches.size(); ++i)
            backdrop.Mark(figures.legendSwatches[i], uint8_t(kSwatch + i));
        for (size_t i = 0; i < figures.legendTexts.size(); ++i) {
            const std::optional<std::vector<QRect>> runs =
                surface.TextPixels(figures.legendTexts[i], figures.legendBoxes[i],
                                   LabelFormat{LabelFormat::Paragraph::Far});
            if (!runs)
                return false;
            for (const QRect& run : *runs)
                backdrop.Mark(run, kLabel);
        }
    }
    _backdrop = std::move(backdrop);
    _figures = figures;
    // The old figures stay where no row or wipe comes (as when each frame draws them anew).
    _bKnown = false;
    _bStamp = true;
    return true;
}

void WaterfallPicture::Clear(DrawSurface& surface) {
    const int w = _backdrop.Width();
    // With rows 0 to 99 written, _iDataEnd is 100 and only those rows are repainted; while _bKnown
    // is false the whole height is.
    const int rows = _bKnown ? std::min(_iDataEnd, _backdrop.Height()) : _backdrop.Height();
    for (int y = 0; y < rows; ++y) {
        QRgb* row = surface.PixelRow(y);
        const uint8_t* codes = _backdrop.Row(y);
        for (int x = 0; x < w; ++x)
            row[x] = _vPalette[codes[x]];
    }
    if (rows > 0)
        surface.MarkWritten(QRect(0, 0, w, rows));
    _bKnown = true;
    _bStamp = false;
    _iDataEnd = 0;
}

void WaterfallPicture::WriteRow(DrawSurface& surface, int y, const std::vector<QRect>& spans,
                                const std::vector<QRgb>& colours) {
    if (y < 0 || y >= _backdrop.Height())
        return;
    QRgb* row = surface.PixelRow(y);
    const uint8_t* codes = _backdrop.Row(y);
    int from = _backdrop.Width(), to = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const QRgb colour = colours[i];
        const int x0 = std::max(spans[i].left(), 0);
        // QRect::right() is inclusive, hence the + 1: at width 800, a span from 796 to 805 gives
        // x1 = 800 and covers 796 to 799.
        const int x1 = std::min(spans[i].right() + 1, _backdrop.Width());
        for (int x = x0; x < x1; ++x)
            if (codes[x] == kNone)
                row[x] = colour;
        from = std::min(from, x0);
        to = std::max(to, x1);
    }
    if (from < to)
        surface.MarkWritten(QRect(from, y, to - from, 1));
    _iDataEnd = std::max(_iDataEnd, y + 1);
}

void WaterfallPicture::End(DrawSurface& surface) {
    if (!_bStamp)
        return;
    _bStamp = false;
    // Each pixel takes its final code from the map, so overlapping rectangles come out the same in
    // any order, and data outside them stays.
    for (const QRect& rect : _backdrop.Marked()) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            QRgb* row = surface.PixelRow(y);
            const uint8_t* codes = _backdrop.Row(y);
            for (int x = rect.left(); x <= rect.right(); ++x)
                row[x] = _vPalette[codes[x]];
        }
        surface.MarkWritten(rect);
    }
}
