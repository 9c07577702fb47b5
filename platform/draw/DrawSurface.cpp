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
constexpr qsizetype kMaxMeasuredLabels = 512;

} // namespace

DrawSurface::DrawSurface(QWidget* pWindow, QColor fill)
    : _pWindow(pWindow), _fill(fill), _font(LabelFont()),
      _dLineHeight(QFontMetricsF(_font).height()), _raster(_font) {}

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
    if (!changed || !_bOnScreen.load(std::memory_order_relaxed))
        return; // nobody sees the window: the picture waits for it, the repaint is not asked

    if (_pWindow && !_bRepaintQueued.exchange(true)) {
        // Runs on the window's (UI) thread; the worker itself never touches the widget.
        QMetaObject::invokeMethod(
            _pWindow, [this] { RequestRepaint(); }, Qt::QueuedConnection);
    }
}

void DrawSurface::SetOnScreen(bool onScreen) {
    if (_bOnScreen.exchange(onScreen) == onScreen || !onScreen || !_pWindow)
        return;
    bool pending = false;
    {
        std::lock_guard lock(_mxPicture);
        pending = _pendingDamage.all || !_pendingDamage.rects.empty();
    }
    if (pending && !_bRepaintQueued.exchange(true))
        RequestRepaint();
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
        for (const QRect& r : _content.drawn.rects) {
            SoftwareRasteriser::FillRect(_picture, r, value);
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
    if (width == 1.0f && a != b && UseFastPath(colour) && SoftwareRasteriser::Usable(a) &&
        SoftwareRasteriser::Usable(b)) {
        EndPainter();
        SoftwareRasteriser::Line(_picture, a, b, colour.rgba());
        MarkDirty(QRectF(a, b), 2);
        return;
    }
    PainterLine(a, b, colour, width);
}

void DrawSurface::DrawHLine(float x0, float x1, float y, QColor colour) {
    if (!_bDrawable)
        return;
    const std::optional<QRect> pixels =
        UseFastPath(colour)
            ? SoftwareRasteriser::HLinePixels(x0, x1, y, _picture.width(), _picture.height())
            : std::nullopt;
    if (!pixels) {
        PainterLine(QPointF(x0, y), QPointF(x1, y), colour, 1.0f);
        return;
    }
    if (pixels->isEmpty())
        return;
    EndPainter();
    SoftwareRasteriser::FillRect(_picture, *pixels, colour.rgba());
    MarkDirtyDevice(*pixels);
}

void DrawSurface::DrawVLine(float x, float y0, float y1, QColor colour) {
    if (!_bDrawable)
        return;
    const std::optional<QRect> pixels =
        UseFastPath(colour)
            ? SoftwareRasteriser::VLinePixels(x, y0, y1, _picture.width(), _picture.height())
            : std::nullopt;
    if (!pixels) {
        PainterLine(QPointF(x, y0), QPointF(x, y1), colour, 1.0f);
        return;
    }
    if (pixels->isEmpty())
        return;
    EndPainter();
    SoftwareRasteriser::FillRect(_picture, *pixels, colour.rgba());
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

void DrawSurface::FillAreaUnderPolyline(const QPointF* pts, int n, float bottom, QColor colour) {
    if (!_bDrawable || !pts || n < 2)
        return;
    if (UseFastPath(colour)) {
        // The painter must not hold pixels back while the rasteriser writes them.
        EndPainter();
        if (_raster.FillArea(_picture, pts, n, bottom, colour.rgba(),
                             [this](QRect changed) { MarkDirtyDevice(changed); }))
            return;
    }
    std::vector<QPointF> polygon(pts, pts + n);
    polygon.emplace_back(pts[n - 1].x(), bottom);
    polygon.emplace_back(pts[0].x(), bottom);
    FillPolygon(polygon.data(), int(polygon.size()), colour);
}

std::optional<std::vector<QRect>> DrawSurface::TextPixels(const QString& text, QRectF box,
                                                          LabelFormat format) {
    return _raster.TextPixels(text, box, format, _picture.width(), _picture.height());
}

void DrawSurface::DrawText(const QString& text, QRectF box, QColor colour, LabelFormat format) {
    if (!_bDrawable || text.isEmpty())
        return;
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    if (!UseFastPath(colour) || !SoftwareRasteriser::UsableBox(box)) {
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
    MarkDirtyDevice(_raster.DrawText(_picture, text, box, format, colour.rgba()));
}

float DrawSurface::TextWidth(const QString& text, LabelFormat) const {
    if (text.isEmpty())
        return 0.0f;
    // The label font never changes, so a text's width does not either.
    const auto known = _labelWidths.constFind(text);
    if (known != _labelWidths.constEnd())
        return known.value();
    if (_labelWidths.size() >= kMaxMeasuredLabels)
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
