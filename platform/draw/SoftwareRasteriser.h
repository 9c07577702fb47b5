#pragma once

// The software rasteriser behind DrawSurface's fast paths: where 1-pixel lines, areas under a
// polyline and labels put their pixels, and the writing of those pixels straight into a 32-bit
// picture. The pixels equal aliased QPainter output for the same figure (the surface's tests
// compare them pixel by pixel), and are many times quicker to set.
//
// Coordinates are device pixels as floats, origin top left, y downwards. The picture given to the
// writers is Format_RGB32 or Format_ARGB32_Premultiplied with a device pixel ratio of 1, the colour
// opaque (0xffRRGGBB); the writers clip to the picture. Figures with a coordinate that is not
// finite or too large take no fast path (Usable, UsableBox): the caller draws them with QPainter.
//
// Threads: the static functions are plain computations for any thread. An object keeps caches
// (rendered labels, column buffers) and belongs to one thread at a time, the surface's drawing
// thread.

#include "platform/draw/LabelFormat.h"

#include <QFont>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class SoftwareRasteriser {
public:
    // font: the label font, not antialiased.
    explicit SoftwareRasteriser(const QFont& font);

    // ---- where the figures put their pixels (any thread), on a width x height picture ----

    // Whether a point, or every edge of a box, is small enough for the fast paths.
    static bool Usable(QPointF point);
    static bool UsableBox(QRectF box);
    // The horizontal 1-pixel line from (x0, y) to (x1, y) fills row floor(y), columns
    // floor(min(x0, x1) + 0.5) up to but not including floor(max(x0, x1) + 0.5); the vertical
    // one from (x, y0) to (x, y1) likewise with the axes exchanged. Empty when the line covers
    // nothing; nothing when the line takes no fast path (a zero length, which QPainter draws as
    // one pixel, or a coordinate that is not Usable).
    static std::optional<QRect> HLinePixels(float x0, float x1, float y, int width, int height);
    static std::optional<QRect> VLinePixels(float x, float y0, float y1, int width, int height);
    // The pixels of the 1-pixel line from a to b, appended in drawing order (repeats possible):
    // a horizontal or vertical line as above, any other one as Line sets it; false, appending
    // nothing, when the line takes no fast path.
    static bool LinePixels(QPointF a, QPointF b, int width, int height,
                           std::vector<QPoint>& pixels);
    // The area between the polyline pts[0..n-1] and the line y = bottom: for every column x of
    // the returned range [first, end), the rows [tops[x], ends[x]) (tops and ends have room for
    // width entries; entries outside the range are left alone). Every coordinate is first rounded
    // to 1/64 pixel, as QPainter does; a pixel is filled when its centre (x + 0.5, y + 0.5) lies
    // inside, where a centre on a left or top boundary counts as outside and one on a right or
    // bottom boundary as inside. This equals QPainter's winding fill of that polygon except where
    // a slanted edge passes within 1/32 pixel (across or along the row) of a pixel centre:
    // QPainter's fixed-point edge stepping decides such pixels either way. Nothing when the figure
    // takes no fast path (fewer than 2 points, a coordinate not Usable, or x decreasing).
    struct ColumnRange {
        int first = 0;
        int end = 0;
    };
    static std::optional<ColumnRange> AreaColumns(const QPointF* pts, int n, float bottom,
                                                  int width, int height, int* tops, int* ends);
    // The pixels of DrawText(text, box, format) as rows of runs (one pixel high rectangles)
    // inside the picture; nothing when the box is not UsableBox.
    std::optional<std::vector<QRect>> TextPixels(const QString& text, QRectF box,
                                                 LabelFormat format, int width, int height);

    // ---- writing pixels into picture (the owner's thread) ----

    // Sets every pixel of rect (clipped to the picture).
    static void FillRect(QImage& picture, QRect rect, QRgb colour);
    // The 1-pixel line from a to b, a != b, both Usable: Qt's raster engine's thin-pen stepping
    // (see StepPixels in the .cpp).
    static void Line(QImage& picture, QPointF a, QPointF b, QRgb colour);
    // Fills the area of AreaColumns; false, drawing nothing, when it takes no fast path. Reports
    // each changed part through changed (tiles of columns, not the figure's bounding box, so that
    // clearing it again touches only them).
    bool FillArea(QImage& picture, const QPointF* pts, int n, float bottom, QRgb colour,
                  const std::function<void(QRect)>& changed);
    // Draws text centred in box, resting on the edge format names, never clipped to the box nor
    // wrapped; box must be UsableBox. Returns the rectangle of changed pixels.
    QRect DrawText(QImage& picture, const QString& text, QRectF box, LabelFormat format,
                   QRgb colour);

private:
    // A label rendered once into runs of text pixels. Labels repeat from frame to frame, and
    // laying them out anew each time would cost most of a frame. The runs are plain pixels, so
    // they stay valid whichever thread draws next (prepared text layouts are tied to the font
    // engines of the thread that made them).
    struct LabelRun {
        int y, x0, x1; // device pixels [x0, x1) of row y, relative to the anchor
    };
    struct LabelMask {
        std::vector<LabelRun> runs;
        QRect bounds; // of the runs, relative to the anchor
    };
    // What decides a label's pixels: its text, the edge it rests on, the box's offset from the
    // anchor pixel and its width (both to 1/64 pixel).
    struct LabelKey {
        QString text;
        bool far;
        int x64, y64, width64;
        bool operator==(const LabelKey&) const = default;
        friend size_t qHash(const LabelKey& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, key.text, key.far, key.x64, key.y64, key.width64);
        }
    };
    const LabelMask& Mask(const QString& text, QRectF box, LabelFormat format, QPoint anchor);
    // The pixel a label's runs are relative to.
    static QPoint LabelAnchor(QRectF box, LabelFormat format);

    QFont _font;
    qreal _dLineHeight; // of _font
    QHash<LabelKey, LabelMask> _labels;
    std::vector<int> _vColumnTop; // FillArea: rows [top, end) of each column
    std::vector<int> _vColumnEnd;
};
