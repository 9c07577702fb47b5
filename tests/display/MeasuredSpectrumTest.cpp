#include "display/MeasuredSpectrumPicture.h"
#include "display/SpectrumRenderer.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/geometry/Contrast.h"
#include "markers/MarkerFile.h"
#include "platform/core/Profile.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 300;
constexpr uint32_t kRate = 11025;
constexpr uint32_t kPoints = 512;
const QColor kClear(0, 0, 64);
const QColor kAmber(255, 201, 14);
const QColor kGrey(100, 100, 100);
const QColor kWhite(255, 255, 255);

// The magnitude that reads level dBFS in an N-point record.
double Magnitude(double level, uint32_t n = kPoints) {
    return std::pow(10.0, level / 20.0) * std::sqrt(double(n)) / 2.0 * 32767.0;
}

// The row where a pixel's centre first lies under a point drawn at y.
int TopRow(double y) {
    return int(std::ceil(y - 0.5));
}

// A spectrum display of 800 x 300 client pixels with display options, fed records by the test.
struct Scope : DisplayHarness<ViewOScopeCtrlFreq> {
    explicit Scope(const DisplayOptions& options)
        : DisplayHarness(QSize(kWidth, kHeight), nullptr) {
        ctrl.SetDisplayOptions(options);
        record._nPoints = kPoints;
        record._iSampleRate = kRate;
        record._vMagnitude.assign(kPoints, 0.0);
    }
};

