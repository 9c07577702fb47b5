/*
 * Turns a frame's grid, labels, markers, area tops, traces and readouts into pixels, either by
 * rewriting just the pixels that may have changed or by painting all layers through the surface.
 * Draw rasterises the fixed figures and the readout text into masks when they change, swaps the
 * last frame's area and traces aside, and writes the rows where old and new differ. The colour of
 * a written pixel comes from Value, which reads the new state, so that state must be complete
 * before the first write. DrawThrough paints the same layers bottom to top and drops what Draw
 * remembered, so the next Draw starts whole.
 */
#include "display/MeasuredSpectrumPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace {

// Shared by both drawing paths, doubled for the backdrop's bar and used on either side of x in
// DrawThrough, so that a wide marker is 3 pixels in each: x = 100 covers 98.5 to 101.5.
constexpr float kMarkerHalfWidth = 1.5f;

// width empty spans.
const std::vector<MeasuredSpectrumPicture::Span>& NoSpans(int width) {
    // Kept per thread so that repeated calls reuse the memory. The returned reference holds these
    // empty spans until the next call on the same thread, so callers copy from it at once.
    thread_local std::vector<MeasuredSpectrumPicture::Span> none;
    none.assign(size_t(width), {});
    return none;
}

// The rows that a trace's span going from a to b changes, as two spans (either may be empty): a
// dense trace's spans are tall and move a little from frame to frame, so the rows both hold stay.
std::pair<MeasuredSpectrumPicture::Span, MeasuredSpectrumPicture::Span>
Changed(MeasuredSpectrumPicture::Span a, MeasuredSpectrumPicture::Span b) {
    // With one side empty, the other is the whole change: a line that appears writes its new rows,
    // one that vanishes writes its old rows.
    if (a.lo >= a.hi)
        return {b, {}};
    if (b.lo >= b.hi)
        return {a, {}};
    if (a.hi <= b.lo || b.hi <= a.lo)
        return {a, b}; // apart: the old one goes, the new one comes
    // The spans overlap, so just the rows between the two tops and between the two bottoms differ:
    // [10, 50) to [12, 53) gives [10, 12) and [50, 53). It also holds when one lies inside the
    // other, and equal spans give two empty ones.
    return {{std::min(a.lo, b.lo), std::max(a.lo, b.lo)},
            {std::min(a.hi, b.hi), std::max(a.hi, b.hi)}};
}

} // namespace

// The colours are converted to QRgb once, because Value returns one for each pixel written; the
// QColor set stays for DrawThrough, whose surface operations take colours in that form.
MeasuredSpectrumPicture::MeasuredSpectrumPicture(Colours colours)
    : _colours(colours), _rgbClear(colours.clear.rgb()), _rgbFill(colours.fill.rgb()),
      _rgbGrid(colours.grid.rgb()), _rgbLabel(colours.label.rgb()),
      _rgbBox(colours.readoutBox.rgb()), _rgbText(colours.readoutText.rgb()) {}

bool MeasuredSpectrumPicture::BuildBackdrop(DrawSurface& surface, const Figures& figures) {
    const int w = figures.width, h = figures.height;
    // Cleared before the backdrop is touched, so that a build which stops halfway leaves nothing
    // known and the next Draw builds it anew.
    _figures = Figures{};
    _backdrop.Reset(w, h);
    for (const int x : figures.gridColumns) {
        if (const auto line = DrawSurface::VLinePixels(float(x), 0.0f, float(h), w, h))
            _backdrop.Mark(*line, kGrid);
    }
    for (const int y : figures.gridRows) {
        if (const auto line = DrawSurface::HLinePixels(0.0f, float(w), float(y), w, h))
            _backdrop.Mark(*line, kGrid);
    }
    for (const float x : figures.markers) {
        if (figures.thinMarkers) {
            // The column that holds x, so 12.7 marks column 12; a marker outside the picture is
            // skipped. Its separate code lets Value test it after the traces and the area, which
            // therefore hide it.
            const int column = int(std::floor(x));
            if (column >= 0 && column < w)
                _backdrop.Mark(QRect(column, 0, 1, h), kMarkerBehind);
        } else if (!_backdrop.MarkVerticalBar(x, 2.0f * kMarkerHalfWidth, kMarker)) {
            return false;
        }
    }
    for (const Label& label : figures.labels) {
        const auto runs = surface.TextPixels(label.text, label.box, label.format);
        if (!runs)
            return false;
        for (const QRect& run : *runs)
            _backdrop.Mark(run, label.marker ? kMarker : kLabel);
    }
    // Stored after the last mark succeeded: from here on, equality with _figures means that the
    // backdrop can be reused.
    _figures = figures;
    _rgbMarker = figures.markerColour.rgb();
    return true;
}

