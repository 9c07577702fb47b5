#include "platform/draw/DrawSurface.h"

#include <QFontMetricsF>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// More rectangles than this and the picture counts as changed everywhere: clearing the whole
// picture is then cheaper than walking the list. A spectrum frame lists one per tile of its area
// (120 at 1920 pixels), a waveform one per segment (511).
constexpr size_t kMaxDirtyRects = 1024;

// A repaint asks the display server to copy each rectangle on its own.
constexpr size_t kMaxRepaintRects = 16;

// Labels are numbers along an axis; a few hundred distinct ones cover every width.
constexpr qsizetype kMaxCachedLabels = 512;

// Beyond this the fast paths hand the figure to QPainter, so that no coordinate overflows an int.
constexpr double kFastLimit = 1.0e6;

bool Usable(double v) {
    return std::isfinite(v) && std::abs(v) < kFastLimit;
}

// floor(v + 0.5): the first pixel whose centre lies at or beyond v.
int RoundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

// Rounds to the 1/64 pixel grid QPainter's outline conversion uses.
double Snap64(double v) {
    return std::round(v * 64.0) / 64.0;
}

// Aliased 1-pixel line from (rx1, ry1) to (rx2, ry2), pixel by pixel as Qt's raster engine steps
// a thin pen: the line is first cut to the image grown by one pixel on the left and top and two on
// the right and bottom (in floating point), its ends are converted to 1/64 pixel by truncation,
// and then, along the major axis, one pixel is set for every row (or column) c with
// round(start) <= c < round(end), at minor coordinate floor(minor(c + 0.5)) evaluated in 16.16
// fixed point. Pixels outside the image are skipped.
// Calls pixel(x, y) for each pixel of the line inside a w x h image, in stepping order.
template <typename F>
void StepPixels(int w, int h, double rx1, double ry1, double rx2, double ry2, F pixel) {
    const double xmin = -1, ymin = -1;
    const double xmax = w + 1, ymax = h + 1;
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
    long long b = b1 * 1024;                               // 26.6 -> 16.16
    long long a = (a1 + 32) >> 6;
    const long long end = (a2 + 32) >> 6;
    if (a == end)
        return;
    b += (((a * 64) + (inc > 0 ? 32 : 0) - a1) * inc) >> 6;
    for (; a < end; ++a, b += inc) {
        const long long minor = b >> 16;
        const long long px = steep ? minor : a;
        const long long py = steep ? a : minor;
        if (px >= 0 && px < w && py >= 0 && py < h)
            pixel(int(px), int(py));
    }
}

void StepLine(QImage& image, double rx1, double ry1, double rx2, double ry2, QRgb colour) {
    uchar* const bits = image.bits();
    const auto stride = size_t(image.bytesPerLine());
    StepPixels(image.width(), image.height(), rx1, ry1, rx2, ry2, [&](int x, int y) {
        reinterpret_cast<QRgb*>(bits + size_t(y) * stride)[x] = colour;
    });
}

void FillRow(QImage& image, int y, int x0, int x1, QRgb colour) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill_n(row + x0, x1 - x0, colour);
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

