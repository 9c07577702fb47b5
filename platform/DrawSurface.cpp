#include "platform/DrawSurface.h"

#include <QFontMetricsF>
#include <QMetaObject>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// More rectangles than this and the frame counts as having changed everything: copying the whole
// picture is then cheaper than walking the list.
constexpr size_t kMaxDirtyRects = 256;

// Labels are numbers along an axis; a few hundred distinct ones cover every width.
constexpr qsizetype kMaxCachedLabels = 512;

// Beyond this the fast paths hand the figure to QPainter, so that no coordinate overflows an int.
constexpr double kFastLimit = 1.0e6;

bool Usable(double v) { return std::isfinite(v) && std::abs(v) < kFastLimit; }

// floor(v + 0.5): the first pixel whose centre lies at or beyond v.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// Rounds to the 1/64 pixel grid QPainter's outline conversion uses.
double Snap64(double v) { return std::round(v * 64.0) / 64.0; }

// Aliased 1-pixel line from (rx1, ry1) to (rx2, ry2), pixel by pixel as Qt's raster engine steps
// a thin pen: the line is first cut to the image grown by one pixel on the left and top and two on
// the right and bottom (in floating point), its ends are converted to 1/64 pixel by truncation,
// and then, along the major axis, one pixel is set for every row (or column) c with
// round(start) <= c < round(end), at minor coordinate floor(minor(c + 0.5)) evaluated in 16.16
// fixed point. Pixels outside the image are skipped.
void StepLine(QImage& image, double rx1, double ry1, double rx2, double ry2, QRgb colour) {
    const double xmin = -1, ymin = -1;
    const double xmax = image.width() + 1, ymax = image.height() + 1;
    if (rx1 < xmin) {
        if (rx2 <= xmin)
            return;
        ry1 += (ry2 - ry1) / (rx2 - rx1) * (xmin - rx1);
        rx1 = xmin;
    } else if (rx1 > xmax) {
        if (rx2 >= xmax)
            return;
        ry1 += (ry2 - ry1) / (rx2 - rx1) * (xmax - rx1);
        rx1 = xmax;
    }
    if (rx2 < xmin) {
        ry2 += (ry2 - ry1) / (rx2 - rx1) * (xmin - rx2);
        rx2 = xmin;
    } else if (rx2 > xmax) {
        ry2 += (ry2 - ry1) / (rx2 - rx1) * (xmax - rx2);
        rx2 = xmax;
    }
    if (ry1 < ymin) {
        if (ry2 <= ymin)
            return;
        rx1 += (rx2 - rx1) / (ry2 - ry1) * (ymin - ry1);
        ry1 = ymin;
    } else if (ry1 > ymax) {
        if (ry2 >= ymax)
            return;
        rx1 += (rx2 - rx1) / (ry2 - ry1) * (ymax - ry1);
        ry1 = ymax;
    }
    if (ry2 < ymin) {
        rx2 += (rx2 - rx1) / (ry2 - ry1) * (ymin - ry2);
        ry2 = ymin;
    } else if (ry2 > ymax) {
        rx2 += (rx2 - rx1) / (ry2 - ry1) * (ymax - ry2);
        ry2 = ymax;
    }

    // Major axis a, minor axis b, in 1/64 pixel.
    long long a1 = (long long)(rx1 * 64.0), b1 = (long long)(ry1 * 64.0);
    long long a2 = (long long)(rx2 * 64.0), b2 = (long long)(ry2 * 64.0);
    const bool steep = std::llabs(a2 - a1) < std::llabs(b2 - b1);
    if (steep) {
        std::swap(a1, b1);
        std::swap(a2, b2);
    }
    if (a1 == a2)
        return;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const long long inc = ((b2 - b1) * 65536) / (a2 - a1); // 16.16, truncated toward zero
    long long b = b1 * 1024;                                // 26.6 -> 16.16
    long long a = (a1 + 32) >> 6;
    const long long end = (a2 + 32) >> 6;
    if (a == end)
        return;
    b += (((a * 64) + (inc > 0 ? 32 : 0) - a1) * inc) >> 6;
    const int w = image.width(), h = image.height();
    for (; a < end; ++a, b += inc) {
        const long long minor = b >> 16;
        const long long px = steep ? minor : a;
        const long long py = steep ? a : minor;
        if (px >= 0 && px < w && py >= 0 && py < h)
            reinterpret_cast<QRgb*>(image.scanLine(int(py)))[px] = colour;
    }
}