// Rasterises each readout's text into a byte mask over its box, so that Value can tell text from
// box by one lookup. The boxes are clipped to the size in _figures, so the backdrop has to be
// built first.
bool MeasuredSpectrumPicture::BuildReadouts(DrawSurface& surface, std::span<const Label> readouts) {
    _vReadouts.resize(readouts.size());
    _rcReadouts = QRect();
    for (size_t i = 0; i < readouts.size(); ++i) {
        const Label& label = readouts[i];
        DrawnReadout& drawn = _vReadouts[i];
        const QRect rect = label.box.toAlignedRect() & QRect(0, 0, _figures.width, _figures.height);
        const auto runs = surface.TextPixels(label.text, label.box, label.format);
        if (!runs) {
            _vReadouts.clear();
            _rcReadouts = QRect();
            return false;
        }
        drawn.text.assign(size_t(rect.width()) * size_t(std::max(rect.height(), 0)), 0);
        for (const QRect& run : *runs) {
            // Text that runs past the clipped box is cut off here, which keeps the mask index in
            // range. QRect's bottom and right are the last pixels inside, hence the inclusive
            // loops.
            const QRect inside = run & rect;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    drawn.text[size_t(y - rect.top()) * size_t(rect.width()) +
                               size_t(x - rect.left())] = 1;
        }
        drawn.label = label;
        drawn.rect = rect;
        drawn.rgb = label.colour.isValid() ? label.colour.rgb() : _rgbText;
        _rcReadouts |= rect;
    }
    return true;
}

// Finds a pixel's colour by asking the layers from the top down and stopping at the first that
// holds it, so the order of the tests is the layering. DrawThrough paints in the reverse order,
// and a change to one must be made in the other too.
QRgb MeasuredSpectrumPicture::Value(int x, int y) const {
    // Every pixel written asks: the readouts' common bounds first, inline.
    if (x >= _rcReadouts.left() && x <= _rcReadouts.right() && y >= _rcReadouts.top() &&
        y <= _rcReadouts.bottom()) {
        // Searched from the back because a later readout lies over an earlier one. A pixel of the
        // box without text still returns the box colour, so nothing beneath shows through.
        for (auto r = _vReadouts.rbegin(); r != _vReadouts.rend(); ++r) {
            const QRect& rc = r->rect;
            if (x >= rc.left() && x <= rc.right() && y >= rc.top() && y <= rc.bottom())
                return r->text[size_t(y - rc.top()) * size_t(rc.width()) + size_t(x - rc.left())]
                           ? r->rgb
                           : _rgbBox;
        }
    }
    const uint8_t code = _backdrop.Row(y)[x];
    if (code == kLabel)
        return _rgbLabel;
    if (code == kMarker)
        return _rgbMarker;
    const size_t c = size_t(x);
    for (auto trace = _vTraces.rbegin(); trace != _vTraces.rend(); ++trace)
        if (trace->spans[c].Holds(y))
            return trace->rgb;
    if (code == kGrid)
        return _rgbGrid;
    // An area top equal to the height is met by no row, which is how a column without area is
    // given. With a top of 120 in 200 rows, rows 120 to 199 are filled.
    if (y >= _vAreaTop[c])
        return _rgbFill;
    return code == kMarkerBehind ? _rgbMarker : _rgbClear;
}

// Clamps the rows to the picture, since area tops and spans come from the caller. It doesn't
// report the pixels to the surface; Draw gathers them and marks them afterwards.
void MeasuredSpectrumPicture::WriteColumn(int x, int lo, int hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, _figures.height);
    QRgb* pixel = _pPixels + size_t(lo) * _nStride + size_t(x);
    for (int y = lo; y < hi; ++y, pixel += _nStride)
        *pixel = Value(x, y);
}

void MeasuredSpectrumPicture::WriteRect(DrawSurface& surface, QRect rect) {
    rect &= QRect(0, 0, _figures.width, _figures.height);
    if (rect.isEmpty())
        return;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb* row = _pPixels + size_t(y) * _nStride;
        for (int x = rect.left(); x <= rect.right(); ++x)
            row[x] = Value(x, y);
    }
    surface.MarkWritten(rect);
}

