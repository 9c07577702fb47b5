#include "platform/draw/SoftwareRasteriser.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Labels are numbers along an axis; a few hundred distinct ones cover every width.
constexpr qsizetype kMaxCachedLabels = 512;

// Beyond this the fast paths hand the figure to QPainter, so that no coordinate overflows an int.
constexpr double kFastLimit = 1.0e6;

bool UsableCoordinate(double v) {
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

void FillRow(QImage& image, int y, int x0, int x1, QRgb colour) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill_n(row + x0, x1 - x0, colour);
}

} // namespace

SoftwareRasteriser::SoftwareRasteriser(const QFont& font)
    : _font(font), _dLineHeight(QFontMetricsF(font).height()) {}

bool SoftwareRasteriser::LinePixels(QPointF a, QPointF b, int width, int height,
                                    std::vector<QPoint>& pixels) {
    // As DrawSurface::DrawLine(a, b, colour, 1) chooses its way.
    std::optional<QRect> axis;
    if (a.y() == b.y() && a.x() != b.x())
        axis = HLinePixels(float(a.x()), float(b.x()), float(a.y()), width, height);
    else if (a.x() == b.x() && a.y() != b.y())
        axis = VLinePixels(float(a.x()), float(a.y()), float(b.y()), width, height);
    else if (a == b || !Usable(a) || !Usable(b))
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

std::optional<QRect> SoftwareRasteriser::HLinePixels(float x0, float x1, float y, int width,
                                                     int height) {
    if (x0 == x1 || !UsableCoordinate(x0) || !UsableCoordinate(x1) || !UsableCoordinate(y))
        return std::nullopt;
    const int row = int(std::floor(double(y)));
    const int from = std::max(RoundHalfUp(std::min(x0, x1)), 0);
    const int to = std::min(RoundHalfUp(std::max(x0, x1)), width);
    if (row < 0 || row >= height || from >= to)
        return QRect();
    return QRect(from, row, to - from, 1);
}

std::optional<QRect> SoftwareRasteriser::VLinePixels(float x, float y0, float y1, int width,
                                                     int height) {
    if (y0 == y1 || !UsableCoordinate(x) || !UsableCoordinate(y0) || !UsableCoordinate(y1))
        return std::nullopt;
    const int column = int(std::floor(double(x)));
    const int from = std::max(RoundHalfUp(std::min(y0, y1)), 0);
    const int to = std::min(RoundHalfUp(std::max(y0, y1)), height);
    if (column < 0 || column >= width || from >= to)
        return QRect();
    return QRect(column, from, 1, to - from);
}

std::optional<SoftwareRasteriser::ColumnRange>
SoftwareRasteriser::AreaColumns(const QPointF* pts, int n, float bottom, int width, int height,
                                int* tops, int* ends) {
    if (!pts || n < 2 || !UsableCoordinate(bottom))
        return std::nullopt;
    for (int i = 0; i < n; ++i) {
        if (!Usable(pts[i]) || (i > 0 && pts[i].x() < pts[i - 1].x()))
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

void SoftwareRasteriser::FillRect(QImage& picture, QRect rect, QRgb colour) {
    const QRect r = rect.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        FillRow(picture, y, r.left(), r.right() + 1, colour);
}

void SoftwareRasteriser::Line(QImage& picture, QPointF a, QPointF b, QRgb colour) {
    uchar* const bits = picture.bits();
    const auto stride = size_t(picture.bytesPerLine());
    StepPixels(picture.width(), picture.height(), a.x(), a.y(), b.x(), b.y(), [&](int x, int y) {
        reinterpret_cast<QRgb*>(bits + size_t(y) * stride)[x] = colour;
    });
}

bool SoftwareRasteriser::FillArea(QImage& picture, const QPointF* pts, int n, float bottom,
                                  QRgb colour, const std::function<void(QRect)>& changed) {
    const int width = picture.width();
    const int height = picture.height();
    if (_vColumnTop.size() < size_t(width)) {
        _vColumnTop.resize(size_t(width));
        _vColumnEnd.resize(size_t(width));
    }
    int* const tops = _vColumnTop.data();
    int* const ends = _vColumnEnd.data();
    const std::optional<ColumnRange> columns =
        AreaColumns(pts, n, bottom, width, height, tops, ends);
    if (!columns)
        return false;

    // The pixels row by row in tiles of columns one cache line wide: filling column by column
    // would touch a cache line per pixel.
    const QRgb c = colour;
    const auto stride = size_t(picture.bytesPerLine());
    uchar* const bits = picture.bits();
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
            changed(QRect(x0, minTop, count, maxEnd - minTop));
        x0 = x1;
    }
    return true;
}

const SoftwareRasteriser::LabelMask& SoftwareRasteriser::Mask(const QString& text, QRectF box,
                                                              LabelFormat format, QPoint anchor) {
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

bool SoftwareRasteriser::Usable(QPointF point) {
    return UsableCoordinate(point.x()) && UsableCoordinate(point.y());
}

bool SoftwareRasteriser::UsableBox(QRectF box) {
    return UsableCoordinate(box.left()) && UsableCoordinate(box.right()) &&
           UsableCoordinate(box.top()) && UsableCoordinate(box.bottom());
}

QPoint SoftwareRasteriser::LabelAnchor(QRectF box, LabelFormat format) {
    const bool far = format.paragraph == LabelFormat::Paragraph::Far;
    return QPoint(int(std::floor(box.left())), int(std::floor(far ? box.bottom() : box.top())));
}

std::optional<std::vector<QRect>> SoftwareRasteriser::TextPixels(const QString& text, QRectF box,
                                                                 LabelFormat format, int width,
                                                                 int height) {
    if (!UsableBox(box))
        return std::nullopt;
    std::vector<QRect> pixels;
    if (text.isEmpty() || width <= 0 || height <= 0)
        return pixels;
    const QPoint anchor = LabelAnchor(box, format);
    const LabelMask& label = Mask(text, box, format, anchor);
    for (const LabelRun& run : label.runs) {
        const int y = anchor.y() + run.y;
        const int x0 = std::max(anchor.x() + run.x0, 0);
        const int x1 = std::min(anchor.x() + run.x1, width);
        if (y >= 0 && y < height && x0 < x1)
            pixels.emplace_back(x0, y, x1 - x0, 1);
    }
    return pixels;
}

QRect SoftwareRasteriser::DrawText(QImage& picture, const QString& text, QRectF box,
                                   LabelFormat format, QRgb colour) {
    const QPoint anchor = LabelAnchor(box, format);
    const LabelMask& label = Mask(text, box, format, anchor);
    const int w = picture.width(), h = picture.height();
    for (const LabelRun& run : label.runs) {
        const int y = anchor.y() + run.y;
        const int x0 = std::max(anchor.x() + run.x0, 0);
        const int x1 = std::min(anchor.x() + run.x1, w);
        if (y >= 0 && y < h && x0 < x1)
            FillRow(picture, y, x0, x1, colour);
    }
    return label.bounds.translated(anchor).intersected(picture.rect());
}
