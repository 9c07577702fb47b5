#pragma once

#include "platform/draw/SoftwareRasteriser.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

// The drawing surface of one scope control: an off-screen picture that the analysis worker draws
// whole frames into and that the control's window shows.
//
// Coordinates are logical client pixels as floats, origin top left, y downwards. The picture is a
// QImage of logical size x device pixel ratio, so it is crisp on HiDPI screens. While every pixel
// is opaque (an opaque fill and opaque clears) it is kept as Format_RGB32, so that the window's
// paint is a straight copy of the changed part into the window, never a blend; a translucent
// fill or clear turns it into Format_ARGB32_Premultiplied. All drawing is aliased.
//
// Frames: BeginDraw ... EndDraw bracket one frame. The picture persists into the next frame
// unless the frame clears it. EndDraw publishes the frame: the window shows it from its next paint
// on, never a half-drawn one. The surface records which pixels each frame changed and asks the
// window to repaint only those. Before the window has a size (0 x 0) a frame draws nothing.
//
// Threads: the drawing operations (BeginDraw to EndDraw, and everything in between) belong to one
// drawing thread at a time, normally the analysis worker (a display that draws on the UI thread
// too keeps the two apart with a lock of its own, taken around whole frames). Resize, Paint and
// Snapshot are for the UI thread. There is one picture: a frame holds _mxPicture from BeginDraw to
// EndDraw, and Paint and Snapshot take it too, so the window never sees a half-drawn frame and
// waits at most one frame's drawing; publishing a frame copies nothing. The pending size has its
// own lock, so Resize never waits for a frame. The worker never calls a widget method; it asks for
// a repaint with a queued call. A frame must not call Paint or Snapshot (the lock is not
// recursive).
//
// Fast paths: 1-pixel lines, FillAreaUnderPolyline and labels write opaque pixels directly through
// the SoftwareRasteriser instead of going through QPainter, which is many times slower for them.
// Their pixels are defined there and equal aliased QPainter output for the same figure (the tests
// compare them pixel by pixel). With a translucent colour or a device pixel ratio other than 1
// they draw through QPainter instead. The same rules are offered as plain functions (HLinePixels,
// VLinePixels, LinePixels, AreaColumns, TextPixels), so that a display can work out once where its
// fixed figures fall and then write a frame's pixels itself in one pass (PixelRow, MarkWritten).
class DrawSurface {
public:
    // pWindow: the widget that shows the picture and receives the repaint requests; not owned,
    // must outlive every frame drawn. fill: what the picture shows where nothing was drawn yet
    // (a new surface, or the part a resize added).
    DrawSurface(QWidget* pWindow, QColor fill);
    ~DrawSurface();
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    // ---- UI thread ----

    // The window's new client size in logical pixels and its device pixel ratio, and where the
    // picture's top-left corner lies in the window (what the repaint requests are relative to).
    // The next BeginDraw applies the size, keeping the part of the picture that both sizes share.
    void Resize(QSize logicalSize, qreal devicePixelRatio, QPoint origin = QPoint());
    // Draws the last published frame with its top-left corner at topLeft (logical pixels), only
    // the part inside exposed (window coordinates; empty = all of it). An opaque picture is
    // copied, a translucent one drawn over what the painter holds. Returns false when no frame has
    // been published yet (the caller shows its background).
    bool Paint(QPainter& painter, QPointF topLeft, const QRegion& exposed = QRegion()) const;
    // A deep copy of the last published frame in Format_ARGB32_Premultiplied (null before the
    // first one).
    QImage Snapshot() const;
    // The number of the newest frame the window shows: frames are numbered 1, 2, ... in the
    // order they are published; a Paint shows the last one published, and a frame that changed no
    // pixel is shown as soon as the frame before it. 0 before the first paint that showed one.
    quint64 PaintedFrame() const;

    // ---- any thread ----

    // How many frames have been published so far; the next one to be published gets this
    // number + 1.
    quint64 PublishedFrames() const { return _nPublishedFrames.load(std::memory_order_acquire); }

    // ---- UI thread ----

    // Whether the window can be seen (not minimised, not on another workspace, not covered
    // whole): frames drawn while it cannot are kept in the picture and ask for no repaint; when
    // it can again, what they changed is repainted at once.
    void SetOnScreen(bool onScreen);
    bool OnScreen() const { return _bOnScreen.load(std::memory_order_relaxed); }

