/*
 * Compares pictures drawn by DrawSurface with what an aliased QPainter draws from the same input,
 * pixel by pixel, and checks that finished frames reach a widget. SurfaceFrame and Reference run
 * one drawing callback each and return images, which the tests compare directly or, for filled
 * areas, through CompareArea with a narrow tolerance along slanted edges. A surface is used in a
 * fixed order: Resize, BeginDraw, drawing calls, EndDraw, then Snapshot or Paint. SurfaceWindow
 * adds the path through the event loop, where PublishedFrames and PaintedFrame tell how far the
 * window has caught up.
 */
#include "platform/draw/DrawSurface.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QBackingStore>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// The three colours are opaque and distinct, so the colour of a single pixel tells whether it was
// left alone, inked or drawn in the second colour.
const QColor kBackground(0, 0, 64);
const QColor kInk(255, 201, 14);
const QColor kOther(100, 100, 100);

// Sizes are in logical pixels. The image holds w * dpr by h * dpr device pixels, so 30 x 20 at a
// ratio of 2 becomes 60 x 40, while a painter on it still works in 30 x 20 coordinates.
QImage Blank(int w, int h, qreal dpr = 1.0) {
    QImage image(int(w * dpr), int(h * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(kBackground);
    return image;
}

// The reference: what aliased QPainter draws on an image of the same size.
QImage Reference(int w, int h, const std::function<void(QPainter&)>& draw, qreal dpr = 1.0) {
    QImage image = Blank(w, h, dpr);
    QPainter p(&image);
    // With antialiasing the edges would carry blended colours and no exact comparison with the
    // surface could hold.
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    return image;
}

void PainterLine(QPainter& p, QPointF a, QPointF b, QColor c) {
    // The flat cap ends the line at its end points; a square cap would lengthen it by half a pixel
    // at each end. The pen width is in logical units, so at a ratio of 2 the line is two device
    // pixels thick.
    p.setPen(QPen(c, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
}

// One frame on a fresh surface of w x h, cleared to the background first.
QImage SurfaceFrame(int w, int h, const std::function<void(DrawSurface&)>& draw, qreal dpr = 1.0) {
    // A new surface for each call means nothing from an earlier picture can leak into the result.
    // There is no window behind it, hence the null first argument.
    DrawSurface surface(nullptr, kBackground);
    surface.Resize(QSize(w, h), dpr);
    // A refused frame gives a null image. Its size is 0 x 0, so it differs from any reference with
    // an area and the calling test fails.
    if (!surface.BeginDraw())
        return {};
    surface.Clear(kBackground);
    draw(surface);
    surface.EndDraw();
    return surface.Snapshot();
}

// Scans row by row from the top left and returns an empty string when the images are equal, so it
// can be used as a message without checking first.
QString FirstDifference(const QImage& a, const QImage& b) {
    // Sizes must be settled first, because the loops below use the bounds of a for both images and
    // would otherwise read outside b.
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first difference at (%1, %2)").arg(x).arg(y);
    return {};
}

// Fills the area under pts on a surface and with QPainter and checks that every pixel on which
// they differ has its centre within 1/32 pixel of a slanted edge, horizontally or vertically.
// Returns the number of filled pixels of the reference.
int CompareArea(int w, int h, const std::vector<QPointF>& pts, double bottom, const QString& what) {
    // The points must not be empty and their x must not decrease: front() and back() supply the
    // bottom corners, and the distance test below takes a.x() as the left end of each edge.
    const int n = int(pts.size());
    const QImage fast = SurfaceFrame(
        w, h, [&](DrawSurface& s) { s.FillAreaUnderPolyline(pts.data(), n, float(bottom), kInk); });
    // The surface closes the figure itself, while QPainter needs the corners spelled out. Going
    // right corner first keeps the outline in order: (3.5, 10), (9.5, 10) with bottom 60 continues
    // with (9.5, 60) and (3.5, 60).
    std::vector<QPointF> polygon = pts;
    polygon.emplace_back(pts.back().x(), float(bottom));
    polygon.emplace_back(pts.front().x(), float(bottom));
    const QImage expected = Reference(w, h, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // A polyline that crosses the bottom line makes parts that wind in opposite directions.
        // The winding rule fills both, since either direction is nonzero.
        p.drawPolygon(polygon.data(), int(polygon.size()), Qt::WindingFill);
    });
    int filled = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Counted before the comparison, and from the reference only, so the total does not
            // depend on what the surface drew.
            filled += QColor(expected.pixel(x, y)) == kInk;
            if (fast.pixel(x, y) == expected.pixel(x, y))
                continue;
            const double cx = x + 0.5, cy = y + 0.5;
            // The value stays this large when no slanted edge spans the pixel's row or column, so
            // such a mismatch fails the test.
            double nearest = 1e9;
            for (int i = 0; i + 1 < n; ++i) {
                const QPointF a = pts[size_t(i)], b = pts[size_t(i + 1)];
                // Horizontal and vertical edges earn no tolerance. Skipping them also keeps both
                // the slope and the division by it below finite.
                if (a.x() == b.x() || a.y() == b.y())
                    continue;
                // The smaller of the vertical and horizontal distances counts. For an edge from
                // (0, 0) to (10, 5) and the centre (4.5, 2.5), the slope is 0.5, the vertical
                // distance |2.25 - 2.5| = 0.25 and the horizontal one |5 - 4.5| = 0.5, so nearest
                // is 0.25 and a mismatch there would fail.
                const double slope = (b.y() - a.y()) / (b.x() - a.x());
                if (cx >= a.x() && cx <= b.x())
                    nearest = std::min(nearest, std::abs(a.y() + (cx - a.x()) * slope - cy));
                if (cy >= std::min(a.y(), b.y()) && cy <= std::max(a.y(), b.y()))
                    nearest = std::min(nearest, std::abs(a.x() + (cy - a.y()) / slope - cx));
            }
            if (nearest > 1.0 / 32) {
                // QFAIL and QVERIFY contain a plain return and cannot be used in a function that
                // returns int. qFail only records the failure, so the function returns by hand and
                // a looping caller has to ask QTest::currentTestFailed().
                QTest::qFail(qPrintable(QStringLiteral("%1: pixel (%2, %3) is %4 px from any "
                                                       "slanted edge")
                                            .arg(what)
                                            .arg(x)
                                            .arg(y)
                                            .arg(nearest)),
                             __FILE__, __LINE__);
                return filled;
            }
        }
    }
    return filled;
}

// A window that shows its surface's last frame, as a display control does, and keeps what each
// paint was asked to repaint.
class SurfaceWindow : public QWidget {
public:
    // With this attribute Qt does not erase the widget before a paint event, so paintEvent has to
    // cover the whole requested region itself.
    SurfaceWindow() : surface(this, kBackground) { setAttribute(Qt::WA_OpaquePaintEvent); }
    DrawSurface surface;
    QPoint origin; // where the picture sits
    // Grows with each paint event until a test resets it, so it holds the union of the repaints
    // since then.
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted |= event->region();
        QPainter p(this);
        // Paint returns false when it has shown nothing; the background then fills the widget,
        // which would otherwise keep undefined pixels. Qt clips this fill to the event's region.
        if (!surface.Paint(p, origin, event->region()))
            p.fillRect(rect(), kBackground);
    }
};

} // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. The tests share no fields, so each can run alone and in any
// order.
class TestDrawSurface : public QObject {
    Q_OBJECT
private slots:
    // The surface never gets a size, so BeginDraw refuses. Drawing calls and EndDraw must still be
    // harmless after that, and no picture or width may appear.
    void noAreaNoFrame() {
        DrawSurface surface(nullptr, kBackground);
        QVERIFY(!surface.BeginDraw());
        surface.Clear(kInk);
        surface.DrawHLine(0, 10, 1, kInk);
        surface.EndDraw();
        QVERIFY(surface.Snapshot().isNull());
        QCOMPARE(surface.Width(), 0.0f);
    }