bool MeasuredSpectrumPicture::Draw(DrawSurface& surface, const Figures& figures, const Data& data) {
    const int w = figures.width, h = figures.height;
    if (!surface.CanWritePixels() || w != int(surface.Width()) || h != int(surface.Height()) ||
        !data.areaTop || data.areaTop->size() != size_t(w))
        return false;
    _pPixels = surface.PixelRow(0);
    _nStride = surface.PixelStride();
    // Besides new figures, a held area of another width forces a whole write, because the column
    // comparison below indexes the old tops by the new width. Forget works through the same test
    // by setting the known width to 0.
    const bool whole = !(figures == _figures) || _vAreaTop.size() != size_t(w);
    if (whole && !BuildBackdrop(surface, figures))
        return false;
    // Compared before BuildReadouts replaces the stored labels; the old boxes must be saved before
    // it as well.
    bool sameReadouts = _vReadouts.size() == data.readouts.size();
    for (size_t i = 0; sameReadouts && i < data.readouts.size(); ++i)
        sameReadouts = _vReadouts[i].label == data.readouts[i];
    // Where the readouts were: their pixels go back to what lies under them.
    _vOldReadoutRects.clear();
    if (!sameReadouts)
        for (const DrawnReadout& r : _vReadouts)
            _vOldReadoutRects.push_back(r.rect);
    if ((whole || !sameReadouts) && !BuildReadouts(surface, data.readouts)) {
        // The backdrop may already be new while the readouts are gone, so the state no longer
        // matches the pixels on the surface. Forgetting it makes the next Draw write everything.
        Forget();
        return false;
    }
    // Traces held for every column (empty spans where there is none), so Value needs no check.
    bool sameTraces = _vTraces.size() == data.traces.size();
    for (size_t i = 0; sameTraces && i < data.traces.size(); ++i)
        sameTraces = _vTraces[i].rgb == data.traces[i].colour.rgb();
    // Swapping keeps the last frame's state for comparison and recycles the buffers of the frame
    // before it.
    _vOldTop.swap(_vAreaTop);
    _vOldTraces.swap(_vTraces);
    _vAreaTop = *data.areaTop;
    _vTraces.resize(data.traces.size());
    for (size_t i = 0; i < data.traces.size(); ++i) {
        const Trace& trace = data.traces[i];
        _vTraces[i].rgb = trace.colour.rgb();
        // A trace with no spans, or with the wrong number of them, becomes empty in each column,
        // so the rows it had last frame are written over.
        _vTraces[i].spans =
            trace.spans && trace.spans->size() == size_t(w) ? *trace.spans : NoSpans(w);
    }
    // Old and new traces are paired by index, which needs an equal count. A new colour would also
    // affect the rows both spans hold, and Changed leaves those out.
    if (whole || !sameTraces) {
        WriteRect(surface, QRect(0, 0, w, h));
        return true;
    }
    // Each column's rows whose layer may have changed: between the old and new area tops, and
    // the old and new rows of each trace. The new state is in place, so every pixel written
    // shows it.
    // What was written is marked strip by strip: a trace that moves low in one part of the
    // picture and high in another then has much less to copy to the screen than their bounds.
    struct Written {
        int top, bottom, left, right;
    };
    std::array<Written, kDamageStrips> strips;
    // Inverted bounds mean an untouched strip: the first write sets all four by min and max, and
    // right < left later shows that there is nothing to mark.
    strips.fill({h, 0, w, -1});
    const auto write = [&](int x, Span r) {
        if (r.lo >= r.hi)
            return;
        WriteColumn(x, r.lo, r.hi);
        // As x is below w, the index stays below kDamageStrips. At a width of 800, columns 0 to 49
        // fall in strip 0 and column 799 in strip 15.
        Written& s = strips[size_t(x) * kDamageStrips / size_t(w)];
        s.top = std::min(s.top, r.lo);
        s.bottom = std::max(s.bottom, r.hi);
        s.left = std::min(s.left, x);
        s.right = std::max(s.right, x);
    };
    for (int x = 0; x < w; ++x) {
        const size_t c = size_t(x);
        const int oldTop = _vOldTop[c], newTop = _vAreaTop[c];
        // Rows below both tops are area before and after, so they stay: a top going from 100 to 90
        // writes rows 90 to 99.
        write(x, {std::min(oldTop, newTop), std::max(oldTop, newTop)});
        for (size_t i = 0; i < _vTraces.size(); ++i) {
            const auto [first, second] = Changed(_vOldTraces[i].spans[c], _vTraces[i].spans[c]);
            write(x, first);
            write(x, second);
        }
    }
    for (const Written& s : strips)
        if (s.right >= s.left)
            surface.MarkWritten(QRect(s.left, std::max(s.top, 0), s.right - s.left + 1,
                                      std::min(s.bottom, h) - std::max(s.top, 0)));
    // Unchanged readouts need no writing, because Value gave their own pixels to any column
    // written beneath them.
    if (!sameReadouts) {
        for (const QRect& rect : _vOldReadoutRects)
            WriteRect(surface, rect);
        for (const DrawnReadout& r : _vReadouts)
            WriteRect(surface, r.rect);
    }
    return true;
}