    // ---- drawing thread ----

    // Begins a frame; applies a pending resize. Returns false when the surface has no area, in
    // which case the drawing operations do nothing until EndDraw.
    bool BeginDraw();
    // Ends the frame, publishes it and asks the window for a repaint (queued, never direct).
    void EndDraw();

    // Logical size of the frame being drawn (0 x 0 before the window has a size).
    float Width() const { return _fFrameWidth; }
    float Height() const { return _fFrameHeight; }

    // Fills the whole picture with colour.
    void Clear(QColor colour);
    // A straight line of the given width between a and b, flat caps (no extension beyond the
    // end points). Opaque lines of width 1 take a fast path that sets exactly the pixels aliased
    // QPainter sets for them (Qt's thin-line stepping: SoftwareRasteriser::Line).
    void DrawLine(QPointF a, QPointF b, QColor colour, float width);
    // The same as DrawLine(a, b, colour, 1) for a horizontal line from (x0, y) to (x1, y), and a
    // vertical one from (x, y0) to (x, y1). The horizontal line fills row floor(y), columns
    // floor(min(x0, x1) + 0.5) up to but not including floor(max(x0, x1) + 0.5); the vertical
    // one likewise with the axes exchanged. A line shorter than that covers nothing; a line of
    // length 0 is drawn as QPainter draws it (one pixel).
    void DrawHLine(float x0, float x1, float y, QColor colour);
    void DrawVLine(float x, float y0, float y1, QColor colour);
    // The closed polygon pts[0..n-1], filled (winding rule).
    void FillPolygon(const QPointF* pts, int n, QColor colour);
    // The closed polygon pts[0], ..., pts[n-1], (pts[n-1].x, bottom), (pts[0].x, bottom), filled:
    // the area between a polyline and the line y = bottom. The x of the points must not decrease
    // (the outline's top edge is a function of x); the points may lie above or below bottom.
    // Pixels: every coordinate is first rounded to 1/64 pixel, as QPainter does; a pixel is filled
    // when its centre (x + 0.5, y + 0.5) lies inside, where a centre on a left or top boundary
    // counts as outside and one on a right or bottom boundary as inside. This equals FillPolygon
    // of that polygon except where a slanted edge passes within 1/32 pixel (across or along the
    // row) of a pixel centre: QPainter's fixed-point edge stepping decides such pixels either way.
    void FillAreaUnderPolyline(const QPointF* pts, int n, float bottom, QColor colour);
    // Draws text in box as format places it: centred horizontally, at the top or bottom edge;
    // not clipped to the box, never wrapped.
    void DrawText(const QString& text, QRectF box, QColor colour, LabelFormat format);
    // The drawn width of text in the label font, in logical pixels (the minimum width of its
    // layout). Callable from the drawing thread at any time.
    float TextWidth(const QString& text, LabelFormat format) const;

    // The label font: "Tahoma" or the platform's substitute, 14 pixels, extra bold, not
    // antialiased.
    static QFont LabelFont();

    // ---- direct pixels (drawing thread, inside a frame) ----

    // True when the frame may write pixels itself: it is drawable, the pixel ratio is 1 (device
    // pixels are logical pixels) and the picture is opaque. Then the fast paths apply to opaque
    // colours and the functions below describe their pixels exactly.
    bool CanWritePixels() const;
    // Row y (0 <= y < Height()) of the picture: Width() pixels of 0xffRRGGBB. Only while
    // CanWritePixels(); whatever is written must be opaque.
    QRgb* PixelRow(int y);
    // The distance from one row to the next, in pixels (rows lie one after the other in memory).
    // Only while CanWritePixels().
    size_t PixelStride() const { return size_t(_picture.bytesPerLine()) / sizeof(QRgb); }
    // Reports that the frame wrote the pixels in rect itself, for the repaint and the next Clear.
    void MarkWritten(QRect rect);
    // The pixels DrawText(text, box, colour, format) sets with an opaque colour while
    // CanWritePixels(), as rows of runs (one pixel high rectangles) inside the picture; nothing
    // when the box is too far out for the fast path (the text then goes through QPainter).
    std::optional<std::vector<QRect>> TextPixels(const QString& text, QRectF box,
                                                 LabelFormat format);

