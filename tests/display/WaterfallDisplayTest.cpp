#include "display/ViewOScopeCtrlWater.h"
#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/DisplayOptions.h"
#include "display/geometry/FrequencyTicks.h"
#include "platform/core/Profile.h"
#include "platform/draw/DrawSurface.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <cmath>
#include <vector>

namespace {

const QColor kClear(0, 0, 64);
const QColor kGrey(100, 100, 100);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0), kNavy(0, 0, 128), kBlue(0, 0, 255), kGreen(0, 255, 0),
    kYellow(255, 255, 0), kOrange(255, 128, 0), kRed(255, 0, 0);

void ClearProfile() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
              Profile::kApplication)
        .clear();
}

// The magnitude a 512-point record holds for a bin at this level in dBFS (the inverse of the
// level scale: a sine of amplitude A on a bin has magnitude A * sqrt(N) / 2).
double Magnitude(double levelDb) {
    return std::pow(10.0, levelDb / 20.0) * std::sqrt(512.0) * 32767.0 / 2.0;
}

// A created waterfall of w x h client pixels, fed records at rate.
struct Water : DisplayHarness<ViewOScopeCtrlWater> {
    Water(int w, int h, uint32_t rate = 11025) : DisplayHarness(QSize(w, h), nullptr) {
        record.Init(rate);
        Create(false);
    }
    void Options(const DisplayOptions& options) { ctrl.SetDisplayOptions(options); }
};