void DrawSurface::Resize(QSize logicalSize, qreal devicePixelRatio, QPoint origin) {
    _origin = origin;
    std::lock_guard lock(_mxPending);
    _pendingSize = logicalSize.expandedTo(QSize(0, 0));
    _dPendingDpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

namespace {

// The window's own pixels behind painter, when they are a plain 32-bit image that an opaque
// picture may be copied into row by row, and the painter's offset into them; nothing otherwise.
// QPainter's own image drawing would do the same copy, but splits a large one between the
// threads of Qt's thread pool, waking them for every repaint.
std::optional<std::pair<QImage*, QPoint>> CopyTarget(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto* target = static_cast<QImage*>(device);
    const QTransform transform = painter.deviceTransform();
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    if (transform.type() > QTransform::TxTranslate || offset.x() != transform.dx() ||
        offset.y() != transform.dy() || target->devicePixelRatio() != 1.0 ||
        (target->format() != QImage::Format_RGB32 &&
         target->format() != QImage::Format_ARGB32_Premultiplied) ||
        !target->isDetached())
        return std::nullopt;
    return std::make_pair(target, offset);
}

} // namespace

bool DrawSurface::Paint(QPainter& painter, QPointF topLeft, const QRegion& exposed) const {
    std::lock_guard lock(_mxPicture);
    if (!_bPublished || _picture.isNull())
        return false;
    const qreal dpr = _picture.devicePixelRatio();
    const std::optional<std::pair<QImage*, QPoint>> target =
        _picture.format() == QImage::Format_RGB32 && dpr == 1.0 && !exposed.isEmpty() &&
                topLeft.toPoint() == topLeft
            ? CopyTarget(painter)
            : std::nullopt;
    if (target) {
        // An opaque picture: the exposed part of it is copied into the window's pixels.
        QImage& window = *target->first;
        const QPoint origin = topLeft.toPoint();
        const QRect picture(origin, _picture.size());
        const auto bytes = [](int pixels) { return size_t(pixels) * sizeof(QRgb); };
        for (const QRect& rect : exposed) {
            const QRect part = rect & picture & window.rect().translated(-target->second);
            if (part.isEmpty())
                continue;
            const QPoint to = part.topLeft() + target->second;
            const QPoint from = part.topLeft() - origin;
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(window.scanLine(to.y() + y) + bytes(to.x()),
                            _picture.constScanLine(from.y() + y) + bytes(from.x()),
                            bytes(part.width()));
        }
    } else if (exposed.isEmpty()) {
        painter.drawImage(topLeft, _picture);
    } else {
        // Rectangle by rectangle, source and target of one size: an opaque picture then goes to
        // the window as a plain copy of each rectangle.
        const QRectF picture(topLeft, QSizeF(_picture.size()) / dpr);
        for (const QRect& rect : exposed) {
            const QRectF part = QRectF(rect).intersected(picture);
            if (part.isEmpty())
                continue;
            const QRectF source((part.left() - topLeft.x()) * dpr, (part.top() - topLeft.y()) * dpr,
                                part.width() * dpr, part.height() * dpr);
            painter.drawImage(part, _picture, source);
        }
    }
    _nPaintedFrame = _nPublishedFrames.load(std::memory_order_relaxed);
    return true;
}

quint64 DrawSurface::PaintedFrame() const {
    std::lock_guard lock(_mxPicture);
    return _nPaintedFrame;
}

QImage DrawSurface::Snapshot() const {
    std::lock_guard lock(_mxPicture);
    return _bPublished ? _picture.convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
}

// ---- drawing thread ----

bool DrawSurface::BeginDraw() {
    if (!_frameLock.owns_lock())
        _frameLock = std::unique_lock(_mxPicture);
    _bInFrame = true;
    ApplyPendingSize();
    _bDrawable = !_picture.isNull() && _fFrameWidth > 0 && _fFrameHeight > 0;
    return _bDrawable;
}

void DrawSurface::ApplyPendingSize() {
    QSize logical;
    qreal dpr = 1.0;
    {
        std::lock_guard lock(_mxPending);
        logical = _pendingSize;
        dpr = _dPendingDpr;
    }
    const QSize device(int(std::lround(logical.width() * dpr)),
                       int(std::lround(logical.height() * dpr)));
    const bool sameSize = logical.width() == int(_fFrameWidth) &&
                          logical.height() == int(_fFrameHeight) && dpr == _dFrameDpr;
    if (sameSize && (_picture.isNull() == device.isEmpty()))
        return;

    _fFrameWidth = float(logical.width());
    _fFrameHeight = float(logical.height());
    _dFrameDpr = dpr;
    if (device.isEmpty()) {
        // Keep the last picture for when the window gets an area again.
        return;
    }
    // Opaque while the fill and the kept picture are.
    const bool opaque =
        _fill.alpha() == 255 && (_picture.isNull() || _picture.format() == QImage::Format_RGB32);
    QImage resized(device, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    resized.setDevicePixelRatio(dpr);
    resized.fill(_fill);
    if (!_picture.isNull()) {
        QPainter p(&resized);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPointF(0, 0), _picture);
    }
    _picture = std::move(resized);
    _content = Content{};
    _damage.Reset(true);
}

void DrawSurface::EndDraw() {
    EndPainter();
    const bool drawn = _bInFrame && _bDrawable;
    _bInFrame = false;
    _bDrawable = false;
    if (drawn) {
        // The first frame replaces the window's background: all of it is new.
        if (!_bPublished)
            _damage.Reset(true);
        _bPublished = true; // a frame that drew nothing still shows the current picture
        _nPublishedFrames.fetch_add(1, std::memory_order_release);
        if (_damage.all)
            _pendingDamage.Reset(true);
        for (const QRect& rect : _damage.rects)
            _pendingDamage.Add(rect);
        _damage.Reset(false);
    }
    const bool changed = drawn && (_pendingDamage.all || !_pendingDamage.rects.empty());
    // A frame that changed no pixel is on screen as soon as the one before it is.
    if (drawn && !changed &&
        _nPaintedFrame + 1 == _nPublishedFrames.load(std::memory_order_relaxed))
        _nPaintedFrame = _nPublishedFrames.load(std::memory_order_relaxed);
    if (_frameLock.owns_lock())
        _frameLock.unlock();
    if (!changed)
        return;

    if (_pWindow && !_bRepaintQueued.exchange(true)) {
        // Runs on the window's (UI) thread; the worker itself never touches the widget.
        QMetaObject::invokeMethod(
            _pWindow, [this] { RequestRepaint(); }, Qt::QueuedConnection);
    }
}

void DrawSurface::RequestRepaint() {
    // Requests are already joined (one queued at a time): the repaint happens here and now rather
    // than after one more pass of the event loop.
    _bRepaintQueued.store(false);
    RectSet damage;
    qreal dpr = 1.0;
    QSize device;
    {
        std::lock_guard lock(_mxPicture);
        std::swap(damage, _pendingDamage);
        dpr = _picture.devicePixelRatio();
        device = _picture.size();
    }
    if (damage.all || dpr != 1.0) {
        _pWindow->repaint(QRect(_origin, (QSizeF(device) / dpr).toSize()));
        return;
    }
    if (damage.rects.empty())
        return;
    // Many small rectangles would cost more in requests to the display server than they save
    // in copying: beyond kMaxRepaintRects they are joined into as many vertical strips.
    std::vector<QRect> rects = std::move(damage.rects);
    if (rects.size() > kMaxRepaintRects) {
        std::vector<QRect> strips(kMaxRepaintRects);
        const int width = std::max(device.width(), 1);
        for (const QRect& rect : rects) {
            const size_t strip = std::min(
                kMaxRepaintRects - 1, size_t(rect.center().x()) * kMaxRepaintRects / size_t(width));
            strips[strip] |= rect;
        }
        rects.clear();
        for (const QRect& strip : strips)
            if (!strip.isEmpty())
                rects.push_back(strip);
    }
    QRegion region;
    for (const QRect& rect : rects)
        region += rect;
    _pWindow->repaint(region.translated(_origin));
}

QPainter& DrawSurface::Painter() {
    if (!_pPainter) {
        _pPainter = std::make_unique<QPainter>(&_picture);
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
    const QRectF grown = rect.normalized().adjusted(-margin, -margin, margin, margin);
    const qreal d = _dFrameDpr;
    const QRectF device(grown.left() * d, grown.top() * d, grown.width() * d, grown.height() * d);
    if (!std::isfinite(device.left()) || !std::isfinite(device.right()) ||
        !std::isfinite(device.top()) || !std::isfinite(device.bottom())) {
        MarkDirtyDevice(_picture.rect());
        return;
    }
    const QRectF bounded = device.intersected(QRectF(_picture.rect()));
    if (bounded.isEmpty())
        return;
    MarkDirtyDevice(bounded.toAlignedRect().intersected(_picture.rect()));
}

void DrawSurface::MarkDirtyDevice(QRect rect) {
    if (rect.isEmpty())
        return;
    _damage.Add(rect);
    if (!_content.known)
        return;
    _content.drawn.Add(rect);
    _content.known = !_content.drawn.all;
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
        // column. Merging a rectangle into its touching predecessor when that covers hardly more
        // than the two keeps the list short; a looser rule would clear much that was not drawn.
        QRect& last = rects.back();
        if (last.contains(rect))
            return;
        const bool touching = rect.left() <= last.right() + 2 && last.left() <= rect.right() + 2 &&
                              rect.top() <= last.bottom() + 2 && last.top() <= rect.bottom() + 2;
        const QRect united = last.united(rect);
        const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
        if (touching && area(united) <= area(last) + area(rect) + 64) {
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
    return _dFrameDpr == 1.0 && colour.alpha() == 255 && !_picture.isNull();
}

void DrawSurface::MakeTranslucent() {
    if (_picture.format() == QImage::Format_RGB32)
        _picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

bool DrawSurface::CanWritePixels() const {
    return _bDrawable && _dFrameDpr == 1.0 && _picture.format() == QImage::Format_RGB32;
}

QRgb* DrawSurface::PixelRow(int y) {
    EndPainter();
    return reinterpret_cast<QRgb*>(_picture.scanLine(y));
}

void DrawSurface::MarkWritten(QRect rect) {
    MarkDirtyDevice(rect.intersected(_picture.rect()));
}

void DrawSurface::Clear(QColor colour) {
    if (!_bDrawable)
        return;
    EndPainter();
    const QRgb value = colour.rgba();
    const bool opaque = colour.alpha() == 255;
    if (opaque && _content.known && _content.clearColour == value) {
        // Only what was drawn since the last clear differs from the clear colour.
        const auto stride = size_t(_picture.bytesPerLine());
        uchar* const bits = _picture.bits();
        for (const QRect& r : _content.drawn.rects) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(bits + size_t(y) * stride) + r.left(),
                            r.width(), value);
            _damage.Add(r);
        }
    } else {
        if (!opaque)
            MakeTranslucent();
        _picture.fill(colour);
        // Every pixel is opaque again: the picture may go back to being copied.
        if (opaque && _picture.format() != QImage::Format_RGB32)
            _picture.reinterpretAsFormat(QImage::Format_RGB32);
        _damage.Reset(true);
    }
    _content = Content{};
    _content.known = opaque;
    _content.clearColour = value;
}

void DrawSurface::PainterLine(QPointF a, QPointF b, QColor colour, float width) {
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
        EndPainter();
        StepLine(_picture, a.x(), a.y(), b.x(), b.y(), colour.rgba());
        MarkDirty(QRectF(a, b), 2);
        return;
    }
    PainterLine(a, b, colour, width);
}

bool DrawSurface::LinePixels(QPointF a, QPointF b, int width, int height,
                             std::vector<QPoint>& pixels) {
    // As DrawLine(a, b, colour, 1) chooses its way.
    std::optional<QRect> axis;
    if (a.y() == b.y() && a.x() != b.x())
        axis = HLinePixels(float(a.x()), float(b.x()), float(a.y()), width, height);
    else if (a.x() == b.x() && a.y() != b.y())
        axis = VLinePixels(float(a.x()), float(a.y()), float(b.y()), width, height);
    else if (a == b || !Usable(a.x()) || !Usable(a.y()) || !Usable(b.x()) || !Usable(b.y()))
        return false;
    else {
        StepPixels(width, height, a.x(), a.y(), b.x(), b.y(),
                   [&](int x, int y) { pixels.emplace_back(x, y); });
        return true;
    }
    if (!axis)
        return false;
    for (int y = axis->top(); y <= axis->bottom(); ++y)
        for (int x = axis->left(); x <= axis->right(); ++x)
            pixels.emplace_back(x, y);
    return true;
}

std::optional<QRect> DrawSurface::HLinePixels(float x0, float x1, float y, int width, int height) {
    if (x0 == x1 || !Usable(x0) || !Usable(x1) || !Usable(y))
        return std::nullopt;
    const int row = int(std::floor(double(y)));
    const int from = std::max(RoundHalfUp(std::min(x0, x1)), 0);
    const int to = std::min(RoundHalfUp(std::max(x0, x1)), width);
    if (row < 0 || row >= height || from >= to)
        return QRect();
    return QRect(from, row, to - from, 1);
}

std::optional<QRect> DrawSurface::VLinePixels(float x, float y0, float y1, int width, int height) {
    if (y0 == y1 || !Usable(x) || !Usable(y0) || !Usable(y1))
        return std::nullopt;
    const int column = int(std::floor(double(x)));
    const int from = std::max(RoundHalfUp(std::min(y0, y1)), 0);
    const int to = std::min(RoundHalfUp(std::max(y0, y1)), height);
    if (column < 0 || column >= width || from >= to)
        return QRect();
    return QRect(column, from, 1, to - from);
}

void DrawSurface::DrawHLine(float x0, float x1, float y, QColor colour) {
    if (!_bDrawable)
        return;
    const std::optional<QRect> pixels =
        UseFastPath(colour) ? HLinePixels(x0, x1, y, _picture.width(), _picture.height())
                            : std::nullopt;
    if (!pixels) {
        PainterLine(QPointF(x0, y), QPointF(x1, y), colour, 1.0f);
        return;
    }
    if (pixels->isEmpty())
        return;
    EndPainter();
    FillRow(_picture, pixels->top(), pixels->left(), pixels->right() + 1, colour.rgba());
    MarkDirtyDevice(*pixels);
}

void DrawSurface::DrawVLine(float x, float y0, float y1, QColor colour) {
    if (!_bDrawable)
        return;
    const std::optional<QRect> pixels =
        UseFastPath(colour) ? VLinePixels(x, y0, y1, _picture.width(), _picture.height())
                            : std::nullopt;
    if (!pixels) {
        PainterLine(QPointF(x, y0), QPointF(x, y1), colour, 1.0f);
        return;
    }
    if (pixels->isEmpty())
        return;
    EndPainter();
    const QRgb c = colour.rgba();
    const auto stride = size_t(_picture.bytesPerLine());
    uchar* bits = _picture.bits() + size_t(pixels->left()) * sizeof(QRgb);
    for (int y = pixels->top(); y <= pixels->bottom(); ++y)
        *reinterpret_cast<QRgb*>(bits + size_t(y) * stride) = c;
    MarkDirtyDevice(*pixels);
}

void DrawSurface::FillPolygon(const QPointF* pts, int n, QColor colour) {
    if (!_bDrawable || !pts || n < 3)
        return;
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

std::optional<DrawSurface::ColumnRange> DrawSurface::AreaColumns(const QPointF* pts, int n,
                                                                 float bottom, int width,
                                                                 int height, int* tops, int* ends) {
    if (!pts || n < 2 || !Usable(bottom))
        return std::nullopt;
    for (int i = 0; i < n; ++i) {
        if (!Usable(pts[i].x()) || !Usable(pts[i].y()) || (i > 0 && pts[i].x() < pts[i - 1].x()))
            return std::nullopt;
    }
    const double base = Snap64(bottom);
    const double left = Snap64(pts[0].x());
    const double right = Snap64(pts[n - 1].x());
    // Columns whose centre lies in (left, right].
    const int firstColumn = std::max(int(std::floor(left - 0.5)) + 1, 0);
    const int endColumn = std::min(int(std::floor(right - 0.5)) + 1, width);
    if (firstColumn >= endColumn)
        return ColumnRange{};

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
        tops[x] = top;
        ends[x] = std::max(end, top);
    }
    return ColumnRange{firstColumn, endColumn};
}

void DrawSurface::FillAreaUnderPolyline(const QPointF* pts, int n, float bottom, QColor colour) {
    if (!_bDrawable || !pts || n < 2)
        return;
    const int width = _picture.width();
    const int height = _picture.height();
    if (_vColumnTop.size() < size_t(width)) {
        _vColumnTop.resize(size_t(width));
        _vColumnEnd.resize(size_t(width));
    }
    int* const tops = _vColumnTop.data();
    int* const ends = _vColumnEnd.data();
    const std::optional<ColumnRange> columns =
        UseFastPath(colour) ? AreaColumns(pts, n, bottom, width, height, tops, ends) : std::nullopt;
    if (!columns) {
        std::vector<QPointF> polygon(pts, pts + n);
        polygon.emplace_back(pts[n - 1].x(), bottom);
        polygon.emplace_back(pts[0].x(), bottom);
        FillPolygon(polygon.data(), int(polygon.size()), colour);
        return;
    }
    EndPainter();

    // The pixels row by row in tiles of columns one cache line wide: filling column by column
    // would touch a cache line per pixel.
    const QRgb c = colour.rgba();
    const auto stride = size_t(_picture.bytesPerLine());
    uchar* const bits = _picture.bits();
    constexpr int kTile = 16; // 64 bytes
    for (int x0 = columns->first; x0 < columns->end;) {
        const int x1 = std::min((x0 / kTile + 1) * kTile, columns->end);
        const int* const tileTops = tops + x0;
        const int* const tileEnds = ends + x0;
        const int count = x1 - x0;
        int minTop = height, maxTop = 0, minEnd = height, maxEnd = 0;
        for (int i = 0; i < count; ++i) {
            if (tileTops[i] < tileEnds[i]) {
                minTop = std::min(minTop, tileTops[i]);
                maxEnd = std::max(maxEnd, tileEnds[i]);
            }
            maxTop = std::max(maxTop, tileTops[i]);
            minEnd = std::min(minEnd, tileEnds[i]);
        }
        for (int y = minTop; y < maxEnd; ++y) {
            QRgb* const row = reinterpret_cast<QRgb*>(bits + size_t(y) * stride) + x0;
            if (y >= maxTop && y < minEnd) {
                std::fill_n(row, count, c);
            } else {
                for (int i = 0; i < count; ++i) {
                    if (y >= tileTops[i] && y < tileEnds[i])
                        row[i] = c;
                }
            }
        }
        // The tile's extent, not the figure's bounding box: the next clear repaints only this.
        if (minTop < maxEnd)
            MarkDirtyDevice(QRect(x0, minTop, count, maxEnd - minTop));
        x0 = x1;
    }
}

const DrawSurface::LabelMask& DrawSurface::Mask(const QString& text, QRectF box, LabelFormat format,
                                                QPoint anchor) {
    // The text's pixels depend only on the box's position relative to a whole pixel, its width
    // and the edge the text rests on; the key holds those (the position to 1/64 pixel).
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    const QPointF offset(box.left() - anchor.x(), (far ? box.bottom() : box.top()) - anchor.y());
    LabelKey key{text, far, qRound(offset.x() * 64), qRound(offset.y() * 64),
                 qRound(box.width() * 64)};
    auto it = _labels.find(key);
    if (it != _labels.end())
        return it.value();
    if (_labels.size() >= kMaxCachedLabels)
        _labels.clear();

    // Render with the box moved so that the anchor pixel lands at (pad, pad), or (pad, 2 pad) for
    // text on the far edge; glyphs may reach a line beyond the box on every side.
    const int pad = int(std::ceil(_dLineHeight)) + 2;
    const qreal width = std::max(box.width(), qreal(0));
    const QPoint origin(-pad, far ? -2 * pad : -pad);
    QImage mask(int(std::ceil(width)) + 2 * pad + 2, 3 * pad, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    const QRectF local(offset.x() - origin.x(),
                       far ? offset.y() - origin.y() - 2 * _dLineHeight : offset.y() - origin.y(),
                       width, 2 * _dLineHeight);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(_font);
        p.setPen(Qt::white);
        p.drawText(local,
                   Qt::AlignHCenter | (far ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextDontClip |
                       Qt::TextSingleLine,
                   text);
    }
    // Kept as runs of set pixels: a label covers a small part of its mask.
    LabelMask label;
    for (int y = 0; y < mask.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width();) {
            if (qAlpha(line[x]) < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width() && qAlpha(line[x]) >= 128)
                ++x;
            const LabelRun run{y + origin.y(), start + origin.x(), x + origin.x()};
            label.runs.push_back(run);
            label.bounds |= QRect(run.x0, run.y, run.x1 - run.x0, 1);
        }
    }
    return _labels.insert(std::move(key), std::move(label)).value();
}

bool DrawSurface::UsableBox(QRectF box) {
    return Usable(box.left()) && Usable(box.right()) && Usable(box.top()) && Usable(box.bottom());
}

QPoint DrawSurface::LabelAnchor(QRectF box, LabelFormat format) {
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    return QPoint(int(std::floor(box.left())), int(std::floor(far ? box.bottom() : box.top())));
}

std::optional<std::vector<QRect>> DrawSurface::TextPixels(const QString& text, QRectF box,
                                                          LabelFormat format) {
    if (!UsableBox(box))
        return std::nullopt;
    std::vector<QRect> pixels;
    if (text.isEmpty() || _picture.isNull())
        return pixels;
    const QPoint anchor = LabelAnchor(box, format);
    const LabelMask& label = Mask(text, box, format, anchor);
    const int w = _picture.width(), h = _picture.height();
    for (const LabelRun& run : label.runs) {
        const int y = anchor.y() + run.y;
        const int x0 = std::max(anchor.x() + run.x0, 0);
        const int x1 = std::min(anchor.x() + run.x1, w);
        if (y >= 0 && y < h && x0 < x1)
            pixels.emplace_back(x0, y, x1 - x0, 1);
    }
    return pixels;
}

void DrawSurface::DrawText(const QString& text, QRectF box, QColor colour, LabelFormat format) {
    if (!_bDrawable || text.isEmpty())
        return;
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    if (!UseFastPath(colour) || !UsableBox(box)) {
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
    const QPoint anchor = LabelAnchor(box, format);
    const LabelMask& label = Mask(text, box, format, anchor);
    const int w = _picture.width(), h = _picture.height();
    const QRgb c = colour.rgba();
    for (const LabelRun& run : label.runs) {
        const int y = anchor.y() + run.y;
        const int x0 = std::max(anchor.x() + run.x0, 0);
        const int x1 = std::min(anchor.x() + run.x1, w);
        if (y >= 0 && y < h && x0 < x1)
            FillRow(_picture, y, x0, x1, c);
    }
    MarkDirtyDevice(label.bounds.translated(anchor).intersected(_picture.rect()));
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
