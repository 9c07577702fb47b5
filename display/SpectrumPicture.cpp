#include "display/SpectrumPicture.h"

#include "platform/draw/DrawSurface.h"

#include <algorithm>

namespace {

constexpr float kMarkerHalfWidth = 1.5f;
constexpr int kTile = 16; // columns written together: one cache line of pixels

} // namespace

void SpectrumPicture::Forget() {
    _figures = Figures{};
    _bKnown = false;
    _bOrdered = false;
}

bool SpectrumPicture::BuildBackdrop(DrawSurface& surface, const Figures& figures) {
    const int w = figures.width, h = figures.height;
    _backdrop.Reset(w, h);
    _figures = Figures{}; // until the build succeeds
    for (const int x : figures.gridColumns) {
        const std::optional<QRect> line = DrawSurface::VLinePixels(float(x), 0.0f, float(h), w, h);
        if (!line)
            return false;
        _backdrop.Mark(*line, kGrid);
    }
    for (const int y : figures.gridRows) {
        const std::optional<QRect> line = DrawSurface::HLinePixels(0.0f, float(w), float(y), w, h);
        if (!line)
            return false;
        _backdrop.Mark(*line, kGrid);
    }
    // Labels lie over the grid (a top label keeps the grid under it in mind: a frame that does
    // not clear draws the grid over it again); bottom labels are drawn by every frame, so they lie
    // over the top ones; marker lines over everything.
    _nLabelsBegin = _backdrop.Marked().size();
    const LabelFormat top{LabelFormat::Paragraph::Near};
    const LabelFormat bottom{LabelFormat::Paragraph::Far};
    for (const LabelFormat format : {top, bottom}) {
        for (size_t i = 0; i < figures.labelTexts.size(); ++i) {
            const std::optional<std::vector<QRect>> runs =
                surface.TextPixels(figures.labelTexts[i], figures.labelBoxes[i], format);
            if (!runs)
                return false;
            for (const QRect& run : *runs) {
                if (format.paragraph == LabelFormat::Paragraph::Far) {
                    _backdrop.Mark(run, kBottomLabel);
                } else {
                    _backdrop.MarkWith(run, [](uint8_t old) {
                        return uint8_t(old == kGrid || old == kTopLabelOnGrid ? kTopLabelOnGrid
                                                                              : kTopLabel);
                    });
                }
            }
        }
    }
    _nLabelsEnd = _backdrop.Marked().size();
    for (const float x : figures.markers) {
        if (!_backdrop.MarkVerticalBar(x, 2.0f * kMarkerHalfWidth, kMarker))
            return false;
    }
    _figures = figures;
    return true;
}

QRgb SpectrumPicture::Value(uint8_t code, int y, int x) const {
    switch (code) {
    case kPlain:
        return y >= _vAmberTop[size_t(x)] ? _rgbFill : _rgbClear;
    case kGrid:
        return _rgbGrid;
    case kTopLabel:
        return !_bCleared && y >= _vCoverTop[size_t(x)] ? _rgbFill : _rgbLabel;
    case kTopLabelOnGrid:
        return _bCleared ? _rgbLabel : _rgbGrid;
    case kBottomLabel:
        return _bCleared ? _rgbLabel : _rgbPile;
    default:
        return _rgbPile;
    }
}

void SpectrumPicture::WriteAll(DrawSurface& surface) {
    const int w = _backdrop.Width(), h = _backdrop.Height();
    for (int y = 0; y < h; ++y) {
        QRgb* row = surface.PixelRow(y);
        const uint8_t* codes = _backdrop.Row(y);
        for (int x = 0; x < w; ++x)
            row[x] = Value(codes[x], y, x);
    }
    surface.MarkWritten(QRect(0, 0, w, h));
}

void SpectrumPicture::WritePlainRows(DrawSurface& surface, const int* lo, const int* hi) {
    // Column by column: a column changes only between its old and its new top, and neighbouring
    // columns of a jagged spectrum change far apart.
    const int w = _backdrop.Width();
    if (w == 0 || _backdrop.Height() == 0)
        return;
    QRgb* const pixels = surface.PixelRow(0);
    const uint8_t* const codes = _backdrop.Row(0);
    const size_t stride = surface.PixelStride();
    for (int x0 = 0; x0 < w; x0 += kTile) {
        const int count = std::min(kTile, w - x0);
        int from = _backdrop.Height(), to = 0;
        for (int x = x0; x < x0 + count; ++x) {
            if (lo[x] >= hi[x])
                continue;
            from = std::min(from, lo[x]);
            to = std::max(to, hi[x]);
            const int amber = _vAmberTop[size_t(x)];
            QRgb* p = pixels + size_t(lo[x]) * stride + size_t(x);
            const uint8_t* c = codes + size_t(lo[x]) * size_t(w) + size_t(x);
            for (int y = lo[x]; y < hi[x]; ++y, p += stride, c += w) {
                if (*c == kPlain)
                    *p = y >= amber ? _rgbFill : _rgbClear;
            }
        }
        if (from < to)
            surface.MarkWritten(QRect(x0, from, count, to - from));
    }
}