void FillRow(QImage& image, int y, int x0, int x1, QRgb colour) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + x0, row + x1, colour);
}

} // namespace

DrawSurface::DrawSurface(QWidget* pWindow, QColor fill)
    : _pWindow(pWindow), _fill(fill), _font(LabelFont()),
      _dLineHeight(QFontMetricsF(_font).height()) {}

DrawSurface::~DrawSurface() = default;

QFont DrawSurface::LabelFont() {
    QFont font;
    // "Tahoma" is rarely installed here; DejaVu Sans is the closest common substitute, and the
    // family list lets a machine that has Tahoma use it.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(14);
    font.setWeight(QFont::ExtraBold);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// ---- UI thread ----

void DrawSurface::Resize(QSize logicalSize, qreal devicePixelRatio) {
    std::lock_guard lock(_mxFront);
    _pendingSize = logicalSize.expandedTo(QSize(0, 0));
    _dPendingDpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

bool DrawSurface::Paint(QPainter& painter, QPointF topLeft) const {
    std::lock_guard lock(_mxFront);
    if (!_bPublished || _front.isNull())
        return false;
    painter.drawImage(topLeft, _front);
    return true;
}

QImage DrawSurface::Snapshot() const {
    std::lock_guard lock(_mxFront);
    return _bPublished ? _front.copy() : QImage();
}

// ---- drawing thread ----

bool DrawSurface::BeginDraw() {
    _bInFrame = true;
    _dirty.Reset(false);
    ApplyPendingSize();
    _bDrawable = !_back.isNull() || !_bBackCurrent;
    _bDrawable = _bDrawable && _fFrameWidth > 0 && _fFrameHeight > 0;
    return _bDrawable;
}

void DrawSurface::ApplyPendingSize() {
    QSize logical;
    qreal dpr = 1.0;
    {
        std::lock_guard lock(_mxFront);
        logical = _pendingSize;
        dpr = _dPendingDpr;
    }
    const QSize device(int(std::lround(logical.width() * dpr)),
                       int(std::lround(logical.height() * dpr)));
    const QImage& current = _bBackCurrent ? _back : _front;
    const bool sameSize = logical.width() == int(_fFrameWidth) &&
                          logical.height() == int(_fFrameHeight) && dpr == _dFrameDpr;
    if (sameSize && (current.isNull() == device.isEmpty()))
        return;

    _fFrameWidth = float(logical.width());
    _fFrameHeight = float(logical.height());
    _dFrameDpr = dpr;
    if (device.isEmpty()) {
        // Keep the last picture for when the window gets an area again.
        return;
    }
    QImage resized(device, QImage::Format_ARGB32_Premultiplied);
    resized.setDevicePixelRatio(dpr);
    resized.fill(_fill);
    {
        // The latest picture may be the front image. Only this thread ever replaces it, so
        // reading it needs no lock; taking it anyway keeps the rule "front under _mxFront" simple.
        std::lock_guard lock(_mxFront);
        const QImage& source = _bBackCurrent ? _back : _front;
        if (!source.isNull()) {
            QPainter p(&resized);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(0, 0), source);
        }
    }
    _back = std::move(resized);
    _backContent = Content{};
    _bBackCurrent = true;
    _dirty.Reset(true);
}

void DrawSurface::RestoreBack() {
    if (_bBackCurrent)
        return;
    std::lock_guard lock(_mxFront);
    if (_back.size() != _front.size() || _back.devicePixelRatio() != _front.devicePixelRatio()) {
        _back = _front.copy();
    } else if (_lastDirty.all) {
        std::memcpy(_back.bits(), _front.constBits(), size_t(_front.sizeInBytes()));
    } else {
        for (const QRect& r : _lastDirty.rects) {
            const size_t bytes = size_t(r.width()) * sizeof(QRgb);
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::memcpy(_back.scanLine(y) + r.left() * sizeof(QRgb),
                            _front.constScanLine(y) + r.left() * sizeof(QRgb), bytes);
            }
        }
    }
    _backContent = _frontContent; // the two images are equal now
    _bBackCurrent = true;
}