void MeasuredSpectrumPicture::DrawThrough(DrawSurface& surface, const Figures& figures,
                                          const Data& data) {
    // These operations bypass the pixel model, so what Draw knew would no longer describe the
    // surface.
    Forget();
    const float w = surface.Width(), h = surface.Height();
    surface.Clear(_colours.clear);
    if (data.areaTop) {
        for (size_t x = 0; x < data.areaTop->size(); ++x) {
            const float top = float((*data.areaTop)[x]);
            if (top >= h)
                continue;
            // Each column is filled as a flat step one pixel wide, from its top down to the bottom
            // edge.
            const QPointF cell[2] = {QPointF(float(x), top), QPointF(float(x + 1), top)};
            surface.FillAreaUnderPolyline(cell, 2, h, _colours.fill);
        }
    }
    for (const int x : figures.gridColumns)
        surface.DrawVLine(float(x), 0.0f, h, _colours.grid);
    for (const int y : figures.gridRows)
        surface.DrawHLine(0.0f, w, float(y), _colours.grid);
    if (figures.thinMarkers) {
        // Over the grid, down to the area's top.
        for (const float x : figures.markers) {
            const int column = int(std::floor(x));
            if (column < 0 || float(column) >= w)
                continue;
            const int top = data.areaTop && size_t(column) < data.areaTop->size()
                                ? (*data.areaTop)[size_t(column)]
                                : int(h);
            // The marker's column is its own: the area under it, the line above.
            if (top > 0)
                surface.DrawVLine(float(column) + 0.5f, -0.5f, float(top) - 0.5f,
                                  figures.markerColour);
            // The grid rows drawn above also crossed this column's area, so the area colour is
            // laid over them again.
            if (top < int(h))
                surface.DrawVLine(float(column) + 0.5f, float(top) - 0.5f, h - 0.5f, _colours.fill);
        }
    }
    for (const Trace& trace : data.traces) {
        if (!trace.spans)
            continue;
        for (size_t x = 0; x < trace.spans->size(); ++x) {
            const Span s = (*trace.spans)[x];
            // The line is as long as the span has rows: [12, 15) runs from 11.5 to 14.5.
            if (s.lo < s.hi)
                surface.DrawVLine(float(x) + 0.5f, float(s.lo) - 0.5f, float(s.hi) - 0.5f,
                                  trace.colour);
        }
    }
    // Thin markers were drawn beneath the traces, so the list is empty for them here; wide ones
    // come after the traces because they cover the data.
    for (const float x : figures.thinMarkers ? std::span<const float>() : figures.markers) {
        const QPointF bar[2] = {QPointF(x - kMarkerHalfWidth, 0.0),
                                QPointF(x + kMarkerHalfWidth, 0.0)};
        surface.FillAreaUnderPolyline(bar, 2, h, figures.markerColour);
    }
    for (const Label& label : figures.labels)
        surface.DrawText(label.text, label.box,
                         label.marker ? figures.markerColour : _colours.label, label.format);
    for (const Label& readout : data.readouts) {
        const QRectF box = readout.box;
        const QPointF edge[2] = {box.topLeft(), box.topRight()};
        surface.FillAreaUnderPolyline(edge, 2, float(box.bottom()), _colours.readoutBox);
        surface.DrawText(readout.text, box,
                         readout.colour.isValid() ? readout.colour : _colours.readoutText,
                         readout.format);
    }
}

// Converts float extents to half-open rows. Both end rows count, hence the + 1: 10.2 to 12.7 gives
// [10, 13), and a flat line at 10.2 still gets one row. Clamping makes a line wholly above or
// below the picture empty, and columns beyond the given extents stay empty.
void MeasuredSpectrumPicture::ToSpans(const std::vector<float>& minY,
                                      const std::vector<float>& maxY, int width, int height,
                                      std::vector<Span>& spans) {
    spans.assign(size_t(std::max(width, 0)), Span{});
    for (size_t x = 0; x < spans.size() && x < minY.size() && x < maxY.size(); ++x) {
        if (!std::isfinite(minY[x]))
            continue;
        const int lo = std::clamp(int(std::floor(minY[x])), 0, height);
        const int hi = std::clamp(int(std::floor(maxY[x])) + 1, 0, height);
        spans[x] = {lo, hi};
    }
}