    // Frames are numbered as they are published, a frame without area is none, and the window
    // shows each one without anything but the event loop running: also when several frames end
    // before the window's repaint runs, and again for frames after that.
    void publishedFramesReachTheWindow() {
        SurfaceWindow window;
        window.resize(30, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DrawSurface& surface = window.surface;
        // No Resize has happened yet, so this frame has no area, and ending it must leave both
        // counters at zero.
        QVERIFY(!surface.BeginDraw());
        surface.EndDraw();
        QCOMPARE(surface.PublishedFrames(), quint64(0));
        QCOMPARE(surface.PaintedFrame(), quint64(0));

        surface.Resize(QSize(30, 20), 1.0);
        quint64 published = 0;
        // The bursts bring the published count to 1, 4, 5, 7 and 8. After the burst of three the
        // painted number may go from 1 straight to 4, since one repaint can show the latest of
        // several frames.
        for (const int burst : {1, 3, 1, 2, 1}) {
            for (int i = 0; i < burst; ++i) {
                QVERIFY(surface.BeginDraw());
                // The colour differs for each of the eight frames and from the background, so each
                // Clear really changes pixels. A frame that changed nothing would fall under the
                // separate case at the end.
                surface.Clear(QColor::fromRgb(0x102030 * int(published + 1) & 0xffffff));
                surface.EndDraw();
                QCOMPARE(surface.PublishedFrames(), ++published);
            }
            // QTRY_COMPARE runs the event loop until the values agree or its time is up, which is
            // what lets the pending repaint happen.
            QTRY_COMPARE(surface.PaintedFrame(), published);
        }
        // A frame that changes no pixel needs no repaint: the window shows it already.
        QVERIFY(surface.BeginDraw());
        surface.EndDraw();
        QCOMPARE(surface.PublishedFrames(), ++published);
        // A plain QCOMPARE runs no events, so the painted number must already have advanced by the
        // time EndDraw returns.
        QCOMPARE(surface.PaintedFrame(), published);
    }

    // After the first frame the window repaints only the pixels a frame changed, wherever the
    // picture sits in it, and shows them.
    void repaintCoversWhatChanged() {
        SurfaceWindow window;
        window.resize(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DrawSurface& surface = window.surface;
        const QPoint origin(3, 2);
        // The window paints at the same offset that Resize receives. If the two disagreed, the
        // repainted region would not lie where the changed pixels are shown.
        window.origin = origin;
        surface.Resize(QSize(100, 60), 1.0, origin);
        QVERIFY(surface.BeginDraw());
        surface.Clear(kBackground);
        surface.EndDraw();
        QTRY_COMPARE(surface.PaintedFrame(), quint64(1));

        // Forgets the full repaint of the first frame, so that only the second frame's repaint is
        // measured.
        window.painted = QRegion();
        QVERIFY(surface.BeginDraw());
        surface.DrawHLine(10, 30, 40.5f, kInk);
        surface.DrawVLine(70.5f, 5, 9, kOther);
        surface.EndDraw();
        QTRY_COMPARE(surface.PaintedFrame(), quint64(2));
        // End coordinates are exclusive: the horizontal line covers columns 10 to 29 of row 40,
        // the vertical one rows 5 to 8 of column 70. Shifted by (3, 2) they start at (13, 42) and
        // (73, 7) in the window.
        const QRegion changed =
            QRegion(QRect(10, 40, 20, 1)).united(QRect(70, 5, 1, 4)).translated(origin);
        // The two subtractions together demand equality: nothing repainted beyond the change, and
        // nothing of the change left out. They come before window.grab(), which causes another
        // paint event and would add to painted.
        QVERIFY(window.painted.subtracted(changed).isEmpty());
        QVERIFY(changed.subtracted(window.painted).isEmpty());
        // What the repaint left in the window's own pixels, and what painting it anew shows.
        QPaintDevice* store = window.backingStore()->paintDevice();
        // The cast to QImage below is valid only if the backing store really keeps its pixels in
        // an image.
        QVERIFY(store && store->devType() == QInternal::Image);
        for (const QImage& shown : {*static_cast<QImage*>(store), window.grab().toImage()}) {
            QCOMPARE(QColor(shown.pixel(origin + QPoint(12, 40))), kInk);
            QCOMPARE(QColor(shown.pixel(origin + QPoint(70, 7))), kOther);
            QCOMPARE(QColor(shown.pixel(origin + QPoint(12, 41))), kBackground);
        }
    }

    void clearFillsEverything() {
        // Both sides are odd and neither is a multiple of 16, so a fill in larger blocks has to
        // deal with a partial rest at the right and at the bottom.
        const QImage image = SurfaceFrame(37, 23, [](DrawSurface& s) { s.Clear(kOther); });
        QCOMPARE(image.size(), QSize(37, 23));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(QColor(image.pixel(x, y)), kOther);
    }

    // Horizontal and vertical 1-pixel lines written directly must equal QPainter's.
    void axisLinesEqualPainter_data() {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::newRow("whole") << QPointF(2, 3) << QPointF(30, 3);
        // A coordinate ending in .5 lies exactly on a pixel centre, so the tie rule decides which
        // pixel is taken. The next two rows step 0.01 to either side of a half.
        QTest::newRow("halves") << QPointF(2.5, 3.5) << QPointF(8.5, 3.5);
        QTest::newRow("just below half") << QPointF(2.49, 4.99) << QPointF(8.49, 4.99);
        QTest::newRow("just above half") << QPointF(2.51, 4.01) << QPointF(8.51, 4.01);
        QTest::newRow("reversed") << QPointF(20.5, 6) << QPointF(3.5, 6);
        // A pixel is covered when its centre lies within the line's extent: 5.25 to 5.55 contains
        // the centre 5.5, while 5.6 to 5.9 in the next row contains none.
        QTest::newRow("short, covers one") << QPointF(5.25, 7) << QPointF(5.55, 7);
        QTest::newRow("short, covers none") << QPointF(5.6, 7) << QPointF(5.9, 7);
        QTest::newRow("beyond both ends") << QPointF(-10, 8) << QPointF(100, 8);
        QTest::newRow("above") << QPointF(0, -0.5) << QPointF(30, -0.5);
        QTest::newRow("below") << QPointF(0, 20) << QPointF(30, 20);
        QTest::newRow("last row") << QPointF(0, 19.9) << QPointF(40, 19.9);
        QTest::newRow("vertical") << QPointF(10, 0) << QPointF(10, 20);
        QTest::newRow("vertical halves") << QPointF(10.5, 2.5) << QPointF(10.5, 9.5);
        QTest::newRow("vertical reversed") << QPointF(3.7, 15.49) << QPointF(3.7, 1.51);
        QTest::newRow("vertical beyond") << QPointF(39.2, -5) << QPointF(39.2, 50);
        QTest::newRow("vertical left of image") << QPointF(-0.2, 0) << QPointF(-0.2, 10);
    }
    void axisLinesEqualPainter() {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        const QImage fast =
            SurfaceFrame(40, 20, [&](DrawSurface& s) { s.DrawLine(a, b, kInk, 1.0f); });
        const QImage expected = Reference(40, 20, [&](QPainter& p) { PainterLine(p, a, b, kInk); });
        QVERIFY2(fast == expected, qPrintable(FirstDifference(fast, expected)));
    }

    void randomAxisLinesEqualPainter() {
        // The fixed seed repeats the same lines on each run with a given standard library, so a
        // failure can be reproduced.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> along(-20, 140), across(-5, 85);
        std::vector<std::pair<QPointF, QPointF>> lines;
        for (int i = 0; i < 400; ++i) {
            const double c = across(rng), p = along(rng), q = along(rng);
            // Odd entries are horizontal, with c as their y, and even ones vertical, with c as
            // their x. The ranges reach past the 120 x 80 image, so clipping is exercised as well.
            lines.push_back(i % 2 ? std::make_pair(QPointF(p, c), QPointF(q, c))
                                  : std::make_pair(QPointF(c, p), QPointF(c, q)));
        }
        const QImage fast = SurfaceFrame(120, 80, [&](DrawSurface& s) {
            // Two colours make the drawing order visible where lines cross, so the reference below
            // has to pick its colours by the same index.
            for (size_t i = 0; i < lines.size(); ++i)
                s.DrawLine(lines[i].first, lines[i].second, i % 3 ? kInk : kOther, 1.0f);
        });
        const QImage expected = Reference(120, 80, [&](QPainter& p) {
            for (size_t i = 0; i < lines.size(); ++i)
                PainterLine(p, lines[i].first, lines[i].second, i % 3 ? kInk : kOther);
        });
        QVERIFY2(fast == expected, qPrintable(FirstDifference(fast, expected)));
    }

    // Thin lines of any direction, inside, across and outside the image, equal QPainter's.
    void randomLinesEqualPainter() {
        std::mt19937 rng(13);
        std::uniform_real_distribution<double> ux(-60, 180), uy(-50, 130), near(-3, 3);
        for (int round = 0; round < 20; ++round) {
            // The lines are generated once and stored, because both pictures must be drawn from
            // identical coordinates; drawing from rng inside the callbacks would give each its own
            // set.
            std::vector<std::pair<QPointF, QPointF>> lines;
            for (int i = 0; i < 100; ++i) {
                const QPointF a(ux(rng), uy(rng));
                // Short segments as in a trace, long ones across the image, and some on the grid.
                QPointF b =
                    i % 3 == 0 ? a + QPointF(near(rng), near(rng) * 20) : QPointF(ux(rng), uy(rng));
                // Snaps the end point to a whole x and to the middle of a row: (41.7, 12.3)
                // becomes (42, 12.5). Such ties rarely come up with random numbers.
                if (i % 7 == 0)
                    b = QPointF(std::round(b.x()), std::round(b.y()) + 0.5);
                lines.emplace_back(a, b);
            }
            const QImage fast = SurfaceFrame(120, 80, [&](DrawSurface& s) {
                for (const auto& [a, b] : lines)
                    s.DrawLine(a, b, kInk, 1.0f);
            });
            const QImage expected = Reference(120, 80, [&](QPainter& p) {
                for (const auto& [a, b] : lines)
                    PainterLine(p, a, b, kInk);
            });
            QVERIFY2(fast == expected, qPrintable(QStringLiteral("round %1: ").arg(round) +
                                                  FirstDifference(fast, expected)));
        }
    }

    // The area under a polyline equals QPainter's polygon fill, except for pixels whose centre
    // lies within 1/32 pixel of a slanted edge (QPainter's fixed-point stepping decides those).
    void areaUnderPolylineEqualsPainter() {
        std::mt19937 rng(11);
        const int w = 96, h = 64;
        std::uniform_real_distribution<double> ux(-8, w + 8), uy(-8, h + 8);
        int filled = 0;
        for (int round = 0; round < 400; ++round) {
            const int n = 2 + int(rng() % 12);
            std::vector<double> xs;
            for (int i = 0; i < n; ++i)
                xs.push_back(ux(rng));
            // CompareArea relies on points running from left to right. Only x is sorted; the
            // heights are drawn afterwards and stay random.
            std::sort(xs.begin(), xs.end());
            std::vector<QPointF> pts;
            for (double x : xs)
                pts.emplace_back(x, uy(rng));
            // The bottom comes from the same range as the heights, so it can lie below the
            // polyline, above it or across it.
            double bottom = uy(rng);
            if (round % 4 == 0) {
                // Grid-aligned figures: centres land exactly on horizontal and vertical edges.
                for (QPointF& p : pts)
                    p = QPointF(std::round(p.x() * 2) / 2, std::round(p.y() * 2) / 2);
                bottom = std::round(bottom * 2) / 2;
            }
            filled += CompareArea(w, h, pts, bottom, QStringLiteral("round %1").arg(round));
            // CompareArea can only record a failure, so without this check the loop would go on
            // and report further rounds.
            if (QTest::currentTestFailed())
                return;
        }
        // Guards against a pass in which nearly nothing was compared: the limit is an average of
        // 250 filled pixels in each of the 400 rounds.
        QVERIFY(filled > 100000); // the figures really covered the images
    }

    void spectrumShapedAreaEqualsPainter() {
        // A spectrum outline: 256 bins over 800 pixels, closed at the bottom corners.
        const int w = 800, h = 300;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> level(-40, h - 10);
        std::vector<QPointF> pts{QPointF(0, h)};
        // Points stand 3.125 pixels apart, from 3.125 for i = 1 to 796.875 for i = 255. Levels
        // below zero push peaks past the top edge, where the fill has to be cut.
        for (int i = 1; i < 256; ++i)
            pts.emplace_back(float(i * 800.0 / 256), float(level(rng)));
        pts.emplace_back(w, h);
        QVERIFY(CompareArea(w, h, pts, h, QStringLiteral("spectrum")) > w * 10);
    }

    // Flat figures (marker bars, flat stretches of a spectrum) fill whole rows of a 16-pixel tile
    // at once; without slanted edges they must equal QPainter's fill exactly, wherever they start
    // and end against the tiles and the image.
    void flatAreasEqualPainter_data() {
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("bottom");
        QTest::newRow("inside a tile") << 3.5 << 9.5 << 10.0 << 60.0;
        QTest::newRow("marker bar on a tile edge") << 14.5 << 17.5 << 0.0 << 64.0;
        QTest::newRow("across tiles") << 14.2 << 49.7 << 5.5 << 63.0;
        // Exactly two tiles wide and 20 rows high, so no partial tile is involved.
        QTest::newRow("whole tiles") << 16.0 << 48.0 << 20.0 << 40.0;
        QTest::newRow("from beyond the left") << -4.0 << 17.0 << 0.0 << 64.0;
        QTest::newRow("to beyond the right") << 70.5 << 100.0 << 30.25 << 70.0;
        // The bottom value is smaller than y, so the figure lies above its line, between 12.5 and
        // 50.
        QTest::newRow("above the line") << 5.0 << 90.0 << 50.0 << 12.5;
        QTest::newRow("beyond the bottom") << 33.0 << 61.0 << -3.0 << 80.0;
    }
    void flatAreasEqualPainter() {
        QFETCH(double, x0);
        QFETCH(double, x1);
        QFETCH(double, y);
        QFETCH(double, bottom);
        // The only edge is horizontal, so CompareArea finds no slanted edge and accepts no
        // differing pixel at all.
        const int filled =
            CompareArea(96, 64, {QPointF(x0, y), QPointF(x1, y)}, bottom, QTest::currentDataTag());
        QVERIFY(filled > 0);
    }

    // The window shows the picture as drawn over its background; an opaque picture may be copied,
    // a translucent one must still blend.
    void paintShowsThePicture_data() {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("clear");
        QTest::newRow("opaque") << kBackground << kOther;
        QTest::newRow("translucent clear") << kBackground << QColor(200, 40, 40, 100);
        // The default QColor is invalid and stands for a frame without Clear, in which the picture
        // keeps the translucent fill given to the constructor.
        QTest::newRow("translucent fill, no clear") << QColor(0, 90, 0, 60) << QColor();
        QTest::newRow("translucent fill, opaque clear") << QColor(0, 90, 0, 60) << kOther;
    }
    void paintShowsThePicture() {
        QFETCH(QColor, fill);
        QFETCH(QColor, clear);
        DrawSurface surface(nullptr, fill);
        surface.Resize(QSize(30, 20), 1.0);
        QVERIFY(surface.BeginDraw());
        if (clear.isValid())
            surface.Clear(clear);
        surface.DrawHLine(2, 25, 7, kInk);
        // The half-transparent line has to blend with what the frame already holds, whether that
        // is opaque or translucent.
        surface.DrawLine(QPointF(1, 1), QPointF(20, 18), QColor(0, 0, 255, 128), 1.0f);
        surface.EndDraw();
        const QImage picture = surface.Snapshot();
        // The target is larger than the picture and starts in a strong colour, so wrong blending,
        // a wrong offset or paint outside the picture changes visible pixels.
        QImage shown(40, 30, QImage::Format_ARGB32_Premultiplied);
        shown.fill(QColor(250, 250, 0));
        QImage expected = shown;
        {
            // The inner block ends the painter before the image is read for the comparison.
            QPainter p(&shown);
            QVERIFY(surface.Paint(p, QPointF(3, 4)));
        }
        {
            QPainter p(&expected);
            p.drawImage(QPointF(3, 4), picture);
        }
        QVERIFY2(shown == expected, qPrintable(FirstDifference(shown, expected)));
    }

    // Frames draw over the last published picture; the reference keeps one image throughout.
    void pictureLastsFromFrameToFrame() {
        const int w = 90, h = 70;
        DrawSurface surface(nullptr, kBackground);
        surface.Resize(QSize(w, h), 1.0);
        QImage expected = Blank(w, h);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> ux(-5, w + 5), uy(-5, h + 5);
        for (int frame = 0; frame < 40; ++frame) {
            QVERIFY(surface.BeginDraw());
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, false);
            // Clears in frames 0, 13, 26 and 39 only; in between, errors in carrying the picture
            // over would pile up and show.
            if (frame % 13 == 0) {
                surface.Clear(kBackground);
                p.fillRect(expected.rect(), kBackground);
            }
            const QColor c = QColor::fromRgb(rng() & 0xffffff);
            const double y = uy(rng), x0 = ux(rng), x1 = ux(rng), x = ux(rng);
            surface.DrawHLine(float(x0), float(x1), float(y), c);
            // The surface takes floats, so the painter gets the same values rounded to float.
            // Unrounded doubles could fall on the other side of a pixel centre.
            PainterLine(p, QPointF(float(x0), float(y)), QPointF(float(x1), float(y)), c);
            surface.DrawVLine(float(x), float(x0 / 2), float(x1 / 2), c);
            PainterLine(p, QPointF(float(x), float(x0 / 2)), QPointF(float(x), float(x1 / 2)), c);
            // Every fifth frame adds a line three pixels wide, mixing a thicker pen with the
            // one-pixel lines in the same lasting picture.
            if (frame % 5 == 0) {
                const QPointF a(ux(rng), uy(rng)), b(ux(rng), uy(rng));
                surface.DrawLine(a, b, kOther, 3.0f);
                p.setPen(QPen(kOther, 3, Qt::SolidLine, Qt::FlatCap));
                p.drawLine(a, b);
            }
            // The painter has to finish before expected is compared, and the next frame opens a
            // new one on the same image.
            p.end();
            surface.EndDraw();
            const QImage shown = surface.Snapshot();
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("frame %1: ").arg(frame) +
                                                   FirstDifference(shown, expected)));
        }
    }

    void resizeKeepsTheOverlap() {
        DrawSurface surface(nullptr, kBackground);
        surface.Resize(QSize(40, 30), 1.0);
        QVERIFY(surface.BeginDraw());
        surface.Clear(kOther);
        surface.DrawHLine(0, 40, 5, kInk);
        surface.EndDraw();
        // Wider but lower than before, so one call tests both growing and cutting: the overlap is
        // 40 x 20.
        surface.Resize(QSize(60, 20), 1.0);
        QVERIFY(surface.BeginDraw()); // a frame that draws nothing shows the kept picture
        QCOMPARE(surface.Width(), 60.0f);
        QCOMPARE(surface.Height(), 20.0f);
        surface.EndDraw();
        const QImage image = surface.Snapshot();
        QCOMPARE(image.size(), QSize(60, 20));
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 60; ++x) {
                // Columns from 40 on are new and hold the background; within the overlap the old
                // picture remains. So (39, 5) is ink, (39, 6) the clear colour and (40, 5)
                // background.
                const QColor expected = x >= 40 ? kBackground : y == 5 ? kInk : kOther;
                QCOMPARE(QColor(image.pixel(x, y)), expected);
            }
        }
    }

    void highPixelRatioDrawsAtDeviceResolution() {
        const QImage fast = SurfaceFrame(
            30, 20,
            [](DrawSurface& s) {
                s.DrawHLine(2, 20, 3, kInk);
                s.DrawVLine(7.5f, 1, 15, kOther);
                const QPointF pts[] = {QPointF(0, 19), QPointF(10, 12), QPointF(30, 17)};
                // The fill must come after the vertical line in both pictures. At x = 7.5 its
                // upper edge lies at 19 - 7.5 * 0.7 = 13.75, so it covers the line's lower end,
                // which reaches 15.
                s.FillAreaUnderPolyline(pts, 3, 20, kInk);
            },
            2.0);
        const QImage expected = Reference(
            30, 20,
            [](QPainter& p) {
                PainterLine(p, QPointF(2, 3), QPointF(20, 3), kInk);
                PainterLine(p, QPointF(7.5, 1), QPointF(7.5, 15), kOther);
                const QPointF poly[] = {QPointF(0, 19), QPointF(10, 12), QPointF(30, 17),
                                        QPointF(30, 20), QPointF(0, 20)};
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
                p.drawPolygon(poly, 5, Qt::WindingFill);
            },
            2.0);
        QCOMPARE(fast.size(), QSize(60, 40));
        QCOMPARE(fast.devicePixelRatio(), 2.0);
        // This comparison is exact, although the figure has slanted edges and CompareArea would
        // allow them a tolerance.
        QVERIFY2(fast == expected, qPrintable(FirstDifference(fast, expected)));
    }

    void labelFont() {
        const QFont font = DrawSurface::LabelFont();
        QCOMPARE(font.families().value(0), QStringLiteral("Tahoma"));
        QCOMPARE(font.pixelSize(), 14);
        QCOMPARE(font.weight(), QFont::ExtraBold);
        // Without antialiasing a label has only its own colour and the background, which
        // textPlacement relies on when it counts pixels.
        QVERIFY(font.styleStrategy() & QFont::NoAntialias);
        // Accepts a substitute font as long as it has a family name, so the test does not need the
        // requested font to be installed.
        QVERIFY(QFontInfo(font).exactMatch() || !QFontInfo(font).family().isEmpty());
    }

    void textWidthIsTheDrawnWidth() {
        DrawSurface surface(nullptr, kBackground);
        surface.Resize(QSize(200, 60), 1.0);
        QVERIFY(surface.BeginDraw());
        const QFontMetricsF metrics(DrawSurface::LabelFont());
        for (const QString& text :
             {QStringLiteral("20"), QStringLiteral("5510"), QStringLiteral("1110")}) {
            const float w = surface.TextWidth(text, LabelFormat{});
            QVERIFY(w > 10);
            // The surface's width may differ from the font metrics by less than a pixel, which
            // leaves room for rounding.
            QVERIFY2(std::abs(w - metrics.horizontalAdvance(text)) < 1.0, qPrintable(text));
        }
        QCOMPARE(surface.TextWidth(QString(), LabelFormat{}), 0.0f);
        surface.EndDraw();
    }

    // A label looks as QPainter draws the text centred in the box, also where it is cut by the
    // image's edges.
    void textEqualsPainter_data() {
        QTest::addColumn<bool>("far");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::newRow("bottom 4960") << true << QStringLiteral("4960") << 100.25 << 0.0 << 100.0;
        QTest::newRow("top 20") << false << QStringLiteral("20") << 100.25 << 0.0 << 100.0;
        QTest::newRow("bottom 0") << true << QStringLiteral("0") << 100.25 << 0.0 << 100.0;
        // With the centre at 3.5 most of the text lies left of column 0, and only its right part
        // remains to be compared.
        QTest::newRow("cut left") << true << QStringLiteral("14700") << 3.5 << 0.0 << 100.0;
        QTest::newRow("cut right") << false << QStringLiteral("14700") << 197.75 << 0.0 << 100.0;
        QTest::newRow("cut top") << false << QStringLiteral("980") << 60.0 << -7.5 << 100.0;
        QTest::newRow("cut bottom") << true << QStringLiteral("980") << 60.0 << 0.0 << 106.25;
    }
    void textEqualsPainter() {
        QFETCH(bool, far);
        QFETCH(QString, text);
        QFETCH(double, centre);
        QFETCH(double, top);
        QFETCH(double, bottom);
        const LabelFormat format{far ? LabelFormat::Paragraph::Far : LabelFormat::Paragraph::Near};
        // Filled in by the surface's callback and read by the reference's, so the surface has to
        // be drawn first. Both then place the text in the same box, with the width the surface
        // measured.
        QRectF box;
        const QImage image = SurfaceFrame(200, 100, [&](DrawSurface& s) {
            for (int pass = 0; pass < 2; ++pass) { // the second draw reuses the prepared label
                const float w = s.TextWidth(text, format);
                box = QRectF(QPointF(centre - w / 2, top), QPointF(centre + w / 2, bottom));
                s.DrawText(text, box, QColor(Qt::white), format);
            }
        });
        const QImage expected = Reference(200, 100, [&](QPainter& p) {
            QFont font = DrawSurface::LabelFont();
            p.setFont(font);
            p.setPen(Qt::white);
            // TextDontClip lets glyphs reach past the box, which is only as wide as the measured
            // text; clipping there could cut pixels that the surface draws.
            p.drawText(box,
                       Qt::AlignHCenter | (far ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextDontClip,
                       text);
        });
        QVERIFY2(image == expected, qPrintable(FirstDifference(image, expected)));
    }

    // Labels are centred on the box and rest on its bottom or top edge.
    void textPlacement_data() {
        QTest::addColumn<bool>("far");
        QTest::newRow("bottom") << true;
        QTest::newRow("top") << false;
    }
    void textPlacement() {
        QFETCH(bool, far);
        const LabelFormat format{far ? LabelFormat::Paragraph::Far : LabelFormat::Paragraph::Near};
        const QString text = QStringLiteral("4960");
        const QImage image = SurfaceFrame(200, 100, [&](DrawSurface& s) {
            const float w = s.TextWidth(text, format);
            s.DrawText(text, QRectF(QPointF(100 - w / 2, 0), QPointF(100 + w / 2, 100)),
                       QColor(Qt::white), format);
        });
        // The start values are reversed on purpose: the first white pixel replaces both, and later
        // ones widen the range.
        int count = 0, top = 100, bottom = -1;
        double sumX = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                const QColor c(image.pixel(x, y));
                QVERIFY(c == kBackground || c == QColor(Qt::white)); // aliased: no blends
                if (c == QColor(Qt::white)) {
                    ++count;
                    // Sums pixel centres, so sumX / count is the mean horizontal position of the
                    // ink.
                    sumX += x + 0.5;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // Also protects the division in the next check, since QVERIFY leaves the test when no
        // white pixel was found.
        QVERIFY(count > 20);
        // Glyphs are not symmetrical, so the mean of the ink may be up to 3 pixels off the box's
        // centre at 100.
        QVERIFY(std::abs(sumX / count - 100) < 3);
        QVERIFY(bottom - top <= 14);
        // The limits leave some rows free between the digits and the edge of the box, as a font's
        // line is higher than its digits.
        if (far)
            QVERIFY2(bottom >= 90 && top >= 80, qPrintable(QString::number(bottom)));
        else
            QVERIFY2(top <= 6 && bottom <= 20, qPrintable(QString::number(top)));
    }
};

ORVANE_QTEST_MAIN(TestDrawSurface)

#include "DrawSurfaceTest.moc"