template <typename F>
void SpectrumPicture::WriteFigures(DrawSurface& surface, bool labelsOnly, F filter) {
    const std::vector<QRect>& marked = _backdrop.Marked();
    const size_t first = labelsOnly ? _nLabelsBegin : 0;
    const size_t end = labelsOnly ? _nLabelsEnd : marked.size();
    for (size_t i = first; i < end; ++i) {
        const QRect& rect = marked[i];
        QRect written;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            QRgb* row = surface.PixelRow(y);
            const uint8_t* codes = _backdrop.Row(y);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (!filter(codes[x], y, x))
                    continue;
                const QRgb value = Value(codes[x], y, x);
                if (row[x] != value) {
                    row[x] = value;
                    written |= QRect(x, y, 1, 1);
                }
            }
        }
        if (!written.isEmpty())
            surface.MarkWritten(written);
    }
}

bool SpectrumPicture::Draw(DrawSurface& surface, const Figures& figures,
                           const std::vector<Spectrum>& spectra) {
    if (spectra.empty())
        return true;
    if (!surface.CanWritePixels() || figures.width != int(surface.Width()) ||
        figures.height != int(surface.Height()))
        return false;
    const int w = figures.width, h = figures.height;
    const auto columns = size_t(w);
    for (std::vector<int>* v : {&_vTops, &_vEnds, &_vClearTops, &_vUnion, &_vLo, &_vHi})
        v->resize(columns);

    // Frames before the last clearing one are wiped by it: only the clearing spectrum and the ones
    // after it count. An area fills rows [top, height) of each column.
    int lastClear = -1;
    for (size_t k = 0; k < spectra.size(); ++k)
        if (spectra[k].cleared)
            lastClear = int(k);
    std::fill(_vUnion.begin(), _vUnion.end(), h);
    for (size_t k = size_t(std::max(lastClear, 0)); k < spectra.size(); ++k) {
        std::fill(_vTops.begin(), _vTops.end(), h);
        DrawSurface::ColumnRange range;
        if (spectra[k].n > 0) { // no points: no area
            const std::optional<DrawSurface::ColumnRange> columns = DrawSurface::AreaColumns(
                spectra[k].outline, spectra[k].n, float(h), w, h, _vTops.data(), _vEnds.data());
            if (!columns)
                return false;
            range = *columns;
        }
        for (int x = range.first; x < range.end; ++x) {
            if (_vEnds[size_t(x)] != h && _vTops[size_t(x)] < _vEnds[size_t(x)])
                return false; // an area that does not reach the bottom: not this picture's shape
        }
        if (int(k) == lastClear)
            _vClearTops = _vTops;
        else
            for (size_t x = 0; x < columns; ++x)
                _vUnion[x] = std::min(_vUnion[x], _vTops[x]);
    }

    const bool figuresChanged =
        !(figures == _figures) || _backdrop.Width() != w || _backdrop.Height() != h;
    if (figuresChanged && !BuildBackdrop(surface, figures)) {
        Forget();
        return false;
    }
    _rgbClear = _colours.clear.rgba();
    _rgbFill = _colours.fill.rgba();
    _rgbGrid = _colours.grid.rgba();
    _rgbLabel = _colours.label.rgba();
    _rgbPile = _colours.pile.rgba();
    if (figuresChanged || !_bKnown) {
        // The figures moved: what the picture holds is not known (a frame that does not clear
        // leaves the old figures where no area covers them).
        _vAmberTop.assign(columns, h);
        _vCoverTop.assign(columns, h);
        _bOrdered = false;
        _bKnown = true;
        _bCleared = false;
    }

    if (lastClear >= 0) {
        const bool wasOrdered = _bOrdered;
        for (size_t x = 0; x < columns; ++x) {
            const int amber = std::min(_vClearTops[x], _vUnion[x]);
            _vLo[x] = std::min(_vAmberTop[x], amber);
            _vHi[x] = std::max(_vAmberTop[x], amber);
            _vAmberTop[x] = amber;
            _vCoverTop[x] = _vUnion[x];
        }
        _bCleared = lastClear + 1 == int(spectra.size());
        _bOrdered = true;
        if (!wasOrdered || figuresChanged) {
            WriteAll(surface);
        } else {
            WritePlainRows(surface, _vLo.data(), _vHi.data());
            WriteFigures(surface, true, [](uint8_t code, int, int) {
                return code == kTopLabel || code == kTopLabelOnGrid || code == kBottomLabel;
            });
        }
        return true;
    }

    // No clear: the areas pile onto the picture, and the figures of a frame that does not clear
    // lie over them (the top labels of the last clear only where no area came).
    const bool wasCleared = _bCleared;
    std::vector<int>& oldCover = _vHi; // scratch
    for (size_t x = 0; x < columns; ++x) {
        _vLo[x] = _vUnion[x];
        oldCover[x] = _vCoverTop[x];
    }
    {
        // Plain rows [union, old amber top) turn amber.
        std::vector<int> hi(_vAmberTop);
        for (size_t x = 0; x < columns; ++x)
            _vAmberTop[x] = std::min(_vAmberTop[x], _vUnion[x]);
        WritePlainRows(surface, _vLo.data(), hi.data());
    }
    for (size_t x = 0; x < columns; ++x)
        _vCoverTop[x] = std::min(_vCoverTop[x], _vUnion[x]);
    _bCleared = false;
    WriteFigures(surface, !figuresChanged, [&](uint8_t code, int y, int x) {
        if (code == kTopLabel)
            return y >= _vUnion[size_t(x)] && y < oldCover[size_t(x)];
        if (figuresChanged)
            return true;
        return wasCleared && (code == kTopLabelOnGrid || code == kBottomLabel);
    });
    return true;
}