void DrawSurface::EndDraw() {
    EndPainter();
    const bool drawn = _bInFrame && _bDrawable;
    _bInFrame = false;
    _bDrawable = false;
    if (!drawn)
        return;
    RestoreBack(); // a frame that drew nothing still publishes the current picture
    {
        std::lock_guard lock(_mxFront);
        std::swap(_back, _front);
        _bPublished = true;
    }
    std::swap(_backContent, _frontContent);
    std::swap(_lastDirty, _dirty);
    _dirty.Reset(false);
    _bBackCurrent = false;

    if (_pWindow && !_bRepaintQueued.exchange(true)) {
        // Runs on the window's (UI) thread; the worker itself never touches the widget.
        QWidget* window = _pWindow;
        QMetaObject::invokeMethod(
            window,
            [this, window] {
                _bRepaintQueued.store(false);
                window->update();
            },
            Qt::QueuedConnection);
    }
}

QPainter& DrawSurface::Painter() {
    if (!_pPainter) {
        _pPainter = std::make_unique<QPainter>(&_back);
        _pPainter->setRenderHint(QPainter::Antialiasing, false);
        _pPainter->setRenderHint(QPainter::TextAntialiasing, false);
        _pPainter->setFont(_font);
    }
    return *_pPainter;
}

void DrawSurface::EndPainter() {
    if (_pPainter) {
        _pPainter->end();
        _pPainter.reset();
    }
}

void DrawSurface::MarkDirty(const QRectF& rect, qreal margin) {
    if (_dirty.all && !_backContent.known)
        return;
    const QRectF grown = rect.normalized().adjusted(-margin, -margin, margin, margin);
    const qreal d = _dFrameDpr;
    const QRectF device(grown.left() * d, grown.top() * d, grown.width() * d, grown.height() * d);
    if (!std::isfinite(device.left()) || !std::isfinite(device.right()) ||
        !std::isfinite(device.top()) || !std::isfinite(device.bottom())) {
        MarkDirtyDevice(_back.rect());
        return;
    }
    const QRectF bounded = device.intersected(QRectF(_back.rect()));
    if (bounded.isEmpty())
        return;
    MarkDirtyDevice(bounded.toAlignedRect().intersected(_back.rect()));
}

void DrawSurface::MarkDirtyDevice(QRect rect) {
    if (rect.isEmpty())
        return;
    _dirty.Add(rect);
    if (_backContent.known) {
        _backContent.drawn.Add(rect);
        _backContent.known = !_backContent.drawn.all;
    }
}

void DrawSurface::RectSet::Reset(bool everything) {
    rects.clear();
    all = everything;
}

void DrawSurface::RectSet::Add(QRect rect) {
    if (all)
        return;
    if (!rects.empty()) {
        // Figures arrive in drawing order: segments of a trace or a row, lines of one grid
        // column. Merging a rectangle into its touching predecessor, unless that would cover
        // much more than the two, keeps the list short and tight.
        QRect& last = rects.back();
        if (last.contains(rect))
            return;
        const bool touching = rect.left() <= last.right() + 2 && last.left() <= rect.right() + 2 &&
                              rect.top() <= last.bottom() + 2 && last.top() <= rect.bottom() + 2;
        const QRect united = last.united(rect);
        const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
        if (touching && area(united) <= 2 * (area(last) + area(rect)) + 64) {
            last = united;
            return;
        }
    }
    if (rects.size() >= kMaxDirtyRects) {
        Reset(true);
        return;
    }
    rects.push_back(rect);
}