QColor At(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

DisplayOptions Dbfs(double top, double range) {
    DisplayOptions o;
    o._amplitude = AmplitudeScale::Dbfs;
    o._dTopDb = top;
    o._dRangeDb = range;
    return o;
}

// The columns of row y in colour, as runs [first, last] where gaps of at most `gap` pixels of
// other colours join neighbours.
std::vector<std::pair<int, int>> Runs(const QImage& image, int y0, int y1, QColor colour, int gap) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool hit = false;
        for (int y = y0; y <= y1 && !hit; ++y)
            hit = At(image, x, y) == colour;
        if (!hit)
            continue;
        if (!runs.empty() && x - runs.back().second <= gap + 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

} // namespace

class TestWaterfallDisplay : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearProfile(); }

    // ---- dBFS colours ----

    void dbColoursOfKnownLevels_data() {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("level");
        QTest::addColumn<QColor>("colour");
        // Six equal bands from top - range up: 15 dB each of 90, 10 of 60, 20 of 120.
        QTest::newRow("-50 of 0/90: third band") << 0.0 << 90.0 << -50.0 << kGreen;
        QTest::newRow("-80 of 0/90: first band") << 0.0 << 90.0 << -80.0 << kNavy;
        QTest::newRow("-95 of 0/90: below") << 0.0 << 90.0 << -95.0 << kBlack;
        QTest::newRow("+3 of 0/90: above the top") << 0.0 << 90.0 << 3.0 << kRed;
        QTest::newRow("-5 of 0/60: sixth band") << 0.0 << 60.0 << -5.0 << kRed;
        QTest::newRow("-25 of 0/60: fourth band") << 0.0 << 60.0 << -25.0 << kYellow;
        QTest::newRow("-125 of -20/120: first band") << -20.0 << 120.0 << -125.0 << kNavy;
        QTest::newRow("-50 of -20/120: fifth band") << -20.0 << 120.0 << -50.0 << kOrange;
        QTest::newRow("-105 of -20/120: second band") << -20.0 << 120.0 << -105.0 << kBlue;
    }
    void dbColoursOfKnownLevels() {
        QFETCH(double, top);
        QFETCH(double, range);
        QFETCH(double, level);
        QFETCH(QColor, colour);
        Water water(512, 250); // grid rows 250, 150, 50
        water.Options(Dbfs(top, range));
        water.record._vMagnitude.assign(512, Magnitude(level));
        const QImage image = water.Frame();
        // Row 0, away from the grid and the legend.
        QCOMPARE(At(image, 50, 0), colour);
        QCOMPARE(At(image, 250, 0), colour);
    }

    // ---- Continuous colours and a set pace ----

    // Viridis on the dBFS scale (0 dBFS down 90 dB): -30 dBFS lies 2/3 of the way up, entry 170,
    // silence at the map's first entry; the legend is a bar with the map's top colour at its top
    // and its bottom colour at its bottom (matplotlib's values, rounded to 8 bits).
    void continuousMapColoursLevelsAndShowsABar() {
        Water water(512, 250); // grid rows 250, 150, 50
        DisplayOptions options = Dbfs(0.0, 90.0);
        options._colourMap = ColourMap::Viridis;
        water.Options(options);
        water.record._vMagnitude[110] = Magnitude(-30.0); // x = 220 .. 221
        const QImage image = water.Frame();
        QCOMPARE(At(image, 220, 0), QColor(53, 183, 121));
        QCOMPARE(At(image, 50, 0), QColor(68, 1, 84));
        const QRect corner(362, 0, 150, 120);
        int topRow = INT_MAX, bottomRow = -1;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x) {
                if (At(image, x, y) == QColor(246, 230, 32))
                    topRow = std::min(topRow, y);
                if (At(image, x, y) == QColor(69, 5, 89))
                    bottomRow = std::max(bottomRow, y);
            }
        QVERIFY(topRow < bottomRow);
        QVERIFY(bottomRow - topRow > 80); // six lines of the legend
    }

    // At 10 rows a second, blocks of 512 samples at 11025 Hz (46.4 ms) make a row after three
    // (139 ms), the power average of the three; two make none.
    void setPaceGathersBlocksIntoPowerAverages() {
        Water water(512, 250); // grid rows 250, 150, 50
        DisplayOptions options = Dbfs(0.0, 90.0);
        options._colourMap = ColourMap::Greyscale;
        options._nWaterfallRows = 10;
        water.Options(options);
        const double levels[3] = {-20.0, -40.0, -60.0};
        double power = 0.0;
        for (int b = 0; b < 3; ++b) {
            water.record._vMagnitude[110] = Magnitude(levels[b]);
            power += Magnitude(levels[b]) * Magnitude(levels[b]);
            water.Take();
            water.Flush();
            QCOMPARE(water.ctrl.Row(), b < 2 ? 0 : 1);
        }
        // 20 log10 of the rms magnitude, relative to full scale, on the 90 dB scale: greyscale
        // entry round(t x 255) is that grey.
        const double rms = std::sqrt(power / 3.0);
        const double db = 20.0 * std::log10(rms / Magnitude(0.0));
        const int grey = int(std::lround((db + 90.0) / 90.0 * 255.0));
        QCOMPARE(At(water.ctrl.Surface().Snapshot(), 220, 0), QColor(grey, grey, grey));
    }

    // The legend: six swatches, highest colour on top, each with its text, inside the window;
    // left out whole when the window cannot hold it.
    void legendShowsTheBandsUncut_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("800x300") << 800 << 300;
        QTest::newRow("301x170") << 301 << 170;
        QTest::newRow("1920x1080") << 1920 << 1080;
    }
    void legendShowsTheBandsUncut() {
        QFETCH(int, width);
        QFETCH(int, height);
        Water water(width, height);
        water.Options(Dbfs(0.0, 90.0));
        water.record._vMagnitude.assign(512, 0.0); // black data: the legend's panel stands out
        // Enough rows of data to lie under the whole legend.
        const int dataRows = 130;
        QImage image;
        for (int i = 0; i < dataRows; ++i)
            image = water.Frame();
        // The panel: the clear colour over the data rows, in the top right corner.
        const auto panel = Runs(image, 0, dataRows - 1, kClear, 0);
        QCOMPARE(int(panel.size()), 1);
        const int left = panel[0].first, right = panel[0].second;
        QVERIFY(left > width / 2);
        QVERIFY2(right < width - 1, "cut by the right edge");
        // The swatches, from red at the top down to navy, each in its own line.
        const QColor order[] = {kRed, kOrange, kYellow, kGreen, kBlue, kNavy};
        int lastRow = -1;
        for (const QColor& c : order) {
            int row = -1;
            for (int y = 0; y < height && row < 0; ++y)
                for (int x = left; x <= right && row < 0; ++x)
                    if (At(image, x, y) == c)
                        row = y;
            QVERIFY2(row > lastRow, qPrintable(c.name()));
            lastRow = row;
        }
        // Each line's text: white, right of the swatches, as wide as its band's lowest level.
        const std::vector<DbColourScale::Band> bands = DbColourScale::Legend(0.0, 90.0);
        QCOMPARE(int(bands.size()), 6);
        const QFontMetrics metrics(DrawSurface::LabelFont());
        int bottom = 0;
        for (int y = 0; y < height - 20; ++y)
            for (int x = left; x <= right; ++x)
                if (At(image, x, y) == kWhite)
                    bottom = y;
        QVERIFY(bottom > lastRow);
        QVERIFY(bottom < height - 20); // clear of the frequency labels
        const auto texts = Runs(image, 0, bottom, kWhite, 8);
        QCOMPARE(int(texts.size()), 1);
        const int widest = texts[0].second - texts[0].first + 1;
        int expected = 0;
        for (const auto& band : bands)
            expected =
                std::max(expected, metrics.horizontalAdvance(QString::fromStdString(band.text)));
        QVERIFY2(std::abs(widest - expected) <= 3, qPrintable(QString::number(widest)));
        QVERIFY(texts[0].second < right);
    }

    void legendLeftOutWhereItCannotFit() {
        Water water(90, 100);
        water.Options(Dbfs(0.0, 90.0));
        QImage image;
        for (int i = 0; i < 80; ++i)
            image = water.Frame();
        QCOMPARE(Runs(image, 0, 79, kClear, 0).size(), size_t(0));
        QCOMPARE(Runs(image, 0, 79, kWhite, 0).size(), size_t(0));
    }

    // ---- frequency labels against the data ----

    // A tone's bin is drawn under the label naming its frequency, at several widths and rates,
    // on a logarithmic and a linear axis with round ticks: the label "1 kHz" and the grid line
    // sit at the x where the bin holding 1000 Hz is drawn, x computed here by hand.
    void roundTickLabelsSitOnTheirData_data() {
        QTest::addColumn<bool>("log");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rate");
        QTest::newRow("log 600 11025") << true << 600 << 11025;
        QTest::newRow("log 1000 44100") << true << 1000 << 44100;
        QTest::newRow("log 1500 48000") << true << 1500 << 48000;
        QTest::newRow("linear 1000 11025") << false << 1000 << 11025;
        QTest::newRow("linear 1500 8000") << false << 1500 << 8000;
    }
    void roundTickLabelsSitOnTheirData() {
        QFETCH(bool, log);
        QFETCH(int, width);
        QFETCH(int, rate);
        const int height = 120;
        Water water(width, height, uint32_t(rate));
        DisplayOptions o = Dbfs(0.0, 90.0);
        o._frequency = log ? FrequencyScale::Logarithmic : FrequencyScale::Linear;
        o._bRoundTicks = true;
        water.Options(o);
        const double binHz = rate / 512.0;
        const int bin = int(std::floor(1000.0 / binHz));
        water.record._vMagnitude[size_t(bin)] = Magnitude(-3.0); // red
        const QImage image = water.Frame();

        const double low = std::max(20.0, binHz), high = rate / 2.0;
        const double x =
            log ? width * std::log(1000.0 / low) / std::log(high / low) : width * 1000.0 / high;
        // The data: the bin's red segment (the grid line may cross it) covers x.
        const auto red = Runs(image, 0, 0, kRed, 1);
        QCOMPARE(int(red.size()), 1);
        QVERIFY2(red[0].first <= x + 1 && red[0].second >= x - 1,
                 qPrintable(
                     QStringLiteral("%1..%2 for %3").arg(red[0].first).arg(red[0].second).arg(x)));
        // The grid line at the tick.
        QCOMPARE(At(image, int(std::floor(x)), 50), kGrey);
        // The label "1 kHz" centred on x: the white run nearest to x.
        const auto white = Runs(image, height - 18, height - 1, kWhite, 8);
        double nearest = 1e9;
        int labelWidth = 0;
        for (const auto& run : white) {
            const double centre = (run.first + run.second + 1) / 2.0;
            if (std::abs(centre - x) < std::abs(nearest - x)) {
                nearest = centre;
                labelWidth = run.second - run.first + 1;
            }
        }
        QVERIFY2(std::abs(nearest - x) <= 2.0, qPrintable(QString::number(nearest)));
        const int expected = QFontMetrics(DrawSurface::LabelFont()).horizontalAdvance("1 kHz");
        QVERIFY2(std::abs(labelWidth - expected) <= 3, qPrintable(QString::number(labelWidth)));
        // No label is cut at either edge.
        QVERIFY(!white.empty());
        QVERIFY(white.front().first > 0);
        QVERIFY(white.back().second < width - 1);
    }

    // Changing the axis starts the picture afresh: no row of the old scale is left.
    void optionChangeDropsTheOldRows() {
        Water water(400, 150);                         // grid rows 150 and 50
        water.record._vMagnitude.assign(512, 40000.0); // red at sensitivity 128
        for (int i = 0; i < 5; ++i)
            water.Frame();
        DisplayOptions o;
        o._frequency = FrequencyScale::Logarithmic;
        water.Options(o);
        const QImage image = water.Frame();
        QCOMPARE(water.ctrl.Row(), 1);
        QCOMPARE(At(image, 50, 0), kRed);
        for (int y = 1; y < 5; ++y)
            QCOMPARE(At(image, 50, y), kClear);
    }

    // A zoom or pan keeps the rows: those drawn before it are drawn again at once where their
    // frequencies lie on the new view, and later rows go on under them. Bin 100 (2153.3 Hz, red
    // at -12 dBFS) covers columns 200 and 201 of the whole view (2 pixels a bin); on the view
    // 2000 .. 2500 Hz it covers x = (f - 2000) / 500 * 512 from bin 100 to bin 101: 157 .. 179.
    void zoomKeepsTheRows() {
        Water water(512, 200);
        DisplayOptions o;
        o._bCursorReadout = true;
        water.Options(o);
        water.record._vMagnitude[100] = Magnitude(-12.0);
        for (int i = 0; i < 5; ++i)
            water.Frame();
        const auto x = [](double hz) { return int((hz - 2000.0) / 500.0 * 512.0); };
        const double bin = 11025.0 / 512.0;
        const int left = x(100 * bin) + 1, right = x(101 * bin) - 1;

        o._view = FrequencyView{2000.0, 2500.0};
        water.Options(o);
        QCoreApplication::sendPostedEvents(); // the idle frame, drawn from the event loop
        const QImage zoomed = water.ctrl.Surface().Snapshot();
        // Rows 1 to 4 (row 0 is a grid line, drawn over the rows).
        for (int y = 1; y < 5; ++y) {
            for (const int column : {left, (left + right) / 2, right})
                QVERIFY2(At(zoomed, column, y) == kRed,
                         qPrintable(QStringLiteral("column %1, row %2").arg(column).arg(y)));
            QVERIFY(At(zoomed, 201, y) != kRed); // 2196 Hz now: bin 102
        }
        QCOMPARE(At(zoomed, left, 5), kClear); // no row drawn there yet
        // The readout reads the rows on the new view.
        QVERIFY2(water.ctrl.ReadoutAt(QPointF(left + 0.5, 2.5))
                         ->startsWith(QStringLiteral("2.153 kHz")) &&
                     water.ctrl.ReadoutAt(QPointF(left + 0.5, 2.5))
                         ->endsWith(QStringLiteral("  -12.0 dBFS")),
                 qPrintable(*water.ctrl.ReadoutAt(QPointF(left + 0.5, 2.5))));

        const QImage next = water.Frame();
        QCOMPARE(water.ctrl.Row(), 6);
        for (int y = 1; y < 6; ++y)
            QCOMPARE(At(next, (left + right) / 2, y), kRed);

        // The whole view again: every row back at columns 200 (under a grid line) and 201.
        o._view = FrequencyView{};
        water.Options(o);
        const QImage whole = water.ctrl.Surface().Snapshot();
        for (int y = 1; y < 6; ++y) {
            QCOMPARE(At(whole, 201, y), kRed);
            QVERIFY(At(whole, (left + right) / 2, y) != kRed);
        }
    }

    // ---- cursor readout ----

    void readoutNamesFrequencyTimeAndLevel() {
        Water water(512, 200); // 2 pixels a bin
        DisplayOptions o;
        o._bCursorReadout = true;
        water.Options(o);
        QVERIFY(!water.ctrl.ReadoutAt(QPointF(10.5, 0.5))); // nothing drawn yet
        water.record._vMagnitude[100] = Magnitude(-42.1);
        water.Frame();
        // Bin 100 (2153.3 Hz) covers columns 200 and 201; its neighbours read the floor.
        QCOMPARE(*water.ctrl.ReadoutAt(QPointF(200.5, 0.5)),
                 QStringLiteral("2.153 kHz  0.0 s  -42.1 dBFS"));
        QCOMPARE(*water.ctrl.ReadoutAt(QPointF(201.9, 0.2)),
                 QStringLiteral("2.153 kHz  0.0 s  -42.1 dBFS"));
        QCOMPARE(*water.ctrl.ReadoutAt(QPointF(202.5, 0.5)),
                 QStringLiteral("2.175 kHz  0.0 s  -200.0 dBFS"));
        // A row without data names the frequency alone; off the picture there is nothing.
        QCOMPARE(*water.ctrl.ReadoutAt(QPointF(200.5, 150.5)), QStringLiteral("2.153 kHz"));
        QVERIFY(!water.ctrl.ReadoutAt(QPointF(512.5, 0.5)));
        QVERIFY(!water.ctrl.ReadoutAt(QPointF(-1.0, 0.5)));

        // A later row: the first one is now in the past by the time between them.
        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(timer.elapsed() >= 250, 2000);
        water.Frame();
        QCOMPARE(*water.ctrl.ReadoutAt(QPointF(200.5, 1.5)),
                 QStringLiteral("2.153 kHz  0.0 s  -42.1 dBFS"));
        const QString first = *water.ctrl.ReadoutAt(QPointF(200.5, 0.5));
        const QStringList parts = first.split(QStringLiteral("  "));
        QCOMPARE(parts.size(), 3);
        QVERIFY2(parts[1].endsWith(" s") && parts[1].chopped(2).toDouble() <= -0.2,
                 qPrintable(first));

        // Logarithmic: the bin under the pointer, by hand: at x the frequency is
        // low * (high / low)^(x / W), low = 21.53 Hz (one bin), high = 5512.5 Hz.
        o._frequency = FrequencyScale::Logarithmic;
        water.Options(o);
        water.Frame();
        const double hz = 11025.0 / 512 * std::pow(256.0, 300.5 / 512.0);
        const int bin = int(std::floor(hz / (11025.0 / 512)));
        const QString expected =
            QString::fromStdString(FrequencyTicks::FrequencyText(bin * 11025.0 / 512, 0));
        QVERIFY2(water.ctrl.ReadoutAt(QPointF(300.5, 0.5))->startsWith(expected + "  0.0 s"),
                 qPrintable(*water.ctrl.ReadoutAt(QPointF(300.5, 0.5))));
    }

    // The pointer's readout goes out as a signal, at most about ten a second, and shows in a
    // box over the window; the surface's frames (what exports save) never hold the box.
    void readoutSignalAndOverlay() {
        Water water(400, 200);
        QSignalSpy spy(&water.ctrl, &ViewOScopeCtrl::ReadoutChanged);
        water.record._vMagnitude.assign(512, 40000.0); // red
        const QImage before = water.Frame();
        const QPoint origin = water.ctrl.contentsRect().topLeft();
        auto move = [&](QPointF p) {
            QMouseEvent event(QEvent::MouseMove, p + QPointF(origin), p + QPointF(origin),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&water.ctrl, &event);
        };
        // Off: the pointer is not followed.
        move(QPointF(50.5, 0.5));
        QCOMPARE(spy.count(), 0);
        QVERIFY(water.ctrl.ReadoutBox().isEmpty());

        DisplayOptions o;
        o._bCursorReadout = true;
        water.Options(o);
        water.Frame(); // rows with levels from now on
        QElapsedTimer timer;
        timer.start();
        move(QPointF(50.5, 1.5));
        const QString atFifty = *water.ctrl.ReadoutAt(QPointF(50.5, 1.5));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toString(), atFifty);
        QCOMPARE(water.ctrl.Readout(), atFifty);
        move(QPointF(150.5, 1.5));
        move(QPointF(250.5, 1.5));
        const QString atTwoFifty = *water.ctrl.ReadoutAt(QPointF(250.5, 1.5));
        QCOMPARE(water.ctrl.Readout(), atTwoFifty); // the box follows at once
        if (timer.elapsed() < ViewOScopeCtrl::kReadoutIntervalMs)
            QCOMPARE(spy.count(), 1); // the signal waits its turn
        QTRY_COMPARE(spy.last().at(0).toString(), atTwoFifty);

        // The box: painted over the window, never into the published frame.
        const QRect box = water.ctrl.ReadoutBox();
        QVERIFY(!box.isEmpty());
        QVERIFY(water.ctrl.contentsRect().contains(box));
        const QImage frame = water.Frame();
        const QImage shown = water.ctrl.grab().toImage();
        int differ = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QPoint p = QPoint(x, y) - origin;
                QCOMPARE(frame.pixel(p), before.pixel(p));
                differ += shown.pixel(x, y) != frame.pixel(p);
            }
        QVERIFY(differ > box.width() * box.height() / 2);

        // Leaving: an empty readout at once, no box.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&water.ctrl, &leave);
        QCOMPARE(spy.last().at(0).toString(), QString());
        QVERIFY(water.ctrl.ReadoutBox().isEmpty());
        // Off again while over the picture: empty too.
        move(QPointF(60.5, 1.5));
        QTRY_VERIFY(!spy.last().at(0).toString().isEmpty());
        water.Options(DisplayOptions{});
        QCOMPARE(spy.last().at(0).toString(), QString());
    }
};

ORVANE_QTEST_MAIN(TestWaterfallDisplay)
#include "WaterfallDisplayTest.moc"