QColor At(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

int CountColour(const QImage& image, QColor colour, QRect area) {
    int found = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            found += QColor(image.pixel(x, y)) == colour;
    return found;
}

DisplayOptions Dbfs(double top, double range) {
    DisplayOptions o;
    o._amplitude = AmplitudeScale::Dbfs;
    o._dTopDb = top;
    o._dRangeDb = range;
    return o;
}

Rgb ToRgb(QColor c) {
    return Rgb{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
}

} // namespace

class TestMeasuredSpectrum : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        QFile::remove(MarkerFilePath());
    }

    // A tone's area reaches the row its level has on the dBFS scale, the grid lies at the round
    // levels, and each is labelled at the left edge.
    void dbfsAxisPlacesLevelsAndTicks_data() {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("tick"); // a labelled level
        QTest::newRow("0 dBFS, 90 dB") << 0.0 << 90.0 << -35.0 << -20.0;
        QTest::newRow("-20 dBFS, 60 dB") << -20.0 << 60.0 << -55.0 << -50.0;
        QTest::newRow("0 dBFS, 120 dB") << 0.0 << 120.0 << -105.0 << -60.0;
    }
    void dbfsAxisPlacesLevelsAndTicks() {
        QFETCH(double, top);
        QFETCH(double, range);
        QFETCH(double, level);
        QFETCH(double, tick);
        Scope scope(Dbfs(top, range));
        QVERIFY(scope.Create());
        // Bin 60 lies at x = 60 * 800 / 256 = 187.5, inside column 187.
        scope.record._vMagnitude[60] = Magnitude(level);
        const QImage image = scope.Frame();
        const double scale = (kHeight - 10) / range;
        const int row = TopRow((top - level) * scale);
        QCOMPARE(At(image, 187, row), kAmber);
        QCOMPARE(At(image, 187, row - 1), kClear);
        // Silent bins rest on the floor, 10 pixels above the bottom (a grid row when the floor is
        // a round level).
        QCOMPARE(At(image, 650, kHeight - 9), kAmber);
        QCOMPARE(At(image, 650, kHeight - 11), kClear);
        const int tickRow = int(std::lround((top - tick) * scale));
        QCOMPARE(At(image, 450, tickRow), kGrey);
        QVERIFY(CountColour(image, kWhite, QRect(0, tickRow - 9, 80, 19)) > 0);
    }

    // A calibrated device whose 0 dBFS is 120.5 dB SPL: the grid lies at the round levels in
    // dB SPL (120 .. 40 every 10 dB), each on the row of its level in dBFS, not at round dBFS.
    void calibratedGridIsRoundInDbSpl() {
        Scope scope(Dbfs(0.0, 90.0));
        QVERIFY(scope.Create());
        scope.record._oSplOffset = 120.5;
        const QImage image = scope.Frame();
        const auto row = [](double dbfs) { return int(std::lround(-dbfs * 290.0 / 90.0)); };
        for (int spl = 120; spl >= 40; spl -= 10)
            QVERIFY2(At(image, 450, row(spl - 120.5)) == kGrey, qPrintable(QString::number(spl)));
        for (const double dbfs : {-20.0, -50.0})
            QVERIFY(At(image, 450, row(dbfs)) != kGrey);
    }

    // Before any result, and at once when the options change, the display shows its axes with
    // no data.
    void axesShowBeforeDataAndAfterAChange() {
        Scope scope(Dbfs(0.0, 90.0));
        QVERIFY(scope.Create());
        const int minus20 = int(std::lround(20.0 * 290.0 / 90.0));
        auto expectAxes = [&](const QImage& image) {
            QCOMPARE(image.size(), QSize(kWidth, kHeight));
            QCOMPARE(At(image, 450, minus20), kGrey);
            QVERIFY(CountColour(image, kWhite, QRect(0, minus20 - 9, 80, 19)) > 0);
            QCOMPARE(CountColour(image, kAmber, image.rect()), 0);
        };
        expectAxes(scope.ctrl.Surface().Snapshot());
        scope.record._vMagnitude[60] = Magnitude(-35.0);
        QVERIFY(CountColour(scope.Frame(), kAmber, QRect(0, 0, kWidth, kHeight)) > 0);
        DisplayOptions options = Dbfs(0.0, 90.0);
        options._bRoundTicks = true;
        scope.ctrl.SetDisplayOptions(options);
        expectAxes(scope.ctrl.Surface().Snapshot());
    }

    // On a logarithmic axis bin 64 (1378 Hz at 11025 Hz) lies three quarters of the way from
    // one bin (21.5 Hz) to half the rate: x = 600. Round ticks put "1 kHz" at
    // 800 * ln(1000 / 21.533) / ln(256) = 553.7, its grid line in column 554.
    void logarithmicAxisPlacesDataAndRoundTicks() {
        DisplayOptions options = Dbfs(0.0, 90.0);
        options._frequency = FrequencyScale::Logarithmic;
        options._bRoundTicks = true;
        Scope scope(options);
        QVERIFY(scope.Create());
        scope.record._vMagnitude[64] = Magnitude(-35.0);
        const QImage image = scope.Frame();
        const int row = TopRow(35.0 * 290.0 / 90.0);
        for (const int x : {599, 600}) {
            QCOMPARE(At(image, x, row), kAmber);
            QCOMPARE(At(image, x, row - 1), kClear);
        }
        QCOMPARE(At(image, 554, 150), kGrey);
        QCOMPARE(At(image, 553, 150), kClear);
        // Its label sits at the bottom, centred on the tick.
        QVERIFY(CountColour(image, kWhite, QRect(534, kHeight - 18, 40, 18)) > 0);
        // Between it and "500 Hz" (centred on 453.6) nothing is written.
        QCOMPARE(CountColour(image, kWhite, QRect(486, kHeight - 18, 44, 18)), 0);
    }

    // The held peaks and the average are lines over the area, at their levels, in colours that
    // read on both the background and the amber.
    void tracesAreDrawnAtTheirLevels() {
        for (const QColor& c :
             {ViewOScopeCtrlFreq::kBrushAverage, ViewOScopeCtrlFreq::kBrushPeak}) {
            QVERIFY(Contrast::Ratio(ToRgb(c), ToRgb(kClear)) >= 3.0);
            QVERIFY(Contrast::Ratio(ToRgb(c), ToRgb(kAmber)) >= 3.0);
        }
        Scope scope(Dbfs(0.0, 90.0));
        QVERIFY(scope.Create());
        std::vector<double> peaks(kPoints / 2, -200.0), averages(kPoints / 2, -200.0);
        peaks[60] = -20.0;
        averages[60] = -40.0;
        scope.record._vPeakLevel = peaks;
        scope.record._vAverageLevel = averages;
        scope.record._vMagnitude[60] = Magnitude(-60.0);
        const QImage image = scope.Frame();
        const double scale = 290.0 / 90.0;
        QCOMPARE(At(image, 187, int(20.0 * scale)), ViewOScopeCtrlFreq::kBrushPeak);
        QCOMPARE(At(image, 187, int(20.0 * scale) - 1), kClear);
        QCOMPARE(At(image, 187, int(40.0 * scale)), ViewOScopeCtrlFreq::kBrushAverage);
        // Away from the tone both rest on the floor, the peak over the average.
        QCOMPARE(At(image, 650, 290), ViewOScopeCtrlFreq::kBrushPeak);

        // Without them (another frame), nothing of them is left.
        scope.record._vPeakLevel = {};
        scope.record._vAverageLevel = {};
        const QImage next = scope.Frame();
        QCOMPARE(CountColour(next, ViewOScopeCtrlFreq::kBrushPeak, next.rect()), 0);
        QCOMPARE(CountColour(next, ViewOScopeCtrlFreq::kBrushAverage, next.rect()), 0);
    }

    // Every channel on its own: each channel's level (and its held peaks, dimmer) in its colour,
    // no area of the mix, a legend entry per channel at the top right in its colour (with its
    // peak, not the mix's, while the peak readout is on), and the cursor readout names each
    // channel's level in the pointer's bin.
    void channelsAreOverlaidWithALegend() {
        DisplayOptions options = Dbfs(0.0, 90.0);
        options._bPeakReadout = true;
        options._bCursorReadout = true;
        Scope scope(options);
        QVERIFY(scope.Create());
        std::vector<double> levels[2], held(kPoints / 2, -200.0);
        const double at60[2] = {-20.0, -40.0};
        for (int c = 0; c < 2; ++c) {
            levels[c].assign(kPoints / 2, -200.0);
            levels[c][60] = at60[c];
            SpectrumRecord channel;
            channel._iChannel = c + 1;
            channel._channelName = c == 0 ? "1 Left" : "2 Right";
            channel._nPoints = kPoints;
            channel._iSampleRate = kRate;
            channel._vLevel = levels[c];
            channel._peak = PeakReading{true, 60.0, 1291.99, at60[c]};
            scope.record._vChannels.push_back(channel);
        }
        held[60] = -10.0;
        scope.record._vChannels[0]._vPeakLevel = held;
        for (size_t k = 124; k <= 132; ++k)
            scope.record._vMagnitude[k] = Magnitude(-10.0); // the mix: no area
        scope.record._peak = PeakReading{true, 128.0, 2756.25, -10.0};
        const QImage image = scope.Frame();

        const double scale = 290.0 / 90.0;
        QColor colour[2];
        for (int c = 0; c < 2; ++c) {
            const Rgb rgb = Contrast::kChannelColours[c];
            colour[c] = QColor(rgb.r, rgb.g, rgb.b);
            QCOMPARE(At(image, 187, int(-at60[c] * scale)), colour[c]);
        }
        const Rgb dimmed = Contrast::Dimmed(Contrast::kChannelColours[0], ToRgb(kClear));
        QCOMPARE(At(image, 187, int(10.0 * scale)), QColor(dimmed.r, dimmed.g, dimmed.b));
        QCOMPARE(At(image, 395, 150), kClear);
        const QRect corner(kWidth - 260, 0, 260, 40);
        for (const QColor& c : colour)
            QVERIFY(CountColour(image, c, corner) > 20);
        QCOMPARE(CountColour(image, kWhite, corner), 0);

        const QString text = scope.ctrl.ReadoutAt(QPointF(187.5, 100.0)).value_or(QString());
        QCOMPARE(text, QStringLiteral("1.292 kHz  1 Left \u221220.0 dBFS\n"
                                      "1.292 kHz  2 Right \u221240.0 dBFS"));

        // The channels gone (another choice), the mix's area and readout are back.
        scope.record._vChannels.clear();
        const QImage mix = scope.Frame();
        QCOMPARE(At(mix, 395, 150), kAmber);
        QVERIFY(CountColour(mix, kWhite, corner) > 20);
        QCOMPARE(CountColour(mix, colour[1], corner), 0);
    }

    // The peak as the readout names it: frequency, level with the weighting's letter, and the
    // nearest note with its cents by the chosen A4 (1200 log2(f / A4) cents from A4).
    void peakTextNamesLevelWeightingAndNote_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("db");
        QTest::addColumn<int>("weighting");
        QTest::addColumn<double>("a4");
        QTest::addColumn<QString>("text");
        QTest::newRow("A4") << 440.0 << -6.02 << 0 << 440.0
                            << QStringLiteral("440 Hz  \u22126.0 dBFS  A4 +0.0 ct");
        // 1200 log2(1000 / 440) = 1421.31 cents: B5 (1400) and 21.3 cents.
        QTest::newRow("1 kHz, A-weighted")
            << 1000.0 << -25.16 << 1 << 440.0
            << QStringLiteral("1 kHz  \u221225.2 dBFS(A)  B5 +21.3 ct");
        // 1200 log2(440 / 415) = 101.27 cents: A#4 of a baroque A.
        QTest::newRow("baroque A") << 440.0 << -20.0 << 2 << 415.0
                                   << QStringLiteral("440 Hz  \u221220.0 dBFS(C)  A#4 +1.3 ct");
    }
    void peakTextNamesLevelWeightingAndNote() {
        QFETCH(double, hz);
        QFETCH(double, db);
        QFETCH(int, weighting);
        QFETCH(double, a4);
        QFETCH(QString, text);
        const PeakReading peak{true, 0.0, hz, db};
        QCOMPARE(SpectrumRenderer::PeakText(peak, static_cast<WeightingKind>(weighting), a4)
                     .replace(QChar(0x00A0), QLatin1Char(' ')),
                 text);
        QCOMPARE(SpectrumRenderer::PeakText(PeakReading{}, WeightingKind::Z, 440.0),
                 QStringLiteral("none"));
    }

    // Labelled markers are drawn in a colour that reads on the background (today's maroon does
    // not), with their frequency beside the line.
    void markerLabelsAreReadable() {
        DisplayOptions options;
        options._bMarkerLabels = true;
        Scope scope(options);
        QVERIFY(scope.Create());
        scope.ctrl.Markers().AddUnique(1000);
        const QImage image = scope.Frame();
        // 1000 Hz: bin 46 at 46 * 3.125 = 143.75, a 3-pixel line over columns 142..144.
        const QColor line = At(image, 143, 150);
        QVERIFY(Contrast::Ratio(ToRgb(line), ToRgb(kClear)) >= Contrast::kReadableRatio);
        QVERIFY(CountColour(image, line, QRect(147, 0, 60, 24)) > 10);
        QCOMPARE(CountColour(image, line, QRect(60, 0, 60, 24)), 0);
    }

    // A marker on a tone is a thin line behind it: the tone's top shows in the marker's column,
    // the line only above it, and the columns either side are not covered.
    void markerIsAThinLineBehindTheData() {
        Scope scope(Dbfs(0.0, 90.0));
        QVERIFY(scope.Create());
        scope.ctrl.Markers().AddUnique(1292); // bin 60 (1291.99 Hz), x = 187.5
        scope.record._vMagnitude[60] = Magnitude(-20.0);
        const QImage image = scope.Frame();
        const int top = TopRow(20.0 / 90.0 * 290.0);
        QCOMPARE(At(image, 187, top), kAmber);
        QCOMPARE(At(image, 187, top - 1), QColor(ViewOScopeCtrlFreq::kBrushMarker));
        QCOMPARE(At(image, 187, 10), QColor(ViewOScopeCtrlFreq::kBrushMarker));
        QCOMPARE(At(image, 186, 10), kClear);
        QCOMPARE(At(image, 188, 10), kClear);
    }

    // The peak readout shows at the top right while it is on, and only then.
    void peakReadoutShowsWhileOn() {
        DisplayOptions options;
        options._bPeakReadout = true;
        Scope scope(options);
        QVERIFY(scope.Create());
        scope.record._peak = PeakReading{true, 60.0, 1291.99, -20.0};
        const QRect corner(kWidth - 260, 0, 260, 24);
        QVERIFY(CountColour(scope.Frame(), kWhite, corner) > 20);
        options._bPeakReadout = false;
        options._bRoundTicks = true; // still measured, no readout
        scope.ctrl.SetDisplayOptions(options);
        QCOMPARE(CountColour(scope.Frame(), kWhite, corner), 0);
    }

    // The pointer's readout names the frequency and level under it and the nearest bin's level,
    // on the axes drawn; nothing off the picture, before a frame, or while it is off.
    void cursorReadoutNamesWhatIsUnderThePointer_data() {
        QTest::addColumn<bool>("dbfs");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("text"); // empty: no readout
        // Bin 60 (1291.99 Hz) at -35 dBFS lies at x = 187.5; on the dBFS scale (0 dBFS, 90 dB)
        // its level is at y = 35 / 90 * 290 = 112.78, the floor (-90 dBFS) at y = 290.
        // The readout names the trace under the pointer (the live spectrum alone here) and its
        // level in the bin, wherever the pointer is in height.
        const QString tone = QStringLiteral("1.292 kHz  live \u221235.0 dBFS");
        QTest::newRow("on the tone, dBFS") << true << QPointF(187.5, 35.0 / 90.0 * 290.0) << tone;
        QTest::newRow("on the floor, dBFS") << true << QPointF(187.5, 290.0) << tone;
        // Linear: at sensitivity 128 the magnitude at y is (290 - y) * 128.
        const double y = 290.0 - Magnitude(-35.0) / 128.0;
        QTest::newRow("on the tone, linear") << false << QPointF(187.5, y) << tone;
        QTest::newRow("off the picture") << true << QPointF(800.0, 10.0) << QString();
    }
    void cursorReadoutNamesWhatIsUnderThePointer() {
        QFETCH(bool, dbfs);
        QFETCH(QPointF, at);
        QFETCH(QString, text);
        DisplayOptions options = dbfs ? Dbfs(0.0, 90.0) : DisplayOptions{};
        options._bCursorReadout = true;
        Scope scope(options);
        QVERIFY(scope.Create());
        QVERIFY(!scope.ctrl.ReadoutAt(at));
        scope.record._vMagnitude[60] = Magnitude(-35.0);
        scope.Frame();
        QCOMPARE(scope.ctrl.ReadoutAt(at).value_or(QString()), text);

        options._bCursorReadout = false;
        scope.ctrl.SetDisplayOptions(options);
        scope.Frame();
        QVERIFY(!scope.ctrl.ReadoutAt(QPointF(187.5, 100.0)));
    }

    // With the average and the held peaks drawn, the readout names the trace nearest the pointer
    // in height, and its level in the pointer's bin; a weighted level says its weighting.
    void cursorReadoutNamesTheTraceUnderThePointer_data() {
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("text");
        // 0 dBFS down 90 dB over 290 pixels: -20 dBFS at y = 64.4, -40 at 128.9, -60 at 193.3.
        QTest::newRow("above the peak") << 10.0 << QStringLiteral("peak \u221220.0 dBFS(A)");
        QTest::newRow("near the average") << 140.0 << QStringLiteral("average \u221240.0 dBFS(A)");
        QTest::newRow("on the live area") << 180.0 << QStringLiteral("live \u221260.0 dBFS(A)");
        QTest::newRow("below it all") << 280.0 << QStringLiteral("live \u221260.0 dBFS(A)");
    }
    void cursorReadoutNamesTheTraceUnderThePointer() {
        QFETCH(double, y);
        QFETCH(QString, text);
        DisplayOptions options = Dbfs(0.0, 90.0);
        options._bCursorReadout = true;
        Scope scope(options);
        QVERIFY(scope.Create());
        std::vector<double> peaks(kPoints / 2, -200.0), averages(kPoints / 2, -200.0);
        peaks[60] = -20.0;
        averages[60] = -40.0;
        scope.record._vPeakLevel = peaks;
        scope.record._vAverageLevel = averages;
        scope.record._vMagnitude[60] = Magnitude(-60.0);
        SpectrumRecord record = scope.record.Record();
        record._weighting = WeightingKind::A;
        scope.ctrl.DrawScope(record);
        QCOMPARE(scope.ctrl.ReadoutAt(QPointF(187.5, y)).value_or(QString()),
                 QStringLiteral("1.292 kHz  ") + text);
    }

    // Smoothed, the area and the traces drawn are the mean power of the bins within half the
    // fraction of an octave either side of each bin (the edge bins counted with the part inside),
    // summed here bin by bin; off, they are the levels as measured.
    void smoothingAveragesPowerOverTheFractionalOctave_data() {
        QTest::addColumn<int>("fraction");
        QTest::newRow("off") << 0;
        QTest::newRow("1/3") << 3;
        QTest::newRow("1/12") << 12;
        QTest::newRow("1/48") << 48;
    }
    void smoothingAveragesPowerOverTheFractionalOctave() {
        QFETCH(int, fraction);
        DisplayOptions options = Dbfs(0.0, 120.0);
        options._iSmoothing = fraction;
        Scope scope(options);
        QVERIFY(scope.Create());
        const size_t bins = kPoints / 2;
        QRandomGenerator random(11);
        std::vector<double> average(bins), peak(bins, -200.0);
        for (size_t k = 0; k < bins; ++k) {
            scope.record._vMagnitude[k] = Magnitude(-90.0 + 60.0 * random.generateDouble());
            average[k] = -100.0 + 40.0 * random.generateDouble();
        }
        peak[200] = -10.0; // one bin: spread over its neighbours' span
        scope.record._vAverageLevel = average;
        scope.record._vPeakLevel = peak;
        scope.Frame();
        const std::optional<SpectrumRenderer::Levels> drawn = scope.ctrl.LastLevels();
        QVERIFY(drawn && drawn->average.size() == bins && drawn->peak.size() == bins);
        const auto smoothed = [&](const std::vector<double>& levels, size_t k) {
            if (fraction == 0)
                return levels[k];
            const double half = std::pow(2.0, 1.0 / (2.0 * fraction));
            const double lo = double(k) / half, hi = std::min(double(k) * half, bins - 0.5);
            if (hi - lo <= 1.0)
                return levels[k];
            double sum = 0.0;
            for (size_t j = 0; j < bins; ++j) {
                const double inside = std::min(hi, j + 0.5) - std::max(lo, j - 0.5);
                if (inside > 0.0 && levels[j] > -200.0)
                    sum += inside * std::pow(10.0, levels[j] / 10.0);
            }
            return sum > 0.0 ? 10.0 * std::log10(sum / (hi - lo)) : -200.0;
        };
        std::vector<double> live(bins);
        for (size_t k = 0; k < bins; ++k)
            live[k] = 20.0 * std::log10(scope.record._vMagnitude[k] * 2.0 /
                                        (std::sqrt(double(kPoints)) * 32767.0));
        for (const size_t k : {3, 17, 60, 128, 199, 200, 201, 255}) {
            QVERIFY2(std::abs(drawn->live[k] - smoothed(live, k)) < 1e-6,
                     qPrintable(QString::number(k)));
            QVERIFY2(std::abs(drawn->average[k] - smoothed(average, k)) < 1e-6,
                     qPrintable(QString::number(k)));
            QVERIFY2(std::abs(drawn->peak[k] - smoothed(peak, k)) < 1e-6,
                     qPrintable(QString::number(k)));
        }
        // 1/3 octave around bin 200 spans 178.2 .. 224.5 bins: the tone's power over 46.3 bins.
        if (fraction == 3)
            QVERIFY(std::abs(drawn->peak[200] -
                             (-10.0 - 10.0 * std::log10(200.0 * (std::pow(2.0, 1.0 / 6) -
                                                                 std::pow(2.0, -1.0 / 6))))) <
                    1e-9);
    }

    // A picture changed frame by frame equals the last frame's picture drawn whole, and that
    // equals the same picture drawn through the surface's operations.
    void framesChangeOnlyWhatChanged() {
        QWidget window;
        DrawSurface incremental(&window, kClear), whole(&window, kClear), through(&window, kClear);
        for (DrawSurface* s : {&incremental, &whole, &through})
            s->Resize(QSize(300, 120), 1.0);
        MeasuredSpectrumPicture::Colours colours{kClear, kAmber, kGrey, kWhite, kClear, kWhite};
        MeasuredSpectrumPicture a(colours), b(colours), c(colours);
        MeasuredSpectrumPicture::Figures figures;
        figures.width = 300;
        figures.height = 120;
        figures.gridColumns = {0, 100, 200};
        figures.gridRows = {0, 40, 80};
        figures.markers = {150.0f};
        figures.markerColour = QColor(255, 64, 64);
        figures.labels = {{QStringLiteral("1 kHz"), QRectF(120, 0, 40, 120), {}, false, QColor()},
                          {QStringLiteral("150"),
                           QRectF(155, 3, 30, 17),
                           {LabelFormat::Paragraph::Near},
                           true,
                           QColor()}};
        QRandomGenerator random(7);
        std::vector<int> tops(300);
        std::vector<MeasuredSpectrumPicture::Span> average(300), peak(300);
        const MeasuredSpectrumPicture::Trace traces[] = {{&average, QColor(80, 80, 255)},
                                                         {&peak, QColor(225, 0, 0)}};
        MeasuredSpectrumPicture::Data data{&tops, traces, {}};
        std::vector<MeasuredSpectrumPicture::Label> readouts;
        for (int frame = 0; frame < 6; ++frame) {
            for (int x = 0; x < 300; ++x) {
                tops[size_t(x)] = random.bounded(121);
                const int lo = random.bounded(120);
                average[size_t(x)] = {lo, lo + 1 + random.bounded(3)};
                peak[size_t(x)] = frame == 3 ? MeasuredSpectrumPicture::Span{} : average[size_t(x)];
                peak[size_t(x)].lo -= 5;
                peak[size_t(x)].hi -= 4;
            }
            // Readouts come, move, change their number and colour, and go; the second lies over
            // the first.
            readouts.clear();
            if (frame % 2 == 0)
                readouts.push_back({QStringLiteral("Peak %1").arg(frame),
                                    QRectF(180 - 10 * frame, 3, 90, 17),
                                    {LabelFormat::Paragraph::Near},
                                    false,
                                    QColor()});
            if (frame % 3 == 0)
                readouts.push_back({QStringLiteral("2 Right %1").arg(frame),
                                    QRectF(170 - 5 * frame, 12, 90, 17),
                                    {LabelFormat::Paragraph::Near},
                                    false,
                                    QColor(80, 200, 255 - 20 * frame)});
            data.readouts = readouts;
            QVERIFY(incremental.BeginDraw());
            QVERIFY(a.Draw(incremental, figures, data));
            incremental.EndDraw();
        }
        QVERIFY(whole.BeginDraw());
        QVERIFY(b.Draw(whole, figures, data));
        whole.EndDraw();
        QVERIFY(through.BeginDraw());
        c.DrawThrough(through, figures, data);
        through.EndDraw();
        const QImage expected = whole.Snapshot();
        QCOMPARE(incremental.Snapshot(), expected);
        QCOMPARE(through.Snapshot(), expected);
    }
};

ORVANE_QTEST_MAIN(TestMeasuredSpectrum)
#include "MeasuredSpectrumTest.moc"