bool DrawSurface::UseFastPath(QColor colour) const {
    return _dFrameDpr == 1.0 && colour.alpha() == 255 && !_back.isNull();
}

void DrawSurface::Clear(QColor colour) {
    if (!_bDrawable)
        return;
    EndPainter();
    if (!_bBackCurrent && (_back.size() != _front.size() ||
                           _back.devicePixelRatio() != _front.devicePixelRatio())) {
        // The old picture is not needed, only its geometry.
        _back = QImage(_front.size(), QImage::Format_ARGB32_Premultiplied);
        _back.setDevicePixelRatio(_front.devicePixelRatio());
        _backContent = Content{};
    }
    const QRgb value = colour.rgba();
    const bool opaque = colour.alpha() == 255;
    if (opaque && _backContent.known && _backContent.clearColour == value) {
        // Only what was drawn since this image's last clear differs from the clear colour.
        for (const QRect& r : _backContent.drawn.rects)
            for (int y = r.top(); y <= r.bottom(); ++y)
                FillRow(_back, y, r.left(), r.right() + 1, value);
    } else {
        _back.fill(colour);
    }
    _backContent = Content{};
    _backContent.known = opaque;
    _backContent.clearColour = value;
    _bBackCurrent = true; // nothing of the old picture is needed any more
    _dirty.Reset(true);
}

