#include "display/ReferenceOverlay.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/geometry/Contrast.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 300;

QColor ToColor(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

constexpr uint32_t kRate = 11025;
constexpr uint32_t kPoints = 512;
// Bin 60 of 512 points at 11025 Hz: 1291.99 Hz, drawn at x = 60 / 256 * 800 = 187.5.
constexpr double kBinHz = 60.0 * kRate / kPoints;
constexpr double kBinX = 187.5;

// The magnitude that reads level dBFS in an N-point record.
double Magnitude(double level) {
    return std::pow(10.0, level / 20.0) * std::sqrt(double(kPoints)) / 2.0 * 32767.0;
}

// y of a level on the dBFS axis from top down range over the area (height - 10 pixels).
double LevelY(double level, double top, double range) {
    return (top - level) / range * (kHeight - 10);
}

// A number as the readouts write it: one decimal, a true minus sign.
QString Decibels(double db, const char* format = "%.1f") {
    return QString::asprintf(format, db).replace(QLatin1Char('-'), QChar(0x2212));
}

// A trace named name with levels level(f) at 100 Hz to 5 kHz, every 50 Hz.
TracePtr MakeTrace(const std::string& name, const std::function<double(double)>& level) {
    std::vector<double> hz, levels;
    for (double f = 100.0; f <= 5000.0; f += 50.0) {
        hz.push_back(f);
        levels.push_back(level(f));
    }
    return Trace::Make(name, hz, levels, {}, TraceFacts{}, nullptr);
}

// The rows of column x in colour.
std::vector<int> RowsIn(const QImage& image, int x, QColor colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (QColor(image.pixel(x, y)) == colour)
            rows.push_back(y);
    return rows;
}

} // namespace

class TestReferenceOverlay : public QObject {
    Q_OBJECT
private slots:
    // Every reference colour and the target's read on the display's background (WCAG 2 text
    // contrast) and stay apart from the channels' colours and from one another.
    void coloursReadAndStayApart() {
        std::vector<Rgb> ours(std::begin(Contrast::kReferenceColours),
                              std::end(Contrast::kReferenceColours));
        ours.push_back(Contrast::kTargetColour);
        QCOMPARE(std::size(Contrast::kReferenceColours), ReferenceOverlay::kMostShown);
        const auto distance = [](Rgb a, Rgb b) {
            return std::hypot(double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b);
        };
        for (size_t i = 0; i < ours.size(); ++i) {
            QVERIFY(Contrast::Ratio(ours[i], Contrast::kDisplayBackground) >=
                    Contrast::kReadableRatio);
            for (const Rgb channel : Contrast::kChannelColours)
                QVERIFY2(distance(ours[i], channel) >= 50.0, qPrintable(QString::number(i)));
            for (size_t j = 0; j < i; ++j)
                QVERIFY(distance(ours[i], ours[j]) >= 50.0);
        }
    }

    // A reference made at 22050 Hz, flat at -30 dBFS from 100 Hz to 5 kHz, on a spectrum of 11025
    // Hz (linear axis to 5512.5 Hz, dBFS from 0 over 60 dB): drawn where its own frequencies lie,
    // at its own level, and nowhere above 5 kHz, where it has no level (it is not stretched or
    // resampled onto the live bins).
    void referenceIsDrawnAtItsOwnFrequencies() {
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(kWidth, kHeight), nullptr);
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        options._dRangeDb = 60.0;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        std::vector<double> hz, levels;
        for (double f = 100.0; f <= 5000.0; f += 22050.0 / 1024.0) {
            hz.push_back(f);
            levels.push_back(-30.0);
        }
        TraceFacts facts;
        facts._dSampleRate = 22050.0;
        facts._nPoints = 2048;
        auto overlay = std::make_shared<ReferenceOverlay>();
        const QColor colour = ToColor(Contrast::kReferenceColours[2]);
        overlay->references.push_back(
            {Trace::Make("flat", hz, levels, {}, facts, nullptr), colour});
        scope.ctrl.SetReferences(overlay);
        const QImage picture = scope.Frame();