    // ---- where the fast paths put their pixels (any thread), on a width x height picture ----

    // The pixels of DrawHLine(x0, x1, y), DrawVLine(x, y0, y1), DrawLine(a, b, colour, 1) and
    // FillAreaUnderPolyline(pts, n, bottom): the rasteriser's rules, which the fast paths follow.
    using ColumnRange = SoftwareRasteriser::ColumnRange;
    static std::optional<QRect> HLinePixels(float x0, float x1, float y, int width, int height) {
        return SoftwareRasteriser::HLinePixels(x0, x1, y, width, height);
    }
    static std::optional<QRect> VLinePixels(float x, float y0, float y1, int width, int height) {
        return SoftwareRasteriser::VLinePixels(x, y0, y1, width, height);
    }
    static bool LinePixels(QPointF a, QPointF b, int width, int height,
                           std::vector<QPoint>& pixels) {
        return SoftwareRasteriser::LinePixels(a, b, width, height, pixels);
    }
    static std::optional<ColumnRange> AreaColumns(const QPointF* pts, int n, float bottom,
                                                  int width, int height, int* tops, int* ends) {
        return SoftwareRasteriser::AreaColumns(pts, n, bottom, width, height, tops, ends);
    }

private:
    // Device-pixel rectangles that together cover some changed pixels; "all" once they would be
    // too many to be worth listing.
    struct RectSet {
        std::vector<QRect> rects;
        bool all = false;
        void Add(QRect rect);
        void Reset(bool everything);
    };
    // What an image holds, when known: the colour of its last clear with the rectangles drawn on
    // it since. A clear then only needs to repaint those rectangles.
    struct Content {
        bool known = false;
        QRgb clearColour = 0;
        RectSet drawn;
    };

    void ApplyPendingSize();
    // UI thread: asks the window to repaint what the frames published since the last request
    // changed.
    void RequestRepaint();
    QPainter& Painter();
    void EndPainter();
    // Records that the frame changed the device pixels under rect (logical units, grown by
    // margin on every side), for the next clear.
    void MarkDirty(const QRectF& rect, qreal margin);
    void MarkDirtyDevice(QRect rect);
    bool UseFastPath(QColor colour) const;
    // Keeps the picture's format in step with its contents: Format_RGB32 while opaque.
    void MakeTranslucent();
    void PainterLine(QPointF a, QPointF b, QColor colour, float width);

    QWidget* _pWindow; // not owned
    QColor _fill;
    QFont _font;

    // Drawing thread only.
    std::unique_lock<std::mutex> _frameLock; // holds _mxPicture from BeginDraw to EndDraw
    bool _bInFrame = false;
    bool _bDrawable = false;
    float _fFrameWidth = 0.0f;
    float _fFrameHeight = 0.0f;
    qreal _dFrameDpr = 1.0;
    std::unique_ptr<QPainter> _pPainter;        // open on _picture while the frame uses QPainter
    mutable QHash<QString, float> _labelWidths; // measured labels
    qreal _dLineHeight = 0;                     // of the label font
    SoftwareRasteriser _raster;                 // the fast paths' pixels and their caches
    Content _content;                           // what _picture holds
    RectSet _damage; // pixels the frames changed since the last hand-over to _pendingDamage

    // Shared between the drawing thread and the UI thread.
    // Guards _picture, _bPublished, _nPaintedFrame and _pendingDamage; held by a frame throughout.
    mutable std::mutex _mxPicture;
    QImage _picture;                    // the frame being drawn, or else the last one drawn
    bool _bPublished = false;           // a frame has ended: the picture may be shown
    RectSet _pendingDamage;             // device pixels published but not yet asked to be repainted
    mutable quint64 _nPaintedFrame = 0; // guarded by _mxPicture: see PaintedFrame()
    // Written under _mxPicture by EndDraw; atomic so that anyone may read the count lock-free.
    std::atomic<quint64> _nPublishedFrames{0};
    mutable std::mutex _mxPending; // guards _pendingSize and _dPendingDpr
    QSize _pendingSize{0, 0};
    qreal _dPendingDpr = 1.0;

    std::atomic<bool> _bRepaintQueued{false}; // a queued repaint request has not run yet
    std::atomic<bool> _bOnScreen{true};       // see SetOnScreen

    QPoint _origin; // UI thread: the picture's top-left corner in the window
};