void DrawSurface::PainterLine(QPointF a, QPointF b, QColor colour, float width) {
    RestoreBack();
    QPainter& p = Painter();
    p.setPen(QPen(colour, qreal(width), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
    MarkDirty(QRectF(a, b), qreal(width) + 2);
}

void DrawSurface::DrawLine(QPointF a, QPointF b, QColor colour, float width) {
    if (!_bDrawable)
        return;
    if (width == 1.0f && a.y() == b.y() && a.x() != b.x()) {
        DrawHLine(float(a.x()), float(b.x()), float(a.y()), colour);
        return;
    }
    if (width == 1.0f && a.x() == b.x() && a.y() != b.y()) {
        DrawVLine(float(a.x()), float(a.y()), float(b.y()), colour);
        return;
    }
    if (width == 1.0f && a != b && UseFastPath(colour) && Usable(a.x()) && Usable(a.y()) &&
        Usable(b.x()) && Usable(b.y())) {
        RestoreBack();
        EndPainter();
        StepLine(_back, a.x(), a.y(), b.x(), b.y(), colour.rgba());
        MarkDirty(QRectF(a, b), 2);
        return;
    }
    PainterLine(a, b, colour, width);
}

void DrawSurface::DrawHLine(float x0, float x1, float y, QColor colour) {
    if (!_bDrawable)
        return;
    if (x0 == x1 || !UseFastPath(colour) || !Usable(x0) || !Usable(x1) || !Usable(y)) {
        PainterLine(QPointF(x0, y), QPointF(x1, y), colour, 1.0f);
        return;
    }
    const int row = int(std::floor(double(y)));
    if (row < 0 || row >= _back.height())
        return;
    const int from = std::max(RoundHalfUp(std::min(x0, x1)), 0);
    const int to = std::min(RoundHalfUp(std::max(x0, x1)), _back.width());
    if (from >= to)
        return;
    RestoreBack();
    EndPainter();
    FillRow(_back, row, from, to, colour.rgba());
    MarkDirtyDevice(QRect(from, row, to - from, 1));
}

void DrawSurface::DrawVLine(float x, float y0, float y1, QColor colour) {
    if (!_bDrawable)
        return;
    if (y0 == y1 || !UseFastPath(colour) || !Usable(x) || !Usable(y0) || !Usable(y1)) {
        PainterLine(QPointF(x, y0), QPointF(x, y1), colour, 1.0f);
        return;
    }
    const int column = int(std::floor(double(x)));
    if (column < 0 || column >= _back.width())
        return;
    const int from = std::max(RoundHalfUp(std::min(y0, y1)), 0);
    const int to = std::min(RoundHalfUp(std::max(y0, y1)), _back.height());
    if (from >= to)
        return;
    RestoreBack();
    EndPainter();
    const QRgb c = colour.rgba();
    for (int y = from; y < to; ++y)
        reinterpret_cast<QRgb*>(_back.scanLine(y))[column] = c;
    MarkDirtyDevice(QRect(column, from, 1, to - from));
}

void DrawSurface::FillPolygon(const QPointF* pts, int n, QColor colour) {
    if (!_bDrawable || !pts || n < 3)
        return;
    RestoreBack();
    QPainter& p = Painter();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(pts, n, Qt::WindingFill);
    p.setBrush(Qt::NoBrush);
    QRectF bounds(pts[0], pts[0]);
    for (int i = 1; i < n; ++i)
        bounds = bounds.united(QRectF(pts[i], pts[i]));
    MarkDirty(bounds, 2);
}

void DrawSurface::FillAreaUnderPolyline(const QPointF* pts, int n, float bottom, QColor colour) {
    if (!_bDrawable || !pts || n < 2)
        return;
    bool fast = UseFastPath(colour) && Usable(bottom);
    for (int i = 0; fast && i < n; ++i)
        fast = Usable(pts[i].x()) && Usable(pts[i].y()) && (i == 0 || pts[i].x() >= pts[i - 1].x());
    if (!fast) {
        std::vector<QPointF> polygon(pts, pts + n);
        polygon.emplace_back(pts[n - 1].x(), bottom);
        polygon.emplace_back(pts[0].x(), bottom);
        FillPolygon(polygon.data(), int(polygon.size()), colour);
        return;
    }
    RestoreBack();
    EndPainter();

    const double base = Snap64(bottom);
    const double left = Snap64(pts[0].x());
    const double right = Snap64(pts[n - 1].x());
    // Columns whose centre lies in (left, right].
    const int firstColumn = std::max(int(std::floor(left - 0.5)) + 1, 0);
    const int endColumn = std::min(int(std::floor(right - 0.5)) + 1, _back.width());
    if (firstColumn >= endColumn)
        return;

    const QRgb c = colour.rgba();
    const int height = _back.height();
    const auto stride = size_t(_back.bytesPerLine());
    uchar* bits = _back.bits();
    // Dirty bookkeeping per strip of columns: the outline's extent, not the whole bounding box.
    constexpr int kStrip = 64;
    int stripTop = height;
    int stripBottom = -1;
    int stripStart = firstColumn;

    int seg = 0; // segment [seg, seg + 1] with x(seg) < centre <= x(seg + 1)
    double sx0 = Snap64(pts[0].x()), sy0 = Snap64(pts[0].y());
    double sx1 = Snap64(pts[1].x()), sy1 = Snap64(pts[1].y());
    for (int x = firstColumn; x < endColumn; ++x) {
        const double cx = x + 0.5;
        while (sx1 < cx && seg + 2 < n) {
            ++seg;
            sx0 = sx1;
            sy0 = sy1;
            sx1 = Snap64(pts[seg + 1].x());
            sy1 = Snap64(pts[seg + 1].y());
        }
        const double edge = sx1 > sx0 ? sy0 + (cx - sx0) * (sy1 - sy0) / (sx1 - sx0) : sy1;
        const double lo = std::min(edge, base);
        const double hi = std::max(edge, base);
        // Rows whose centre lies in (lo, hi].
        const int top = std::max(int(std::floor(lo - 0.5)) + 1, 0);
        const int end = std::min(int(std::floor(hi - 0.5)) + 1, height);
        for (int y = top; y < end; ++y)
            reinterpret_cast<QRgb*>(bits + size_t(y) * stride)[x] = c;
        if (top < end) {
            stripTop = std::min(stripTop, top);
            stripBottom = std::max(stripBottom, end - 1);
        }
        if (x + 1 == endColumn || x + 1 - stripStart == kStrip) {
            if (stripBottom >= stripTop)
                MarkDirtyDevice(QRect(QPoint(stripStart, stripTop), QPoint(x, stripBottom)));
            stripStart = x + 1;
            stripTop = height;
            stripBottom = -1;
        }
    }
}

const DrawSurface::LabelMask& DrawSurface::Mask(const QString& text, QRectF box,
                                                 LabelFormat format, QPoint anchor) {
    // The text's pixels depend only on the box's position relative to a whole pixel, its width
    // and the edge the text rests on; the key holds those (the position to 1/64 pixel).
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    const QPointF offset(box.left() - anchor.x(), (far ? box.bottom() : box.top()) - anchor.y());
    const QString key = text + u'|' + QString::number(far) + u'|' +
                        QString::number(qRound(offset.x() * 64)) + u'|' +
                        QString::number(qRound(offset.y() * 64)) + u'|' +
                        QString::number(qRound(box.width() * 64));
    auto it = _labels.find(key);
    if (it != _labels.end())
        return it.value();
    if (_labels.size() >= kMaxCachedLabels)
        _labels.clear();

    // Render with the box moved so that the anchor pixel lands at (pad, pad); glyphs may reach
    // a line beyond the box on every side.
    const int pad = int(std::ceil(_dLineHeight)) + 2;
    const qreal width = std::max(box.width(), qreal(0));
    LabelMask label;
    label.origin = QPoint(-pad, far ? -2 * pad : -pad);
    label.mask = QImage(int(std::ceil(width)) + 2 * pad + 2, 3 * pad,
                        QImage::Format_ARGB32_Premultiplied);
    label.mask.fill(Qt::transparent);
    const QRectF local(offset.x() - label.origin.x(),
                       far ? offset.y() - label.origin.y() - 2 * _dLineHeight
                           : offset.y() - label.origin.y(),
                       width, 2 * _dLineHeight);
    {
        QPainter p(&label.mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(_font);
        p.setPen(Qt::white);
        p.drawText(local,
                   Qt::AlignHCenter | (far ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextDontClip |
                       Qt::TextSingleLine,
                   text);
    }
    return _labels.insert(key, std::move(label)).value();
}

void DrawSurface::DrawText(const QString& text, QRectF box, QColor colour, LabelFormat format) {
    if (!_bDrawable || text.isEmpty())
        return;
    RestoreBack();
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    if (!UseFastPath(colour) || !Usable(box.left()) || !Usable(box.right()) ||
        !Usable(box.top()) || !Usable(box.bottom())) {
        QPainter& p = Painter();
        p.setPen(colour);
        p.drawText(box,
                   Qt::AlignHCenter | (far ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextDontClip |
                       Qt::TextSingleLine,
                   text);
        MarkDirty(box.adjusted(-_dLineHeight, far ? box.height() - 2 * _dLineHeight : -_dLineHeight,
                               _dLineHeight, far ? _dLineHeight : 2 * _dLineHeight - box.height()),
                  2);
        return;
    }
    EndPainter();
    const QPoint anchor(int(std::floor(box.left())),
                        int(std::floor(far ? box.bottom() : box.top())));
    const LabelMask& label = Mask(text, box, format, anchor);
    const QPoint at = anchor + label.origin;
    const QRect target = QRect(at, label.mask.size()).intersected(_back.rect());
    const QRgb c = colour.rgba();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(label.mask.constScanLine(y - at.y()));
        auto* to = reinterpret_cast<QRgb*>(_back.scanLine(y));
        for (int x = target.left(); x <= target.right(); ++x) {
            if (qAlpha(from[x - at.x()]) >= 128)
                to[x] = c;
        }
    }
    MarkDirtyDevice(target);
}

float DrawSurface::TextWidth(const QString& text, LabelFormat) const {
    if (text.isEmpty())
        return 0.0f;
    // The label font never changes, so a text's width does not either.
    const auto known = _labelWidths.constFind(text);
    if (known != _labelWidths.constEnd())
        return known.value();
    if (_labelWidths.size() >= kMaxCachedLabels)
        _labelWidths.clear();
    QTextLayout layout(text, _font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(qreal(std::max(_fFrameWidth, 1.0f)));
    layout.endLayout();
    const float width = float(layout.minimumWidth());
    _labelWidths.insert(text, width);
    return width;
}
