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

// Beyond this the fast paths hand the figure to QPainter, so that no coordinate overflows an int.
constexpr double kFastLimit = 1.0e6;

bool Usable(double v) { return std::isfinite(v) && std::abs(v) < kFastLimit; }

// floor(v + 0.5): the first pixel whose centre lies at or beyond v.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// Rounds to the 1/64 pixel grid QPainter's outline conversion uses.
double Snap64(double v) { return std::round(v * 64.0) / 64.0; }

void FillRow(QImage& image, int y, int x0, int x1, QRgb colour) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + x0, row + x1, colour);
}

} // namespace

DrawSurface::DrawSurface(QWidget* pWindow, QColor fill)
    : _pWindow(pWindow), _fill(fill), _font(LabelFont()) {}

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
    _vDirty.clear();
    _bAllDirty = false;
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
        // The front image may be the latest picture; the UI thread only reads it, but it may be
        // swapped by nobody else than this thread, so the lock is for the reader's sake only.
        std::lock_guard lock(_mxFront);
        const QImage& source = _bBackCurrent ? _back : _front;
        if (!source.isNull()) {
            QPainter p(&resized);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(0, 0), source);
        }
    }
    _back = std::move(resized);
    _bBackCurrent = true;
    _bAllDirty = true;
}

void DrawSurface::RestoreBack() {
    if (_bBackCurrent)
        return;
    std::lock_guard lock(_mxFront);
    if (_back.size() != _front.size() || _back.devicePixelRatio() != _front.devicePixelRatio()) {
        _back = _front.copy();
    } else if (_bLastAllDirty) {
        std::memcpy(_back.bits(), _front.constBits(), size_t(_front.sizeInBytes()));
    } else {
        for (const QRect& r : _vLastDirty) {
            const size_t bytes = size_t(r.width()) * sizeof(QRgb);
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::memcpy(_back.scanLine(y) + r.left() * sizeof(QRgb),
                            _front.constScanLine(y) + r.left() * sizeof(QRgb), bytes);
            }
        }
    }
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
    _vLastDirty.swap(_vDirty);
    _vDirty.clear();
    _bLastAllDirty = _bAllDirty;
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
    if (_bAllDirty)
        return;
    const QRectF grown = rect.normalized().adjusted(-margin, -margin, margin, margin);
    const qreal d = _dFrameDpr;
    const QRectF device(grown.left() * d, grown.top() * d, grown.width() * d, grown.height() * d);
    if (!std::isfinite(device.left()) || !std::isfinite(device.right()) ||
        !std::isfinite(device.top()) || !std::isfinite(device.bottom())) {
        _bAllDirty = true;
        return;
    }
    const QRectF bounded = device.intersected(QRectF(_back.rect()));
    if (bounded.isEmpty())
        return;
    MarkDirtyDevice(bounded.toAlignedRect().intersected(_back.rect()));
}

void DrawSurface::MarkDirtyDevice(QRect rect) {
    if (_bAllDirty || rect.isEmpty())
        return;
    if (!_vDirty.empty()) {
        // Runs of segments on one row and lines of one grid column arrive one after another;
        // merging neighbours keeps the list short.
        QRect& last = _vDirty.back();
        const bool sameRows = last.top() == rect.top() && last.bottom() == rect.bottom() &&
                              rect.left() <= last.right() + 2 && last.left() <= rect.right() + 2;
        const bool sameColumns = last.left() == rect.left() && last.right() == rect.right() &&
                                 rect.top() <= last.bottom() + 2 && last.top() <= rect.bottom() + 2;
        if (last.contains(rect))
            return;
        if (sameRows || sameColumns) {
            last = last.united(rect);
            return;
        }
    }
    if (_vDirty.size() >= kMaxDirtyRects) {
        _bAllDirty = true;
        return;
    }
    _vDirty.push_back(rect);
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
    }
    _back.fill(colour);
    _bBackCurrent = true; // nothing of the old picture is needed any more
    _bAllDirty = true;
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

void DrawSurface::DrawText(const QString& text, QRectF box, QColor colour, LabelFormat format) {
    if (!_bDrawable || text.isEmpty())
        return;
    RestoreBack();
    QPainter& p = Painter();
    p.setPen(colour);
    const int vertical =
        format.paragraph == LabelFormat::Paragraph::Far ? Qt::AlignBottom : Qt::AlignTop;
    p.drawText(box, Qt::AlignHCenter | vertical | Qt::TextDontClip | Qt::TextSingleLine, text);
    // The glyphs may reach beyond a box that is only as wide as the text; allow a line's height
    // of slack around the edge the text rests on.
    const qreal line = QFontMetricsF(_font).height();
    const qreal edge = format.paragraph == LabelFormat::Paragraph::Far ? box.bottom() : box.top();
    const qreal centre = box.center().x();
    const qreal halfWidth = std::max(box.width(), qreal(0)) / 2 + line;
    MarkDirty(QRectF(centre - halfWidth, edge - 2 * line, 2 * halfWidth, 4 * line), 2);
}

float DrawSurface::TextWidth(const QString& text, LabelFormat) const {
    if (text.isEmpty())
        return 0.0f;
    QTextLayout layout(text, _font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(qreal(std::max(_fFrameWidth, 1.0f)));
    layout.endLayout();
    return float(layout.minimumWidth());
}