        // y = (top - level) / range * (height - 10); x = f / 5512.5 * width.
        const double y = 30.0 / 60.0 * (kHeight - 10);
        for (const double f : {200.0, 1000.0, 3000.0, 4900.0}) {
            const int x = int(f / 5512.5 * kWidth);
            const std::vector<int> rows = RowsIn(picture, x, colour);
            QVERIFY2(!rows.empty() && std::abs(rows.front() - y) <= 1.0 &&
                         std::abs(rows.back() - y) <= 1.0,
                     qPrintable(QStringLiteral("%1 Hz").arg(f)));
        }
        // Its legend entry, in its colour, takes the top right corner.
        for (const double f : {5100.0, 5400.0})
            for (const int row : RowsIn(picture, int(f / 5512.5 * kWidth), colour))
                QVERIFY2(row < 30, qPrintable(QStringLiteral("%1 Hz, row %2").arg(f).arg(row)));
    }

    // The target drawn as a trace: pink falls 3.01 dB an octave through its offset at 1 kHz.
    void pinkTargetFallsThreeDecibelsAnOctave() {
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(kWidth, kHeight), nullptr);
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        options._dRangeDb = 60.0;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        auto overlay = std::make_shared<ReferenceOverlay>();
        overlay->target = TargetCurve::Pink(-20.0);
        overlay->targetColour = ToColor(Contrast::kTargetColour);
        scope.ctrl.SetReferences(overlay);
        const QImage picture = scope.Frame();
        for (const double f : {500.0, 1000.0, 4000.0}) {
            const double level = -20.0 - 10.0 * std::log10(f / 1000.0);
            const double y = -level / 60.0 * (kHeight - 10);
            // The column whose centre lies at f.
            const int x = int(std::floor(f / 5512.5 * kWidth));
            const std::vector<int> rows = RowsIn(picture, x, overlay->targetColour);
            QVERIFY2(!rows.empty() && rows.front() <= y + 1.0 && rows.back() >= y - 1.0,
                     qPrintable(QStringLiteral("%1 Hz").arg(f)));
        }
    }

    // The cursor readout names the trace nearest the pointer, a shown reference or the target by
    // its name with its level at the bin's frequency; with two or more of them shown, every
    // trace on a line of its own; in the difference view, the live level less the reference at
    // that bin, on the view's scale. The live tone: -35 dBFS in bin 60. Room 1 falls 6 dB an
    // octave, -36 dBFS at 1 kHz (a straight line on log frequency, which its points' log-
    // frequency interpolation follows exactly): -36 - 6 log2(f / 1000) at the bin. Room 2: flat
    // at -60 dBFS. The pink target: -20 - 10 log10(f / 1000).
    void readoutNamesTheTraceUnderThePointer_data() {
        QTest::addColumn<QStringList>("shown");   // Room 1, Room 2, Pink
        QTest::addColumn<double>("differenceDb"); // 0: levels as measured
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("text");
        const double room1 = -36.0 - 6.0 * std::log2(kBinHz / 1000.0);
        const double pink = -20.0 - 10.0 * std::log10(kBinHz / 1000.0);
        const QString hz = QStringLiteral("1.292 kHz  ");
        const QString live = hz + QStringLiteral("live ") + Decibels(-35.0) + " dBFS";
        const QString room = hz + QStringLiteral("Room 1 ") + Decibels(room1) + " dBFS";
        const QString minus = QString(QChar(0x2212));
        // 0 dBFS down 90 dB: -35 dBFS at y = 112.8, Room 1 (-38.2) at 123.1.
        QTest::newRow("on the live tone")
            << QStringList{"Room 1"} << 0.0 << LevelY(-35.0, 0.0, 90.0) << live;
        QTest::newRow("on the reference")
            << QStringList{"Room 1"} << 0.0 << LevelY(room1, 0.0, 90.0) + 3.0 << room;
        QTest::newRow("below both, nearer the reference")
            << QStringList{"Room 1"} << 0.0 << 280.0 << room;
        QTest::newRow("two references: a line each")
            << QStringList{"Room 1", "Room 2"} << 0.0 << 10.0
            << live + "\n" + room + "\n" + hz + "Room 2 " + Decibels(-60.0) + " dBFS";
        QTest::newRow("a reference and the target: a line each")
            << QStringList{"Room 1", "Pink"} << 0.0 << 10.0
            << live + "\n" + room + "\n" + hz + "Pink " + Decibels(pink) + " dBFS";
        QTest::newRow("difference from the reference")
            << QStringList{"Room 1", "Room 2"} << 10.0 << 145.0
            << hz + "live " + minus + " Room 1: " + Decibels(-35.0 - room1, "%+.1f") + " dB";
        QTest::newRow("difference from the target")
            << QStringList{"Pink"} << 40.0 << 5.0
            << hz + "live " + minus + " Pink: " + Decibels(-35.0 - pink, "%+.1f") + " dB";
    }
    void readoutNamesTheTraceUnderThePointer() {
        QFETCH(QStringList, shown);
        QFETCH(double, differenceDb);
        QFETCH(double, y);
        QFETCH(QString, text);
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(kWidth, kHeight), nullptr);
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        options._dRangeDb = 90.0;
        options._bCursorReadout = true;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        auto overlay = std::make_shared<ReferenceOverlay>();
        if (shown.contains("Room 1"))
            overlay->references.push_back(
                {MakeTrace("Room 1", [](double f) { return -36.0 - 6.0 * std::log2(f / 1000.0); }),
                 ToColor(Contrast::kReferenceColours[0])});
        if (shown.contains("Room 2"))
            overlay->references.push_back({MakeTrace("Room 2", [](double) { return -60.0; }),
                                           ToColor(Contrast::kReferenceColours[1])});
        if (shown.contains("Pink")) {
            overlay->target = TargetCurve::Pink(-20.0);
            overlay->targetName = QStringLiteral("Pink");
            overlay->targetColour = ToColor(Contrast::kTargetColour);
        }
        overlay->differenceDb = differenceDb;
        scope.ctrl.SetReferences(overlay);
        scope.record._vMagnitude[60] = Magnitude(-35.0);
        scope.Frame();
        QCOMPARE(scope.ctrl.ReadoutAt(QPointF(kBinX, y)).value_or(QString()), text);
    }

    // Channels drawn each on its own, in the difference view: each channel's difference from the
    // reference, in the channel's colour, at its own height on the view's scale, and named so by
    // the legend and the readout. Channel 1 at -20 dBFS and channel 2 at -36 dBFS in every bin,
    // against a reference flat at -30 dBFS: +10 and -6 dB, on the +-20 dB scale at
    // y = (20 - d) / 40 * 290.
    void differenceShowsEachOverlaidChannel() {
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(kWidth, kHeight), nullptr);
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        options._dRangeDb = 90.0;
        options._bCursorReadout = true;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        auto overlay = std::make_shared<ReferenceOverlay>();
        overlay->references.push_back({MakeTrace("Room 1", [](double) { return -30.0; }),
                                       ToColor(Contrast::kReferenceColours[0])});
        overlay->differenceDb = 20.0;
        scope.ctrl.SetReferences(overlay);

        const double levels[2] = {-20.0, -36.0};
        std::vector<double> channelLevels[2];
        for (int c = 0; c < 2; ++c) {
            channelLevels[c].assign(kPoints / 2, levels[c]);
            SpectrumRecord channel;
            channel._iChannel = c + 1;
            channel._channelName = c == 0 ? "1 Left" : "2 Right";
            channel._nPoints = kPoints;
            channel._iSampleRate = kRate;
            channel._vLevel = channelLevels[c];
            scope.record._vChannels.push_back(channel);
        }
        scope.record._vMagnitude.assign(kPoints, Magnitude(-3.0)); // the mix: not drawn
        const QImage picture = scope.Frame();

        for (int c = 0; c < 2; ++c) {
            const double y = (20.0 - (levels[c] + 30.0)) / 40.0 * (kHeight - 10);
            const QColor colour = ToColor(Contrast::kChannelColours[c]);
            // Columns from 200 Hz to 4.9 kHz (the reference's range), clear of the legend.
            for (const double f : {200.0, 1000.0, 2500.0, 4900.0}) {
                const int x = int(f / 5512.5 * kWidth);
                const std::vector<int> rows = RowsIn(picture, x, colour);
                QVERIFY2(!rows.empty() && std::abs(rows.front() - y) <= 1.0 &&
                             std::abs(rows.back() - y) <= 1.0,
                         qPrintable(QStringLiteral("channel %1 at %2 Hz").arg(c + 1).arg(f)));
            }
            // Its legend entry, in its colour, at the top right.
            int legend = 0;
            for (int x = kWidth - 200; x < kWidth; ++x)
                for (const int row : RowsIn(picture, x, colour))
                    legend += row < 40;
            QVERIFY2(legend > 20, qPrintable(QStringLiteral("channel %1").arg(c + 1)));
        }
        // The mix is not compared (its difference, +27 dB, would run along the top edge in the
        // reference's colour): nothing is drawn in that colour.
        const QColor reference = overlay->references[0].colour;
        for (int x = 0; x < kWidth; x += 7)
            QVERIFY(RowsIn(picture, x, reference).empty());
        const QString minus = QString(QChar(0x2212));
        QCOMPARE(scope.ctrl.ReadoutAt(QPointF(kBinX, 100.0)).value_or(QString()),
                 "1.292 kHz  1 Left " + minus + " Room 1: +10.0 dB\n1.292 kHz  2 Right " + minus +
                     " Room 1: " + minus + "6.0 dB");
    }
};

ORVANE_QTEST_MAIN(TestReferenceOverlay)

#include "ReferenceOverlayTest.moc"
